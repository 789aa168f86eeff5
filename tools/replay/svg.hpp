// The timeline picture of a replay (run --svg): one lane per tracking
// identifier, coloured by the real person when the recording has truth, and
// the raw and stabilised age, gender and user of one track.
#ifndef QOR_REPLAY_SVG_HPP
#define QOR_REPLAY_SVG_HPP

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "recording.hpp"
#include "replay.hpp"

namespace qor_replay {

class Timeline : public FrameSink {
 public:
  // track: the identifier of the lower panels, -1 for the longest track.
  Timeline(const Recording& rec, std::string title, int32_t track);
  void Add(size_t frame, const FrameOutcome& outcome) override;
  // Plain SVG 1.1.
  std::string Render() const;
  bool HasTrack(int32_t id) const { return lane_.count(id) != 0; }

 private:
  struct Segment {
    int64_t first, last;
    bool detected;
    int32_t truth;
  };
  struct Sample {
    int64_t frame;
    int32_t raw[3];     // age, gender, user from the detection; QOR_NO_VALUE none
    int32_t shown[3];   // as reported; QOR_NO_VALUE while the status is -1
    int32_t status[3];
  };
  struct Lane {
    int32_t id;
    int64_t frames = 0;
    std::vector<Segment> segments;
    std::vector<Sample> samples;
  };

  const Recording& rec_;
  std::string title_;
  int32_t track_;
  int64_t frames_ = 0;
  std::vector<Lane> lanes_;                   // in order of first appearance
  std::unordered_map<int32_t, size_t> lane_;  // tracking identifier -> lanes_ index
};

}  // namespace qor_replay

#endif  // QOR_REPLAY_SVG_HPP
