// The frame's detections straight into the tracker's source (the step-by-step
// conversions are inline in the header).
#include "tracking_objects.h"

#include "qor_common.h"

#include <stddef.h>
#include <string.h>

namespace qor {

// A face starts with a detection's words, so each face gives one block.
static_assert(offsetof(FrameFace, x) == offsetof(TrDetection, x) &&
                  offsetof(FrameFace, y) == offsetof(TrDetection, y) &&
                  offsetof(FrameFace, size) == offsetof(TrDetection, size) &&
                  offsetof(FrameFace, confidence) == offsetof(TrDetection, confidence),
              "a frame's face starts with a tracker's detection");

void SetSrcTrFrameFace(const FrameFaceList* faces, TrSource* src) {
  const int32_t count = faces->faceCount;
  src->faceCount = count;
  TrDetection* out = src->faces;
  for (int32_t i = 0; i < count; ++i) {
    CopyAlignedWords(&out[i], 0, &faces->face[i], 0, sizeof(TrDetection));
  }
}

// A body is a detection word for word, so the list is one copy.
static_assert(sizeof(FrameDetection) == sizeof(TrDetection) &&
                  offsetof(FrameDetection, x) == offsetof(TrDetection, x) &&
                  offsetof(FrameDetection, y) == offsetof(TrDetection, y) &&
                  offsetof(FrameDetection, size) == offsetof(TrDetection, size) &&
                  offsetof(FrameDetection, confidence) == offsetof(TrDetection, confidence),
              "a frame's body and a tracker's detection share their layout");

void SetSrcTrFrameBody(const FrameBodyList* bodies, TrSource* src) {
  src->bodyCount = bodies->bodyCount;
  if (bodies->bodyCount > 0) {
    memcpy(src->bodies, bodies->body, sizeof(TrDetection) * static_cast<size_t>(bodies->bodyCount));
  }
}

}  // namespace qor
