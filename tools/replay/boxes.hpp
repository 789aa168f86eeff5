// The box of every object the library reports: where a host draws it, and
// what the ground-truth scores and MOTChallenge output see.
#ifndef QOR_REPLAY_BOXES_HPP
#define QOR_REPLAY_BOXES_HPP

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "recording.hpp"
#include "replay.hpp"

namespace qor_replay {

struct ReportedBox {
  int32_t id;  // tracking identifier
  int32_t left, top, width, height;
  int32_t confidence;
};

// The library reports a centre and a size; the box has that size as its
// larger side and the aspect ratio of the detection it reports. A kept
// (undetected) object keeps the aspect of its last detection, and a
// recording without shapes gives squares.
class ReportedBoxes {
 public:
  ReportedBoxes(const Recording& rec, bool bodies) : rec_(rec), bodies_(bodies) {}
  // The boxes of one frame's faces (or bodies), in the library's order;
  // frames in order.
  void Frame(const FrameOutcome& outcome, std::vector<ReportedBox>* out);

 private:
  const Recording& rec_;
  bool bodies_;
  std::unordered_map<int32_t, BoxShape> lastShape_;  // by tracking identifier
};

// MOTChallenge rows of the reported faces (or bodies), frame,id,left,top,
// width,height,conf,-1,-1,-1 with the tracking identifier as the id.
class MotResultWriter {
 public:
  MotResultWriter(const Recording& rec, bool bodies) : boxes_(rec, bodies) {}
  void Append(size_t frame, const FrameOutcome& outcome, std::string* out);
  int64_t Rows() const { return rows_; }

 private:
  ReportedBoxes boxes_;
  std::vector<ReportedBox> frame_;
  std::string tail_;  // the conf column on, kept for its memory
  int64_t rows_ = 0;
};

}  // namespace qor_replay

#endif  // QOR_REPLAY_BOXES_HPP
