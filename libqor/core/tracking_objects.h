// Conversions between the host's frame lists, the tracking module's input
// and output, and the core's TrackingObject arrays. None checks its
// arguments: pointers must be valid and every array must hold the entries
// written (up to QOR_MAX_FACES on the input side, the tracker's maxTrackCount
// on the output side).
#ifndef QOR_CORE_TRACKING_OBJECTS_H
#define QOR_CORE_TRACKING_OBJECTS_H

#include "qor_tracking.h"
#include "qor_types.h"

namespace qor {

// The conversions one step at a time. The frame pipeline takes the fused
// path below (SetSrcTrFrameFace, SetSrcTrFrameBody) and reads the tracker's
// results in place, so these are defined here, inline: they cost the
// library no code, and the tests hold the fused path to them.

// Entry i = detection i of the frame, trackingId -1.
inline void SetTrackingObjectBody(const FrameBodyList* bodies, TrackingObject* objects) {
  for (int32_t i = 0; i < bodies->bodyCount; ++i) {
    const FrameDetection& b = bodies->body[i];
    objects[i] = TrackingObject{i, QOR_NONE, b.x, b.y, b.size, b.confidence};
  }
}
inline void SetTrackingObjectFace(const FrameFaceList* faces, TrackingObject* objects) {
  for (int32_t i = 0; i < faces->faceCount; ++i) {
    const FrameFace& f = faces->face[i];
    objects[i] = TrackingObject{i, QOR_NONE, f.x, f.y, f.size, f.confidence};
  }
}

// Fills one half of the source: its count and the detections its array
// pointer already points to. The other half is left alone. The tracker
// numbers detections by their position, so the index and identifier of an
// object are not passed on.
inline void FillDetections(int32_t count, const TrackingObject* objects, TrDetection* out) {
  for (int32_t i = 0; i < count; ++i) {
    out[i] = TrDetection{objects[i].x, objects[i].y, objects[i].size, objects[i].confidence};
  }
}
inline void SetSrcTrFace(int32_t count, const TrackingObject* objects, TrSource* src) {
  src->faceCount = count;
  FillDetections(count, objects, src->faces);
}
inline void SetSrcTrBody(int32_t count, const TrackingObject* objects, TrSource* src) {
  src->bodyCount = count;
  FillDetections(count, objects, src->bodies);
}

// The frame's detections straight into one half of the source, as
// SetTrackingObjectFace (or Body) and then SetSrcTrFace (or Body) with the
// frame's count leave it: the pipeline's path, without the TrackingObject
// array between the two.
void SetSrcTrFrameFace(const FrameFaceList* faces, TrSource* src);
void SetSrcTrFrameBody(const FrameBodyList* bodies, TrSource* src);

// *count = result->count, then the tracked entries, all six fields.
inline void CopyTracked(const TrResult* result, int32_t* count, TrackingObject* objects) {
  *count = result->count;
  for (int32_t i = 0; i < *count; ++i) objects[i] = result->entries[i];
}
inline void SetTrackingInfoToFace(const TrResult* result, int32_t* count, TrackingObject* objects) {
  CopyTracked(result, count, objects);
}
inline void SetTrackingInfoToBody(const TrResult* result, int32_t* count, TrackingObject* objects) {
  CopyTracked(result, count, objects);
}

}  // namespace qor

#endif  // QOR_CORE_TRACKING_OBJECTS_H
