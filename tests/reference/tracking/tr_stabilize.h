// Tracking module internals: the per-frame matching step and its parts.
#pragma once

#include <stdint.h>

#include "tr_handle.h"
#include "ref_handles.h"

namespace qor_ref {

// Marks a score-table cell that holds no pair; no real pair scores this much.
constexpr int32_t kTrNoPair = 2147483647;
// Highest score a real pair can get, so that a pair however far apart still
// ranks below an empty cell.
constexpr int32_t kTrMaxScore = kTrNoPair - 1;

// One frame for faces (if on), then bodies (if on). Always returns 0.
int32_t QorTrExec(TrackingHandleRec* h);

void TrSlideRec(TrackFrame* history);
void TrCurRec(TrackFrame* cur, const TrDetection* detections, int32_t count);
void TrStabilizeTR(TrackFrame* work, TrackFrame* history, int32_t* nextId,
                   TrackingHandleRec* h);
void TrDelRetry(TrackFrame* prev, int32_t retryCount);
void TrSetDistTbl(int32_t* distance, const TrackFrame* cur, const TrackFrame* prev,
                  int32_t maxTrackCount, int32_t positionLimit, int32_t sizeLimit);
int32_t TrCheckSameROI(int32_t x1, int32_t y1, int32_t s1, int32_t x2, int32_t y2, int32_t s2);
void TrSteadinessXYS(int32_t x1, int32_t y1, int32_t s1, int32_t x2, int32_t y2, int32_t s2,
                     int32_t positionSteadiness, int32_t sizeSteadiness, int32_t* x,
                     int32_t* y, int32_t* size);
void TrSetRes(const TrackFrame* work, TrResult* result, int32_t lostShowCount);
void TrEditCur(const TrackFrame* work, TrackFrame* history);

// The two percentages the score and the dead bands are judged on: distance
// and size change in percent of the previous size s2 (> 0), truncated.
int32_t TrPositionPercent(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t s2);
int32_t TrSizePercent(int32_t s1, int32_t s2);

}  // namespace qor_ref
