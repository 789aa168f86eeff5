// Recordings of camera-module frames: the in-memory form the tool replays,
// and the three file formats it reads and writes (JSON Lines, raw
// FrameResult records behind a QORREC01 header, MOTChallenge text).
#ifndef QOR_REPLAY_RECORDING_HPP
#define QOR_REPLAY_RECORDING_HPP

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qor.h"

namespace qor_replay {

// Marks a detection without a "truth" key and a frame without a "t" key.
constexpr int32_t kNoTruth = -1;
constexpr int64_t kNoTime = -1;

// Where one frame's detections lie in the recording's pools.
struct FrameSlot {
  int64_t t = kNoTime;  // milliseconds since the recording started
  uint32_t faceStart = 0;
  int32_t faceCount = 0;
  uint32_t bodyStart = 0;
  int32_t bodyCount = 0;
};

// The box a MOTChallenge row gave, so that tracked output written back to that
// format keeps each object's aspect ratio.
struct BoxShape {
  int32_t width = 0;
  int32_t height = 0;
};

// A whole recording, its detections pooled so that a one-hour recording is a
// few large blocks rather than one allocation per frame.
struct Recording {
  std::vector<FrameSlot> frames;
  std::vector<FrameFace> faces;
  std::vector<int32_t> faceTruth;  // parallel to faces, kNoTruth when absent
  std::vector<FrameDetection> bodies;
  std::vector<int32_t> bodyTruth;
  std::vector<BoxShape> faceShape;  // empty unless read from MOTChallenge text
  std::vector<BoxShape> bodyShape;
  int64_t clampedValues = 0;  // MOTChallenge import: values brought into range

  size_t FrameCount() const { return frames.size(); }
  bool HasTime() const;
  bool HasTruth() const;
  // Fills a library frame record; entries past each count are zero.
  void Fill(size_t frame, FrameResult* out) const;
  void AddFrame(const FrameResult& frame, int64_t t, const int32_t* faceTruth,
                const int32_t* bodyTruth);
};

enum class Format { kJsonLines, kRaw, kMot };

// A fault in an input file, already worded as "FILE:LINE: what is wrong".
class BadInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ReadOptions {
  bool motAsBodies = false;   // MOTChallenge rows become bodies, not faces
  double motMinConf = -1e300; // MOTChallenge rows with a lower conf are skipped
  unsigned threads = 0;       // JSON Lines parsing threads, 0: one per core
};

// Reads a recording; the format is recognised from the content ("-" is
// standard input). Throws BadInput.
Recording ReadRecording(const std::string& path, const ReadOptions& options);
Recording ParseRecording(const std::string& name, std::string_view content,
                         const ReadOptions& options);
// The same recording handed on in blocks of consecutive frames, block's
// frame 0 being frame `first` of the recording: MOTChallenge text, whose
// frame numbers may leave long gaps, is never held as more than one block
// of frames; the other formats come as one block.
void ReadRecordingBlocks(const std::string& path, const ReadOptions& options,
                         const std::function<void(const Recording& block, size_t first)>& take);

// A small file (a people file, ground truth) read whole. maxBytes, a whole
// number of MiB, keeps a device given for one from being read without end.
// Throws BadInput ("PATH:0: ...").
std::string ReadWholeFile(const std::string& path, size_t maxBytes);

// The format a file name asks for: .jsonl/.json JSON Lines, .txt MOTChallenge,
// .raw/.qorrec raw records, "-" JSON Lines. Throws std::invalid_argument.
Format FormatForName(const std::string& path);

// Canonical JSON Lines: keys in record order, property keys that hold
// QOR_NO_VALUE left out. Appends to out.
void AppendJsonFrame(const Recording& rec, size_t frame, std::string* out);
std::string EncodeRecording(const Recording& rec, Format format, bool motBodies);

// The same, frame by frame, for outputs written as they are made: Header
// once, then each frame with its number in the file (from 0).
class RecordingEncoder {
 public:
  RecordingEncoder(Format format, bool motBodies) : format_(format), motBodies_(motBodies) {}
  void Header(std::string* out) const;
  void Frame(const Recording& rec, size_t frame, size_t number, std::string* out) const;

 private:
  Format format_;
  bool motBodies_;
};

}  // namespace qor_replay

#endif  // QOR_REPLAY_RECORDING_HPP
