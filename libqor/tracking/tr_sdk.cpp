// QOR_Tr_*: the tracking module's public entry points. Each forwards its
// arguments unchanged to the handle operation of the same name and returns
// its result; the checks live in the operations, so they are made once.
#include "qor_tracking.h"
#include "tr_handle.h"

extern "C" {

TrackingHandle QOR_Tr_CreateHandle(const ExecuteFlags* flags, int32_t maxDetectCount,
                                   int32_t maxTrackCount) {
  return qor::TrCreateHandle(flags, maxDetectCount, maxTrackCount);
}

int32_t QOR_Tr_DeleteHandle(TrackingHandle handle) { return qor::TrDeleteHandle(handle); }

int32_t QOR_Tr_SetDetect(TrackingHandle handle, const TrSource* src) {
  return qor::TrSetDetect(handle, src);
}

// Faces and bodies are matched separately and draw identifiers from separate counters, so the same
// number can occur in both lists.
int32_t QOR_Tr_Execute(TrackingHandle handle) { return qor::TrExecute(handle); }

// Entries run matched, lost, then new, not in detection order; a lost object has detect index
// QOR_NONE and its last reported values.
int32_t QOR_Tr_GetResult(TrackingHandle handle, TrResult* faces, TrResult* bodies) {
  return qor::TrGetResult(handle, faces, bodies);
}

int32_t QOR_Tr_Clear(TrackingHandle handle) { return qor::TrClear(handle); }

// An object is dropped once its misses exceed this count: with 2, it is still reported for three
// missed frames and is gone in the fourth.
int32_t QOR_Tr_SetRetryCount(TrackingHandle handle, int32_t retryCount) {
  return qor::TrSetRetryCount(handle, retryCount);
}

int32_t QOR_Tr_GetRetryCount(TrackingHandle handle, int32_t* retryCount) {
  return qor::TrGetRetryCount(handle, retryCount);
}

// A change at or below its percentage of the previous size keeps the last reported value: at 30
// and size 200, a 60 pixel move is absorbed, 64 is not. Slow drift adds up until it shows.
int32_t QOR_Tr_SetStedinessParam(TrackingHandle handle, int32_t positionPercent,
                                 int32_t sizePercent) {
  return qor::TrSetStedinessParam(handle, positionPercent, sizePercent);
}

int32_t QOR_Tr_GetStedinessParam(TrackingHandle handle, int32_t* positionPercent,
                                 int32_t* sizePercent) {
  return qor::TrGetStedinessParam(handle, positionPercent, sizePercent);
}

// A pair exactly at a limit still matches.
int32_t QOR_Tr_SetMatchLimit(TrackingHandle handle, int32_t positionPercent,
                             int32_t sizePercent) {
  return qor::TrSetMatchLimit(handle, positionPercent, sizePercent);
}

int32_t QOR_Tr_GetMatchLimit(TrackingHandle handle, int32_t* positionPercent,
                             int32_t* sizePercent) {
  return qor::TrGetMatchLimit(handle, positionPercent, sizePercent);
}

int32_t QOR_Tr_SetLostShowCount(TrackingHandle handle, int32_t frames) {
  return qor::TrSetLostShowCount(handle, frames);
}

int32_t QOR_Tr_GetLostShowCount(TrackingHandle handle, int32_t* frames) {
  return qor::TrGetLostShowCount(handle, frames);
}

int32_t QOR_Tr_SetNewBeforeLost(TrackingHandle handle, int32_t on) {
  return qor::TrSetNewBeforeLost(handle, on);
}

int32_t QOR_Tr_GetNewBeforeLost(TrackingHandle handle, int32_t* on) {
  return qor::TrGetNewBeforeLost(handle, on);
}

}  // extern "C"
