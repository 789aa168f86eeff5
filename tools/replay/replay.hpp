// Feeding a recording through the library frame by frame, as a host does,
// and writing what it reported.
#ifndef QOR_REPLAY_REPLAY_HPP
#define QOR_REPLAY_REPLAY_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qor.h"
#include "recording.hpp"
#include "settings.hpp"

namespace qor_replay {

constexpr size_t kNoFrame = static_cast<size_t>(-1);

// What the library reported for one frame.
struct FrameOutcome {
  int32_t set = 0;      // code of QOR_SetFrameResult
  int32_t execute = 0;  // code of QOR_Execute
  int32_t faceCount = 0;
  int32_t bodyCount = 0;
  FaceResult faces[QOR_MAX_FACES];
  BodyResult bodies[QOR_MAX_BODIES];
  // The recording frame the library worked on: this one when accepted, else
  // the last accepted one (kNoFrame before any, an empty frame).
  size_t used = kNoFrame;
  int64_t costNs = 0;  // the four library calls
};

// One library handle with the settings applied.
class Replayer {
 public:
  // Throws std::runtime_error when the handle cannot be made or a setting is
  // refused (CheckSettings says which, before any frame is read).
  explicit Replayer(const Settings& settings);
  ~Replayer();
  Replayer(const Replayer&) = delete;
  Replayer& operator=(const Replayer&) = delete;

  // SetFrameResult, Execute, GetFaces, GetBodies for frame i; every call runs
  // whether the frame was accepted or not, as a host keeping its frame clock.
  void Step(const Recording& rec, size_t frame, FrameOutcome* out);

 private:
  QorHandle handle_;
  size_t lastAccepted_ = kNoFrame;
  FrameResult frame_;
};

// {"frame":N,"set":C,"execute":C,"faces":[...],"bodies":[...]} and a newline;
// face fields of a group whose flag is off are left out.
void AppendResultLine(size_t frame, const FrameOutcome& outcome, const ExecuteFlags& flags,
                      std::string* out);

// Receives every frame's outcome in frame order.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void Add(size_t frame, const FrameOutcome& outcome) = 0;
};

class MotResultWriter;

// Where the results of a whole replay go.
struct ReplayOutput {
  std::vector<FrameSink*> sinks;  // in frame order, one after another
  // Results as JSON Lines, formatted on other threads and written in order.
  const ExecuteFlags* jsonFlags = nullptr;
  // Results as MOTChallenge text, formatted in frame order.
  MotResultWriter* mot = nullptr;
  class OutputFile* file = nullptr;
  class Progress* progress = nullptr;
};

// Replays every frame through the library on this thread, while the sinks
// and the formatting of the results run on others: the library's own work
// is the only part that must be sequential.
void ReplayAll(const Recording& rec, Replayer* replayer, const ReplayOutput& output);

}  // namespace qor_replay

#endif  // QOR_REPLAY_REPLAY_HPP
