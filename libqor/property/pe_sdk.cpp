// pe_sdk.cpp - the public entry points of the property module; each passes
// its arguments to the handle operation of the same name.
#include "pe_handle.h"
#include "qor_property.h"

extern "C" {

// Gives the property module its C linkage by forwarding to the qor functions, which make the null
// and range checks themselves. A host creates a handle, then calls set, execute and get for each
// frame, and finally deletes it.
PropertyHandle QOR_Pe_CreateHandle(const ExecuteFlags* flags, int32_t maxFaces) {
  return qor::PeCreateHandle(flags, maxFaces);
}

int32_t QOR_Pe_DeleteHandle(PropertyHandle handle) { return qor::PeDeleteHandle(handle); }

int32_t QOR_Pe_SetDetect(PropertyHandle handle, const PeInfoList* list) {
  return qor::PeSetDetect(handle, list);
}

// Without a new QOR_Pe_SetDetect the last input enters the history again and its samples count
// twice.
int32_t QOR_Pe_Execute(PropertyHandle handle) { return qor::PeExecute(handle); }

int32_t QOR_Pe_GetResult(PropertyHandle handle, PeResultList* out) {
  return qor::PeGetResult(handle, out);
}

// Settings, the last input and the last result survive; only the history is emptied.
int32_t QOR_Pe_Clear(PropertyHandle handle) { return qor::PeClear(handle); }

// The next execute rejudges the stored frames by the new window, since entries are kept whether or
// not they met the old one.
int32_t QOR_Pe_SetFaceDirMinMax(PropertyHandle handle, int32_t udMin, int32_t udMax,
                                int32_t lrMin, int32_t lrMax) {
  return qor::PeSetFaceDirMinMax(handle, udMin, udMax, lrMin, lrMax);
}

int32_t QOR_Pe_GetFaceDirMinMax(PropertyHandle handle, int32_t* udMin, int32_t* udMax,
                                int32_t* lrMin, int32_t* lrMax) {
  return qor::PeGetFaceDirMinMax(handle, udMin, udMax, lrMin, lrMax);
}

int32_t QOR_Pe_SetFaceDirThreshold(PropertyHandle handle, int32_t threshold) {
  return qor::PeSetFaceDirThreshold(handle, threshold);
}

int32_t QOR_Pe_GetFaceDirThreshold(PropertyHandle handle, int32_t* threshold) {
  return qor::PeGetFaceDirThreshold(handle, threshold);
}

// With 5, an age settles at its fifth sample; one already settled stays held.
int32_t QOR_Pe_SetFrameCount(PropertyHandle handle, int32_t frameCount) {
  return qor::PeSetFrameCount(handle, frameCount);
}

int32_t QOR_Pe_GetFrameCount(PropertyHandle handle, int32_t* frameCount) {
  return qor::PeGetFrameCount(handle, frameCount);
}

}  // extern "C"
