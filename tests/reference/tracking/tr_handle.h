// Tracking module internals: the handle record, the per-frame list and the
// handle operations behind the QOR_Tr_* wrappers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "qor_tracking.h"
#include "ref_handles.h"

namespace qor_ref {

// Settings: bounds and values at creation.
constexpr int32_t kTrRetryMin = 0;
constexpr int32_t kTrRetryMax = 300;
constexpr int32_t kTrRetryDefault = 2;
constexpr int32_t kTrSteadinessMin = 0;
constexpr int32_t kTrSteadinessMax = 100;
constexpr int32_t kTrSteadinessDefault = 30;
// Match limit in percent, or -1 for none.
constexpr int32_t kTrNoLimit = -1;
constexpr int32_t kTrLimitMax = 10000;
// Lost-show count: -1 shows every lost object, else the largest retry
// counter shown.
constexpr int32_t kTrShowAll = -1;
constexpr int32_t kTrShowMax = 300;

// Frames kept per kind: index 0 the latest list, index 1 the one before.
constexpr int32_t kTrHistoryFrames = 2;
// Parallel arrays of a TrackFrame.
constexpr int32_t kTrFrameArrays = 7;

// One frame's list of objects as parallel arrays of maxTrackCount entries;
// entries 0 to count-1 are valid. retry counts the consecutive frames in which
// the object was not detected.
struct TrackFrame {
  int32_t count;
  int32_t* detectIndex;
  int32_t* trackingId;
  int32_t* x;
  int32_t* y;
  int32_t* size;
  int32_t* confidence;
  int32_t* retry;
};

// All pointers but workspace point into the workspace block; the pointers of
// a kind whose flag is off are null.
struct TrackingHandleRec {
  void* workspace;
  int32_t maxDetectCount;
  int32_t maxTrackCount;
  int32_t retryCount;
  int32_t positionSteadiness;
  int32_t sizeSteadiness;
  int32_t nextFaceId;
  int32_t nextBodyId;
  TrSource* source;
  TrackFrame* faceHistory;
  TrackFrame* bodyHistory;
  TrResult* faceResult;
  TrResult* bodyResult;
  int32_t* prevToCur;
  int32_t* curToPrev;
  int32_t* distance;
  int32_t* execFlags;
  TrackFrame* work;
  int32_t positionLimit;
  int32_t sizeLimit;
  int32_t lostShowCount;
  int32_t newBeforeLost;
};

// Workspace size in bytes for these capacities and kinds, padding included.
size_t TrCalcTrSize(int32_t maxDetectCount, int32_t maxTrackCount, bool faceOn, bool bodyOn);
// Carves `block` (TrCalcTrSize bytes, malloc-aligned) and sets the handle's
// pointers; the handle's capacities must be set.
void TrShareTrSize(TrackingHandleRec* h, void* block, bool faceOn, bool bodyOn);

// Whether the flag word `index` of the handle's copy is on (exactly 1).
bool TrFlagOn(const TrackingHandleRec* h, int32_t index);
constexpr int32_t kTrFlagBody = 2;  // ExecuteFlags.bodyTracking
constexpr int32_t kTrFlagFace = 3;  // ExecuteFlags.faceTracking

// Empties a TrackFrame: count 0 and every entry back to its unset values.
void TrInitFrame(TrackFrame* frame, int32_t capacity);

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

}  // namespace qor_ref
