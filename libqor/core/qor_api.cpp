// The public API: each function hands its arguments unchanged to the
// stabiliser and returns its result unchanged.
#include "qor_api.h"

#include "qor_handle.h"

extern "C" {

// Wraps functions of the qor namespace in C linkage, so a host can bind to them by unmangled
// names, which also rules out overloads. Apart from the version query and creation itself, the
// calls take the handle that QOR_CreateHandle returns. No state is kept and no argument is tested
// at this layer, so a check or error code belongs in the function called. Tr, Pe and Fr in a name
// lead to the tracking, property and recognition settings.
int32_t QOR_GetVersion(int32_t* major, int32_t* minor) { return qor::GetVersion(major, minor); }

// GroupsOf and AnyFaceProperty count a property flag as on only at exactly 1, so a flag of 2
// selects no group there.
QorHandle QOR_CreateHandle(const ExecuteFlags* flags) { return qor::CreateHandle(flags); }

// The status is dropped on purpose: the signature is void, so a host cannot learn from this call
// whether the deletion succeeded.
void QOR_DeleteHandle(QorHandle handle) { (void)qor::DeleteHandle(handle); }

int32_t QOR_SetFrameResult(QorHandle handle, const FrameResult* frame) {
  return qor::SetFrameResult(handle, frame);
}

int32_t QOR_ClearFrameResults(QorHandle handle) { return qor::Clear(handle); }

int32_t QOR_Execute(QorHandle handle) { return qor::Execute(handle); }

// There is no separate capacity argument; count and faces go on as given, without a null test
// here.
int32_t QOR_GetFaces(QorHandle handle, int32_t* count, FaceResult* faces) {
  return qor::GetFaces(handle, count, faces);
}

int32_t QOR_GetBodies(QorHandle handle, int32_t* count, BodyResult* bodies) {
  return qor::GetBodies(handle, count, bodies);
}

int32_t QOR_SetTrRetryCount(QorHandle handle, int32_t retryCount) {
  return qor::SetTrackingRetryCount(handle, retryCount);
}

int32_t QOR_GetTrRetryCount(QorHandle handle, int32_t* retryCount) {
  return qor::GetTrackingRetryCount(handle, retryCount);
}

int32_t QOR_SetTrSteadinessParam(QorHandle handle, int32_t positionPercent,
                                 int32_t sizePercent) {
  return qor::SetTrackingSteadinessParam(handle, positionPercent, sizePercent);
}

int32_t QOR_GetTrSteadinessParam(QorHandle handle, int32_t* positionPercent,
                                 int32_t* sizePercent) {
  return qor::GetTrackingSteadinessParam(handle, positionPercent, sizePercent);
}

int32_t QOR_SetTrMatchLimit(QorHandle handle, int32_t positionPercent, int32_t sizePercent) {
  return qor::SetTrackingMatchLimit(handle, positionPercent, sizePercent);
}

int32_t QOR_GetTrMatchLimit(QorHandle handle, int32_t* positionPercent, int32_t* sizePercent) {
  return qor::GetTrackingMatchLimit(handle, positionPercent, sizePercent);
}

int32_t QOR_SetTrLostShowCount(QorHandle handle, int32_t frames) {
  return qor::SetTrackingLostShowCount(handle, frames);
}

int32_t QOR_GetTrLostShowCount(QorHandle handle, int32_t* frames) {
  return qor::GetTrackingLostShowCount(handle, frames);
}

// The value is not reduced to 0 or 1 on the way, so the callee sees the host's exact integer.
int32_t QOR_SetTrNewBeforeLost(QorHandle handle, int32_t on) {
  return qor::SetTrackingNewBeforeLost(handle, on);
}

int32_t QOR_GetTrNewBeforeLost(QorHandle handle, int32_t* on) {
  return qor::GetTrackingNewBeforeLost(handle, on);
}

// The shared SetDirThreshold template takes 0 to 1000: 1001 fails, and -1 fails too because it
// wraps to a huge unsigned value in InRange.
int32_t QOR_SetPeThresholdUse(QorHandle handle, int32_t threshold) {
  return qor::SetPropertyThreshold(handle, threshold);
}

int32_t QOR_GetPeThresholdUse(QorHandle handle, int32_t* threshold) {
  return qor::GetPropertyThreshold(handle, threshold);
}

int32_t QOR_SetPeAngleUse(QorHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                          int32_t lrMax) {
  // Four adjacent int32 arguments make a swap compile silently, so keep this order. In the shared
  // SetDirWindow template, udMin 10 with udMax 5 returns QOR_ERR_VALUE before any bound is stored.
  return qor::SetPropertyAngle(handle, udMin, udMax, lrMin, lrMax);
}

int32_t QOR_GetPeAngleUse(QorHandle handle, int32_t* udMin, int32_t* udMax, int32_t* lrMin,
                          int32_t* lrMax) {
  return qor::GetPropertyAngle(handle, udMin, udMax, lrMin, lrMax);
}

int32_t QOR_SetPeCompleteFrameCount(QorHandle handle, int32_t frameCount) {
  return qor::SetPropertyFrameCount(handle, frameCount);
}

int32_t QOR_GetPeCompleteFrameCount(QorHandle handle, int32_t* frameCount) {
  return qor::GetPropertyFrameCount(handle, frameCount);
}

int32_t QOR_SetFrThresholdUse(QorHandle handle, int32_t threshold) {
  return qor::SetRecognitionThreshold(handle, threshold);
}

int32_t QOR_GetFrThresholdUse(QorHandle handle, int32_t* threshold) {
  return qor::GetRecognitionThreshold(handle, threshold);
}

int32_t QOR_SetFrAngleUse(QorHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                          int32_t lrMax) {
  return qor::SetRecognitionAngle(handle, udMin, udMax, lrMin, lrMax);
}

int32_t QOR_GetFrAngleUse(QorHandle handle, int32_t* udMin, int32_t* udMax, int32_t* lrMin,
                          int32_t* lrMax) {
  // The output pointers follow the setter's order, minimum before maximum and ud before lr; a
  // swapped pair would compile and report the wrong bounds.
  return qor::GetRecognitionAngle(handle, udMin, udMax, lrMin, lrMax);
}

int32_t QOR_SetFrCompleteFrameCount(QorHandle handle, int32_t frameCount) {
  return qor::SetRecognitionFrameCount(handle, frameCount);
}

int32_t QOR_GetFrCompleteFrameCount(QorHandle handle, int32_t* frameCount) {
  return qor::GetRecognitionFrameCount(handle, frameCount);
}

// The ratio is passed on as an integer with no scaling here, so a change of unit would have to
// cover the getter as well.
int32_t QOR_SetFrMinRatio(QorHandle handle, int32_t ratioPercent) {
  return qor::SetRecognitionRatio(handle, ratioPercent);
}

int32_t QOR_GetFrMinRatio(QorHandle handle, int32_t* ratioPercent) {
  return qor::GetRecognitionRatio(handle, ratioPercent);
}

}  // extern "C"
