// Tracking module internals: the handle record, the per-frame list and the
// handle operations behind the QOR_Tr_* wrappers.
#ifndef QOR_TRACKING_TR_HANDLE_H
#define QOR_TRACKING_TR_HANDLE_H

#include <stddef.h>
#include <stdint.h>

#include "qor_common.h"
#include "qor_tracking.h"

namespace qor {

// Settings: bounds and values at creation.
constexpr int32_t kTrRetryMin = 0;
constexpr int32_t kTrRetryMax = 300;
constexpr int32_t kTrRetryDefault = 2;
constexpr int32_t kTrSteadinessMin = 0;
constexpr int32_t kTrSteadinessMax = 100;
constexpr int32_t kTrSteadinessDefault = 30;
// Match limit: -1 turns a limit off (the default), else a percentage.
constexpr int32_t kTrMatchLimitOff = -1;
constexpr int32_t kTrMatchLimitMax = 10000;
// Lost-show count: -1 reports every object kept while lost (the default),
// else the largest retry counter at which one is still reported.
constexpr int32_t kTrLostShowAll = -1;
constexpr int32_t kTrLostShowMax = 300;
// Newcomers before lost objects when the list is full: 0 (the default) or 1.
constexpr int32_t kTrNewBeforeLostOff = 0;
constexpr int32_t kTrNewBeforeLostOn = 1;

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

// A kind's detections sorted by x, as of its last execution with more than a
// few (kTrFewDetections) detections; empty after creation and TrClear. Kept
// from frame to frame so that the next sort starts almost in order. Each key
// packs x (0 to 8191, never negative) above the detection index (below 64).
struct TrXOrder {
  int32_t count;
  int32_t* keys;
};
constexpr int32_t kTrIndexBits = 6;
constexpr int32_t kTrIndexMask = (1 << kTrIndexBits) - 1;

}  // namespace qor

// The handle record stays in the global namespace: the public header names
// it as the opaque TrackingHandle. All pointers but workspace point into the
// workspace block, each at a region of its own that the carving hands out
// (nothing is found again by address arithmetic); the pointers of a kind
// whose flag is off are null.
//
// The workspace regions, in carving order (T is maxTrackCount, D is
// maxDetectCount; each aligned for its type):
//   source         the TrSource header (two counts, two pointers)
//   per kind, bodies then faces, when the kind is on:
//     list         one TrackFrame header, then its seven arrays of T int32
//                  (detectIndex, trackingId, x, y, size, confidence, retry)
//     input        D TrDetection, pointed to by source's faces or bodies
//     result       a TrResult header, then T TrackingObject (its entries)
//   execFlags      11 int32
//   work           a TrackFrame header, then its seven arrays of T int32
//   per kind, bodies then faces, when the kind is on:
//     x order      a TrXOrder header, then T int32 keys
//   rank           T int32
//   xs, ys         T + 2 int32 each
//   after, before  T + 2 int32 each
//   claims         T int64
// The match reads only the detections of the input and the list of the last
// frame, and finds pairs without a score table, so a kind keeps one list (no
// copy of the frame before) and there are no pair maps.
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
  // Each kind's tracked list as the last execution reported it, with the
  // retry counters of its lost objects: one TrackFrame.
  qor::TrackFrame* faceHistory;
  qor::TrackFrame* bodyHistory;
  TrResult* faceResult;
  TrResult* bodyResult;
  ExecuteFlags* execFlags;
  // The list under construction; TrEditCur swaps it with the kind's list.
  qor::TrackFrame* work;
  // Match limits in percent, -1 when off: a pair moving or resizing by more
  // is never matched.
  int32_t positionLimit;
  int32_t sizeLimit;
  // Lost objects with a retry counter above lostShowCount (-1: none) stay in
  // the list but are left out of what TrGetResult hands out. newBeforeLost 1:
  // when the list is full, lost objects give their places to unmatched
  // detections.
  int32_t lostShowCount;
  int32_t newBeforeLost;
  // Places of each kind's result list that the last execution hid (lost
  // beyond lostShowCount), one bit per place; 0 when every entry is shown.
  uint64_t faceHidden;
  uint64_t bodyHidden;
  // Kept from frame to frame: each enabled kind's detections in x order, as
  // of the last frame that sorted them (null when the kind is off). Scratch
  // of the match: each detection's place in that order; x and y of the
  // detections in that order, behind one guard entry and followed by
  // another, filled only in frames of more than a few detections; the links
  // of the free places of that order to their free neighbours, made at the
  // first search again; each previous object's claim on its best free
  // detection.
  qor::TrXOrder* faceOrder;
  qor::TrXOrder* bodyOrder;
  int32_t* rank;
  int32_t* xs;
  int32_t* ys;
  int32_t* after;
  int32_t* before;
  int64_t* claims;
};

namespace qor {

// Workspace size in bytes for these capacities and kinds, padding included;
// 0 for capacities that TrCreateHandle refuses.
size_t TrCalcTrSize(int32_t maxDetectCount, int32_t maxTrackCount, bool faceOn, bool bodyOn);

TrackingHandle TrCreateHandle(const ExecuteFlags* flags, int32_t maxDetectCount,
                              int32_t maxTrackCount);
int32_t TrDeleteHandle(TrackingHandle handle);
int32_t TrSetDetect(TrackingHandle handle, const TrSource* src);
// TrSetDetect without the value check, for callers whose detections pass it
// by construction; the capacities are still checked.
int32_t TrSetDetectUnchecked(TrackingHandle handle, const TrSource* src);
int32_t TrExecute(TrackingHandle handle);
int32_t TrGetResult(TrackingHandle handle, TrResult* faces, TrResult* bodies);
// One kind's result list of the last TrExecute in place (faces, or bodies),
// for a caller that reads only its first count entries before the next
// TrExecute; a kind whose flag is off gives an empty list.
const TrResult* TrResultInPlace(TrackingHandle handle, bool faces);
int32_t TrClear(TrackingHandle handle);
int32_t TrSetRetryCount(TrackingHandle handle, int32_t retryCount);
int32_t TrGetRetryCount(TrackingHandle handle, int32_t* retryCount);
int32_t TrSetStedinessParam(TrackingHandle handle, int32_t positionPercent, int32_t sizePercent);
int32_t TrGetStedinessParam(TrackingHandle handle, int32_t* positionPercent, int32_t* sizePercent);
int32_t TrSetMatchLimit(TrackingHandle handle, int32_t positionPercent, int32_t sizePercent);
int32_t TrGetMatchLimit(TrackingHandle handle, int32_t* positionPercent, int32_t* sizePercent);
int32_t TrSetLostShowCount(TrackingHandle handle, int32_t frames);
int32_t TrGetLostShowCount(TrackingHandle handle, int32_t* frames);
int32_t TrSetNewBeforeLost(TrackingHandle handle, int32_t on);
int32_t TrGetNewBeforeLost(TrackingHandle handle, int32_t* on);

// The places of TrResultInPlace's list that the last TrExecute hid from
// TrGetResult, one bit per place (0 when the kind is off, which never
// executes). Bits from the list's count on mean nothing.
inline uint64_t TrHiddenMarks(TrackingHandle handle, bool faces) {
  return faces ? handle->faceHidden : handle->bodyHidden;
}

}  // namespace qor

#endif  // QOR_TRACKING_TR_HANDLE_H
