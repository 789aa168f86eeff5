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

// The default columns: identity switches, IDF1 when there is truth,
// identifiers, flicker of the properties a person sees change, settle
// delays, cost; those the figures hold.
std::vector<std::string> DefaultMetrics(const Figures& figures);

// One row per combination: the settings that vary, then the metrics; the
// best value of each metric column is marked with '*'.
std::string SweepTable(const std::vector<Settings>& combinations, const std::vector<Figures>& figures,
                       const std::vector<std::string>& metrics);
std::string SweepCsv(const std::vector<Settings>& combinations, const std::vector<Figures>& figures,
                     const std::vector<std::string>& metrics);

}  // namespace qor_replay

#endif  // QOR_REPLAY_SWEEP_HPP
