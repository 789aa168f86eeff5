#include "sweep.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <functional>

#include "replay.hpp"
#include "threads.hpp"

namespace qor_replay {

uint64_t CombinationCount(const std::vector<std::vector<std::vector<int32_t>>>& lists) {
  uint64_t n = 1;
  for (const auto& list : lists) {
    if (list.empty()) continue;
    if (n > UINT64_MAX / list.size()) return UINT64_MAX;
    n *= list.size();
  }
  return n;
}

std::vector<Settings> Combinations(const std::vector<std::vector<std::vector<int32_t>>>& lists,
                                   const ExecuteFlags& flags) {
  std::vector<Settings> out(1);
  out[0].flags = flags;
  for (size_t s = 0; s < lists.size(); ++s) {
    if (lists[s].empty()) continue;
    std::vector<Settings> next;
    for (const Settings& base : out) {
      for (const std::vector<int32_t>& value : lists[s]) {
        Settings c = base;
        c.values[s] = value;
        next.push_back(c);
      }
    }
    out.swap(next);
  }
  return out;
}

std::vector<Figures> Sweep(const Recording& rec, const std::vector<Settings>& combinations,
                           const SummaryOptions& options, unsigned jobs, Progress* progress) {
  std::vector<Figures> figures(combinations.size());
  std::atomic<uint64_t> framesDone{0};
  auto work = [&](size_t c) {
    std::unique_ptr<FrameOutcome> outcome(new FrameOutcome);
    Replayer replayer(combinations[c]);
    Summary summary(rec, combinations[c], options);
    for (size_t i = 0; i < rec.FrameCount(); ++i) {
      replayer.Step(rec, i, outcome.get());
      summary.Add(i, *outcome);
    }
    figures[c] = summary.Finish();
    framesDone += rec.FrameCount();
  };
  if (jobs == 0) jobs = CoreCount();
  std::function<void()> draw;
  if (progress != nullptr) draw = [&]() { progress->Draw(framesDone.load(), Progress::Clock::now()); };
  RunParallel(combinations.size(), jobs, work, draw);
  return figures;
}

std::vector<std::string> DefaultMetrics(const Figures& figures) {
  const char* wanted[] = {"faces.switches", "faces.idf1",          "faces.ids",
                          "flicker.age",    "flicker.gender",      "flicker.expression",
                          "flicker.recognition", "settle.age",     "settle.user",
                          "cost_us"};
  std::vector<std::string> out;
  for (const char* key : wanted) {
    if (figures.Find(key) != nullptr) out.push_back(key);
  }
  return out;
}

namespace {

std::vector<int> VaryingSettings(const std::vector<Settings>& combinations) {
  std::vector<int> out;
  for (int s = 0; s < kSettingCount; ++s) {
    for (const Settings& c : combinations) {
      if (c.values[static_cast<size_t>(s)] != combinations[0].values[static_cast<size_t>(s)] ||
          (!c.values[static_cast<size_t>(s)].empty() && combinations.size() == 1)) {
        out.push_back(s);
        break;
      }
    }
  }
  return out;
}

std::string Value(const Settings& c, int s) {
  const std::vector<int32_t>& v = c.values[static_cast<size_t>(s)];
  if (v.empty()) return "default";
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + std::to_string(v[i]);
  return out;
}

std::string Fixed(double v, int decimals) {
  if (std::isnan(v)) return "-";
  char buf[64];
  snprintf(buf, sizeof(buf), "%.*f", decimals, v);
  return buf;
}

}  // namespace

std::string SweepTable(const std::vector<Settings>& combinations, const std::vector<Figures>& figures,
                       const std::vector<std::string>& metrics) {
  const std::vector<int> varying = VaryingSettings(combinations);
  std::vector<std::vector<std::string>> cells(combinations.size() + 1);
  for (int s : varying) cells[0].push_back(kSettings[s].option);
  for (const std::string& m : metrics) cells[0].push_back(m);
  for (size_t r = 0; r < combinations.size(); ++r) {
    for (int s : varying) cells[r + 1].push_back(Value(combinations[r], s));
  }
  for (const std::string& m : metrics) {
    // The best of the column: the lowest or the highest, as the figure says.
    double best = std::nan("");
    int better = 0;
    for (const Figures& f : figures) {
      const Metric* x = f.Find(m);
      if (x == nullptr || std::isnan(x->value)) continue;
      better = x->better;
      if (std::isnan(best) || (better < 0 ? x->value < best : x->value > best)) best = x->value;
    }
    for (size_t r = 0; r < figures.size(); ++r) {
      const Metric* x = figures[r].Find(m);
      std::string text = x == nullptr ? "-" : Fixed(x->value, x->decimals);
      if (x != nullptr && better != 0 && Fixed(x->value, x->decimals) == Fixed(best, x->decimals)) {
        text += "*";
      } else {
        text += " ";
      }
      cells[r + 1].push_back(text);
    }
  }
  std::vector<size_t> width(cells[0].size(), 0);
  for (const auto& row : cells) {
    for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  std::string out;
  for (size_t r = 0; r < cells.size(); ++r) {
    for (size_t c = 0; c < cells[r].size(); ++c) {
      const bool setting = c < varying.size();
      const std::string& t = cells[r][c];
      const std::string pad(width[c] - t.size(), ' ');
      out += (c ? "  " : "") + (setting ? t + pad : pad + t);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += "\n";
  }
  out += "* best of the column\n";
  return out;
}

std::string SweepCsv(const std::vector<Settings>& combinations, const std::vector<Figures>& figures,
                     const std::vector<std::string>& metrics) {
  const std::vector<int> varying = VaryingSettings(combinations);
  std::string out;
  for (size_t c = 0; c < varying.size(); ++c) out += (c ? "," : "") + std::string(kSettings[varying[c]].option);
  for (size_t m = 0; m < metrics.size(); ++m) out += (m || !varying.empty() ? "," : "") + metrics[m];
  out += "\n";
  for (size_t r = 0; r < combinations.size(); ++r) {
    std::string line;
    for (size_t c = 0; c < varying.size(); ++c) line += (c ? "," : "") + ("\"" + Value(combinations[r], varying[c]) + "\"");
    for (size_t m = 0; m < metrics.size(); ++m) {
      const Metric* x = figures[r].Find(metrics[m]);
      line += (m || !varying.empty() ? "," : "");
      if (x != nullptr && !std::isnan(x->value)) {
        char buf[64];
        snprintf(buf, sizeof(buf), "%.6g", x->value);
        line += buf;
      }
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace qor_replay
