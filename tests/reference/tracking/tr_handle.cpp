// Tracking handle: creation and deletion, the workspace block, input, output,
// reset and settings.
#include "tr_handle.h"

#include <stdlib.h>
#include <string.h>

#include "tr_stabilize.h"
#include "ref_handles.h"

namespace qor_ref {

namespace {

// Walks the workspace regions in their fixed order. Without a block it only
// measures; with one it also hands out each region's address. Every region
// starts at the alignment of what it holds, so headers with pointers stay
// aligned after an odd number of int32 on 32- and 64-bit hosts alike.
class TrCarver {
 public:
  // A null block selects measuring; any other block selects carving. Offsets start at 0 in both
  // modes, so the same sequence of Take calls yields the same layout.
  explicit TrCarver(unsigned char* block) : block_(block), used_(0) {}

  // Reserves room for count objects of T and returns its start, or null while measuring. No
  // constructor runs, so the memory holds whatever the block already contained.
  template <typename T>
  T* Take(int32_t count) {
    const size_t align = alignof(T);
    // Rounds the offset up to the next multiple of align. With used_ at 20 and an alignment of 8,
    // (20 + 7) / 8 * 8 gives 24, leaving 4 bytes of padding. Only the offset is aligned, so the
    // block itself must start suitably aligned, as malloc's result does.
    used_ = (used_ + align - 1) / align * align;
    T* at = nullptr;
    // The cast goes through void* because static_cast does not convert unsigned char* directly to
    // an unrelated T*.
    if (block_ != nullptr) at = static_cast<T*>(static_cast<void*>(block_ + used_));
    // Advances in both modes; this is what makes the measured total equal the carved one.
    used_ += sizeof(T) * static_cast<size_t>(count);
    return at;
  }
  bool Carving() const { return block_ != nullptr; }
  size_t Used() const { return used_; }

 private:
  unsigned char* block_;
  size_t used_;
};

// Points the seven arrays of `frame` at consecutive runs of `capacity` int32.
void TrLinkFrame(TrackFrame* frame, int32_t* arrays, int32_t capacity) {
  // The order of the runs fixes which field gets which part of the block. With a capacity of 10, x
  // takes run 2 and so starts at int32 number 20.
  int32_t* const run[kTrFrameArrays] = {
      arrays,
      arrays + capacity,
      arrays + 2 * capacity,
      arrays + 3 * capacity,
      arrays + 4 * capacity,
      arrays + 5 * capacity,
      arrays + 6 * capacity,
  };
  // A linked frame starts empty; the array contents are not touched here, so TrInitFrame must
  // still fill them where defaults matter.
  frame->count = 0;
  frame->detectIndex = run[0];
  frame->trackingId = run[1];
  frame->x = run[2];
  frame->y = run[3];
  frame->size = run[4];
  frame->confidence = run[5];
  frame->retry = run[6];
}

// Addresses of one kind's regions, all pointing into the workspace block and owned by it. They
// stay null while measuring and for a kind that is switched off.
struct TrKindRegions {
  TrackFrame* history;
  TrDetection* input;
  TrResult* result;
};

// History headers, their arrays, the input array and the result of one kind.
TrKindRegions TrWalkKind(TrCarver& c, int32_t maxDetectCount, int32_t maxTrackCount) {
  TrKindRegions r;
  r.history = c.Take<TrackFrame>(kTrHistoryFrames);
  // One run serves all history frames: each frame takes kTrFrameArrays arrays of maxTrackCount
  // values, so frames lie back to back.
  int32_t* arrays = c.Take<int32_t>(kTrHistoryFrames * kTrFrameArrays * maxTrackCount);
  r.input = c.Take<TrDetection>(maxDetectCount);
  r.result = c.Take<TrResult>(1);
  // The result header and its entries are separate regions, joined below once real addresses
  // exist.
  TrackingObject* entries = c.Take<TrackingObject>(maxTrackCount);
  // While measuring, every pointer taken above is null, so nothing may be written through them
  // outside this branch.
  if (c.Carving()) {
    for (int32_t f = 0; f < kTrHistoryFrames; ++f) {
      // With seven arrays and a maxTrackCount of 10, frame 2 starts at int32 number 2 * 7 * 10 =
      // 140.
      TrLinkFrame(&r.history[f], arrays + f * kTrFrameArrays * maxTrackCount, maxTrackCount);
    }
    r.result->count = 0;
    r.result->entries = entries;
  }
  return r;
}

// The one description of the workspace: measuring and carving both run it, so
// the size can never disagree with the layout. Returns the bytes used.
size_t TrWalkWorkspace(TrackingHandleRec* h, unsigned char* block, int32_t maxDetectCount,
                       int32_t maxTrackCount, bool faceOn, bool bodyOn) {
  TrCarver c(block);
  TrSource* source = c.Take<TrSource>(1);
  // Null regions for a kind that is off flow into the handle below, so code must test the kind's
  // flag before using its history, input or result.
  TrKindRegions body = {nullptr, nullptr, nullptr};
  TrKindRegions face = {nullptr, nullptr, nullptr};
  if (bodyOn) body = TrWalkKind(c, maxDetectCount, maxTrackCount);
  if (faceOn) face = TrWalkKind(c, maxDetectCount, maxTrackCount);
  // From here on the regions exist once per handle, not once per kind, so both kinds share them.
  int32_t* prevToCur = c.Take<int32_t>(maxTrackCount);
  int32_t* curToPrev = c.Take<int32_t>(maxTrackCount);
  // Room for every pairing of two tracked lists: a maxTrackCount of 10 takes 100 values, so this
  // region grows with the square of the capacity.
  int32_t* distance = c.Take<int32_t>(maxTrackCount * maxTrackCount);
  int32_t* flags = c.Take<int32_t>(QOR_FLAG_COUNT);
  TrackFrame* work = c.Take<TrackFrame>(1);
  int32_t* workArrays = c.Take<int32_t>(kTrFrameArrays * maxTrackCount);
  // The handle is touched only when carving, which is why the measuring call can pass a null one.
  if (c.Carving()) {
    source->faceCount = 0;
    source->faces = face.input;
    source->bodyCount = 0;
    source->bodies = body.input;
    TrLinkFrame(work, workArrays, maxTrackCount);
    h->source = source;
    h->faceHistory = face.history;
    h->bodyHistory = body.history;
    h->faceResult = face.result;
    h->bodyResult = body.result;
    h->prevToCur = prevToCur;
    h->curToPrev = curToPrev;
    h->distance = distance;
    h->execFlags = flags;
    h->work = work;
  }
  return c.Used();
}

// Zero is refused as well as negative values, so every per-object region has at least one element.
bool TrCapacityOk(int32_t n) { return n >= 1 && n <= QOR_MAX_DETECTIONS; }

// Both bounds are inclusive.
bool TrInRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The private pointer check: a null argument is a value error.
int32_t TrCheckPointer(const void* p) { return p != nullptr ? QOR_OK : QOR_ERR_VALUE; }

// Copies `count` detections into the handle's input array of one kind.
void TrCopyInput(TrDetection* dst, const TrDetection* src, int32_t count) {
  // Skipping a count of 0 also keeps a null source array away from memcpy, which requires valid
  // pointers even for zero bytes.
  if (count > 0) memcpy(dst, src, sizeof(TrDetection) * static_cast<size_t>(count));
}

// Copies a kind's result out and fills the rest of the caller's array, so the
// caller never reads stale entries beyond count.
void TrCopyResult(const TrResult* from, TrResult* to, int32_t capacity) {
  to->count = from->count;
  for (int32_t i = 0; i < capacity; ++i) {
    // Entries from count up to capacity get the filler, so the caller's array must hold capacity
    // entries even when few objects are tracked.
    if (i < from->count) {
      to->entries[i] = from->entries[i];
    } else {
      to->entries[i] = TrackingObject{QOR_NONE, QOR_NONE, 0, 0, QOR_NONE, QOR_NONE};
    }
  }
}

// Empties every history frame of one kind.
void TrInitHistory(TrackFrame* history, int32_t capacity) {
  for (int32_t f = 0; f < kTrHistoryFrames; ++f) TrInitFrame(&history[f], capacity);
}

}  // namespace

// Runs the workspace walk without a handle or block, so nothing is written and only the byte total
// comes back.
size_t TrCalcTrSize(int32_t maxDetectCount, int32_t maxTrackCount, bool faceOn, bool bodyOn) {
  return TrWalkWorkspace(nullptr, nullptr, maxDetectCount, maxTrackCount, faceOn, bodyOn);
}

// Reads the capacities from the handle, so they must be stored there first, and they and the two
// switches must match those given to TrCalcTrSize for this block.
void TrShareTrSize(TrackingHandleRec* h, void* block, bool faceOn, bool bodyOn) {
  TrWalkWorkspace(h, static_cast<unsigned char*>(block), h->maxDetectCount, h->maxTrackCount,
                  faceOn, bodyOn);
}

// Only the exact value 1 counts as on, the same test TrCreateHandle uses to decide which regions
// to carve.
bool TrFlagOn(const TrackingHandleRec* h, int32_t index) { return h->execFlags[index] == 1; }

// Resets all capacity slots, not just those below count, so no values from an earlier frame
// remain. The frame's arrays must already be linked.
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

// Returns null for a null flags pointer, a capacity out of range or a failed allocation. The
// handle and its workspace are two separate allocations; the caller releases both through
// TrDeleteHandle.
TrackingHandle TrCreateHandle(const ExecuteFlags* flags, int32_t maxDetectCount,
                              int32_t maxTrackCount) {
  if (flags == nullptr || !TrCapacityOk(maxDetectCount) || !TrCapacityOk(maxTrackCount)) {
    return nullptr;
  }
  // A frame's detections become one tracked list of maxTrackCount entries, so
  // a handle that accepts more detections than that could not hold them.
  if (maxDetectCount > maxTrackCount) return nullptr;

  TrackingHandleRec* h = static_cast<TrackingHandleRec*>(malloc(sizeof(TrackingHandleRec)));
  if (h == nullptr) return nullptr;
  *h = TrackingHandleRec{};
  h->maxDetectCount = maxDetectCount;
  h->maxTrackCount = maxTrackCount;
  h->retryCount = kTrRetryDefault;
  h->positionSteadiness = kTrSteadinessDefault;
  h->sizeSteadiness = kTrSteadinessDefault;
  h->nextFaceId = 0;
  h->nextBodyId = 0;
  h->positionLimit = kTrNoLimit;
  h->sizeLimit = kTrNoLimit;
  h->lostShowCount = kTrShowAll;
  h->newBeforeLost = 0;

  const bool faceOn = flags->faceTracking == 1;
  const bool bodyOn = flags->bodyTracking == 1;
  // Measure first, then allocate and carve with the same four values; a difference between the
  // passes would let regions run past the block.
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
  // Must follow the memset, which would otherwise wipe the frame links and result pointers that
  // carving writes into the block.
  TrShareTrSize(h, block, faceOn, bodyOn);

  // Zeroed memory is not an empty history, because unused slots hold QOR_NONE in several fields.
  // This needs the links made by carving.
  if (faceOn) TrInitHistory(h->faceHistory, maxTrackCount);
  if (bodyOn) TrInitHistory(h->bodyHistory, maxTrackCount);
  // execFlags points into the workspace, so the flags can be stored only after carving. They
  // decide which regions exist and are not changed by the setters here.
  memcpy(h->execFlags, flags, sizeof(ExecuteFlags));
  return h;
}

int32_t TrDeleteHandle(TrackingHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  // One free releases every region. It comes first because the workspace pointer is stored in the
  // handle.
  free(handle->workspace);
  free(handle);
  return QOR_OK;
}

// Copies the caller's detections into the handle for a later TrExecute, so the caller's arrays
// need not outlive the call. All checks come before the first write, so a refused input leaves the
// previous one in place.
int32_t TrSetDetect(TrackingHandle handle, const TrSource* src) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  int32_t rc = TrCheckPointer(src);
  if (rc != QOR_OK) return rc;
  // The stored flags are an int32 array, while the validity check takes the struct, so they are
  // copied back into that form.
  ExecuteFlags flags;
  memcpy(&flags, handle->execFlags, sizeof(flags));
  if (TrIsValidValue(src, &flags) == 0) return QOR_ERR_VALUE;
  const bool faceOn = TrFlagOn(handle, kTrFlagFace);
  const bool bodyOn = TrFlagOn(handle, kTrFlagBody);
  // A kind that is off is not measured against the capacity, since its detections are dropped
  // below.
  if ((faceOn && src->faceCount > handle->maxDetectCount) ||
      (bodyOn && src->bodyCount > handle->maxDetectCount)) {
    return QOR_ERR_CAPACITY;
  }

  TrSource* own = handle->source;
  if (faceOn) {
    own->faceCount = src->faceCount;
    TrCopyInput(own->faces, src->faces, src->faceCount);
  } else {
    // The input array of a kind that is off is null, so its count must stay 0.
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

// The engine's own return value is discarded, so a null handle is the only error reported.
int32_t TrExecute(TrackingHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  (void)QorTrExec(handle);
  return QOR_OK;
}

// Copies out the stored results without running the tracker. An output for a kind that is off is
// neither checked nor written and may be null.
int32_t TrGetResult(TrackingHandle handle, TrResult* faces, TrResult* bodies) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  const bool faceOn = TrFlagOn(handle, kTrFlagFace);
  const bool bodyOn = TrFlagOn(handle, kTrFlagBody);
  // An output without an array is as unusable as a null output: refuse it
  // before anything is written.
  if (faceOn && (faces == nullptr || faces->entries == nullptr)) return QOR_ERR_VALUE;
  if (bodyOn && (bodies == nullptr || bodies->entries == nullptr)) return QOR_ERR_VALUE;
  if (faceOn) TrCopyResult(handle->faceResult, faces, handle->maxTrackCount);
  if (bodyOn) TrCopyResult(handle->bodyResult, bodies, handle->maxTrackCount);
  return QOR_OK;
}

// Empties the histories and restarts the identifier counters of the kinds that are on. Settings,
// the stored input and the last result stay, so TrGetResult still returns the old result until the
// next execution.
int32_t TrClear(TrackingHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (TrFlagOn(handle, kTrFlagFace)) {
    TrInitHistory(handle->faceHistory, handle->maxTrackCount);
    handle->nextFaceId = 0;
  }
  if (TrFlagOn(handle, kTrFlagBody)) {
    TrInitHistory(handle->bodyHistory, handle->maxTrackCount);
    handle->nextBodyId = 0;
  }
  return QOR_OK;
}

int32_t TrSetRetryCount(TrackingHandle handle, int32_t retryCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!TrInRange(retryCount, kTrRetryMin, kTrRetryMax)) return QOR_ERR_VALUE;
  handle->retryCount = retryCount;
  return QOR_OK;
}

int32_t TrGetRetryCount(TrackingHandle handle, int32_t* retryCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  int32_t rc = TrCheckPointer(retryCount);
  if (rc != QOR_OK) return rc;
  *retryCount = handle->retryCount;
  return QOR_OK;
}

// Both values are checked before either is stored, so a valid position with an invalid size
// changes nothing.
int32_t TrSetStedinessParam(TrackingHandle handle, int32_t positionPercent, int32_t sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!TrInRange(positionPercent, kTrSteadinessMin, kTrSteadinessMax)) return QOR_ERR_VALUE;
  if (!TrInRange(sizePercent, kTrSteadinessMin, kTrSteadinessMax)) return QOR_ERR_VALUE;
  handle->positionSteadiness = positionPercent;
  handle->sizeSteadiness = sizePercent;
  return QOR_OK;
}

// Both pointers are checked before either is written, so an error leaves the caller's values
// untouched.
int32_t TrGetStedinessParam(TrackingHandle handle, int32_t* positionPercent,
                            int32_t* sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  int32_t rc = TrCheckPointer(positionPercent);
  if (rc == QOR_OK) rc = TrCheckPointer(sizePercent);
  if (rc != QOR_OK) return rc;
  *positionPercent = handle->positionSteadiness;
  *sizePercent = handle->sizeSteadiness;
  return QOR_OK;
}

// kTrNoLimit is accepted alongside the inclusive range from 0 to kTrLimitMax.
bool TrLimitOk(int32_t v) { return v == kTrNoLimit || TrInRange(v, 0, kTrLimitMax); }

int32_t TrSetMatchLimit(TrackingHandle handle, int32_t positionPercent, int32_t sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!TrLimitOk(positionPercent)) return QOR_ERR_VALUE;
  if (!TrLimitOk(sizePercent)) return QOR_ERR_VALUE;
  handle->positionLimit = positionPercent;
  handle->sizeLimit = sizePercent;
  return QOR_OK;
}

int32_t TrGetMatchLimit(TrackingHandle handle, int32_t* positionPercent, int32_t* sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  int32_t rc = TrCheckPointer(positionPercent);
  if (rc == QOR_OK) rc = TrCheckPointer(sizePercent);
  if (rc != QOR_OK) return rc;
  *positionPercent = handle->positionLimit;
  *sizePercent = handle->sizeLimit;
  return QOR_OK;
}

// kTrShowAll, the value set at creation, is also the lowest one accepted, so a caller can return
// to it.
int32_t TrSetLostShowCount(TrackingHandle handle, int32_t frames) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!TrInRange(frames, kTrShowAll, kTrShowMax)) return QOR_ERR_VALUE;
  handle->lostShowCount = frames;
  return QOR_OK;
}

int32_t TrGetLostShowCount(TrackingHandle handle, int32_t* frames) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  int32_t rc = TrCheckPointer(frames);
  if (rc != QOR_OK) return rc;
  *frames = handle->lostShowCount;
  return QOR_OK;
}

// Accepts exactly 0 or 1; other non-zero values are refused rather than taken as on.
int32_t TrSetNewBeforeLost(TrackingHandle handle, int32_t on) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (on != 0 && on != 1) return QOR_ERR_VALUE;
  handle->newBeforeLost = on;
  return QOR_OK;
}

int32_t TrGetNewBeforeLost(TrackingHandle handle, int32_t* on) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  int32_t rc = TrCheckPointer(on);
  if (rc != QOR_OK) return rc;
  *on = handle->newBeforeLost;
  return QOR_OK;
}

// Makes no pointer checks: handle and out must be valid, and out->entries and retry need room for
// the whole tracked list. For a kind that is off only out->count is written.
void TrTrackedList(TrackingHandle handle, bool faces, TrResult* out, int32_t* retry) {
  out->count = 0;
  if (!TrFlagOn(handle, faces ? kTrFlagFace : kTrFlagBody)) return;
  // Frame 0 of the history is read directly instead of the result that TrGetResult copies. The
  // flag test above must come first, because the history pointer of a kind that is off is null.
  const TrackFrame& list = (faces ? handle->faceHistory : handle->bodyHistory)[0];
  out->count = list.count;
  for (int32_t i = 0; i < list.count; ++i) {
    out->entries[i] = TrackingObject{list.detectIndex[i], list.trackingId[i], list.x[i],
                                     list.y[i],           list.size[i],       list.confidence[i]};
    retry[i] = list.retry[i];
  }
}

}  // namespace qor_ref
