// Tracking object conversions: frame lists -> TrackingObject -> TrSource, and
// TrResult -> TrackingObject.
#include "tracking_objects.h"

namespace qor {

namespace {

// The braces fill the fields by position, so this order must follow the declaration of
// TrackingObject.
TrackingObject Untracked(int32_t index, int32_t x, int32_t y, int32_t size,
                         int32_t confidence) {
  return TrackingObject{index, QOR_NONE, x, y, size, confidence};
}

// The tracker numbers detections by their position, so the index and
// identifier of an object are not passed on.
void FillDetections(int32_t count, const TrackingObject* objects, TrDetection* out) {
  // Entries beyond count keep their old contents, so readers must stop at the stored count; a
  // count of 0 or less writes nothing.
  for (int32_t i = 0; i < count; ++i) {
    out[i] = TrDetection{objects[i].x, objects[i].y, objects[i].size, objects[i].confidence};
  }
}

void CopyTracked(const TrResult* result, int32_t* count, TrackingObject* objects) {
  *count = result->count;
  // The bound is read again through count on each pass, so count must not point into the objects
  // array.
  for (int32_t i = 0; i < *count; ++i) objects[i] = result->entries[i];
}

}  // namespace

void SetTrackingObjectBody(const FrameBodyList* bodies, TrackingObject* objects) {
  for (int32_t i = 0; i < bodies->bodyCount; ++i) {
    const FrameDetection& b = bodies->body[i];
    // Index i is the detection's place in the frame list. SetSrcTrBody keeps that order, so the
    // number the tracker gives by position still names this detection.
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
  // Stored as given, even when 0, which is what hides detections left in the array from an earlier
  // frame.
  src->faceCount = count;
  FillDetections(count, objects, src->faces);
}

void SetSrcTrBody(int32_t count, const TrackingObject* objects, TrSource* src) {
  src->bodyCount = count;
  FillDetections(count, objects, src->bodies);
}

void SetTrackingInfoToFace(const TrResult* result, int32_t* count, TrackingObject* objects) {
  CopyTracked(result, count, objects);
}

void SetTrackingInfoToBody(const TrResult* result, int32_t* count, TrackingObject* objects) {
  CopyTracked(result, count, objects);
}

}  // namespace qor
