// The summary figures printed as a table and written as JSON.
#include <cmath>
#include <iomanip>
#include <sstream>

#include <nlohmann/json.hpp>

#include "summary.hpp"

namespace qor_replay {

namespace {

// NaN stands for a figure that has no value and prints as a dash; 2.346 with two decimals gives
// 2.35.
std::string Number(double v, int decimals) {
  if (std::isnan(v)) return "-";
  std::ostringstream s;
  s << std::fixed << std::setprecision(decimals) << v;
  return s.str();
}

}  // namespace

void PrintSummary(const Figures& figures, const std::string& title, std::ostream& out) {
  out << title << "\n";
  size_t width = 0;
  // The longest label is found first, so the subtraction below cannot go under zero and the values
  // line up in one column.
  for (const Metric& m : figures.metrics) width = std::max(width, m.label.size());
  for (const Metric& m : figures.metrics) {
    out << "  " << m.label << std::string(width - m.label.size() + 2, ' ') << Number(m.value, m.decimals);
    if (!std::isnan(m.raw)) out << "   (raw input " << Number(m.raw, m.decimals) << ")";
    out << "\n";
    // The groups are listed only beneath this metric; without a metric of this key they are not
    // printed.
    if (m.key == "refused") {
      for (const auto& r : figures.refusedBy) {
        out << "    " << r.first << ": " << r.second << "\n";
      }
    }
  }
}

std::string SummaryJson(const Figures& figures, const std::string& recording, const Settings& settings) {
  nlohmann::ordered_json doc;
  doc["recording"] = recording;
  doc["settings"] = settings.Describe();
  // Counts (the figures without decimals) as integers, the rest as numbers.
  auto value = [](double v, int decimals) {
    // JSON has no NaN, so a null is written in its place.
    if (std::isnan(v)) return nlohmann::ordered_json();
    // Below this bound, just under 2^53, a double holds whole numbers exactly and the cast stays
    // in range.
    if (decimals == 0 && std::fabs(v) < 9.0e15) return nlohmann::ordered_json(static_cast<int64_t>(v));
    return nlohmann::ordered_json(v);
  };
  for (const Metric& m : figures.metrics) {
    doc[m.key] = value(m.value, m.decimals);
    if (!std::isnan(m.raw)) doc[m.key + ".raw"] = value(m.raw, m.decimals);
  }
  // Made an object at once, so that an empty list is written as {} and not as null.
  nlohmann::ordered_json refused = nlohmann::ordered_json::object();
  for (const auto& r : figures.refusedBy) refused[r.first] = r.second;
  doc["refused_by"] = refused;
  return doc.dump(2) + "\n";
}

}  // namespace qor_replay
