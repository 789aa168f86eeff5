/*
 * scene.cpp - the host program of scene.c in C++17, through qor.hpp.
 *
 * The same scene with every flag on, printed the same way: its output is
 * byte for byte that of scene.c (the test compares both with scene.expected).
 * It builds with -fno-exceptions -fno-rtti, as most hosts on the board do.
 * The scene:
 *
 *   face A (user 7)  frames 0-13, drifting right; then gone, kept while lost
 *   face B (user 12) enters in frame 2; turns away in frames 9-11, when the
 *                    camera reports no age or gender and "not recognised"
 *   face C (user 3)  frames 4-8; kept while lost in 9-11, dropped in 12
 *   face D (unregistered, -1) enters in frame 12
 *   one body         every frame, walking right
 *
 * The exit status is 0 when every library call succeeded, 1 otherwise.
 */
#include <cstdio>

#include "qor.hpp"

namespace {

constexpr int32_t kSceneFrames = 16;

// What the camera module reports for one face in one frame.
struct SceneFace {
  int32_t x;
  int32_t y;
  int32_t size;
  int32_t dirLR;
  int32_t age;     // qor::kNoValue while the face is turned away
  int32_t gender;  // likewise
  int32_t userId;  // qor::kNotRecognised while the face is turned away
  int32_t score;
};

// Adds the face to the list; every word it does not set keeps its value of
// QOR_FRAME_FACE_INIT (0 for the direction, "no value" from age on).
void putFace(FrameFaceList& list, const SceneFace& s) {
  FrameFace f = QOR_FRAME_FACE_INIT;
  f.x = s.x;
  f.y = s.y;
  f.size = s.size;
  f.confidence = 800;
  f.dirLR = s.dirLR;
  f.dirConfidence = 700;
  f.age = s.age;
  f.gender = s.gender;
  if (s.age != qor::kNoValue) {
    f.ageConfidence = 600;
    f.genderConfidence = 650;
  }
  f.gazeLR = 5;
  f.gazeUD = -3;
  f.blinkLeft = 200;
  f.blinkRight = 220;
  f.expressionScore[0] = 10;
  f.expressionScore[1] = 60;
  f.expressionScore[2] = 5;
  f.expressionScore[3] = 0;
  f.expressionScore[4] = 0;
  f.expressionDegree = 40;
  f.userId = s.userId;
  f.recognitionScore = s.score;
  list.face[list.faceCount++] = f;
}

// The camera module's report of frame `n`.
void makeFrame(int32_t n, FrameResult& frame) {
  QOR_ClearFrameResult(&frame);
  if (n <= 13) {
    SceneFace a = {200, 240, 120, 0, 30, 1, 7, 800};
    a.x += 6 * n;
    a.age += n % 2 * 3;  // 30, 33, 30, ...
    a.score += 10 * (n % 3);
    putFace(frame.faces, a);
  }
  if (n >= 2) {
    SceneFace b = {600, 260, 110, -5, 45, 0, 12, 750};
    if (n >= 9 && n <= 11) {  // turned away: outside the direction window
      b.dirLR = 55;
      b.age = qor::kNoValue;
      b.gender = qor::kNoValue;
      b.userId = qor::kNotRecognised;
      b.score = qor::kNotRecognised;
    }
    putFace(frame.faces, b);
  }
  if (n >= 4 && n <= 8) putFace(frame.faces, {1000, 300, 100, 10, 61, 0, 3, 900});
  if (n >= 12) putFace(frame.faces, {1300, 320, 90, -12, 22, 1, -1, 500});
  frame.bodies.bodyCount = 1;
  frame.bodies.body[0] = {400 + 10 * n, 500, 300, 900};
}

const char* statusName(int32_t status) {
  switch (qor::stability(status)) {
    case qor::Stability::kNone: return "none";
    case qor::Stability::kCollecting: return "collecting";
    case qor::Stability::kSettled: return "settled";
    case qor::Stability::kHeld: return "held";
  }
  return "?";
}

void printDetection(int32_t detectIndex) {
  if (detectIndex >= 0) {
    std::printf("detection %d", detectIndex);
  } else {
    std::printf("lost");
  }
}

void printFace(const FaceResult& f) {
  std::printf("  face %d (", f.trackingId);
  printDetection(f.detectIndex);
  std::printf(") at %d,%d size %d: age %d %s, gender %d %s, user %d %s\n", f.x, f.y, f.size,
              f.age, statusName(f.ageStatus), f.gender, statusName(f.genderStatus), f.userId,
              statusName(f.recognitionStatus));
}

void printBody(const BodyResult& b) {
  std::printf("  body %d (", b.trackingId);
  printDetection(b.detectIndex);
  std::printf(") at %d,%d size %d\n", b.x, b.y, b.size);
}

// Reports a failed call; true when `status` is a failure.
bool failed(const char* call, qor::Status status) {
  if (status) return false;
  std::fprintf(stderr, "%s failed with %s\n", call, status.name());
  return true;
}

}  // namespace

int main() {
  const qor::Got<qor::Version> version = qor::version();
  if (failed("qor::version", version.status)) return 1;
  std::printf("libqor %d.%d\n", version.value.major, version.value.minor);

  // Static: the object holds the results of a frame (about 5 KB).
  static qor::Stabiliser stabiliser{qor::Flags::all()};
  if (!stabiliser.created()) {
    std::fprintf(stderr, "QOR_CreateHandle failed\n");
    return 1;
  }

  static FrameResult frame;
  for (int32_t n = 0; n < kSceneFrames; ++n) {
    makeFrame(n, frame);
    if (failed("setFrame", stabiliser.setFrame(frame))) return 1;
    if (failed("execute", stabiliser.execute())) return 1;
    std::printf("frame %d: %d faces, %d bodies\n", n, stabiliser.faces().size(),
                stabiliser.bodies().size());
    for (const FaceResult& f : stabiliser.faces()) printFace(f);
    for (const BodyResult& b : stabiliser.bodies()) printBody(b);
  }
  return 0;
}
