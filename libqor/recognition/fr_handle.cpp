// fr_handle.cpp - the recognition handle: creation, workspace, input, output
// and settings.
#include "fr_handle.h"

#include <stddef.h>
#include <stdlib.h>

#include "fr_stabilize.h"

namespace qor {

namespace {

int32_t FrIsValidPointer(const void* p) { return p != nullptr ? QOR_OK : QOR_ERR_VALUE; }

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The workspace, region by region. A FrInfo is 36 bytes, so after an odd
// number of them the next offset is only 4-aligned; each region therefore
// starts at the next multiple of its own type's alignment (the history headers
// hold a pointer: 8 bytes on a 64-bit host). malloc aligns offset 0 for
// anything. The history frames lie in frame order at creation; each execution
// then hands the arrays on by one frame (FrSlideFacesRec).
struct FrLayout {
  size_t current;   // maxFaces x FrInfo: entries of currentFaces
  size_t headers;   // QOR_HISTORY_FRAMES x FrInfoList
  size_t frames;    // QOR_HISTORY_FRAMES x maxFaces x FrInfo, frame 0 first
  size_t results;   // maxFaces x FrResult: entries of resultFaces
  size_t buckets;   // kFrIdBuckets x FrIdBucket: the execution's identifier table
  size_t slots;     // maxFaces x FrSlot
  size_t faceSlot;  // maxFaces x int32
  size_t masks;     // QOR_HISTORY_FRAMES x kFrMaskWords x uint32
  size_t window;    // one FrVoteWindow: the settings of the masks
  size_t total;
};

size_t AlignUp(size_t offset, size_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

FrLayout FrLayoutOf(int32_t maxFaces) {
  const size_t faces = static_cast<size_t>(maxFaces);
  const size_t frames = static_cast<size_t>(QOR_HISTORY_FRAMES);
  FrLayout l;
  l.current = 0;
  l.headers = AlignUp(l.current + faces * sizeof(FrInfo), alignof(FrInfoList));
  l.frames = AlignUp(l.headers + frames * sizeof(FrInfoList), alignof(FrInfo));
  l.results = AlignUp(l.frames + frames * faces * sizeof(FrInfo), alignof(FrResult));
  l.buckets = AlignUp(l.results + faces * sizeof(FrResult), alignof(FrIdBucket));
  l.slots = AlignUp(l.buckets + static_cast<size_t>(kFrIdBuckets) * sizeof(FrIdBucket),
                    alignof(FrSlot));
  l.faceSlot = AlignUp(l.slots + faces * sizeof(FrSlot), alignof(int32_t));
  l.masks = AlignUp(l.faceSlot + faces * sizeof(int32_t), alignof(uint32_t));
  l.window = AlignUp(l.masks + frames * static_cast<size_t>(kFrMaskWords) * sizeof(uint32_t),
                     alignof(FrVoteWindow));
  l.total = l.window + sizeof(FrVoteWindow);
  return l;
}

// An entry whose every word reads -1.
FrInfo FrUnused() {
  return FrInfo{QOR_NONE, QOR_NONE, QOR_NONE, QOR_NONE, QOR_NONE,
                QOR_NONE, QOR_NONE, QOR_NONE, QOR_NONE};
}

// Empty history whose every entry reads -1, as at creation; its vote masks
// are empty, which is right for any settings.
void FrResetHistory(RecognitionHandle handle) {
  const FrVoteTables tables = FrVoteTablesOf(handle);
  FrClearVoteMasks(&tables);
  *tables.maskWindow = FrVoteWindow{handle->dirThreshold, handle->dirUDMax, handle->dirUDMin,
                                    handle->dirLRMax, handle->dirLRMin};
  for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
    FrInfoList& frame = handle->history[f];
    frame.count = 0;
    for (int32_t i = 0; i < handle->maxFaces; ++i) frame.entries[i] = FrUnused();
  }
}

}  // namespace

int32_t CalcFrSize(int32_t maxFaces) { return static_cast<int32_t>(FrLayoutOf(maxFaces).total); }

namespace {

// Points the handle's arrays into its workspace; needs workspace and maxFaces.
void ShareFrSize(RecognitionHandle handle) {
  const FrLayout l = FrLayoutOf(handle->maxFaces);
  const size_t frameBytes = static_cast<size_t>(handle->maxFaces) * sizeof(FrInfo);
  unsigned char* block = static_cast<unsigned char*>(handle->workspace);
  // Each offset is aligned for its type (FrLayoutOf), so going through void*
  // is sound on every target.
  handle->currentFaces.entries = static_cast<FrInfo*>(static_cast<void*>(block + l.current));
  handle->history = static_cast<FrInfoList*>(static_cast<void*>(block + l.headers));
  for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
    void* entries = block + l.frames + static_cast<size_t>(f) * frameBytes;
    handle->history[f].entries = static_cast<FrInfo*>(entries);
  }
  handle->resultFaces.entries = static_cast<FrResult*>(static_cast<void*>(block + l.results));
}

}  // namespace

FrVoteTables FrVoteTablesOf(RecognitionHandle handle) {
  const FrLayout l = FrLayoutOf(handle->maxFaces);
  unsigned char* block = static_cast<unsigned char*>(handle->workspace);
  FrVoteTables t;
  t.buckets = static_cast<FrIdBucket*>(static_cast<void*>(block + l.buckets));
  t.slots = static_cast<FrSlot*>(static_cast<void*>(block + l.slots));
  t.faceSlot = static_cast<int32_t*>(static_cast<void*>(block + l.faceSlot));
  t.masks = static_cast<uint32_t*>(static_cast<void*>(block + l.masks));
  t.maskWindow = static_cast<FrVoteWindow*>(static_cast<void*>(block + l.window));
  return t;
}

RecognitionHandle FrCreateHandle(int32_t maxFaces) {
  if (!InRange(maxFaces, kFrMaxFacesMin, kFrMaxFacesMax)) return nullptr;
  RecognitionHandle handle =
      static_cast<RecognitionHandle>(malloc(sizeof(RecognitionHandleRec)));
  if (handle == nullptr) return nullptr;
  handle->workspace = nullptr;
  handle->maxFaces = maxFaces;
  handle->dirUDMax = kFrDefaultDirUDMax;
  handle->dirUDMin = kFrDefaultDirUDMin;
  handle->dirLRMax = kFrDefaultDirLRMax;
  handle->dirLRMin = kFrDefaultDirLRMin;
  handle->dirThreshold = kFrDefaultDirThreshold;
  handle->frameCount = kFrDefaultFrameCount;
  handle->minRatio = kFrDefaultMinRatio;
  handle->currentFaces.count = 0;
  handle->currentFaces.entries = nullptr;
  handle->history = nullptr;
  handle->resultFaces.count = 0;
  handle->resultFaces.entries = nullptr;

  handle->workspace = malloc(static_cast<size_t>(CalcFrSize(maxFaces)));
  if (handle->workspace == nullptr) {
    free(handle);
    return nullptr;
  }
  ShareFrSize(handle);
  FrResetHistory(handle);
  // FrSetDetect never writes the status words, so they stay -1, which is what
  // FrCurFaces hands on to the history.
  for (int32_t i = 0; i < maxFaces; ++i) handle->currentFaces.entries[i] = FrUnused();
  const FrVoteTables tables = FrVoteTablesOf(handle);
  FrClearIdTable(&tables);
  return handle;
}

int32_t FrDeleteHandle(RecognitionHandle handle) {
  // Deletion alone reports a missing handle as a bad argument.
  if (handle == nullptr) return QOR_ERR_VALUE;
  free(handle->workspace);
  free(handle);
  return QOR_OK;
}

int32_t FrSetDetect(RecognitionHandle handle, const FrInfoList* list) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (FrIsValidPointer(list) != QOR_OK) return QOR_ERR_VALUE;
  // The whole list is judged before its length, so a list that is both too
  // long and out of range reports the value fault.
  if (QOR_FrIsValidValue(list) != 1) return QOR_ERR_VALUE;
  if (list->count > handle->maxFaces) return QOR_ERR_CAPACITY;
  // The count is taken as given; a negative one holds no entries and is
  // passed on unchanged to the history and the result.
  handle->currentFaces.count = list->count;
  for (int32_t i = 0; i < list->count; ++i) {
    FrCopyReport(&handle->currentFaces.entries[i], &list->entries[i]);
  }
  return QOR_OK;
}

int32_t FrExecute(RecognitionHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  QorFrExec(handle);
  return QOR_OK;
}

int32_t FrGetResult(RecognitionHandle handle, FrResultList* out) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (FrIsValidPointer(out) != QOR_OK) return QOR_ERR_VALUE;
  // Results would be written through a missing array: refuse before writing,
  // as the input check refuses a missing array under a positive count.
  if (handle->resultFaces.count > 0 && out->entries == nullptr) return QOR_ERR_VALUE;
  out->count = handle->resultFaces.count;
  for (int32_t i = 0; i < handle->resultFaces.count; ++i) {
    out->entries[i] = handle->resultFaces.entries[i];
  }
  return QOR_OK;
}

int32_t FrClear(RecognitionHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  FrResetHistory(handle);
  return QOR_OK;
}

int32_t FrSetFaceDirMinMax(RecognitionHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                           int32_t lrMax) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!InRange(udMin, kFrDirWindowMin, kFrDirWindowMax) ||
      !InRange(udMax, kFrDirWindowMin, kFrDirWindowMax) ||
      !InRange(lrMin, kFrDirWindowMin, kFrDirWindowMax) ||
      !InRange(lrMax, kFrDirWindowMin, kFrDirWindowMax) || udMax < udMin || lrMax < lrMin) {
    return QOR_ERR_VALUE;
  }
  handle->dirUDMin = udMin;
  handle->dirUDMax = udMax;
  handle->dirLRMin = lrMin;
  handle->dirLRMax = lrMax;
  return QOR_OK;
}

int32_t FrGetFaceDirMinMax(RecognitionHandle handle, int32_t* udMin, int32_t* udMax,
                           int32_t* lrMin, int32_t* lrMax) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (FrIsValidPointer(udMin) != QOR_OK || FrIsValidPointer(udMax) != QOR_OK ||
      FrIsValidPointer(lrMin) != QOR_OK || FrIsValidPointer(lrMax) != QOR_OK) {
    return QOR_ERR_VALUE;
  }
  *udMin = handle->dirUDMin;
  *udMax = handle->dirUDMax;
  *lrMin = handle->dirLRMin;
  *lrMax = handle->dirLRMax;
  return QOR_OK;
}

int32_t FrSetFaceDirThreshold(RecognitionHandle handle, int32_t threshold) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!InRange(threshold, QOR_CONF_MIN, QOR_CONF_MAX)) return QOR_ERR_VALUE;
  handle->dirThreshold = threshold;
  return QOR_OK;
}

int32_t FrGetFaceDirThreshold(RecognitionHandle handle, int32_t* threshold) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (FrIsValidPointer(threshold) != QOR_OK) return QOR_ERR_VALUE;
  *threshold = handle->dirThreshold;
  return QOR_OK;
}

int32_t FrSetFrameCount(RecognitionHandle handle, int32_t frameCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!InRange(frameCount, kFrFrameCountMin, kFrFrameCountMax)) return QOR_ERR_VALUE;
  handle->frameCount = frameCount;
  return QOR_OK;
}

int32_t FrGetFrameCount(RecognitionHandle handle, int32_t* frameCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (FrIsValidPointer(frameCount) != QOR_OK) return QOR_ERR_VALUE;
  *frameCount = handle->frameCount;
  return QOR_OK;
}

int32_t FrSetMinRatio(RecognitionHandle handle, int32_t minRatio) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!InRange(minRatio, kFrMinRatioMin, kFrMinRatioMax)) return QOR_ERR_VALUE;
  handle->minRatio = minRatio;
  return QOR_OK;
}

int32_t FrGetMinRatio(RecognitionHandle handle, int32_t* minRatio) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (FrIsValidPointer(minRatio) != QOR_OK) return QOR_ERR_VALUE;
  *minRatio = handle->minRatio;
  return QOR_OK;
}

}  // namespace qor
