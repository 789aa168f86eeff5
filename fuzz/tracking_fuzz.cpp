// Fuzz target of the tracking module's API (QOR_Tr_*). Property: every
// detection of the input last accepted is tracked, exactly once, under its
// detection index, and no identifier occurs twice in one list. Sizes are
// checked on input and a handle tracks at least as many objects as it
// detects, so nothing may crowd a detection out - except objects kept while
// lost under a match limit, unless newcomers come first: then each detection
// is tracked at most once. Hiding lost objects (the lost-show count) never
// hides a detection.
//
// The input (fuzz_input.h): the two tracking flags and the capacities, then
// operations: new inputs, the last input moved, settings, clears and
// repeated executions, each followed by Execute and GetResult.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_input.h"

namespace {

using namespace qor_fuzz;

struct Kind {
  bool on;
  int32_t accepted;  // detections of the input last accepted
  TrDetection input[QOR_MAX_DETECTIONS];
  int32_t inputCount;
  TrackingObject out[QOR_MAX_DETECTIONS];
};

// The settings that decide whether a detection may go untracked.
struct Rules {
  bool limit = false;     // a match limit in force
  bool newFirst = false;  // newcomers before lost objects
};

void Check(const Kind& k, const TrResult& r, int32_t maxTrack, const Rules& rules) {
  if (!k.on) return;
  FUZZ_REQUIRE(r.count >= 0 && r.count <= maxTrack, r.count);
  bool seen[QOR_MAX_DETECTIONS] = {};
  for (int32_t i = 0; i < r.count; ++i) {
    const int32_t d = r.entries[i].detectIndex;
    FUZZ_REQUIRE(d == -1 || (d >= 0 && d < k.accepted), d);
    if (d >= 0) {
      FUZZ_REQUIRE(!seen[d], d);
      seen[d] = true;
    }
    for (int32_t j = i + 1; j < r.count; ++j) {
      FUZZ_REQUIRE(r.entries[i].trackingId != r.entries[j].trackingId, r.entries[i].trackingId);
    }
  }
  if (rules.limit && !rules.newFirst) return;
  for (int32_t d = 0; d < k.accepted; ++d) FUZZ_REQUIRE(seen[d], d);
}

void MoveInput(Kind& k, const Move& m) {
  auto move = [](int32_t& v, int32_t by) {
    v += by;
    if (v < QOR_POS_MIN) v = QOR_POS_MIN;
    if (v > QOR_POS_MAX) v = QOR_POS_MAX;
  };
  for (int32_t i = 0; i < Entries(k.inputCount, QOR_MAX_DETECTIONS); ++i) {
    move(k.input[i].x, m.dx);
    move(k.input[i].y, m.dy);
  }
}

void TakeInput(Kind& k, int32_t count, const TrDetection* entries, const Bad* bad) {
  k.inputCount = count;
  for (int32_t i = 0; i < Entries(count, QOR_MAX_DETECTIONS); ++i) {
    k.input[i] = entries[i];
    CorruptDetection(k.input[i], bad[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader in(data, size);
  static TrackingOp op;
  static Kind faces;
  static Kind bodies;
  op = TrackingOp();
  faces = Kind();
  bodies = Kind();

  TrackingSetup setup{};
  TrackingHeader(in, setup);
  ExecuteFlags flags{};
  flags.faceTracking = setup.faceTracking;
  flags.bodyTracking = setup.bodyTracking;
  faces.on = setup.faceTracking == 1;
  bodies.on = setup.bodyTracking == 1;
  TrackingHandle h = QOR_Tr_CreateHandle(&flags, setup.maxDetect, setup.maxTrack);
  FUZZ_REQUIRE(h != nullptr, setup.maxDetect);
  Rules rules;

  for (int32_t n = 0; in.Another(n, 0, kMaxOperations); ++n) {
    TrackingOperation(in, op);
    bool submit = false;
    switch (op.kind) {
      case TrackingKind::kInput:
        TakeInput(faces, op.faceCount, op.faces, op.badFace);
        TakeInput(bodies, op.bodyCount, op.bodies, op.badBody);
        submit = true;
        break;
      case TrackingKind::kMove:
        MoveInput(faces, op.move);
        MoveInput(bodies, op.move);
        submit = true;
        break;
      case TrackingKind::kSetting: {
        const int32_t* a = op.setting.args;
        switch (op.setting.which) {
          case 0:
            QOR_Tr_SetRetryCount(h, a[0]);
            break;
          case 1:
            QOR_Tr_SetStedinessParam(h, a[0], a[1]);
            break;
          case 2:
            if (QOR_Tr_SetMatchLimit(h, a[0], a[1]) == QOR_OK) rules.limit = a[0] != -1 || a[1] != -1;
            break;
          case 3:
            QOR_Tr_SetLostShowCount(h, a[0]);
            break;
          default:
            if (QOR_Tr_SetNewBeforeLost(h, a[0]) == QOR_OK) rules.newFirst = a[0] == 1;
            break;
        }
        break;
      }
      case TrackingKind::kClear:
        FUZZ_REQUIRE(QOR_Tr_Clear(h) == QOR_OK, 0);
        break;
      case TrackingKind::kRepeat:
        break;
    }
    if (submit) {
      TrSource src{faces.inputCount, faces.input, bodies.inputCount, bodies.input};
      if (QOR_Tr_SetDetect(h, &src) == QOR_OK) {
        faces.accepted = faces.on ? faces.inputCount : 0;
        bodies.accepted = bodies.on ? bodies.inputCount : 0;
      }
    }
    FUZZ_REQUIRE(QOR_Tr_Execute(h) == QOR_OK, 0);
    TrResult faceResult{-1, faces.out};
    TrResult bodyResult{-1, bodies.out};
    FUZZ_REQUIRE(QOR_Tr_GetResult(h, &faceResult, &bodyResult) == QOR_OK, 0);
    Check(faces, faceResult, setup.maxTrack, rules);
    Check(bodies, bodyResult, setup.maxTrack, rules);
  }
  QOR_Tr_DeleteHandle(h);
  return 0;
}
