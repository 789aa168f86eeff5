// Fuzz target of the public pipeline. Property: every result the library
// hands out is a well-formed record. Counts lie in 0..35 and nothing is
// written past them; identifiers and detection indices are distinct within a
// list, and a detection index names an entry of the frame last accepted;
// every field of a written group lies in its range, and a group whose flag
// the host left off stays as the host's array held it.
//
// The input (fuzz_input.h): eleven flag words, then operations: new frames,
// the last frame moved, settings, clears and repeated executions, each
// followed by Execute and both getters.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_input.h"

namespace {

using namespace qor_fuzz;

// What the host's arrays hold before each call: fields the library leaves
// alone keep it.
constexpr unsigned char kUntouched = 0x5A;

bool On(int32_t flag) { return flag == 1; }
bool In(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

bool Untouched(const void* p, size_t n) {
  static unsigned char pattern[sizeof(FaceResult) * QOR_MAX_FACES];
  if (pattern[0] != kUntouched) memset(pattern, kUntouched, sizeof(pattern));
  return memcmp(p, pattern, n) == 0;
}

// The words of one group, from `first` to `last`, as the host left them.
#define GROUP_UNTOUCHED(r, first, last)                                     \
  Untouched(reinterpret_cast<const unsigned char*>(&(r)) + offsetof(FaceResult, first), \
            offsetof(FaceResult, last) - offsetof(FaceResult, first) + sizeof(int32_t))

bool DirectionInRange(const FaceResult& r) {
  return In(r.dirStatus, QOR_STATUS_NONE, QOR_STATUS_COLLECTING) && r.dirConfidence == -1 &&
         In(r.dirLR, -90, 90) && In(r.dirUD, -90, 90) && In(r.dirRoll, -180, 179);
}

// A settled age or gender carries its confidence only while held.
bool HeldConfidence(int32_t status, int32_t confidence) {
  return status == QOR_STATUS_HELD ? In(confidence, QOR_CONF_MIN, QOR_CONF_MAX)
                                   : confidence == -1;
}

void CheckFace(const FaceResult& r, const ExecuteFlags& f, int32_t framedFaces) {
  FUZZ_REQUIRE(r.trackingId >= 0, r.trackingId);
  FUZZ_REQUIRE(r.detectIndex == -1 || In(r.detectIndex, 0, framedFaces - 1), r.detectIndex);
  FUZZ_REQUIRE(In(r.x, QOR_POS_MIN, QOR_POS_MAX) && In(r.y, QOR_POS_MIN, QOR_POS_MAX), r.x);
  FUZZ_REQUIRE(In(r.size, QOR_SIZE_MIN, QOR_SIZE_MAX), r.size);
  FUZZ_REQUIRE(In(r.confidence, QOR_CONF_MIN, QOR_CONF_MAX), r.confidence);

  // The face properties may bring the direction in; whether they do is the
  // library's rule, so with its flag off the group is either whole or
  // untouched.
  if (On(f.direction)) {
    FUZZ_REQUIRE(DirectionInRange(r), r.dirStatus);
  } else {
    FUZZ_REQUIRE(DirectionInRange(r) || GROUP_UNTOUCHED(r, dirStatus, dirRoll), r.dirStatus);
  }
  if (On(f.age)) {
    FUZZ_REQUIRE(In(r.ageStatus, QOR_STATUS_NONE, QOR_STATUS_HELD), r.ageStatus);
    FUZZ_REQUIRE(In(r.age, 0, 75), r.age);
    FUZZ_REQUIRE(HeldConfidence(r.ageStatus, r.ageConfidence), r.ageConfidence);
  } else {
    FUZZ_REQUIRE(GROUP_UNTOUCHED(r, ageStatus, age), r.ageStatus);
  }
  if (On(f.gender)) {
    FUZZ_REQUIRE(In(r.genderStatus, QOR_STATUS_NONE, QOR_STATUS_HELD), r.genderStatus);
    FUZZ_REQUIRE(In(r.gender, 0, 1), r.gender);
    FUZZ_REQUIRE(HeldConfidence(r.genderStatus, r.genderConfidence), r.genderConfidence);
  } else {
    FUZZ_REQUIRE(GROUP_UNTOUCHED(r, genderStatus, gender), r.genderStatus);
  }
  if (On(f.gaze)) {
    FUZZ_REQUIRE(In(r.gazeStatus, QOR_STATUS_NONE, QOR_STATUS_COLLECTING), r.gazeStatus);
    FUZZ_REQUIRE(r.gazeConfidence == -1, r.gazeConfidence);
    FUZZ_REQUIRE(In(r.gazeLR, -90, 90) && In(r.gazeUD, -90, 90), r.gazeLR);
  } else {
    FUZZ_REQUIRE(GROUP_UNTOUCHED(r, gazeStatus, gazeLR), r.gazeStatus);
  }
  if (On(f.blink)) {
    FUZZ_REQUIRE(In(r.blinkStatus, QOR_STATUS_NONE, QOR_STATUS_COLLECTING), r.blinkStatus);
    FUZZ_REQUIRE(In(r.blinkLeft, 0, 1000) && In(r.blinkRight, 0, 1000), r.blinkLeft);
  } else {
    FUZZ_REQUIRE(GROUP_UNTOUCHED(r, blinkStatus, blinkRight), r.blinkStatus);
  }
  if (On(f.expression)) {
    FUZZ_REQUIRE(In(r.expressionStatus, QOR_STATUS_NONE, QOR_STATUS_COLLECTING),
                 r.expressionStatus);
    FUZZ_REQUIRE(r.expressionConfidence == -1, r.expressionConfidence);
    FUZZ_REQUIRE(In(r.expression, 0, QOR_EXPRESSIONS - 1), r.expression);
  } else {
    FUZZ_REQUIRE(GROUP_UNTOUCHED(r, expressionStatus, expression), r.expressionStatus);
  }
  if (On(f.recognition)) {
    FUZZ_REQUIRE(In(r.recognitionStatus, QOR_STATUS_NONE, QOR_STATUS_HELD), r.recognitionStatus);
    if (r.recognitionStatus == QOR_STATUS_NONE) {
      FUZZ_REQUIRE(r.userId == -1 || r.userId == QOR_NOT_RECOGNISED, r.userId);
    } else {
      FUZZ_REQUIRE(In(r.userId, -1, 499), r.userId);
    }
    if (r.recognitionStatus <= QOR_STATUS_COLLECTING) {
      FUZZ_REQUIRE(r.recognitionScore == -1, r.recognitionScore);
    }
  } else {
    FUZZ_REQUIRE(GROUP_UNTOUCHED(r, recognitionStatus, userId), r.recognitionStatus);
  }
}

void CheckBody(const BodyResult& r, int32_t framedBodies) {
  FUZZ_REQUIRE(r.trackingId >= 0, r.trackingId);
  FUZZ_REQUIRE(r.detectIndex == -1 || In(r.detectIndex, 0, framedBodies - 1), r.detectIndex);
  FUZZ_REQUIRE(In(r.x, QOR_POS_MIN, QOR_POS_MAX) && In(r.y, QOR_POS_MIN, QOR_POS_MAX), r.x);
  FUZZ_REQUIRE(In(r.size, QOR_SIZE_MIN, QOR_SIZE_MAX), r.size);
  FUZZ_REQUIRE(In(r.confidence, QOR_CONF_MIN, QOR_CONF_MAX), r.confidence);
}

template <typename R>
void CheckDistinct(const R* r, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      FUZZ_REQUIRE(r[i].trackingId != r[j].trackingId, r[i].trackingId);
      FUZZ_REQUIRE(r[i].detectIndex < 0 || r[i].detectIndex != r[j].detectIndex,
                   r[i].detectIndex);
    }
  }
}

struct Host {
  QorHandle handle = nullptr;
  ExecuteFlags flags{};
  FrameResult frame{};     // the frame being built
  FrameResult accepted{};  // the frame the library took last
  FaceResult faces[QOR_MAX_FACES];
  BodyResult bodies[QOR_MAX_BODIES];
  // Under a match limit, objects kept while lost may crowd detections out of
  // the tracked lists, unless newcomers come first.
  bool limit = false;
  bool newFirst = false;
};

void ExecuteAndCheck(Host& h) {
  FUZZ_REQUIRE(QOR_Execute(h.handle) == QOR_OK, 0);
  memset(h.faces, kUntouched, sizeof(h.faces));
  memset(h.bodies, kUntouched, sizeof(h.bodies));
  int32_t faceCount = -1;
  int32_t bodyCount = -1;
  FUZZ_REQUIRE(QOR_GetFaces(h.handle, &faceCount, h.faces) == QOR_OK, 0);
  FUZZ_REQUIRE(QOR_GetBodies(h.handle, &bodyCount, h.bodies) == QOR_OK, 0);
  FUZZ_REQUIRE(In(faceCount, 0, QOR_MAX_FACES), faceCount);
  FUZZ_REQUIRE(In(bodyCount, 0, QOR_MAX_BODIES), bodyCount);
  FUZZ_REQUIRE(On(h.flags.bodyTracking) || bodyCount == 0, bodyCount);
  // A tracked list holds every detection of the frame, and objects kept
  // while lost besides (some of them hidden by the lost-show count).
  const bool everyDetection = !h.limit || h.newFirst;
  if (On(h.flags.faceTracking) && everyDetection) {
    FUZZ_REQUIRE(faceCount >= h.accepted.faces.faceCount, faceCount);
  }
  if (On(h.flags.bodyTracking) && everyDetection) {
    FUZZ_REQUIRE(bodyCount >= h.accepted.bodies.bodyCount, bodyCount);
  }
  const int32_t framedFaces = Entries(h.accepted.faces.faceCount, QOR_MAX_FACES);
  const int32_t framedBodies = Entries(h.accepted.bodies.bodyCount, QOR_MAX_BODIES);
  for (int32_t i = 0; i < faceCount; ++i) CheckFace(h.faces[i], h.flags, framedFaces);
  for (int32_t i = 0; i < bodyCount; ++i) CheckBody(h.bodies[i], framedBodies);
  CheckDistinct(h.faces, faceCount);
  CheckDistinct(h.bodies, bodyCount);
  FUZZ_REQUIRE(Untouched(h.faces + faceCount,
                         sizeof(FaceResult) * static_cast<size_t>(QOR_MAX_FACES - faceCount)),
               faceCount);
  FUZZ_REQUIRE(Untouched(h.bodies + bodyCount,
                         sizeof(BodyResult) * static_cast<size_t>(QOR_MAX_BODIES - bodyCount)),
               bodyCount);
}

void Submit(Host& h) {
  if (QOR_SetFrameResult(h.handle, &h.frame) == QOR_OK) h.accepted = h.frame;
}

void Apply(Host& host, const SettingCall& s) {
  const QorHandle h = host.handle;
  const int32_t* a = s.args;
  switch (s.which) {
    case 0: QOR_SetTrRetryCount(h, a[0]); break;
    case 1: QOR_SetTrSteadinessParam(h, a[0], a[1]); break;
    case 2: QOR_SetPeThresholdUse(h, a[0]); break;
    case 3: QOR_SetPeAngleUse(h, a[0], a[1], a[2], a[3]); break;
    case 4: QOR_SetPeCompleteFrameCount(h, a[0]); break;
    case 5: QOR_SetFrThresholdUse(h, a[0]); break;
    case 6: QOR_SetFrAngleUse(h, a[0], a[1], a[2], a[3]); break;
    case 7: QOR_SetFrCompleteFrameCount(h, a[0]); break;
    case 8: QOR_SetFrMinRatio(h, a[0]); break;
    case 9:
      if (QOR_SetTrMatchLimit(h, a[0], a[1]) == QOR_OK) host.limit = a[0] != -1 || a[1] != -1;
      break;
    case 10: QOR_SetTrLostShowCount(h, a[0]); break;
    default:
      if (QOR_SetTrNewBeforeLost(h, a[0]) == QOR_OK) host.newFirst = a[0] == 1;
      break;
  }
}

void MoveFrame(FrameResult& f, const Move& m) {
  auto move = [](int32_t& v, int32_t by) {
    v += by;
    if (v < QOR_POS_MIN) v = QOR_POS_MIN;
    if (v > QOR_POS_MAX) v = QOR_POS_MAX;
  };
  for (int32_t i = 0; i < Entries(f.faces.faceCount, QOR_MAX_FACES); ++i) {
    move(f.faces.face[i].x, m.dx);
    move(f.faces.face[i].y, m.dy);
  }
  for (int32_t i = 0; i < Entries(f.bodies.bodyCount, QOR_MAX_BODIES); ++i) {
    move(f.bodies.body[i].x, m.dx);
    move(f.bodies.body[i].y, m.dy);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader in(data, size);
  // Large records, kept off the stack and reset for every input.
  static Host h;
  static PipelineOp op;
  h = Host();
  op = PipelineOp();
  PipelineFlags(in, h.flags);
  h.handle = QOR_CreateHandle(&h.flags);
  FUZZ_REQUIRE(h.handle != nullptr, 0);

  for (int32_t n = 0; in.Another(n, 0, kMaxOperations); ++n) {
    PipelineOperation(in, op);
    switch (op.kind) {
      case PipelineKind::kFrame:
        h.frame = op.frame;
        for (int32_t i = 0; i < Entries(h.frame.faces.faceCount, QOR_MAX_FACES); ++i) {
          FrameFace& f = h.frame.faces.face[i];
          CorruptDetection(f, op.bad[i]);
          CorruptDirection(f, op.bad[i]);
          CorruptProperties(f, op.bad[i]);
          CorruptUser(f, op.bad[i]);
        }
        for (int32_t i = 0; i < Entries(h.frame.bodies.bodyCount, QOR_MAX_BODIES); ++i) {
          CorruptDetection(h.frame.bodies.body[i], op.badBody[i]);
        }
        Submit(h);
        break;
      case PipelineKind::kMove:
        MoveFrame(h.frame, op.move);
        Submit(h);
        break;
      case PipelineKind::kSetting:
        Apply(h, op.setting);
        break;
      case PipelineKind::kClear:
        FUZZ_REQUIRE(QOR_ClearFrameResults(h.handle) == QOR_OK, 0);
        break;
      case PipelineKind::kRepeat:
        break;
    }
    ExecuteAndCheck(h);
  }
  QOR_DeleteHandle(h.handle);
  return 0;
}
