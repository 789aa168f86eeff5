// Fuzz target for the public API of libqor.
//
// The input is read as: eleven flag bytes, a count of settings with their
// values, then a sequence of operations (a new frame, a jittered copy of the
// last frame, a setting, a clear, a repeated execution, calls with null
// arguments). Frames are mostly valid with an occasional field pushed out of
// its range; settings are drawn in, just outside and far outside their
// bounds. Every call is checked against its documented code and every result
// against the invariants of the records; a violation aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qor.h"

namespace {

// Drives the library as a host would, keeps its own model of what the library must hold, and
// aborts as soon as the two disagree. The fuzz entry point turns the input into flags, settings
// and operations through one sequential reader, so the order of reads is the input format. State
// carries the handle, the frame being built and the last accepted frame from one operation to the
// next, and Settings mirrors the stored settings. Submitting a frame and repeating an execution
// both end in the same execute-and-check step, which judges the result lists against the accepted
// frame and the working flags.
constexpr int kMaxOperations = 64;
constexpr int kMaxSettings = 8;
// Bytes that the library must leave alone in the host's result arrays.
constexpr unsigned char kUntouched = 0x5A;
// The same pattern as kUntouched in a whole word, about 1.5 thousand million. No valid list count
// reaches it, so a getter that reports success without writing its count fails the range check
// that follows.
constexpr int32_t kUntouchedWord = 0x5A5A5A5A;

// abort() makes the fuzzer record the current input as a crash. The value goes out as long long so
// that one format serves all the integer types passed in.
[[noreturn]] void Fail(const char* what, long long got, int line) {
  fprintf(stderr, "qor_fuzz:%d: %s (got %lld)\n", line, what, got);
  abort();
}

// The do/while wrapper makes the macro one statement, so it can stand in an unbraced if or for.
// The second argument is evaluated after a failure and serves the message alone.
#define REQUIRE(cond, got)                       \
  do {                                           \
    if (!(cond)) Fail(#cond, (got), __LINE__);   \
  } while (0)

// Reads the fuzz input front to back; past its end every read gives 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  // Giving 0 past the end lets an operation that began on the last byte finish with defined
  // values, so the draw functions need no length checks.
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t U16() { return static_cast<uint32_t>(Byte()) | static_cast<uint32_t>(Byte()) << 8; }
  int32_t I32() {
    uint32_t v = U16();
    v |= U16() << 16;
    int32_t out;
    // Copying the bits gives negative values without a narrowing conversion from unsigned to
    // signed.
    memcpy(&out, &v, sizeof(out));
    return out;
  }
  // A setting value: mostly inside [lo, hi], sometimes just outside either
  // bound, sometimes any int32.
  int32_t Value(int32_t lo, int32_t hi) {
    const uint8_t mode = Byte() % 8;
    // Computed in 64 bits so that a wide range cannot overflow. With bounds 0 and 300 the span is
    // 301, and a drawn 1000 gives 1000 % 301 = 97.
    const int64_t span = static_cast<int64_t>(hi) - lo + 1;
    switch (mode) {
      // Steps 1 to 4 below the bound: with lo = 0, a byte of 6 gives 0 - 1 - 2 = -3. The caller's
      // bounds need that much room inside int32.
      case 5: return lo - 1 - Byte() % 4;
      case 6: return hi + 1 + Byte() % 4;
      // Can still fall inside the bounds by chance, so callers test the value itself and do not
      // infer validity from the way it was drawn.
      case 7: return I32();
      default: return static_cast<int32_t>(lo + static_cast<int64_t>(U16()) % span);
    }
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

bool On(int32_t flag) { return flag == 1; }
bool In(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// 1 most of the time; otherwise 0, or 2 and -1, which count as off.
int32_t FlagValue(uint8_t b) {
  static const int32_t kOff[] = {0, 2, -1};
  // The remainders 5, 6 and 7 pick 0, 2 and -1; a byte of 14 leaves 6 and gives 2. An exhausted
  // input reads as 0, which turns the flag on.
  return b % 8 < 5 ? 1 : kOff[b % 8 - 5];
}

// The flags a handle works with: every face property needs face tracking
// and the face direction.
ExecuteFlags WorkingFlags(const ExecuteFlags& f) {
  ExecuteFlags w = f;
  if (On(f.gender) || On(f.age) || On(f.recognition) || On(f.expression) || On(f.gaze) ||
      On(f.blink)) {
    w.direction = 1;
    w.faceTracking = 1;
  }
  return w;
}

// What the host believes the settings are.
struct Settings {
  int32_t retry = 2;
  int32_t positionSteadiness = 30;
  int32_t sizeSteadiness = 30;
  int32_t peThreshold = 300;
  int32_t peAngle[4] = {-15, 20, -30, 30};
  int32_t peFrameCount = 5;
  int32_t frThreshold = 300;
  int32_t frAngle[4] = {-15, 20, -30, 30};
  int32_t frFrameCount = 5;
  int32_t frRatio = 60;
};

int32_t Expected(bool accepted) { return accepted ? QOR_OK : QOR_ERR_VALUE; }

// Both pairs must be in order as well as in range. Equal ends are accepted, so {0, 0, 0, 0} is
// valid, while {20, -15, -30, 30} is not because its first pair is reversed.
bool AngleWindowValid(const int32_t a[4]) {
  for (int i = 0; i < 4; ++i) {
    if (!In(a[i], -90, 90)) return false;
  }
  return a[1] >= a[0] && a[3] >= a[2];
}

void CheckSettings(QorHandle h, const Settings& s) {
  // No setting can hold -12345, so a getter that returns QOR_OK without writing is caught the
  // first time each variable is used.
  int32_t a = -12345, b = -12345, c = -12345, d = -12345;
  REQUIRE(QOR_GetTrRetryCount(h, &a) == QOR_OK, a);
  REQUIRE(a == s.retry, a);
  REQUIRE(QOR_GetTrSteadinessParam(h, &a, &b) == QOR_OK, a);
  REQUIRE(a == s.positionSteadiness && b == s.sizeSteadiness, a);
  REQUIRE(QOR_GetPeThresholdUse(h, &a) == QOR_OK, a);
  REQUIRE(a == s.peThreshold, a);
  REQUIRE(QOR_GetPeAngleUse(h, &a, &b, &c, &d) == QOR_OK, a);
  REQUIRE(a == s.peAngle[0] && b == s.peAngle[1] && c == s.peAngle[2] && d == s.peAngle[3], a);
  REQUIRE(QOR_GetPeCompleteFrameCount(h, &a) == QOR_OK, a);
  REQUIRE(a == s.peFrameCount, a);
  REQUIRE(QOR_GetFrThresholdUse(h, &a) == QOR_OK, a);
  REQUIRE(a == s.frThreshold, a);
  REQUIRE(QOR_GetFrAngleUse(h, &a, &b, &c, &d) == QOR_OK, a);
  REQUIRE(a == s.frAngle[0] && b == s.frAngle[1] && c == s.frAngle[2] && d == s.frAngle[3], a);
  REQUIRE(QOR_GetFrCompleteFrameCount(h, &a) == QOR_OK, a);
  REQUIRE(a == s.frFrameCount, a);
  REQUIRE(QOR_GetFrMinRatio(h, &a) == QOR_OK, a);
  REQUIRE(a == s.frRatio, a);
}

// One setter with a drawn value; the code must say whether the value lies in
// the documented range, and only an accepted value may be stored.
void ApplySetting(QorHandle h, Input& in, Settings& s) {
  int32_t rc;
  switch (in.Byte() % 9) {
    case 0: {
      const int32_t v = in.Value(0, 300);
      rc = QOR_SetTrRetryCount(h, v);
      REQUIRE(rc == Expected(In(v, 0, 300)), rc);
      if (rc == QOR_OK) s.retry = v;
      break;
    }
    case 1: {
      const int32_t pos = in.Value(0, 100);
      const int32_t size = in.Value(0, 100);
      rc = QOR_SetTrSteadinessParam(h, pos, size);
      // One bad value must refuse the pair as a whole. With 50 and 101 the call fails, and the
      // final comparison expects both old values to be still there.
      REQUIRE(rc == Expected(In(pos, 0, 100) && In(size, 0, 100)), rc);
      if (rc == QOR_OK) {
        s.positionSteadiness = pos;
        s.sizeSteadiness = size;
      }
      break;
    }
    case 2: {
      const int32_t v = in.Value(0, 1000);
      rc = QOR_SetPeThresholdUse(h, v);
      REQUIRE(rc == Expected(In(v, 0, 1000)), rc);
      if (rc == QOR_OK) s.peThreshold = v;
      break;
    }
    case 3:
    // Both cases draw four angles, and a further byte chooses the setter, so either case can reach
    // either window.
    case 6: {
      int32_t a[4];
      for (int32_t& v : a) v = in.Value(-90, 90);
      const bool pe = in.Byte() % 2 == 0;
      rc = pe ? QOR_SetPeAngleUse(h, a[0], a[1], a[2], a[3])
              : QOR_SetFrAngleUse(h, a[0], a[1], a[2], a[3]);
      REQUIRE(rc == Expected(AngleWindowValid(a)), rc);
      if (rc == QOR_OK) memcpy(pe ? s.peAngle : s.frAngle, a, sizeof(a));
      break;
    }
    case 4: {
      // The lower bound is 1 here, whereas the matching Fr setting in case 7 also accepts 0.
      const int32_t v = in.Value(1, QOR_HISTORY_FRAMES);
      rc = QOR_SetPeCompleteFrameCount(h, v);
      REQUIRE(rc == Expected(In(v, 1, QOR_HISTORY_FRAMES)), rc);
      if (rc == QOR_OK) s.peFrameCount = v;
      break;
    }
    case 5: {
      const int32_t v = in.Value(0, 1000);
      rc = QOR_SetFrThresholdUse(h, v);
      REQUIRE(rc == Expected(In(v, 0, 1000)), rc);
      if (rc == QOR_OK) s.frThreshold = v;
      break;
    }
    case 7: {
      const int32_t v = in.Value(0, QOR_HISTORY_FRAMES);
      rc = QOR_SetFrCompleteFrameCount(h, v);
      REQUIRE(rc == Expected(In(v, 0, QOR_HISTORY_FRAMES)), rc);
      if (rc == QOR_OK) s.frFrameCount = v;
      break;
    }
    default: {
      const int32_t v = in.Value(0, 100);
      rc = QOR_SetFrMinRatio(h, v);
      REQUIRE(rc == Expected(In(v, 0, 100)), rc);
      if (rc == QOR_OK) s.frRatio = v;
      break;
    }
  }
  CheckSettings(h, s);
}

// A count: mostly 0 to 35, sometimes one too many or nonsense.
int32_t DrawCount(uint8_t b) {
  static const int32_t kOdd[] = {QOR_MAX_FACES + 1, -1, 1000, INT32_MIN};
  // Bytes from 240 up pick by remainder of 4: 240 gives one over the capacity, 241 gives -1, 242
  // gives 1000 and 243 gives INT32_MIN.
  return b < 240 ? b % (QOR_MAX_FACES + 1) : kOdd[b % 4];
}

// Limits the loops over an array, not the count in the record: a frame that claims 1000 faces
// still reaches the library with 1000, while the harness fills no more than the capacity.
int32_t Entries(int32_t count, int32_t capacity) {
  return count < 0 ? 0 : (count > capacity ? capacity : count);
}

// Pushes one field of a face out of its accepted range.
void Corrupt(FrameFace& f, uint8_t which) {
  switch (which % 16) {
    case 0: f.x = QOR_POS_MAX + 1; break;
    case 1: f.y = -1; break;
    case 2: f.size = QOR_SIZE_MIN - 1; break;
    case 3: f.size = QOR_SIZE_MAX + 1; break;
    case 4: f.confidence = QOR_CONF_MAX + 1; break;
    case 5: f.dirLR = 180; break;
    case 6: f.dirUD = -181; break;
    case 7: f.dirConfidence = QOR_NO_VALUE; break;
    case 8: f.age = 76; break;
    case 9: f.gender = 2; break;
    case 10: f.gazeLR = 91; break;
    case 11: f.blinkLeft = 0; break;
    case 12: f.expressionScore[QOR_EXPRESSIONS - 1] = 101; break;
    case 13: f.expressionDegree = -101; break;
    case 14: f.userId = 500; break;
    default: f.recognitionScore = -1; break;
  }
}

// Takes eight bytes for a face whatever their values, so a mutation inside one face does not shift
// the bytes of the next. Related fields are derived from a shared byte to keep the input short.
void DrawFace(Input& in, FrameFace& f) {
  memset(&f, 0, sizeof(f));
  f.x = in.Byte() * 32;
  f.y = in.Byte() * 32;
  f.size = QOR_SIZE_MIN + (in.Byte() % 64) * 8;
  f.confidence = (in.Byte() * 4) % (QOR_CONF_MAX + 1);
  const uint8_t dir = in.Byte();
  // One byte sets the whole direction: 101 gives dirLR 20 - 40 = -20, dirUD 707 % 51 - 25 = 19,
  // dirRoll 1 and, being odd, confidence 700.
  f.dirLR = dir % 81 - 40;  // about half inside the default window
  f.dirUD = (dir * 7) % 51 - 25;
  f.dirRoll = dir % 3 - 1;
  // The two values lie on either side of 300, the default of both thresholds in Settings.
  f.dirConfidence = dir & 1 ? 700 : 200;
  const uint8_t p = in.Byte();
  // From 248 up the main property fields carry QOR_NO_VALUE. gazeUD, blinkRight and the expression
  // scores keep ordinary numbers, so the library also meets a group that is only partly marked.
  // For p = 100 the age is 24, gazeLR is 10 and blinkLeft is 301.
  const bool reported = p < 248;
  f.age = reported ? p % 76 : QOR_NO_VALUE;
  f.ageConfidence = reported ? 500 + p : QOR_NO_VALUE;
  f.gender = reported ? p & 1 : QOR_NO_VALUE;
  f.genderConfidence = reported ? 400 + p : QOR_NO_VALUE;
  f.gazeLR = reported ? p % 181 - 90 : QOR_NO_VALUE;
  f.gazeUD = -(p % 91);
  f.blinkLeft = reported ? 1 + p * 3 : QOR_NO_VALUE;
  f.blinkRight = 1000 - p * 3;
  // 37 and 101 share no factor, so up to 101 scores of one face all differ and there is a single
  // highest one. With p = 100 they start 100, 36, 73.
  for (int k = 0; k < QOR_EXPRESSIONS; ++k) f.expressionScore[k] = (p + k * 37) % 101;
  f.expressionDegree = reported ? p % 201 - 100 : QOR_NO_VALUE;
  const uint8_t u = in.Byte();
  if (u < 200) {
    // Eight identifiers are few enough for the same user to recur across faces and frames. A byte
    // of 83 gives user 3 with score 415.
    f.userId = u % 8;
    f.recognitionScore = u * 5;
  } else if (u < 220) {
    f.userId = -1;
    f.recognitionScore = u;
  } else {
    // The identifier and the score carry the same marker, as the next line copies it.
    f.userId = u < 240 ? QOR_NOT_RECOGNISED : QOR_NO_VALUE;
    f.recognitionScore = f.userId;
  }
  // Read last, so that the damage overwrites a value already drawn and is not overwritten itself.
  const uint8_t bad = in.Byte();
  if (bad >= 240) Corrupt(f, bad);
}

void DrawBody(Input& in, FrameDetection& b) {
  b.x = in.Byte() * 32;
  b.y = in.Byte() * 32;
  b.size = QOR_SIZE_MIN + in.Byte() * 16;
  const uint8_t c = in.Byte();
  b.confidence = c * 4 % (QOR_CONF_MAX + 1);
  // The confidence byte doubles as the choice of damage: 251 to 255 each break one field, after
  // the normal values are in place. Other values leave the body as drawn.
  switch (c) {
    case 251: b.x = QOR_POS_MAX + 1; break;
    case 252: b.size = QOR_SIZE_MAX + 1; break;
    case 253: b.confidence = QOR_CONF_MAX + 1; break;
    case 254: b.y = -1; break;
    case 255: b.size = 0; break;
    default: break;
  }
}

void DrawFrame(Input& in, FrameResult& frame) {
  // Entries past the counts stay zero and nothing of the previous frame survives, so the same
  // bytes build the same frame.
  memset(&frame, 0, sizeof(frame));
  frame.faces.faceCount = DrawCount(in.Byte());
  frame.bodies.bodyCount = DrawCount(in.Byte());
  for (int32_t i = 0; i < Entries(frame.faces.faceCount, QOR_MAX_FACES); ++i) {
    DrawFace(in, frame.faces.face[i]);
  }
  for (int32_t i = 0; i < Entries(frame.bodies.bodyCount, QOR_MAX_BODIES); ++i) {
    DrawBody(in, frame.bodies.body[i]);
  }
}

// Moves every detection of the frame by a few pixels, so that tracking
// matches objects across frames.
void Jitter(Input& in, FrameResult& frame) {
  auto move = [&in](int32_t& v) {
    // The shift is -4 to 4: a byte of 13 gives 13 % 9 - 4 = 0, and an exhausted input gives -4.
    v += in.Byte() % 9 - 4;
    if (v < QOR_POS_MIN) v = QOR_POS_MIN;
    if (v > QOR_POS_MAX) v = QOR_POS_MAX;
  };
  for (int32_t i = 0; i < Entries(frame.faces.faceCount, QOR_MAX_FACES); ++i) {
    move(frame.faces.face[i].x);
    move(frame.faces.face[i].y);
  }
  for (int32_t i = 0; i < Entries(frame.bodies.bodyCount, QOR_MAX_BODIES); ++i) {
    move(frame.bodies.body[i].x);
    move(frame.bodies.body[i].y);
  }
}

// A length of 0 passes, which is what the check of the unused tail needs when a list is full.
bool Untouched(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i] != kUntouched) return false;
  }
  return true;
}

// The fields of one group, from `first` to `last` inclusive, still hold what
// the host's array held: the group's flag is off.
bool GroupUntouched(const FaceResult& r, size_t first, size_t last) {
  return Untouched(reinterpret_cast<const unsigned char*>(&r) + first,
                   last - first + sizeof(int32_t));
}
#define GROUP_UNTOUCHED(r, first, last) \
  GroupUntouched(r, offsetof(FaceResult, first), offsetof(FaceResult, last))

// Expects the working flags, not the raw ones: with age on and direction off in the raw flags, the
// direction group must still be written.
void CheckFace(const FaceResult& r, const ExecuteFlags& w, int32_t framedFaces) {
  REQUIRE(r.trackingId >= 0, r.trackingId);
  // -1 marks an object with no detection in the current frame. With framedFaces at 0 the range 0
  // to -1 is empty, so -1 is the one value that passes.
  REQUIRE(r.detectIndex == -1 || In(r.detectIndex, 0, framedFaces - 1), r.detectIndex);
  REQUIRE(In(r.x, QOR_POS_MIN, QOR_POS_MAX) && In(r.y, QOR_POS_MIN, QOR_POS_MAX), r.x);
  REQUIRE(In(r.size, QOR_SIZE_MIN, QOR_SIZE_MAX), r.size);
  REQUIRE(In(r.confidence, QOR_CONF_MIN, QOR_CONF_MAX), r.confidence);

  if (On(w.direction)) {
    REQUIRE(In(r.dirStatus, QOR_STATUS_NONE, QOR_STATUS_COLLECTING), r.dirStatus);
    REQUIRE(r.dirConfidence == -1, r.dirConfidence);
    REQUIRE(In(r.dirLR, -90, 90) && In(r.dirUD, -90, 90), r.dirLR);
    REQUIRE(In(r.dirRoll, -180, 179), r.dirRoll);
  } else {
    REQUIRE(GROUP_UNTOUCHED(r, dirStatus, dirRoll), r.dirStatus);
  }
  if (On(w.age)) {
    REQUIRE(In(r.ageStatus, QOR_STATUS_NONE, QOR_STATUS_HELD), r.ageStatus);
    REQUIRE(In(r.age, 0, 75), r.age);
    // A confidence is reported only while the value is held; under the other permitted statuses it
    // must be -1. Gender follows the same rule.
    if (r.ageStatus == QOR_STATUS_HELD) {
      REQUIRE(In(r.ageConfidence, QOR_CONF_MIN, QOR_CONF_MAX), r.ageConfidence);
    } else {
      REQUIRE(r.ageConfidence == -1, r.ageConfidence);
    }
  } else {
    REQUIRE(GROUP_UNTOUCHED(r, ageStatus, age), r.ageStatus);
  }
  if (On(w.gender)) {
    REQUIRE(In(r.genderStatus, QOR_STATUS_NONE, QOR_STATUS_HELD), r.genderStatus);
    REQUIRE(In(r.gender, 0, 1), r.gender);
    if (r.genderStatus == QOR_STATUS_HELD) {
      REQUIRE(In(r.genderConfidence, QOR_CONF_MIN, QOR_CONF_MAX), r.genderConfidence);
    } else {
      REQUIRE(r.genderConfidence == -1, r.genderConfidence);
    }
  } else {
    REQUIRE(GROUP_UNTOUCHED(r, genderStatus, gender), r.genderStatus);
  }
  if (On(w.gaze)) {
    REQUIRE(In(r.gazeStatus, QOR_STATUS_NONE, QOR_STATUS_COLLECTING), r.gazeStatus);
    REQUIRE(r.gazeConfidence == -1, r.gazeConfidence);
    REQUIRE(In(r.gazeLR, -90, 90) && In(r.gazeUD, -90, 90), r.gazeLR);
  } else {
    REQUIRE(GROUP_UNTOUCHED(r, gazeStatus, gazeLR), r.gazeStatus);
  }
  if (On(w.blink)) {
    REQUIRE(In(r.blinkStatus, QOR_STATUS_NONE, QOR_STATUS_COLLECTING), r.blinkStatus);
    REQUIRE(In(r.blinkLeft, 0, 1000) && In(r.blinkRight, 0, 1000), r.blinkLeft);
  } else {
    REQUIRE(GROUP_UNTOUCHED(r, blinkStatus, blinkRight), r.blinkStatus);
  }
  if (On(w.expression)) {
    REQUIRE(In(r.expressionStatus, QOR_STATUS_NONE, QOR_STATUS_COLLECTING), r.expressionStatus);
    REQUIRE(r.expressionConfidence == -1, r.expressionConfidence);
    REQUIRE(In(r.expression, 0, QOR_EXPRESSIONS - 1), r.expression);
  } else {
    REQUIRE(GROUP_UNTOUCHED(r, expressionStatus, expression), r.expressionStatus);
  }
  if (On(w.recognition)) {
    REQUIRE(In(r.recognitionStatus, QOR_STATUS_NONE, QOR_STATUS_HELD), r.recognitionStatus);
    if (r.recognitionStatus == QOR_STATUS_NONE) {
      REQUIRE(r.userId == -1 || r.userId == QOR_NOT_RECOGNISED, r.userId);
    } else {
      REQUIRE(In(r.userId, -1, 499), r.userId);
    }
    // Relies on the numeric order of the status constants, with QOR_STATUS_NONE not above
    // QOR_STATUS_COLLECTING.
    if (r.recognitionStatus <= QOR_STATUS_COLLECTING) {
      REQUIRE(r.recognitionScore == -1, r.recognitionScore);
    }
  } else {
    REQUIRE(GROUP_UNTOUCHED(r, recognitionStatus, userId), r.recognitionStatus);
  }
}

void CheckBody(const BodyResult& r, int32_t framedBodies) {
  REQUIRE(r.trackingId >= 0, r.trackingId);
  REQUIRE(r.detectIndex == -1 || In(r.detectIndex, 0, framedBodies - 1), r.detectIndex);
  REQUIRE(In(r.x, QOR_POS_MIN, QOR_POS_MAX) && In(r.y, QOR_POS_MIN, QOR_POS_MAX), r.x);
  REQUIRE(In(r.size, QOR_SIZE_MIN, QOR_SIZE_MAX), r.size);
  REQUIRE(In(r.confidence, QOR_CONF_MIN, QOR_CONF_MAX), r.confidence);
}

// Identifiers and detection indices occur at most once in one result list.
template <typename R>
void CheckDistinct(const R* r, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      REQUIRE(r[i].trackingId != r[j].trackingId, r[i].trackingId);
      // Several lost objects may share -1, so negative indices are exempt from the comparison.
      REQUIRE(r[i].detectIndex < 0 || r[i].detectIndex != r[j].detectIndex, r[i].detectIndex);
    }
  }
}

// frame and accepted part ways when a frame is refused: results are then still judged against
// accepted, while later moves go on from frame.
struct State {
  QorHandle handle = nullptr;
  ExecuteFlags working{};
  FrameResult frame{};     // the frame being built
  FrameResult accepted{};  // the frame QOR_Execute works on
  bool fresh = true;       // nothing tracked since creation or clear
};

// Execute, then read and check both result lists.
void ExecuteAndCheck(State& st) {
  static FaceResult faces[QOR_MAX_FACES];
  static BodyResult bodies[QOR_MAX_BODIES];
  const ExecuteFlags& w = st.working;
  REQUIRE(QOR_Execute(st.handle) == QOR_OK, 0);

  // With tracking off the library may accept a frame that holds detections, yet none may show up
  // in the results, so the expected number is 0.
  const int32_t framedFaces = On(w.faceTracking) ? st.accepted.faces.faceCount : 0;
  const int32_t framedBodies = On(w.bodyTracking) ? st.accepted.bodies.bodyCount : 0;
  memset(faces, kUntouched, sizeof(faces));
  memset(bodies, kUntouched, sizeof(bodies));
  int32_t faceCount = kUntouchedWord;
  int32_t bodyCount = kUntouchedWord;
  int32_t rc = QOR_GetFaces(st.handle, &faceCount, faces);
  REQUIRE(rc == QOR_OK, rc);
  rc = QOR_GetBodies(st.handle, &bodyCount, bodies);
  REQUIRE(rc == QOR_OK, rc);

  REQUIRE(In(faceCount, 0, QOR_MAX_FACES), faceCount);
  REQUIRE(In(bodyCount, 0, QOR_MAX_BODIES), bodyCount);
  REQUIRE(On(w.faceTracking) || faceCount == 0, faceCount);
  REQUIRE(On(w.bodyTracking) || bodyCount == 0, bodyCount);
  // Every detection is tracked (the tracker holds a full frame), and lost
  // objects only add to them.
  REQUIRE(faceCount >= framedFaces && bodyCount >= framedBodies, faceCount);
  for (int32_t i = 0; i < faceCount; ++i) CheckFace(faces[i], w, framedFaces);
  for (int32_t i = 0; i < bodyCount; ++i) CheckBody(bodies[i], framedBodies);
  CheckDistinct(faces, faceCount);
  CheckDistinct(bodies, bodyCount);
  // The range check above keeps the difference from going negative before it is cast to size_t.
  REQUIRE(Untouched(faces + faceCount, sizeof(FaceResult) * static_cast<size_t>(QOR_MAX_FACES - faceCount)), faceCount);
  REQUIRE(Untouched(bodies + bodyCount, sizeof(BodyResult) * static_cast<size_t>(QOR_MAX_BODIES - bodyCount)), bodyCount);

  // Clearing resets this flag but not the accepted frame. An execution right after a clear must
  // therefore list that frame's detections again, with identifiers starting over at 0.
  if (st.fresh) {
    // Nothing to match against: every detection is new, numbered from 0 in
    // detection order.
    REQUIRE(faceCount == framedFaces && bodyCount == framedBodies, faceCount);
    for (int32_t i = 0; i < faceCount; ++i) {
      REQUIRE(faces[i].trackingId == i && faces[i].detectIndex == i, faces[i].trackingId);
    }
    for (int32_t i = 0; i < bodyCount; ++i) {
      REQUIRE(bodies[i].trackingId == i && bodies[i].detectIndex == i, bodies[i].trackingId);
    }
  }
  // Cleared even after an empty frame, so the strict numbering is demanded of the first execution
  // alone.
  st.fresh = false;
}

// The validity call is given the working flags, while the setter knows just its handle; the two
// must still agree. After a refusal accepted is left alone, so the execution that follows shows
// whether the bad frame leaked into the library.
void SubmitFrame(State& st) {
  const int32_t valid = QOR_IsValidValue(&st.frame, &st.working);
  REQUIRE(valid == 0 || valid == 1, valid);
  const int32_t rc = QOR_SetFrameResult(st.handle, &st.frame);
  REQUIRE(rc == Expected(valid == 1), rc);
  if (rc == QOR_OK) st.accepted = st.frame;
  ExecuteAndCheck(st);
}

// Null handles and null pointers give their codes, and write nothing.
void CheckNullArguments(State& st) {
  static FaceResult faces[QOR_MAX_FACES];
  static BodyResult bodies[QOR_MAX_BODIES];
  int32_t v = kUntouchedWord, v2 = kUntouchedWord, v3 = kUntouchedWord, v4 = kUntouchedWord;
  QorHandle h = st.handle;
  REQUIRE(QOR_CreateHandle(nullptr) == nullptr, 0);
  REQUIRE(QOR_GetVersion(nullptr, &v) == QOR_ERR_VALUE, v);
  REQUIRE(QOR_GetVersion(&v, nullptr) == QOR_ERR_VALUE, v);
  REQUIRE(v == kUntouchedWord, v);
  REQUIRE(QOR_IsValidValue(nullptr, &st.working) == 0, 0);
  REQUIRE(QOR_IsValidValue(&st.frame, nullptr) == 0, 0);

  // With both arguments null the handle error must win, which fixes the order of the library's
  // checks. The getters below are held to the same order.
  REQUIRE(QOR_SetFrameResult(nullptr, nullptr) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_SetFrameResult(h, nullptr) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_ClearFrameResults(nullptr) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_Execute(nullptr) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetFaces(nullptr, nullptr, nullptr) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetFaces(h, nullptr, faces) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_GetFaces(h, &v, nullptr) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_GetBodies(nullptr, nullptr, nullptr) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetBodies(h, nullptr, bodies) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_GetBodies(h, &v, nullptr) == QOR_ERR_VALUE, 0);
  REQUIRE(v == kUntouchedWord, v);

  REQUIRE(QOR_SetTrRetryCount(nullptr, 2) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetTrRetryCount(nullptr, nullptr) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetTrRetryCount(h, nullptr) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_SetTrSteadinessParam(nullptr, 30, 30) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetTrSteadinessParam(nullptr, &v, &v2) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetTrSteadinessParam(h, &v, nullptr) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_GetTrSteadinessParam(h, nullptr, &v2) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_SetPeThresholdUse(nullptr, 300) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetPeThresholdUse(h, nullptr) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_SetPeAngleUse(nullptr, 0, 0, 0, 0) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetPeAngleUse(h, &v, &v2, &v3, nullptr) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_GetPeAngleUse(h, nullptr, &v2, &v3, &v4) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_SetPeCompleteFrameCount(nullptr, 5) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetPeCompleteFrameCount(h, nullptr) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_SetFrThresholdUse(nullptr, 300) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetFrThresholdUse(h, nullptr) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_SetFrAngleUse(nullptr, 0, 0, 0, 0) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetFrAngleUse(h, nullptr, &v2, &v3, &v4) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_SetFrCompleteFrameCount(nullptr, 5) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetFrCompleteFrameCount(h, nullptr) == QOR_ERR_VALUE, 0);
  REQUIRE(QOR_SetFrMinRatio(nullptr, 60) == QOR_ERR_HANDLE, 0);
  REQUIRE(QOR_GetFrMinRatio(h, nullptr) == QOR_ERR_VALUE, 0);
  // Calls with a single null pointer were given these variables as their other outputs, so a
  // getter that writes some outputs before finding the null one is caught here.
  REQUIRE(v == kUntouchedWord && v2 == kUntouchedWord && v3 == kUntouchedWord &&
              v4 == kUntouchedWord,
          v);
  // Returns no code to compare; coming back without a crash is the whole test.
  QOR_DeleteHandle(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  ExecuteFlags flags;
  // Walks the flags as an array, which needs QOR_FLAG_COUNT int32_t fields in a row, starting at
  // reserved1. The structure has no initial values, so the loop has to reach all of them.
  int32_t* words = &flags.reserved1;
  for (int i = 0; i < QOR_FLAG_COUNT; ++i) words[i] = FlagValue(in.Byte());

  State st;
  st.working = WorkingFlags(flags);
  st.handle = QOR_CreateHandle(&flags);
  REQUIRE(st.handle != nullptr, 0);

  Settings settings;
  // Runs before any setter, so it tests the library's defaults against those in Settings.
  CheckSettings(st.handle, settings);
  const int settingCount = in.Byte() % (kMaxSettings + 1);
  for (int i = 0; i < settingCount; ++i) ApplySetting(st.handle, in, settings);

  // The limit bounds the time one input can take. Input that runs out ends the loop before the
  // next operation, not in the middle of one.
  for (int op = 0; op < kMaxOperations && !in.Empty(); ++op) {
    switch (in.Byte() % 16) {
      case 11:
        REQUIRE(QOR_ClearFrameResults(st.handle) == QOR_OK, 0);
        st.fresh = true;
        break;
      case 12:
        ApplySetting(st.handle, in, settings);
        break;
      case 13:
        ExecuteAndCheck(st);
        break;
      case 14:
        CheckNullArguments(st);
        break;
      case 15:
        Jitter(in, st.frame);
        SubmitFrame(st);
        break;
      // Remainders 0 to 10 land here, so 11 of 16 byte values submit a new frame.
      default:
        DrawFrame(in, st.frame);
        SubmitFrame(st);
        break;
    }
  }
  // Frames, executions and clears must leave the settings alone; this last comparison catches a
  // change made after the final setter call.
  CheckSettings(st.handle, settings);
  QOR_DeleteHandle(st.handle);
  return 0;
}
