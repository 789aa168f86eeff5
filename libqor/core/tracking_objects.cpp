// Tracking object conversions: frame lists -> TrackingObject -> TrSource, and
// TrResult -> TrackingObject.
#include "tracking_objects.h"

#include "qor_common.h"

#include <stddef.h>
#include <string.h>

namespace qor {

namespace {

TrackingObject Untracked(int32_t index, int32_t x, int32_t y, int32_t size,
                         int32_t confidence) {
  return TrackingObject{index, QOR_NONE, x, y, size, confidence};
}

// The tracker numbers detections by their position, so the index and
// identifier of an object are not passed on.
void FillDetections(int32_t count, const TrackingObject* objects, TrDetection* out) {
  for (int32_t i = 0; i < count; ++i) {
    out[i] = TrDetection{objects[i].x, objects[i].y, objects[i].size, objects[i].confidence};
  }
}

void CopyTracked(const TrResult* result, int32_t* count, TrackingObject* objects) {
  *count = result->count;
  for (int32_t i = 0; i < *count; ++i) objects[i] = result->entries[i];
}

}  // namespace

void SetTrackingObjectBody(const FrameBodyList* bodies, TrackingObject* objects) {
  for (int32_t i = 0; i < bodies->bodyCount; ++i) {
    const FrameDetection& b = bodies->body[i];
    objects[i] = Untracked(i, b.x, b.y, b.size, b.confidence);
  }
}

void SetTrackingObjectFace(const FrameFaceList* faces, TrackingObject* objects) {
  for (int32_t i = 0; i < faces->faceCount; ++i) {
    const FrameFace& f = faces->face[i];
    objects[i] = Untracked(i, f.x, f.y, f.size, f.confidence);
  }
}

void SetSrcTrFace(int32_t count, const TrackingObject* objects, TrSource* src) {
  src->faceCount = count;
  FillDetections(count, objects, src->faces);
}

void SetSrcTrBody(int32_t count, const TrackingObject* objects, TrSource* src) {
  src->bodyCount = count;
  FillDetections(count, objects, src->bodies);
}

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

void SetTrackingInfoToFace(const TrResult* result, int32_t* count, TrackingObject* objects) {
  CopyTracked(result, count, objects);
}

void SetTrackingInfoToBody(const TrResult* result, int32_t* count, TrackingObject* objects) {
  CopyTracked(result, count, objects);
}

}  // namespace qor
