// QOR_Tr_*: the tracking module's public entry points. Each forwards its
// arguments unchanged to the handle operation of the same name and returns
// its result; the checks live in the operations, so they are made once.
#include "qor_tracking.h"
#include "tr_handle.h"

extern "C" {

TrackingHandle QOR_Tr_CreateHandle(const ExecuteFlags* flags, int32_t maxDetectCount,
                                   int32_t maxTrackCount) {
  return TrCreateHandle(flags, maxDetectCount, maxTrackCount);
}

int32_t QOR_Tr_DeleteHandle(TrackingHandle handle) { return TrDeleteHandle(handle); }

int32_t QOR_Tr_SetDetect(TrackingHandle handle, const TrSource* src) {
  return TrSetDetect(handle, src);
}

int32_t QOR_Tr_Execute(TrackingHandle handle) { return TrExecute(handle); }

int32_t QOR_Tr_GetResult(TrackingHandle handle, TrResult* faces, TrResult* bodies) {
  return TrGetResult(handle, faces, bodies);
}

int32_t QOR_Tr_Clear(TrackingHandle handle) { return TrClear(handle); }

int32_t QOR_Tr_SetRetryCount(TrackingHandle handle, int32_t retryCount) {
  return TrSetRetryCount(handle, retryCount);
}

int32_t QOR_Tr_GetRetryCount(TrackingHandle handle, int32_t* retryCount) {
  return TrGetRetryCount(handle, retryCount);
}

int32_t QOR_Tr_SetStedinessParam(TrackingHandle handle, int32_t positionPercent,
                                 int32_t sizePercent) {
  return TrSetStedinessParam(handle, positionPercent, sizePercent);
}

int32_t QOR_Tr_GetStedinessParam(TrackingHandle handle, int32_t* positionPercent,
                                 int32_t* sizePercent) {
  return TrGetStedinessParam(handle, positionPercent, sizePercent);
}

int32_t QOR_Tr_SetMatchLimit(TrackingHandle handle, int32_t positionPercent,
                             int32_t sizePercent) {
  return TrSetMatchLimit(handle, positionPercent, sizePercent);
}

int32_t QOR_Tr_GetMatchLimit(TrackingHandle handle, int32_t* positionPercent,
                             int32_t* sizePercent) {
  return TrGetMatchLimit(handle, positionPercent, sizePercent);
}

}  // extern "C"
