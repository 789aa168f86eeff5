// QorTrExec: one frame of tracking per kind. Detections are matched greedily
// against the previous list, lost objects are kept for a while, leftover
// detections get new identifiers, and small moves are absorbed by dead bands.
#include "tr_stabilize.h"

#include <math.h>
#include <string.h>
#include "ref_handles.h"

namespace qor_ref {

namespace {

// Copies the first `count` entries of all seven arrays.
void TrCopyFrame(const TrackFrame* from, TrackFrame* to) {
  const size_t bytes = sizeof(int32_t) * static_cast<size_t>(from->count);
  to->count = from->count;
  if (bytes == 0) return;
  memcpy(to->detectIndex, from->detectIndex, bytes);
  memcpy(to->trackingId, from->trackingId, bytes);
  memcpy(to->x, from->x, bytes);
  memcpy(to->y, from->y, bytes);
  memcpy(to->size, from->size, bytes);
  memcpy(to->confidence, from->confidence, bytes);
  memcpy(to->retry, from->retry, bytes);
}

void TrPutEntry(TrackFrame* f, int32_t i, int32_t detectIndex, int32_t trackingId, int32_t x,
                int32_t y, int32_t size, int32_t confidence, int32_t retry) {
  f->detectIndex[i] = detectIndex;
  f->trackingId[i] = trackingId;
  f->x[i] = x;
  f->y[i] = y;
  f->size[i] = size;
  f->confidence[i] = confidence;
  f->retry[i] = retry;
}

// Identifiers never turn negative (-1 means none): the one after the largest
// int32 is 0.
int32_t TrNextId(int32_t id) { return id == INT32_MAX ? 0 : id + 1; }

// One frame of one kind; history[0] ends up holding the reported list.
void TrRunKind(TrackingHandleRec* h, TrackFrame* history, const TrDetection* detections,
               int32_t count, int32_t* nextId, TrResult* result) {
  TrSlideRec(history);
  TrCurRec(&history[0], detections, count);
  TrStabilizeTR(h->work, history, nextId, h);
  TrSetRes(h->work, result, h->lostShowCount);
  TrEditCur(h->work, history);
}

}  // namespace

int32_t QorTrExec(TrackingHandleRec* h) {
  if (TrFlagOn(h, kTrFlagFace)) {
    TrRunKind(h, h->faceHistory, h->source->faces, h->source->faceCount, &h->nextFaceId,
              h->faceResult);
  }
  if (TrFlagOn(h, kTrFlagBody)) {
    TrRunKind(h, h->bodyHistory, h->source->bodies, h->source->bodyCount, &h->nextBodyId,
              h->bodyResult);
  }
  return 0;
}

void TrSlideRec(TrackFrame* history) { TrCopyFrame(&history[0], &history[1]); }

void TrCurRec(TrackFrame* cur, const TrDetection* detections, int32_t count) {
  cur->count = count;
  for (int32_t i = 0; i < count; ++i) {
    const TrDetection& d = detections[i];
    TrPutEntry(cur, i, i, QOR_NONE, d.x, d.y, d.size, d.confidence, 0);
  }
}

void TrDelRetry(TrackFrame* prev, int32_t retryCount) {
  int32_t kept = 0;
  for (int32_t i = 0; i < prev->count; ++i) {
    if (prev->retry[i] > retryCount) continue;
    if (kept != i) {
      TrPutEntry(prev, kept, prev->detectIndex[i], prev->trackingId[i], prev->x[i], prev->y[i],
                 prev->size[i], prev->confidence[i], prev->retry[i]);
    }
    ++kept;
  }
  prev->count = kept;
}

int32_t TrPositionPercent(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t s2) {
  // Each step is rounded to single precision as it goes; the truncated
  // percentages, and so the matches, depend on exactly these roundings.
  const int32_t dx = x2 - x1;
  const int32_t dy = y2 - y1;
  const float fdx = static_cast<float>(dx);
  const float dx2 = fdx * fdx;
  const float dy2 = static_cast<float>(dy * dy);
  const float sum = dx2 + dy2;
  const float d = static_cast<float>(sqrt(static_cast<double>(sum)));
  const float percent = d * 100.0f / static_cast<float>(s2);
  return static_cast<int32_t>(percent);
}

int32_t TrSizePercent(int32_t s1, int32_t s2) {
  const float diff = static_cast<float>(s2 - s1);
  const float percent = fabsf(diff) * 100.0f / static_cast<float>(s2);
  return static_cast<int32_t>(percent);
}

int32_t TrCheckSameROI(int32_t x1, int32_t y1, int32_t s1, int32_t x2, int32_t y2, int32_t s2) {
  if (s2 <= 0) return kTrNoPair;
  const int64_t position = TrPositionPercent(x1, y1, x2, y2, s2);
  const int64_t size = TrSizePercent(s1, s2);
  // A small previous size against a far, large detection overflows int32;
  // the product is held just below the empty-cell mark so such a pair still
  // matches, after every closer one.
  const int64_t score = (position + 1) * (size + 1);
  return score > kTrMaxScore ? kTrMaxScore : static_cast<int32_t>(score);
}

void TrSteadinessXYS(int32_t x1, int32_t y1, int32_t s1, int32_t x2, int32_t y2, int32_t s2,
                     int32_t positionSteadiness, int32_t sizeSteadiness, int32_t* x,
                     int32_t* y, int32_t* size) {
  if (s2 <= 0) {
    *x = x1;
    *y = y1;
    *size = s1;
    return;
  }
  // Dead bands against the last reported values: x and y move together.
  const bool keepPosition = TrPositionPercent(x1, y1, x2, y2, s2) <= positionSteadiness;
  *x = keepPosition ? x2 : x1;
  *y = keepPosition ? y2 : y1;
  *size = TrSizePercent(s1, s2) <= sizeSteadiness ? s2 : s1;
}

void TrSetDistTbl(int32_t* distance, const TrackFrame* cur, const TrackFrame* prev,
                  int32_t maxTrackCount, int32_t positionLimit, int32_t sizeLimit) {
  for (int32_t i = 0; i < maxTrackCount * maxTrackCount; ++i) distance[i] = kTrNoPair;
  for (int32_t p = 0; p < prev->count; ++p) {
    for (int32_t c = 0; c < cur->count; ++c) {
      distance[p * maxTrackCount + c] = TrCheckSameROI(cur->x[c], cur->y[c], cur->size[c],
                                                       prev->x[p], prev->y[p], prev->size[p]);
      // A pair beyond either match limit is no pair: its cell stays empty.
      if (prev->size[p] <= 0) continue;
      const int32_t position =
          TrPositionPercent(cur->x[c], cur->y[c], prev->x[p], prev->y[p], prev->size[p]);
      const int32_t size = TrSizePercent(cur->size[c], prev->size[p]);
      if ((positionLimit != kTrNoLimit && position > positionLimit) ||
          (sizeLimit != kTrNoLimit && size > sizeLimit)) {
        distance[p * maxTrackCount + c] = kTrNoPair;
      }
    }
  }
}

void TrStabilizeTR(TrackFrame* work, TrackFrame* history, int32_t* nextId,
                   TrackingHandleRec* h) {
  const int32_t T = h->maxTrackCount;
  TrackFrame* cur = &history[0];
  TrackFrame* prev = &history[1];
  int32_t* dist = h->distance;
  int32_t n = 0;

  for (int32_t i = 0; i < T; ++i) {
    h->prevToCur[i] = QOR_NONE;
    h->curToPrev[i] = QOR_NONE;
  }
  TrDelRetry(prev, h->retryCount);
  TrSetDistTbl(dist, cur, prev, T, h->positionLimit, h->sizeLimit);

  // The list holds at most T objects: once it is full, whatever is left
  // (further matches, lost objects, new detections) is dropped.
  while (n < T) {
    // Detections outer, previous objects inner, and only a strictly smaller
    // score replaces the best: equal scores go to the lower detection index,
    // then to the lower previous index, so ties resolve the same way on
    // every host.
    int32_t best = kTrNoPair;
    int32_t bestP = QOR_NONE;
    int32_t bestC = QOR_NONE;
    for (int32_t c = 0; c < cur->count; ++c) {
      for (int32_t p = 0; p < prev->count; ++p) {
        if (dist[p * T + c] < best) {
          best = dist[p * T + c];
          bestP = p;
          bestC = c;
        }
      }
    }
    if (best == kTrNoPair) break;

    h->curToPrev[bestC] = bestP;
    h->prevToCur[bestP] = bestC;
    int32_t x = 0;
    int32_t y = 0;
    int32_t size = 0;
    TrSteadinessXYS(cur->x[bestC], cur->y[bestC], cur->size[bestC], prev->x[bestP],
                    prev->y[bestP], prev->size[bestP], h->positionSteadiness, h->sizeSteadiness,
                    &x, &y, &size);
    TrPutEntry(work, n, cur->detectIndex[bestC], prev->trackingId[bestP], x, y, size,
               (cur->confidence[bestC] + prev->confidence[bestP]) / 2, 0);
    ++n;
    for (int32_t c = 0; c < cur->count; ++c) dist[bestP * T + c] = kTrNoPair;
    for (int32_t p = 0; p < prev->count; ++p) dist[p * T + bestC] = kTrNoPair;
  }

  // Newcomers first: when the lost objects and the unmatched detections need
  // more places than the matches left, lost objects leave, the highest retry
  // first, among equal retry the later one in the previous list first, until
  // every unmatched detection has a place or no lost object is left.
  bool leaves[QOR_MAX_DETECTIONS] = {};
  if (h->newBeforeLost == 1) {
    int32_t lost = 0;
    int32_t unmatched = 0;
    for (int32_t p = 0; p < prev->count; ++p) lost += h->prevToCur[p] == QOR_NONE ? 1 : 0;
    for (int32_t c = 0; c < cur->count; ++c) unmatched += h->curToPrev[c] == QOR_NONE ? 1 : 0;
    int32_t excess = lost + unmatched - (T - n);
    while (excess > 0 && lost > 0) {
      int32_t pick = QOR_NONE;
      for (int32_t p = 0; p < prev->count; ++p) {
        if (h->prevToCur[p] != QOR_NONE || leaves[p]) continue;
        if (pick == QOR_NONE || prev->retry[p] >= prev->retry[pick]) pick = p;
      }
      leaves[pick] = true;
      --lost;
      --excess;
    }
  }

  // Lost objects keep their last reported values and count one more miss.
  for (int32_t p = 0; p < prev->count && n < T; ++p) {
    if (h->prevToCur[p] == QOR_NONE && !leaves[p]) {
      TrPutEntry(work, n, QOR_NONE, prev->trackingId[p], prev->x[p], prev->y[p], prev->size[p],
                 prev->confidence[p], prev->retry[p] + 1);
      ++n;
    }
  }

  int32_t id = *nextId;
  for (int32_t c = 0; c < cur->count && n < T; ++c) {
    if (h->curToPrev[c] == QOR_NONE) {
      TrPutEntry(work, n, cur->detectIndex[c], id, cur->x[c], cur->y[c], cur->size[c],
                 cur->confidence[c], 0);
      ++n;
      id = TrNextId(id);
    }
  }
  work->count = n;
  *nextId = id;
}

// Only objects whose retry counter is within the lost-show count are
// published (all of them with -1), packed in list order.
void TrSetRes(const TrackFrame* work, TrResult* result, int32_t lostShowCount) {
  int32_t k = 0;
  for (int32_t i = 0; i < work->count; ++i) {
    if (lostShowCount != kTrShowAll && work->retry[i] > lostShowCount) continue;
    result->entries[k++] = TrackingObject{work->detectIndex[i], work->trackingId[i], work->x[i],
                                          work->y[i],           work->size[i],       work->confidence[i]};
  }
  result->count = k;
}

void TrEditCur(const TrackFrame* work, TrackFrame* history) { TrCopyFrame(work, &history[0]); }

}  // namespace qor_ref
