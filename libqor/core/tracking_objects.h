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

// Entry i = detection i of the frame, trackingId -1.
void SetTrackingObjectBody(const FrameBodyList* bodies, TrackingObject* objects);
void SetTrackingObjectFace(const FrameFaceList* faces, TrackingObject* objects);

// Fills one half of the source: its count and the detections its array
// pointer already points to. The other half is left alone.
void SetSrcTrFace(int32_t count, const TrackingObject* objects, TrSource* src);
void SetSrcTrBody(int32_t count, const TrackingObject* objects, TrSource* src);

// The frame's detections straight into one half of the source, as
// SetTrackingObjectFace (or Body) and then SetSrcTrFace (or Body) with the
// frame's count leave it: the pipeline's path, without the TrackingObject
// array between the two.
void SetSrcTrFrameFace(const FrameFaceList* faces, TrSource* src);
void SetSrcTrFrameBody(const FrameBodyList* bodies, TrSource* src);

// *count = result->count, then the tracked entries, all six fields.
void SetTrackingInfoToFace(const TrResult* result, int32_t* count, TrackingObject* objects);
void SetTrackingInfoToBody(const TrResult* result, int32_t* count, TrackingObject* objects);

}  // namespace qor

#endif  // QOR_CORE_TRACKING_OBJECTS_H
