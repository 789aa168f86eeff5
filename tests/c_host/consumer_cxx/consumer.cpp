// A minimal C++ host: one face in two frames keeps identifier 0. Exit status
// 0 when the library behaves, 1 otherwise.
#include <cstdio>

#include <qor.hpp>

int main() {
  static qor::Stabiliser stabiliser{qor::Flags{}.faceTracking()};
  if (!stabiliser.created()) return 1;
  static FrameResult frame;
  QOR_ClearFrameResult(&frame);
  frame.faces.faceCount = 1;
  FrameFace& face = frame.faces.face[0];
  face.y = 100;
  face.size = 80;
  face.confidence = 700;
  bool ok = true;
  for (int32_t n = 0; n < 2; ++n) {
    face.x = 100 + 5 * n;
    ok = ok && stabiliser.setFrame(frame) && stabiliser.execute() &&
         stabiliser.faces().size() == 1 && stabiliser.faces()[0].trackingId == 0;
  }
  std::printf("consumer: %s\n", ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
