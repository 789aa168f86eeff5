/*
 * Expands value lists into settings, replays the recording once for each combination on several
 * threads, and lays the resulting figures out as a text table, CSV or HTML page. Combinations and
 * figures are joined by index alone: figures[i] belongs to combinations[i], so sorting permutes a
 * separate list of row numbers and leaves both vectors as they are. The three outputs take their
 * setting columns, front marks and metric directions from the same helpers, so they agree on them.
 * A missing figure and one that could not be computed both act as NaN, which loses to any number.
 */
#include "sweep.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <functional>

#include "html.hpp"
#include "replay.hpp"
#include "threads.hpp"

namespace qor_replay {

// An empty list counts as a factor of one, since that setting stays at its default: lists of 3, 0
// and 4 values give 12.
uint64_t CombinationCount(const std::vector<std::vector<std::vector<int32_t>>>& lists) {
  uint64_t n = 1;
  for (const auto& list : lists) {
    if (list.empty()) continue;
    // Tested before multiplying, because an unsigned product would wrap round to a small,
    // plausible count.
    if (n > UINT64_MAX / list.size()) return UINT64_MAX;
    n *= list.size();
  }
  return n;
}

// Builds the product one setting at a time, each pass copying every partial combination once per
// value. Values 1, 2 for the first setting and 5, 6 for the second give (1,5), (1,6), (2,5),
// (2,6). The position in lists is the setting's index in values. Nothing here limits the size, so
// check CombinationCount first.
std::vector<Settings> Combinations(const std::vector<std::vector<std::vector<int32_t>>>& lists,
                                   const ExecuteFlags& flags) {
  // Starts from one all-default entry, so with every list empty the result is a single default
  // run, not nothing.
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
  // Sized before the threads start: each job writes only its own element, so the vector needs no
  // lock and the order does not depend on which job ends first.
  std::vector<Figures> figures(combinations.size());
  std::atomic<uint64_t> framesDone{0};
  auto work = [&](size_t c) {
    // One buffer serves all frames of a combination, so Add must take a frame's outcome before the
    // next Step refills it.
    std::unique_ptr<FrameOutcome> outcome(new FrameOutcome);
    Replayer replayer(combinations[c]);
    Summary summary(rec, combinations[c], options);
    for (size_t i = 0; i < rec.FrameCount(); ++i) {
      replayer.Step(rec, i, outcome.get());
      summary.Add(i, *outcome);
    }
    figures[c] = summary.Finish();
    // Counted once per finished combination, so progress moves in jumps of a whole recording;
    // atomic because several jobs add to it.
    framesDone += rec.FrameCount();
  };
  if (jobs == 0) jobs = CoreCount();
  std::function<void()> draw;
  if (progress != nullptr) draw = [&]() { progress->Draw(framesDone.load(), Progress::Clock::now()); };
  // The work and draw functions hold references to locals of this function, so every job must have
  // ended when this returns.
  RunParallel(combinations.size(), jobs, work, draw);
  return figures;
}

std::vector<std::string> DefaultMetrics(const Figures& figures) {
  // The box scores against a ground truth file; the identity figures and
  // coverage against the truth of the detections, for the faces when the
  // recording holds any, else the bodies; the attribute errors, each beside
  // its coverage; the flicker a person sees; settle delays; the cost.
  const std::string kind = figures.Find("faces.ids") != nullptr ? "faces." : "bodies.";
  const std::string wanted[] = {"gt.HOTA", "gt.MOTA", "gt.IDF1", "gt.IDSW", "gt.CLR_Re",
                                kind + "switches", kind + "idf1", kind + "coverage", kind + "ids",
                                "age_mae", "coverage.age", "gender_error", "coverage.gender", "expression_error",
                                "user_error", "coverage.user",
                                "flicker.age", "flicker.gender", "flicker.expression", "flicker.recognition",
                                "settle.age", "settle.user", "cost_us"};
  std::vector<std::string> out;
  // The order of the list above becomes the column order. Only the one Figures passed in is asked,
  // so rows of other combinations may still lack a key.
  for (const std::string& key : wanted) {
    if (figures.Find(key) != nullptr) out.push_back(key);
  }
  return out;
}

namespace {

// Lists the settings worth a column: those where some combination differs from the first.
std::vector<int> VaryingSettings(const std::vector<Settings>& combinations) {
  std::vector<int> out;
  for (int s = 0; s < kSettingCount; ++s) {
    for (const Settings& c : combinations) {
      // With a single combination nothing can differ, so its non-default settings are listed
      // instead.
      if (c.values[static_cast<size_t>(s)] != combinations[0].values[static_cast<size_t>(s)] ||
          (!c.values[static_cast<size_t>(s)].empty() && combinations.size() == 1)) {
        out.push_back(s);
        break;
      }
    }
  }
  return out;
}

// A setting may hold several numbers, joined by commas: 3 and 5 become 3,5. This is why the CSV
// puts setting cells in quotes.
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

// Whether a is better than b in a column that has a direction; a figure that
// could not be computed is worse than any.
bool Better(double a, double b, int better) {
  // This test comes first so that of two NaN neither is better, which the sorts need for a
  // consistent order.
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return better < 0 ? a < b : a > b;
}

double ValueOf(const Figures& f, const std::string& key) {
  const Metric* m = f.Find(key);
  return m == nullptr ? std::nan("") : m->value;
}

// Taken from the first row that holds the key. Zero means either no direction or a key no row has.
int Direction(const std::vector<Figures>& figures, const std::string& key) {
  for (const Figures& f : figures) {
    if (const Metric* m = f.Find(key)) return m->better;
  }
  return 0;
}

// The cost depends on the machine's load, not on the settings alone.
bool OnFront(const std::string& key) { return key.rfind("cost_us", 0) != 0; }

}  // namespace

// Row r drops out once some row q is no worse in every starred column and better in at least one.
// With an error (lower is better) and a coverage (higher is better), rows (2, 90), (3, 95) and (3,
// 90) keep the first two; the third loses to both. Identical rows do not push each other out, and
// with no starred columns every row stays on the front.
std::vector<bool> ParetoFront(const std::vector<Figures>& figures, const std::vector<std::string>& metrics) {
  std::vector<std::string> starred;
  std::vector<int> direction;
  for (const std::string& m : metrics) {
    const int d = Direction(figures, m);
    if (d == 0 || !OnFront(m)) continue;
    starred.push_back(m);
    direction.push_back(d);
  }
  std::vector<bool> front(figures.size(), true);
  for (size_t r = 0; r < figures.size(); ++r) {
    for (size_t q = 0; q < figures.size() && front[r]; ++q) {
      if (q == r) continue;
      bool atLeast = true, strictly = false;
      for (size_t c = 0; c < starred.size() && atLeast; ++c) {
        const double vq = ValueOf(figures[q], starred[c]), vr = ValueOf(figures[r], starred[c]);
        if (Better(vr, vq, direction[c])) atLeast = false;
        if (Better(vq, vr, direction[c])) strictly = true;
      }
      if (atLeast && strictly) front[r] = false;
    }
  }
  return front;
}

// Returns row numbers, not rows. The sorts are stable, so ties keep the order of the combinations;
// a key that no row holds therefore changes nothing.
std::vector<size_t> RowOrder(const std::vector<Settings>& combinations, const std::vector<Figures>& figures,
                             const std::string& sort) {
  std::vector<size_t> order(figures.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (sort.empty()) return order;
  for (int s = 0; s < kSettingCount; ++s) {
    if (sort != kSettings[s].option) continue;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      // Compares number by number, with the empty default first: default, 2, then 2,5, then 3.
      return combinations[a].values[static_cast<size_t>(s)] < combinations[b].values[static_cast<size_t>(s)];
    });
    return order;
  }
  // Best first where the figure has a direction, else ascending.
  const int d = Direction(figures, sort);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return Better(ValueOf(figures[a], sort), ValueOf(figures[b], sort), d == 0 ? -1 : d);
  });
  return order;
}

std::string SweepTable(const std::vector<Settings>& combinations, const std::vector<Figures>& figures,
                       const std::vector<std::string>& metrics, const std::string& sort) {
  const std::vector<int> varying = VaryingSettings(combinations);
  const std::vector<size_t> order = RowOrder(combinations, figures, sort);
  const std::vector<bool> front = ParetoFront(figures, metrics);
  std::vector<std::vector<std::string>> cells(combinations.size() + 1);
  cells[0].push_back("front");
  for (int s : varying) cells[0].push_back(kSettings[s].option);
  for (const std::string& m : metrics) cells[0].push_back(m);
  for (size_t r = 0; r < order.size(); ++r) {
    cells[r + 1].push_back(front[order[r]] ? "+" : "");
    for (int s : varying) cells[r + 1].push_back(Value(combinations[order[r]], s));
  }
  for (const std::string& m : metrics) {
    // The best of a column with a direction: the lowest or the highest.
    const int better = Direction(figures, m);
    double best = std::nan("");
    for (const Figures& f : figures) {
      const double v = ValueOf(f, m);
      if (Better(v, best, better)) best = v;
    }
    for (size_t r = 0; r < order.size(); ++r) {
      const Metric* x = figures[order[r]].Find(m);
      std::string text = x == nullptr ? "-" : Fixed(x->value, x->decimals);
      // Compared as printed, so rows that look equal share the star: at two decimals 0.123 and
      // 0.124 both show 0.12.
      const bool star = x != nullptr && better != 0 && !std::isnan(best) && Fixed(x->value, x->decimals) == Fixed(best, x->decimals);
      // The blank in place of a star keeps the digits of right-aligned columns in line.
      cells[r + 1].push_back(text + (star ? "*" : " "));
    }
  }
  std::vector<size_t> width(cells[0].size(), 0);
  for (const auto& row : cells) {
    for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  std::string out;
  for (size_t r = 0; r < cells.size(); ++r) {
    for (size_t c = 0; c < cells[r].size(); ++c) {
      // Column 0 is the front mark and the next varying.size() are settings; the metrics after
      // them align right.
      const bool left = c <= varying.size();
      const std::string& t = cells[r][c];
      const std::string pad(width[c] - t.size(), ' ');
      out += (c ? "  " : "") + (left ? t + pad : pad + t);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += "\n";
  }
  out += "* best of a column that has a direction; + on the front: no other row is at least as good in every\n"
         "  starred column (the cost left out) and better in one\n";
  return out;
}

std::string SweepCsv(const std::vector<Settings>& combinations, const std::vector<Figures>& figures,
                     const std::vector<std::string>& metrics, const std::string& sort) {
  const std::vector<int> varying = VaryingSettings(combinations);
  const std::vector<size_t> order = RowOrder(combinations, figures, sort);
  const std::vector<bool> front = ParetoFront(figures, metrics);
  std::string out;
  for (size_t c = 0; c < varying.size(); ++c) out += std::string(kSettings[varying[c]].option) + ",";
  for (const std::string& m : metrics) out += m + ",";
  out += "front\n";
  for (size_t r : order) {
    std::string line;
    for (int v : varying) line += "\"" + Value(combinations[r], v) + "\",";
    for (const std::string& m : metrics) {
      const Metric* x = figures[r].Find(m);
      // A missing or NaN figure leaves the cell empty but still gets its comma, so later columns
      // do not shift.
      if (x != nullptr && !std::isnan(x->value)) {
        char buf[64];
        // Six significant digits, whatever decimals the metric has, so the CSV can tell apart rows
        // that look equal in the table.
        snprintf(buf, sizeof(buf), "%.6g", x->value);
        line += buf;
      }
      line += ",";
    }
    out += line + (front[r] ? "1" : "0") + "\n";
  }
  return out;
}

// Rows go out in the order of the combinations. The names, metrics and per-row vectors are matched
// by position, so each must be filled in the same column order.
std::string SweepHtml(const std::string& title, const std::vector<Settings>& combinations,
                      const std::vector<Figures>& figures, const std::vector<std::string>& metrics) {
  const std::vector<int> varying = VaryingSettings(combinations);
  const std::vector<bool> front = ParetoFront(figures, metrics);
  std::vector<std::string> names;
  for (int s : varying) names.push_back(kSettings[s].option);
  std::vector<int> better;
  std::vector<double> best;
  for (const std::string& m : metrics) {
    better.push_back(Direction(figures, m));
    double b = std::nan("");
    for (const Figures& f : figures) {
      if (Better(ValueOf(f, m), b, better.back())) b = ValueOf(f, m);
    }
    best.push_back(b);
  }
  std::vector<SweepPageRow> rows;
  for (size_t r = 0; r < combinations.size(); ++r) {
    SweepPageRow row;
    row.front = front[r];
    for (int s : varying) row.settings.push_back(Value(combinations[r], s));
    for (size_t m = 0; m < metrics.size(); ++m) {
      const Metric* x = figures[r].Find(metrics[m]);
      // The number is passed unrounded with its decimals beside it; only the best mark below
      // compares rounded text, as the table does.
      row.values.push_back(x == nullptr ? std::nan("") : x->value);
      row.decimals.push_back(x == nullptr ? 0 : x->decimals);
      row.best.push_back(x != nullptr && better[m] != 0 && !std::isnan(best[m]) &&
                         Fixed(x->value, x->decimals) == Fixed(best[m], x->decimals));
    }
    rows.push_back(row);
  }
  return SweepPage(title, names, metrics, better, rows);
}

}  // namespace qor_replay
