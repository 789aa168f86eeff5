// The reference engines live in namespace qor_ref beside the library in one
// test binary. They share the library's public records, but their handles are
// their own types, and their value checks drop the QOR_ prefix (IsValidValue,
// TrIsValidValue, PeIsValidValue, FrIsValidValue) so that no name clashes
// with the library's C symbols.
#pragma once

#include <stdint.h>

#include "qor.h"

namespace qor_ref {

struct TrackingHandleRec;
typedef TrackingHandleRec* TrackingHandle;
struct PropertyHandleRec;
typedef PropertyHandleRec* PropertyHandle;
struct RecognitionHandleRec;
typedef RecognitionHandleRec* RecognitionHandle;
struct QorHandleRec;
typedef QorHandleRec* QorHandle;

int32_t IsValidValue(const FrameResult* frame, const ExecuteFlags* flags);
int32_t TrIsValidValue(const TrSource* src, const ExecuteFlags* flags);
int32_t PeIsValidValue(const PeInfoList* list, const ExecuteFlags* flags);
int32_t FrIsValidValue(const FrInfoList* list);

// The module operations that the stabiliser drives; the library reaches them
// through its QOR_Tr_*, QOR_Pe_* and QOR_Fr_* forwarders.
TrackingHandle TrCreateHandle(const ExecuteFlags* flags, int32_t maxDetectCount,
                              int32_t maxTrackCount);
int32_t TrDeleteHandle(TrackingHandle handle);
int32_t TrSetDetect(TrackingHandle handle, const TrSource* src);
int32_t TrExecute(TrackingHandle handle);
int32_t TrGetResult(TrackingHandle handle, TrResult* faces, TrResult* bodies);
int32_t TrClear(TrackingHandle handle);
int32_t TrSetRetryCount(TrackingHandle handle, int32_t retryCount);
int32_t TrGetRetryCount(TrackingHandle handle, int32_t* retryCount);
int32_t TrSetStedinessParam(TrackingHandle handle, int32_t positionPercent, int32_t sizePercent);
int32_t TrGetStedinessParam(TrackingHandle handle, int32_t* positionPercent,
                            int32_t* sizePercent);
int32_t TrSetMatchLimit(TrackingHandle handle, int32_t positionPercent, int32_t sizePercent);
int32_t TrGetMatchLimit(TrackingHandle handle, int32_t* positionPercent, int32_t* sizePercent);
int32_t TrSetLostShowCount(TrackingHandle handle, int32_t frames);
int32_t TrGetLostShowCount(TrackingHandle handle, int32_t* frames);
int32_t TrSetNewBeforeLost(TrackingHandle handle, int32_t on);
int32_t TrGetNewBeforeLost(TrackingHandle handle, int32_t* on);
// The whole tracked list of one kind as the last execution left it (lost
// objects beyond the show count included) and each entry's retry counter;
// count 0 for a kind that is off.
void TrTrackedList(TrackingHandle handle, bool faces, TrResult* out, int32_t* retry);

PropertyHandle PeCreateHandle(const ExecuteFlags* flags, int32_t maxFaces);
int32_t PeDeleteHandle(PropertyHandle handle);
int32_t PeSetDetect(PropertyHandle handle, const PeInfoList* list);
int32_t PeExecute(PropertyHandle handle);
int32_t PeGetResult(PropertyHandle handle, PeResultList* out);
int32_t PeClear(PropertyHandle handle);
int32_t PeSetFaceDirMinMax(PropertyHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                           int32_t lrMax);
int32_t PeGetFaceDirMinMax(PropertyHandle handle, int32_t* udMin, int32_t* udMax,
                           int32_t* lrMin, int32_t* lrMax);
int32_t PeSetFaceDirThreshold(PropertyHandle handle, int32_t threshold);
int32_t PeGetFaceDirThreshold(PropertyHandle handle, int32_t* threshold);
int32_t PeSetFrameCount(PropertyHandle handle, int32_t frameCount);
int32_t PeGetFrameCount(PropertyHandle handle, int32_t* frameCount);

RecognitionHandle FrCreateHandle(int32_t maxFaces);
int32_t FrDeleteHandle(RecognitionHandle handle);
int32_t FrSetDetect(RecognitionHandle handle, const FrInfoList* list);
int32_t FrExecute(RecognitionHandle handle);
int32_t FrGetResult(RecognitionHandle handle, FrResultList* out);
int32_t FrClear(RecognitionHandle handle);
int32_t FrSetFaceDirMinMax(RecognitionHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                           int32_t lrMax);
int32_t FrGetFaceDirMinMax(RecognitionHandle handle, int32_t* udMin, int32_t* udMax,
                           int32_t* lrMin, int32_t* lrMax);
int32_t FrSetFaceDirThreshold(RecognitionHandle handle, int32_t threshold);
int32_t FrGetFaceDirThreshold(RecognitionHandle handle, int32_t* threshold);
int32_t FrSetFrameCount(RecognitionHandle handle, int32_t frameCount);
int32_t FrGetFrameCount(RecognitionHandle handle, int32_t* frameCount);
int32_t FrSetMinRatio(RecognitionHandle handle, int32_t minRatio);
int32_t FrGetMinRatio(RecognitionHandle handle, int32_t* minRatio);

// Test hook: the tracking handle that a stabiliser drives.
TrackingHandle TrackingOf(QorHandle handle);

}  // namespace qor_ref
