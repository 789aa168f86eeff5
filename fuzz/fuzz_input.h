// The input format of the fuzz targets, written once for both directions.
//
// Each target's input is a grammar (a function template further down) over
// an Io that is either a FuzzReader, which the targets use to turn bytes into
// records and operations, or a FuzzWriter, which make_corpus uses to turn the
// seed scenarios into bytes. Every field is one byte, or one 16-bit word,
// and a decoder that turns it into values of a record; the writer inverts a
// decoder by trying every byte (or word) until the decoder gives the wanted
// record. So a seed is always the bytes that the current reader reads as
// that seed's scenario, and a scenario that the reader can no longer express
// stops make_corpus instead of becoming another program.
//
// Frames are kept small: counts are mostly 0 to 5, so that a second of
// fuzzing tries many inputs, with full and out-of-range counts now and then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qor.h"

namespace qor_fuzz {

// Operations per input, in every target.
constexpr int32_t kMaxOperations = 32;

// ---- the two directions --------------------------------------------------

// Reads the fuzz input front to back; past its end every byte reads as 0.
class FuzzReader {
 public:
  FuzzReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Whether another item of a list follows: input is left and fewer than
  // `limit` items were read (`count` serves the writer).
  bool Another(int32_t done, int32_t /*count*/, int32_t limit) const {
    return pos_ < size_ && done < limit;
  }
  template <typename R, typename Decode>
  void Byte(R& record, Decode decode) {
    decode(Next(), record);
  }
  template <typename R, typename Decode>
  void Word(R& record, Decode decode) {
    const uint32_t lo = Next();
    const uint32_t hi = Next();
    decode(static_cast<uint16_t>(lo | hi << 8), record);
  }

 private:
  uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Writes the bytes that FuzzReader reads as the given records; `ok` turns
// false when a record holds a value that no byte decodes to.
class FuzzWriter {
 public:
  bool Another(int32_t done, int32_t count, int32_t limit) const {
    return done < count && done < limit;
  }
  template <typename R, typename Decode>
  void Byte(R& record, Decode decode) {
    Find(record, decode, 256u, 1);
  }
  template <typename R, typename Decode>
  void Word(R& record, Decode decode) {
    Find(record, decode, 65536u, 2);
  }

  std::vector<uint8_t> bytes;
  bool ok = true;

 private:
  template <typename R, typename Decode>
  void Find(const R& record, Decode decode, uint32_t values, int width) {
    for (uint32_t v = 0; v < values; ++v) {
      R decoded = record;
      if (width == 1) {
        decode(static_cast<uint8_t>(v), decoded);
      } else {
        decode(static_cast<uint16_t>(v), decoded);
      }
      if (memcmp(&decoded, &record, sizeof(R)) == 0) {
        for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return;
      }
    }
    ok = false;
  }
};

// ---- field decoders ------------------------------------------------------
//
// Each sets its fields from the byte alone, whatever the record held before,
// so that the writer can invert it.

// A flag word: 1 most of the time; otherwise 0, or 2 and -1, which count as off.
inline void FlagWord(uint8_t b, int32_t& flag) {
  static const int32_t kOff[] = {0, 2, -1};
  flag = b % 8 < 5 ? 1 : kOff[b % 8 - 5];
}

// The largest count an input gives; a host array that a count describes
// holds this many entries.
constexpr int32_t kLargestCount = 1000;

// A count: mostly 0 to 5, sometimes up to 35, sometimes one too many or
// nonsense.
inline void Count(uint8_t b, int32_t& n) {
  static const int32_t kOdd[] = {QOR_MAX_FACES + 1, -1, kLargestCount, INT32_MIN};
  if (b < 200) {
    n = b % 6;
  } else if (b < 230) {
    n = 6 + (b - 200);
  } else {
    n = kOdd[(b - 230) % 4];
  }
}

// A module handle's capacity, 1 to 35.
inline void Capacity(uint8_t b, int32_t& n) { n = 1 + b % QOR_MAX_DETECTIONS; }

// A setting's value: mostly inside [lo, hi], sometimes just outside either
// bound, sometimes far outside.
struct SettingValue {
  int32_t lo, hi;
  void operator()(uint16_t w, int32_t& v) const {
    static const int32_t kFar[] = {INT32_MIN, INT32_MAX, -100000, 100000};
    if (w < 0xF000) {
      v = lo + static_cast<int32_t>(w % static_cast<uint32_t>(hi - lo + 1));
    } else if (w < 0xF800) {
      v = lo - 1 - (w & 3);
    } else if (w < 0xFC00) {
      v = hi + 1 + (w & 3);
    } else {
      v = kFar[w & 3];
    }
  }
};

// One field decoder: `body` sets fields of record `r` from byte `b`.
#define QOR_FUZZ_FIELD(Name, body)                   \
  struct Name {                                      \
    template <typename R>                            \
    void operator()(uint8_t b, R& r) const { body; } \
  }

QOR_FUZZ_FIELD(X, r.x = b == 255 ? QOR_POS_MAX : b * 32);
QOR_FUZZ_FIELD(Y, r.y = b == 255 ? QOR_POS_MAX : b * 32);
QOR_FUZZ_FIELD(Size, r.size = QOR_SIZE_MIN + b * 32);
QOR_FUZZ_FIELD(Confidence, r.confidence = b > 250 ? QOR_CONF_MAX : b * 4);
// Directions lie around the default windows (-15..20, -30..30): about a
// quarter of them inside.
QOR_FUZZ_FIELD(DirLR, r.dirLR = b - 128);
QOR_FUZZ_FIELD(DirUD, r.dirUD = b - 128);
QOR_FUZZ_FIELD(DirRoll, r.dirRoll = b % 7 - 3);
QOR_FUZZ_FIELD(DirConfidence, r.dirConfidence = b > 250 ? QOR_CONF_MAX : b * 4);
QOR_FUZZ_FIELD(Age, r.age = b < 228 ? b % 76 : QOR_NO_VALUE;
               r.ageConfidence = b < 228 ? 300 * (1 + b / 76) : QOR_NO_VALUE);
QOR_FUZZ_FIELD(Gender, r.gender = b < 242 ? b & 1 : QOR_NO_VALUE;
               r.genderConfidence = b < 242 ? (b >> 1) % 11 * 100 : QOR_NO_VALUE);
QOR_FUZZ_FIELD(GazeLR, r.gazeLR = b == 255 ? QOR_NO_VALUE : b % 181 - 90);
QOR_FUZZ_FIELD(GazeUD, r.gazeUD = b == 255 ? QOR_NO_VALUE : b % 181 - 90);
QOR_FUZZ_FIELD(BlinkLeft, r.blinkLeft = b == 255 ? QOR_NO_VALUE : 1 + b % 250 * 4);
QOR_FUZZ_FIELD(BlinkRight, r.blinkRight = b == 255 ? QOR_NO_VALUE : 1 + b % 250 * 4);
// One expression leads its scores (80 against 10 x code for the others),
// with a degree; 255 is an entry without an expression.
struct Expression {
  template <typename R>
  void operator()(uint8_t b, R& r) const {
    for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) {
      r.expressionScore[k] = b == 255 ? 0 : (k == b % QOR_EXPRESSIONS ? 80 : 10 * k);
    }
    r.expressionDegree = b == 255 ? QOR_NO_VALUE : b / QOR_EXPRESSIONS % 51 * 4 - 100;
  }
};
// A user of eight, the unknown user -1, or no vote.
struct User {
  template <typename R>
  void operator()(uint8_t b, R& r) const {
    if (b < 200) {
      r.userId = b % 8;
      r.recognitionScore = b * 5;
    } else if (b < 220) {
      r.userId = -1;
      r.recognitionScore = b;
    } else {
      r.userId = b < 240 ? QOR_NOT_RECOGNISED : QOR_NO_VALUE;
      r.recognitionScore = r.userId;
    }
  }
};
// The tracking identifier (eight of them, so that faces recur and repeat
// within a frame) and the detection index, -1 for a face kept while lost.
QOR_FUZZ_FIELD(Track, r.trackingId = b & 7; r.detectIndex = b >= 224 ? -1 : b >> 3);

// A field pushed out of its accepted range; most entries have none.
enum class Bad : int32_t {
  kNone,
  kX, kY, kSizeLow, kSizeHigh, kConfidence,
  kDirLR, kDirUD, kDirRoll, kDirConfidence,
  kAge, kAgeConfidence, kGender, kGenderConfidence, kGazeLR, kGazeUD, kBlinkLeft,
  kBlinkRight, kExpressionScore, kExpressionDegree,
  kUserId, kRecognitionScore,
};
constexpr int32_t kBadKinds = static_cast<int32_t>(Bad::kRecognitionScore);

inline void BadField(uint8_t b, Bad& bad) {
  bad = b < 256 - kBadKinds ? Bad::kNone : static_cast<Bad>(b - (256 - kBadKinds) + 1);
}

template <typename R>
void CorruptDetection(R& r, Bad bad) {
  switch (bad) {
    case Bad::kX: r.x = QOR_POS_MAX + 1; break;
    case Bad::kY: r.y = QOR_POS_MIN - 1; break;
    case Bad::kSizeLow: r.size = QOR_SIZE_MIN - 1; break;
    case Bad::kSizeHigh: r.size = QOR_SIZE_MAX + 1; break;
    case Bad::kConfidence: r.confidence = QOR_CONF_MAX + 1; break;
    default: break;
  }
}
template <typename R>
void CorruptDirection(R& r, Bad bad) {
  switch (bad) {
    case Bad::kDirLR: r.dirLR = 180; break;
    case Bad::kDirUD: r.dirUD = -181; break;
    case Bad::kDirRoll: r.dirRoll = 180; break;
    case Bad::kDirConfidence: r.dirConfidence = QOR_CONF_MAX + 1; break;
    default: break;
  }
}
template <typename R>
void CorruptProperties(R& r, Bad bad) {
  switch (bad) {
    case Bad::kAge: r.age = 76; break;
    case Bad::kAgeConfidence: r.ageConfidence = -1; break;
    case Bad::kGender: r.gender = 2; break;
    case Bad::kGenderConfidence: r.genderConfidence = QOR_CONF_MAX + 1; break;
    case Bad::kGazeLR: r.gazeLR = 91; break;
    case Bad::kGazeUD: r.gazeUD = -91; break;
    case Bad::kBlinkLeft: r.blinkLeft = 0; break;
    case Bad::kBlinkRight: r.blinkRight = QOR_CONF_MAX + 1; break;
    case Bad::kExpressionScore: r.expressionScore[QOR_EXPRESSIONS - 1] = 101; break;
    case Bad::kExpressionDegree: r.expressionDegree = -101; break;
    default: break;
  }
}
template <typename R>
void CorruptUser(R& r, Bad bad) {
  switch (bad) {
    case Bad::kUserId: r.userId = 500; break;
    case Bad::kRecognitionScore: r.recognitionScore = -1; break;
    default: break;
  }
}

// ---- records -------------------------------------------------------------

// The entries of a list that a count selects (none for a negative count).
inline int32_t Entries(int32_t count, int32_t capacity) {
  return count < 0 ? 0 : (count > capacity ? capacity : count);
}

template <typename Io, typename R>
void Detection(Io& io, R& r) {
  io.Byte(r, X{});
  io.Byte(r, Y{});
  io.Byte(r, Size{});
  io.Byte(r, Confidence{});
}

template <typename Io, typename R>
void Direction(Io& io, R& r) {
  io.Byte(r, DirLR{});
  io.Byte(r, DirUD{});
  io.Byte(r, DirRoll{});
  io.Byte(r, DirConfidence{});
}

template <typename Io, typename R>
void Properties(Io& io, R& r) {
  io.Byte(r, Age{});
  io.Byte(r, Gender{});
  io.Byte(r, GazeLR{});
  io.Byte(r, GazeUD{});
  io.Byte(r, BlinkLeft{});
  io.Byte(r, BlinkRight{});
  io.Byte(r, Expression{});
}

// A settings call: which setter, and its arguments.
struct SettingCall {
  int32_t which;
  int32_t args[4];
};

// The setters of one target: how many arguments each takes, and the range
// the values are drawn around.
struct Setter {
  int32_t args;
  int32_t lo, hi;
};

template <typename Io, size_t N>
void Setting(Io& io, SettingCall& s, const Setter (&setters)[N]) {
  io.Byte(s.which, [](uint8_t b, int32_t& w) { w = b % static_cast<int32_t>(N); });
  const Setter& setter = setters[s.which];
  for (int32_t i = 0; i < setter.args; ++i) io.Word(s.args[i], SettingValue{setter.lo, setter.hi});
}

// ---- the public pipeline -------------------------------------------------

enum class PipelineKind : int32_t { kFrame, kMove, kSetting, kClear, kRepeat };

// A new frame (two in eight), the last frame moved (three in eight), a
// setting, a clear, or Execute on the frame as it stands.
inline void PipelineKindOf(uint8_t b, PipelineKind& k) {
  static const PipelineKind kKinds[8] = {
      PipelineKind::kFrame, PipelineKind::kFrame, PipelineKind::kMove, PipelineKind::kMove,
      PipelineKind::kMove, PipelineKind::kSetting, PipelineKind::kClear, PipelineKind::kRepeat};
  k = kKinds[b % 8];
}

// Every detection moves by the same few pixels.
struct Move {
  int32_t dx, dy;
};
inline void MoveBy(uint8_t b, Move& m) {
  m.dx = b % 9 - 4;
  m.dy = b / 9 % 9 - 4;
}

// The setters of the public API: tracking retry, steadiness; property
// threshold, angle window, frame count; recognition threshold, angle window,
// frame count, ratio; then the tracking settings for several people: match
// limit (mostly -1 to 100, where limits decide), lost-show count (mostly -1
// to 10) and newcomers first (0 or 1).
constexpr Setter kPipelineSetters[] = {
    {1, 0, 300},  {2, 0, 100},  {1, 0, 1000}, {4, -90, 90}, {1, 1, QOR_HISTORY_FRAMES},
    {1, 0, 1000}, {4, -90, 90}, {1, 0, QOR_HISTORY_FRAMES}, {1, 0, 100},
    {2, -1, 100}, {1, -1, 10},  {1, 0, 1},
};

struct PipelineOp {
  PipelineKind kind;
  FrameResult frame;            // kFrame
  Bad bad[QOR_MAX_FACES];       // kFrame: per face
  Bad badBody[QOR_MAX_BODIES];  // kFrame: per body
  Move move;                    // kMove
  SettingCall setting;          // kSetting
};

template <typename Io>
void PipelineFlags(Io& io, ExecuteFlags& flags) {
  int32_t* words = &flags.reserved1;
  for (int32_t i = 0; i < QOR_FLAG_COUNT; ++i) io.Byte(words[i], FlagWord);
}

template <typename Io>
void PipelineOperation(Io& io, PipelineOp& op) {
  io.Byte(op.kind, PipelineKindOf);
  switch (op.kind) {
    case PipelineKind::kFrame: {
      FrameResult& f = op.frame;
      io.Byte(f.faces.faceCount, Count);
      io.Byte(f.bodies.bodyCount, Count);
      for (int32_t i = 0; i < Entries(f.faces.faceCount, QOR_MAX_FACES); ++i) {
        FrameFace& face = f.faces.face[i];
        Detection(io, face);
        Direction(io, face);
        Properties(io, face);
        io.Byte(face, User{});
        io.Byte(op.bad[i], BadField);
      }
      for (int32_t i = 0; i < Entries(f.bodies.bodyCount, QOR_MAX_BODIES); ++i) {
        Detection(io, f.bodies.body[i]);
        io.Byte(op.badBody[i], BadField);
      }
      break;
    }
    case PipelineKind::kMove:
      io.Byte(op.move, MoveBy);
      break;
    case PipelineKind::kSetting:
      Setting(io, op.setting, kPipelineSetters);
      break;
    default:
      break;
  }
}

// ---- the tracking module -------------------------------------------------

enum class TrackingKind : int32_t { kInput, kMove, kSetting, kClear, kRepeat };

inline void TrackingKindOf(uint8_t b, TrackingKind& k) {
  static const TrackingKind kKinds[8] = {
      TrackingKind::kInput, TrackingKind::kInput, TrackingKind::kMove,  TrackingKind::kMove,
      TrackingKind::kMove,  TrackingKind::kSetting, TrackingKind::kClear, TrackingKind::kRepeat};
  k = kKinds[b % 8];
}

// Retry count; steadiness (position, size); match limit (position, size);
// lost-show count; newcomers first.
constexpr Setter kTrackingSetters[] = {
    {1, 0, 300}, {2, 0, 100}, {2, -1, 100}, {1, -1, 10}, {1, 0, 1}};

struct TrackingSetup {
  int32_t faceTracking, bodyTracking;
  int32_t maxTrack;
  int32_t maxDetect;  // at most maxTrack: a handle with more is refused
};

inline void TrackingCapacities(uint16_t w, TrackingSetup& s) {
  s.maxTrack = 1 + (w & 0xFF) % QOR_MAX_DETECTIONS;
  s.maxDetect = 1 + (w >> 8) % s.maxTrack;
}

struct TrackingOp {
  TrackingKind kind;
  int32_t faceCount, bodyCount;  // kInput
  TrDetection faces[QOR_MAX_DETECTIONS];
  TrDetection bodies[QOR_MAX_DETECTIONS];
  Bad badFace[QOR_MAX_DETECTIONS];
  Bad badBody[QOR_MAX_DETECTIONS];
  Move move;                     // kMove
  SettingCall setting;           // kSetting
};

template <typename Io>
void TrackingHeader(Io& io, TrackingSetup& s) {
  io.Byte(s.faceTracking, FlagWord);
  io.Byte(s.bodyTracking, FlagWord);
  io.Word(s, TrackingCapacities);
}

template <typename Io>
void TrackingOperation(Io& io, TrackingOp& op) {
  io.Byte(op.kind, TrackingKindOf);
  switch (op.kind) {
    case TrackingKind::kInput:
      io.Byte(op.faceCount, Count);
      io.Byte(op.bodyCount, Count);
      for (int32_t i = 0; i < Entries(op.faceCount, QOR_MAX_DETECTIONS); ++i) {
        Detection(io, op.faces[i]);
        io.Byte(op.badFace[i], BadField);
      }
      for (int32_t i = 0; i < Entries(op.bodyCount, QOR_MAX_DETECTIONS); ++i) {
        Detection(io, op.bodies[i]);
        io.Byte(op.badBody[i], BadField);
      }
      break;
    case TrackingKind::kMove:
      io.Byte(op.move, MoveBy);
      break;
    case TrackingKind::kSetting:
      Setting(io, op.setting, kTrackingSetters);
      break;
    default:
      break;
  }
}

// ---- the property and recognition modules --------------------------------

enum class ModuleKind : int32_t { kInput, kSetting, kClear, kRepeat };

// A new frame (four in eight), a setting, a clear, or Execute again.
inline void ModuleKindOf(uint8_t b, ModuleKind& k) {
  static const ModuleKind kKinds[8] = {ModuleKind::kInput,   ModuleKind::kInput,
                                       ModuleKind::kInput,   ModuleKind::kInput,
                                       ModuleKind::kSetting, ModuleKind::kClear,
                                       ModuleKind::kRepeat,  ModuleKind::kRepeat};
  k = kKinds[b % 8];
}

// Property: direction window, direction threshold, frame count.
constexpr Setter kPropertySetters[] = {{4, -90, 90}, {1, 0, 1000}, {1, 1, QOR_HISTORY_FRAMES}};
// Recognition: the same, and the ratio.
constexpr Setter kRecognitionSetters[] = {
    {4, -90, 90}, {1, 0, 1000}, {1, 0, QOR_HISTORY_FRAMES}, {1, 0, 100}};

template <typename Entry>
struct ModuleOp {
  ModuleKind kind;
  int32_t count;  // kInput
  Entry entries[QOR_MAX_DETECTIONS];
  Bad bad[QOR_MAX_DETECTIONS];
  SettingCall setting;  // kSetting
};

struct PropertySetup {
  ExecuteFlags flags;
  int32_t maxFaces;
};

template <typename Io>
void PropertyHeader(Io& io, PropertySetup& s) {
  PipelineFlags(io, s.flags);
  io.Byte(s.maxFaces, Capacity);
}

template <typename Io>
void PropertyEntry(Io& io, PeInfo& e) {
  io.Byte(e, Track{});
  Direction(io, e);
  Properties(io, e);
}

template <typename Io>
void RecognitionHeader(Io& io, int32_t& maxFaces) {
  io.Byte(maxFaces, Capacity);
}

template <typename Io>
void RecognitionEntry(Io& io, FrInfo& e) {
  io.Byte(e, Track{});
  Direction(io, e);
  io.Byte(e, User{});
}

template <typename Io, typename Entry, typename EntryGrammar, size_t N>
void ModuleOperation(Io& io, ModuleOp<Entry>& op, EntryGrammar entry,
                     const Setter (&setters)[N]) {
  io.Byte(op.kind, ModuleKindOf);
  switch (op.kind) {
    case ModuleKind::kInput:
      io.Byte(op.count, Count);
      for (int32_t i = 0; i < Entries(op.count, QOR_MAX_DETECTIONS); ++i) {
        entry(io, op.entries[i]);
        io.Byte(op.bad[i], BadField);
      }
      break;
    case ModuleKind::kSetting:
      Setting(io, op.setting, setters);
      break;
    default:
      break;
  }
}

template <typename Io>
void PropertyOperation(Io& io, ModuleOp<PeInfo>& op) {
  ModuleOperation(io, op, [](Io& i, PeInfo& e) { PropertyEntry(i, e); }, kPropertySetters);
}

template <typename Io>
void RecognitionOperation(Io& io, ModuleOp<FrInfo>& op) {
  ModuleOperation(io, op, [](Io& i, FrInfo& e) { RecognitionEntry(i, e); }, kRecognitionSetters);
}

// ---- checks ----------------------------------------------------------------

[[noreturn]] inline void Fail(const char* file, int line, const char* what, long long got) {
  fprintf(stderr, "%s:%d: %s (got %lld)\n", file, line, what, got);
  abort();
}

}  // namespace qor_fuzz

// Aborts with the failed condition and a value when `cond` is false.
#define FUZZ_REQUIRE(cond, got)                                                    \
  do {                                                                             \
    if (!(cond)) qor_fuzz::Fail(__FILE__, __LINE__, #cond, static_cast<long long>(got)); \
  } while (0)
