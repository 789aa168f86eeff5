// Every combination of listed settings over one recording, each on a fresh
// handle, spread over the machine's cores.
#ifndef QOR_REPLAY_SWEEP_HPP
#define QOR_REPLAY_SWEEP_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "output.hpp"
#include "recording.hpp"
#include "settings.hpp"
#include "summary.hpp"

namespace qor_replay {

// A sweep holds every combination and its figures: more are refused.
constexpr uint64_t kMaxCombinations = 1000000;

// The number of combinations of the lists, UINT64_MAX when beyond 64 bits.
uint64_t CombinationCount(const std::vector<std::vector<std::vector<int32_t>>>& lists);

// The combinations of per-setting value lists (empty list: the default),
// the last setting varying fastest.
std::vector<Settings> Combinations(const std::vector<std::vector<std::vector<int32_t>>>& lists,
                                   const ExecuteFlags& flags);

// Figures of each combination, in the order given.
std::vector<Figures> Sweep(const Recording& rec, const std::vector<Settings>& combinations,
                           const SummaryOptions& options, unsigned jobs, Progress* progress);

// The default columns, from what the figures hold: the ground-truth box
// scores, identity figures and coverage of each kind the recording holds,
// the attribute errors beside their coverage, flicker, settle delays, cost.
std::vector<std::string> DefaultMetrics(const Figures& figures);

// Per row: whether it is on the Pareto front of the metric columns that have
// a direction (the cost left out, as it depends on the machine's load): no
// other row at least as good in every one of them and better in one.
std::vector<bool> ParetoFront(const std::vector<Figures>& figures, const std::vector<std::string>& metrics);

// The rows in the order of sort (a figure key: best first, or ascending when
// it has no direction; a setting name: ascending values), else as given.
std::vector<size_t> RowOrder(const std::vector<Settings>& combinations, const std::vector<Figures>& figures,
                             const std::string& sort);

// One row per combination: a "+" on the front, the settings that vary, then
// the metrics; the best value of each metric column that has a direction is
// marked with '*'. The CSV has the same columns and a last one, front (1/0).
std::string SweepTable(const std::vector<Settings>& combinations, const std::vector<Figures>& figures,
                       const std::vector<std::string>& metrics, const std::string& sort = std::string());
std::string SweepCsv(const std::vector<Settings>& combinations, const std::vector<Figures>& figures,
                     const std::vector<std::string>& metrics, const std::string& sort = std::string());

// The same table as one self-contained HTML page, sortable by any column.
std::string SweepHtml(const std::string& title, const std::vector<Settings>& combinations,
                      const std::vector<Figures>& figures, const std::vector<std::string>& metrics);

}  // namespace qor_replay

#endif  // QOR_REPLAY_SWEEP_HPP
