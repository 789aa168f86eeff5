// The figures that say how stable a replay came out: counts, track lengths,
// flicker per property against the raw input, settle delays, the library's
// cost, and, when the recording names the real people, identity figures.
#ifndef QOR_REPLAY_SUMMARY_HPP
#define QOR_REPLAY_SUMMARY_HPP

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "people.hpp"
#include "recording.hpp"
#include "replay.hpp"
#include "settings.hpp"

namespace qor_replay {

struct Metric {
  std::string key;    // stable name, used by --metrics, CSV and JSON
  std::string label;  // for the printed summary
  double value;
  double raw;         // the same figure for the raw input, NaN when none
  int better;         // -1 lower is better, +1 higher, 0 neither
  int decimals;
};

struct Figures {
  std::vector<Metric> metrics;
  std::vector<std::pair<std::string, int64_t>> refusedBy;  // group, frames
  const Metric* Find(const std::string& key) const;
};

struct GroundTruth;

struct SummaryOptions {
  // A person absent from the detections for more than this many frames has
  // left the view: a new identifier after that is no identity switch, and
  // the next visit starts anew for fragmentation and settle delays.
  int64_t viewGap = 30;
  const People* people = nullptr;  // needed for the attribute error figures
  // With a ground truth file: the reported boxes of one kind scored against
  // it at this IoU threshold (the gt.* figures).
  const GroundTruth* gt = nullptr;
  double gtThreshold = 0.5;
  bool gtBodies = false;
};

// Accumulates a replay frame by frame; keeps only per-track state, so a sweep
// of many settings over one recording holds no per-frame results.
class Summary : public FrameSink {
 public:
  Summary(const Recording& rec, const Settings& settings, const SummaryOptions& options);
  ~Summary() override;
  Summary(const Summary&) = delete;
  Summary& operator=(const Summary&) = delete;
  void Add(size_t frame, const FrameOutcome& outcome) override;
  Figures Finish();

 private:
  struct State;
  State* s_;
};

void PrintSummary(const Figures& figures, const std::string& title, std::ostream& out);
std::string SummaryJson(const Figures& figures, const std::string& recording,
                        const Settings& settings);

}  // namespace qor_replay

#endif  // QOR_REPLAY_SUMMARY_HPP
