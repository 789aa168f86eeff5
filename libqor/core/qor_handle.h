// The stabiliser: one QorHandle per context, holding the three module
// handles and running the frame pipeline over the core's building blocks.
// The public functions of qor_api forward to these one to one.
#ifndef QOR_CORE_QOR_HANDLE_H
#define QOR_CORE_QOR_HANDLE_H

#include "qor_api.h"

namespace qor {

// Drives one context through a repeated cycle: SetFrameResult stores a frame, Execute tracks and
// stabilises it, then GetFaces and GetBodies read the results. All calls on a handle share its
// state, and a null handle is refused before other arguments are looked at.
int32_t GetVersion(int32_t* major, int32_t* minor);
// Asking for a face property other than direction also switches on direction and face tracking. A
// failure part way releases what was already built and returns null.
QorHandle CreateHandle(const ExecuteFlags* flags);
int32_t DeleteHandle(QorHandle handle);
// A refused frame changes nothing, so the next Execute runs again on the last accepted one.
int32_t SetFrameResult(QorHandle handle, const FrameResult* frame);
// Tracks and results go, but the accepted frame stays: Execute without a new frame tracks its
// detections afresh.
int32_t Clear(QorHandle handle);
int32_t Execute(QorHandle handle);
int32_t GetFaces(QorHandle handle, int32_t* count, FaceResult* faces);
// The tracked count is bounded by QOR_MAX_FACES, the capacity both lists share, not by
// QOR_MAX_BODIES.
int32_t GetBodies(QorHandle handle, int32_t* count, BodyResult* bodies);
int32_t SetTrackingRetryCount(QorHandle handle, int32_t retryCount);
int32_t GetTrackingRetryCount(QorHandle handle, int32_t* retryCount);
int32_t SetTrackingSteadinessParam(QorHandle handle, int32_t positionPercent,
                                   int32_t sizePercent);
int32_t GetTrackingSteadinessParam(QorHandle handle, int32_t* positionPercent,
                                   int32_t* sizePercent);
int32_t SetTrackingMatchLimit(QorHandle handle, int32_t positionPercent, int32_t sizePercent);
int32_t GetTrackingMatchLimit(QorHandle handle, int32_t* positionPercent, int32_t* sizePercent);
int32_t SetTrackingLostShowCount(QorHandle handle, int32_t frames);
int32_t GetTrackingLostShowCount(QorHandle handle, int32_t* frames);
int32_t SetTrackingNewBeforeLost(QorHandle handle, int32_t on);
int32_t GetTrackingNewBeforeLost(QorHandle handle, int32_t* on);
// The bound is inclusive: at threshold 60, a sample of confidence 60 counts and 59 does not.
int32_t SetPropertyThreshold(QorHandle handle, int32_t threshold);
int32_t GetPropertyThreshold(QorHandle handle, int32_t* threshold);
int32_t SetPropertyAngle(QorHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                         int32_t lrMax);
int32_t GetPropertyAngle(QorHandle handle, int32_t* udMin, int32_t* udMax, int32_t* lrMin,
                         int32_t* lrMax);
int32_t SetPropertyFrameCount(QorHandle handle, int32_t frameCount);
int32_t GetPropertyFrameCount(QorHandle handle, int32_t* frameCount);
int32_t SetRecognitionThreshold(QorHandle handle, int32_t threshold);
int32_t GetRecognitionThreshold(QorHandle handle, int32_t* threshold);
// This window is separate from the property one, so changing either leaves the other as it was.
int32_t SetRecognitionAngle(QorHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                            int32_t lrMax);
int32_t GetRecognitionAngle(QorHandle handle, int32_t* udMin, int32_t* udMax, int32_t* lrMin,
                            int32_t* lrMax);
int32_t SetRecognitionFrameCount(QorHandle handle, int32_t frameCount);
int32_t GetRecognitionFrameCount(QorHandle handle, int32_t* frameCount);
int32_t SetRecognitionRatio(QorHandle handle, int32_t ratioPercent);
int32_t GetRecognitionRatio(QorHandle handle, int32_t* ratioPercent);

}  // namespace qor

#endif  // QOR_CORE_QOR_HANDLE_H
