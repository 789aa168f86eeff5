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

#include "recording.hpp"
#include "replay.hpp"
#include "settings.hpp"

namespace qor_replay {

// What a person really is; QOR_NO_VALUE where unknown.
struct PersonTruth {
  int32_t age = QOR_NO_VALUE;
  int32_t gender = QOR_NO_VALUE;
  int32_t expression = QOR_NO_VALUE;
  int32_t userId = QOR_NO_VALUE;
};
using People = std::unordered_map<int32_t, PersonTruth>;

// SCENE.jsonl -> SCENE.people.json, where synth puts what each person is.
std::string PeoplePathFor(const std::string& recordingPath);
// SCENE.jsonl -> SCENE.gt.txt, where synth puts the people's true face boxes.
std::string GroundTruthPathFor(const std::string& recordingPath);
std::string EncodePeople(const People& people);
People ParsePeople(const std::string& name, const std::string& content);  // throws BadInput
// When no people file exists: each person's most frequent raw estimate
// (the median for age), a stand-in that is right when the camera errs on
// either side of the truth.
People PeopleFromEstimates(const Recording& rec);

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

// The expression of five scores as the library picks it: the greatest
// value, the lower index on a tie, 0 when none is above 0.
int32_t ExpressionOf(const int32_t* scores);

// Largest total weight of a one-to-one matching of (row, column, weight)
// pairs: the identity matching of IDF1.
int64_t MaxWeightMatching(const std::vector<std::pair<uint64_t, int64_t>>& pairs);

}  // namespace qor_replay

#endif  // QOR_REPLAY_SUMMARY_HPP
