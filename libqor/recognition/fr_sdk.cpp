// fr_sdk.cpp - the public names of the recognition module. Each forwards its
// arguments unchanged and returns the operation's result unchanged.
#include "fr_handle.h"
#include "qor_recognition.h"

extern "C" {

// C-linkage names over the qor recognition functions, tied together by one handle: faces are set,
// an execution votes on them against the history, and the results are then read.
RecognitionHandle QOR_Fr_CreateHandle(int32_t maxFaces) { return qor::FrCreateHandle(maxFaces); }

int32_t QOR_Fr_DeleteHandle(RecognitionHandle handle) { return qor::FrDeleteHandle(handle); }

int32_t QOR_Fr_SetDetect(RecognitionHandle handle, const FrInfoList* list) {
  return qor::FrSetDetect(handle, list);
}

// QorFrExec turns the history ring by one frame per run, so holds and votes depend on the number
// of runs, not on elapsed time.
int32_t QOR_Fr_Execute(RecognitionHandle handle) { return qor::FrExecute(handle); }

int32_t QOR_Fr_GetResult(RecognitionHandle handle, FrResultList* out) {
  return qor::FrGetResult(handle, out);
}

int32_t QOR_Fr_Clear(RecognitionHandle handle) { return qor::FrClear(handle); }

// All four limits share one type, so a swapped pair still compiles; FrQorFaceEasy takes each
// maximum before its minimum.
int32_t QOR_Fr_SetFaceDirMinMax(RecognitionHandle handle, int32_t udMin, int32_t udMax,
                                int32_t lrMin, int32_t lrMax) {
  return qor::FrSetFaceDirMinMax(handle, udMin, udMax, lrMin, lrMax);
}

int32_t QOR_Fr_GetFaceDirMinMax(RecognitionHandle handle, int32_t* udMin, int32_t* udMax,
                                int32_t* lrMin, int32_t* lrMax) {
  return qor::FrGetFaceDirMinMax(handle, udMin, udMax, lrMin, lrMax);
}

int32_t QOR_Fr_SetFaceDirThreshold(RecognitionHandle handle, int32_t threshold) {
  return qor::FrSetFaceDirThreshold(handle, threshold);
}

int32_t QOR_Fr_GetFaceDirThreshold(RecognitionHandle handle, int32_t* threshold) {
  return qor::FrGetFaceDirThreshold(handle, threshold);
}

int32_t QOR_Fr_SetFrameCount(RecognitionHandle handle, int32_t frameCount) {
  return qor::FrSetFrameCount(handle, frameCount);
}

int32_t QOR_Fr_GetFrameCount(RecognitionHandle handle, int32_t* frameCount) {
  return qor::FrGetFrameCount(handle, frameCount);
}

// The leader needs frameCount * minRatio / 100 votes, rounded down: 10 frames at 75 need 7, so six
// unanimous votes are still collecting.
int32_t QOR_Fr_SetMinRatio(RecognitionHandle handle, int32_t minRatio) {
  return qor::FrSetMinRatio(handle, minRatio);
}

int32_t QOR_Fr_GetMinRatio(RecognitionHandle handle, int32_t* minRatio) {
  return qor::FrGetMinRatio(handle, minRatio);
}

}  // extern "C"
