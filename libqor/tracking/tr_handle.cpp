// Tracking handle: creation and deletion, the workspace block, input, output,
// reset and settings.
#include "tr_handle.h"

#include <stdlib.h>
#include <string.h>

#include "tr_stabilize.h"

namespace qor {

namespace {

// A TrackFrame header, then its seven arrays of `capacity` int32 in field
// order; the list is empty.
TrackFrame* TrWalkFrame(WorkspaceCarver& c, int32_t capacity) {
  TrackFrame* frame = c.Carve<TrackFrame>(1);
  int32_t* detectIndex = c.Carve<int32_t>(capacity);
  int32_t* trackingId = c.Carve<int32_t>(capacity);
  int32_t* x = c.Carve<int32_t>(capacity);
  int32_t* y = c.Carve<int32_t>(capacity);
  int32_t* size = c.Carve<int32_t>(capacity);
  int32_t* confidence = c.Carve<int32_t>(capacity);
  int32_t* retry = c.Carve<int32_t>(capacity);
  if (c.Carving()) {
    *frame = TrackFrame{0, detectIndex, trackingId, x, y, size, confidence, retry};
  }
  return frame;
}

struct TrKindRegions {
  TrackFrame* list;
  TrDetection* input;
  TrResult* result;
};

// The tracked list, the input array and the result of one kind.
TrKindRegions TrWalkKind(WorkspaceCarver& c, int32_t maxDetectCount, int32_t maxTrackCount) {
  TrKindRegions r;
  r.list = TrWalkFrame(c, maxTrackCount);
  r.input = c.Carve<TrDetection>(maxDetectCount);
  r.result = c.Carve<TrResult>(1);
  TrackingObject* entries = c.Carve<TrackingObject>(maxTrackCount);
  if (c.Carving()) *r.result = TrResult{0, entries};
  return r;
}

// A kind's x order: its header, then T keys; empty.
TrXOrder* TrWalkOrder(WorkspaceCarver& c, int32_t maxTrackCount) {
  TrXOrder* order = c.Carve<TrXOrder>(1);
  int32_t* keys = c.Carve<int32_t>(maxTrackCount);
  if (c.Carving()) *order = TrXOrder{0, keys};
  return order;
}

// The one description of the workspace (the region list of tr_handle.h):
// measuring and carving both run it, so the size can never disagree with the
// layout. Returns the bytes used.
size_t TrWalkWorkspace(TrackingHandleRec* h, unsigned char* block, int32_t maxDetectCount,
                       int32_t maxTrackCount, bool faceOn, bool bodyOn) {
  WorkspaceCarver c(block);
  TrSource* source = c.Carve<TrSource>(1);
  TrKindRegions body = {nullptr, nullptr, nullptr};
  TrKindRegions face = {nullptr, nullptr, nullptr};
  if (bodyOn) body = TrWalkKind(c, maxDetectCount, maxTrackCount);
  if (faceOn) face = TrWalkKind(c, maxDetectCount, maxTrackCount);
  ExecuteFlags* flags = c.Carve<ExecuteFlags>(1);
  TrackFrame* work = TrWalkFrame(c, maxTrackCount);
  TrXOrder* bodyOrder = bodyOn ? TrWalkOrder(c, maxTrackCount) : nullptr;
  TrXOrder* faceOrder = faceOn ? TrWalkOrder(c, maxTrackCount) : nullptr;
  int32_t* rank = c.Carve<int32_t>(maxTrackCount);
  int32_t* xs = c.Carve<int32_t>(maxTrackCount + 2);
  int32_t* ys = c.Carve<int32_t>(maxTrackCount + 2);
  int32_t* after = c.Carve<int32_t>(maxTrackCount + 2);
  int32_t* before = c.Carve<int32_t>(maxTrackCount + 2);
  int64_t* claims = c.Carve<int64_t>(maxTrackCount);
  if (c.Carving()) {
    *source = TrSource{0, face.input, 0, body.input};
    h->source = source;
    h->faceHistory = face.list;
    h->bodyHistory = body.list;
    h->faceResult = face.result;
    h->bodyResult = body.result;
    h->execFlags = flags;
    h->work = work;
    h->faceOrder = faceOrder;
    h->bodyOrder = bodyOrder;
    h->rank = rank;
    h->xs = xs;
    h->ys = ys;
    h->after = after;
    h->before = before;
    h->claims = claims;
  }
  return c.Used();
}

bool TrCapacityOk(int32_t n) { return InRange(n, 1, QOR_MAX_DETECTIONS); }

// A frame's detections become one tracked list of maxTrackCount entries, so
// a handle that accepts more detections than that could not hold them.
bool TrCapacitiesOk(int32_t maxDetectCount, int32_t maxTrackCount) {
  return TrCapacityOk(maxDetectCount) && TrCapacityOk(maxTrackCount) &&
         maxDetectCount <= maxTrackCount;
}

bool TrMatchLimitOk(int32_t v) {
  return v == kTrMatchLimitOff || InRange(v, 0, kTrMatchLimitMax);
}

bool TrLostShowCountOk(int32_t v) { return InRange(v, kTrLostShowAll, kTrLostShowMax); }

bool TrNewBeforeLostOk(int32_t v) { return v == kTrNewBeforeLostOff || v == kTrNewBeforeLostOn; }

// Copies `count` detections into the handle's input array of one kind.
void TrCopyInput(TrDetection* dst, const TrDetection* src, int32_t count) {
  if (count > 0) memcpy(dst, src, sizeof(TrDetection) * static_cast<size_t>(count));
}

const TrResult kNoResult = {0, nullptr};

// Copies a kind's result out, leaving out the hidden places and packing the
// rest to the front, and fills the rest of the caller's array, so the caller
// never reads stale entries beyond count.
void TrCopyResult(const TrResult* from, uint64_t hidden, TrResult* to, int32_t capacity) {
  int32_t n = from->count;
  if (hidden == 0) {
    if (n > 0) memcpy(to->entries, from->entries, sizeof(TrackingObject) * static_cast<size_t>(n));
  } else {
    n = 0;
    for (int32_t i = 0; i < from->count; ++i) {
      if (!IsHidden(hidden, i)) to->entries[n++] = from->entries[i];
    }
  }
  to->count = n;
  for (int32_t i = n; i < capacity; ++i) {
    to->entries[i] = TrackingObject{QOR_NONE, QOR_NONE, 0, 0, QOR_NONE, QOR_NONE};
  }
}

// Empties a TrackFrame: count 0 and every entry back to its unset values.
void TrInitFrame(TrackFrame* frame, int32_t capacity) {
  frame->count = 0;
  for (int32_t i = 0; i < capacity; ++i) {
    frame->detectIndex[i] = QOR_NONE;
    frame->trackingId[i] = QOR_NONE;
    frame->x[i] = 0;
    frame->y[i] = 0;
    frame->size[i] = QOR_NONE;
    frame->confidence[i] = QOR_NONE;
    frame->retry[i] = QOR_NONE;
  }
}

// Carves `block` (TrCalcTrSize bytes, malloc-aligned) and sets the handle's
// pointers; the handle's capacities must be set.
void TrShareTrSize(TrackingHandleRec* h, void* block, bool faceOn, bool bodyOn) {
  TrWalkWorkspace(h, static_cast<unsigned char*>(block), h->maxDetectCount, h->maxTrackCount,
                  faceOn, bodyOn);
}

}  // namespace

size_t TrCalcTrSize(int32_t maxDetectCount, int32_t maxTrackCount, bool faceOn, bool bodyOn) {
  if (!TrCapacitiesOk(maxDetectCount, maxTrackCount)) return 0;
  return TrWalkWorkspace(nullptr, nullptr, maxDetectCount, maxTrackCount, faceOn, bodyOn);
}

TrackingHandle TrCreateHandle(const ExecuteFlags* flags, int32_t maxDetectCount,
                              int32_t maxTrackCount) {
  if (flags == nullptr || !TrCapacitiesOk(maxDetectCount, maxTrackCount)) return nullptr;

  TrackingHandleRec* h = static_cast<TrackingHandleRec*>(malloc(sizeof(TrackingHandleRec)));
  if (h == nullptr) return nullptr;
  *h = TrackingHandleRec{};
  h->maxDetectCount = maxDetectCount;
  h->maxTrackCount = maxTrackCount;
  h->retryCount = kTrRetryDefault;
  h->positionSteadiness = kTrSteadinessDefault;
  h->sizeSteadiness = kTrSteadinessDefault;
  h->positionLimit = kTrMatchLimitOff;
  h->sizeLimit = kTrMatchLimitOff;
  h->lostShowCount = kTrLostShowAll;
  h->newBeforeLost = kTrNewBeforeLostOff;

  const bool faceOn = FlagOn(flags->faceTracking);
  const bool bodyOn = FlagOn(flags->bodyTracking);
  const size_t bytes = TrCalcTrSize(maxDetectCount, maxTrackCount, faceOn, bodyOn);
  void* block = malloc(bytes);
  if (block == nullptr) {
    free(h);
    return nullptr;
  }
  // Scratch is rewritten before it is read; clearing it keeps every byte of
  // the block defined from the start.
  memset(block, 0, bytes);
  h->workspace = block;
  TrShareTrSize(h, block, faceOn, bodyOn);

  if (faceOn) TrInitFrame(h->faceHistory, maxTrackCount);
  if (bodyOn) TrInitFrame(h->bodyHistory, maxTrackCount);
  *h->execFlags = *flags;
  return h;
}

int32_t TrDeleteHandle(TrackingHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  free(handle->workspace);
  free(handle);
  return QOR_OK;
}

int32_t TrSetDetect(TrackingHandle handle, const TrSource* src) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (src == nullptr) return QOR_ERR_VALUE;
  if (QOR_TrIsValidValue(src, handle->execFlags) != 1) return QOR_ERR_VALUE;
  return TrSetDetectUnchecked(handle, src);
}

int32_t TrSetDetectUnchecked(TrackingHandle handle, const TrSource* src) {
  const bool faceOn = FlagOn(handle->execFlags->faceTracking);
  const bool bodyOn = FlagOn(handle->execFlags->bodyTracking);
  if ((faceOn && src->faceCount > handle->maxDetectCount) ||
      (bodyOn && src->bodyCount > handle->maxDetectCount)) {
    return QOR_ERR_CAPACITY;
  }

  TrSource* own = handle->source;
  if (faceOn) {
    own->faceCount = src->faceCount;
    TrCopyInput(own->faces, src->faces, src->faceCount);
  } else {
    own->faceCount = 0;
  }
  if (bodyOn) {
    own->bodyCount = src->bodyCount;
    TrCopyInput(own->bodies, src->bodies, src->bodyCount);
  } else {
    own->bodyCount = 0;
  }
  return QOR_OK;
}

int32_t TrExecute(TrackingHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  (void)QorTrExec(handle);
  return QOR_OK;
}

int32_t TrGetResult(TrackingHandle handle, TrResult* faces, TrResult* bodies) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  const bool faceOn = FlagOn(handle->execFlags->faceTracking);
  const bool bodyOn = FlagOn(handle->execFlags->bodyTracking);
  // An output without an array is as unusable as a null output: refuse it
  // before anything is written.
  if (faceOn && (faces == nullptr || faces->entries == nullptr)) return QOR_ERR_VALUE;
  if (bodyOn && (bodies == nullptr || bodies->entries == nullptr)) return QOR_ERR_VALUE;
  if (faceOn) TrCopyResult(handle->faceResult, handle->faceHidden, faces, handle->maxTrackCount);
  if (bodyOn) TrCopyResult(handle->bodyResult, handle->bodyHidden, bodies, handle->maxTrackCount);
  return QOR_OK;
}

const TrResult* TrResultInPlace(TrackingHandle handle, bool faces) {
  const TrResult* list = faces ? handle->faceResult : handle->bodyResult;
  // A kind that is off has no result list in the workspace.
  return list != nullptr ? list : &kNoResult;
}

int32_t TrClear(TrackingHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (FlagOn(handle->execFlags->faceTracking)) {
    TrInitFrame(handle->faceHistory, handle->maxTrackCount);
    handle->faceOrder->count = 0;
    handle->nextFaceId = 0;
  }
  if (FlagOn(handle->execFlags->bodyTracking)) {
    TrInitFrame(handle->bodyHistory, handle->maxTrackCount);
    handle->bodyOrder->count = 0;
    handle->nextBodyId = 0;
  }
  return QOR_OK;
}

int32_t TrSetRetryCount(TrackingHandle handle, int32_t retryCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!InRange(retryCount, kTrRetryMin, kTrRetryMax)) return QOR_ERR_VALUE;
  handle->retryCount = retryCount;
  return QOR_OK;
}

int32_t TrGetRetryCount(TrackingHandle handle, int32_t* retryCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (retryCount == nullptr) return QOR_ERR_VALUE;
  *retryCount = handle->retryCount;
  return QOR_OK;
}

int32_t TrSetStedinessParam(TrackingHandle handle, int32_t positionPercent, int32_t sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!InRange(positionPercent, kTrSteadinessMin, kTrSteadinessMax)) return QOR_ERR_VALUE;
  if (!InRange(sizePercent, kTrSteadinessMin, kTrSteadinessMax)) return QOR_ERR_VALUE;
  handle->positionSteadiness = positionPercent;
  handle->sizeSteadiness = sizePercent;
  return QOR_OK;
}

int32_t TrGetStedinessParam(TrackingHandle handle, int32_t* positionPercent,
                            int32_t* sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (positionPercent == nullptr || sizePercent == nullptr) return QOR_ERR_VALUE;
  *positionPercent = handle->positionSteadiness;
  *sizePercent = handle->sizeSteadiness;
  return QOR_OK;
}

int32_t TrSetMatchLimit(TrackingHandle handle, int32_t positionPercent, int32_t sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!TrMatchLimitOk(positionPercent)) return QOR_ERR_VALUE;
  if (!TrMatchLimitOk(sizePercent)) return QOR_ERR_VALUE;
  handle->positionLimit = positionPercent;
  handle->sizeLimit = sizePercent;
  return QOR_OK;
}

int32_t TrGetMatchLimit(TrackingHandle handle, int32_t* positionPercent, int32_t* sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (positionPercent == nullptr || sizePercent == nullptr) return QOR_ERR_VALUE;
  *positionPercent = handle->positionLimit;
  *sizePercent = handle->sizeLimit;
  return QOR_OK;
}

int32_t TrSetLostShowCount(TrackingHandle handle, int32_t frames) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!TrLostShowCountOk(frames)) return QOR_ERR_VALUE;
  handle->lostShowCount = frames;
  return QOR_OK;
}

int32_t TrGetLostShowCount(TrackingHandle handle, int32_t* frames) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (frames == nullptr) return QOR_ERR_VALUE;
  *frames = handle->lostShowCount;
  return QOR_OK;
}

int32_t TrSetNewBeforeLost(TrackingHandle handle, int32_t on) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!TrNewBeforeLostOk(on)) return QOR_ERR_VALUE;
  handle->newBeforeLost = on;
  return QOR_OK;
}

int32_t TrGetNewBeforeLost(TrackingHandle handle, int32_t* on) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (on == nullptr) return QOR_ERR_VALUE;
  *on = handle->newBeforeLost;
  return QOR_OK;
}

}  // namespace qor
