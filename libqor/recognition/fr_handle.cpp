// fr_handle.cpp - the recognition handle: creation, workspace, input, output
// and settings.
#include "fr_handle.h"

#include <stddef.h>
#include <stdlib.h>

#include "fr_stabilize.h"

namespace qor {

namespace {

// The one description of the workspace, region by region in carving order:
// the entries of currentFaces, the history headers, their entries (frame 0
// first), the entries of resultFaces, then the vote's state, the links of
// every history entry and the identifier map. Measuring
// (no block) and carving both run it, so CalcFrSize always matches the
// layout; carving stores every region in the handle. Returns the bytes used.
size_t FrWalkWorkspace(RecognitionHandleRec* h, void* block, int32_t maxFaces) {
  WorkspaceCarver c(block);
  FrInfo* current = c.Carve<FrInfo>(maxFaces);
  FrInfoList* headers = c.Carve<FrInfoList>(QOR_HISTORY_FRAMES);
  FrInfo* frames = c.Carve<FrInfo>(QOR_HISTORY_FRAMES * maxFaces);
  FrResult* results = c.Carve<FrResult>(maxFaces);
  FrVoteTables t;
  t.state = c.Carve<FrState>(1);
  t.entries = frames;
  t.seen = c.Carve<int32_t>(QOR_HISTORY_FRAMES * maxFaces);
  t.head = c.Carve<int32_t>(QOR_HISTORY_FRAMES * maxFaces);
  t.tail = c.Carve<int32_t>(QOR_HISTORY_FRAMES * maxFaces);
  t.leader = c.Carve<int32_t>(QOR_HISTORY_FRAMES * maxFaces);
  t.oldest = c.Carve<int32_t>(QOR_HISTORY_FRAMES * maxFaces);
  t.stride = maxFaces;
  // Every identifier of a full history in at most half the slots.
  t.mapBits = IdIndexBits(QOR_HISTORY_FRAMES * maxFaces);
  t.map = c.Carve<FrIdSlot>(1 << t.mapBits);
  if (c.Carving()) {
    h->currentFaces.entries = current;
    h->history = headers;
    for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
      headers[f].entries = frames + f * maxFaces;
    }
    h->resultFaces.entries = results;
    h->votes = t;
  }
  return c.Used();
}

// Points the handle's arrays into its workspace; needs workspace and maxFaces.
void ShareFrSize(RecognitionHandle handle) {
  FrWalkWorkspace(handle, handle->workspace, handle->maxFaces);
}

// The words of `count` entries, each of which an unused entry holds as -1.
constexpr int32_t FrWords(int32_t count) {
  return count * static_cast<int32_t>(sizeof(FrInfo) / sizeof(int32_t));
}

// Empty history whose every entry reads -1, as at creation.
void FrResetHistory(RecognitionHandle handle) {
  FrForgetVoteState(handle->votes.state);
  // Every place of the ring, which is every frame; their entries are one
  // block (FrWalkWorkspace).
  for (int32_t p = 0; p < QOR_HISTORY_FRAMES; ++p) handle->history[p].count = 0;
  ClearWords(handle->votes.entries, 0, FrWords(QOR_HISTORY_FRAMES * handle->maxFaces));
}

}  // namespace

int32_t CalcFrSize(int32_t maxFaces) {
  if (!InRange(maxFaces, kFrMaxFacesMin, kFrMaxFacesMax)) return 0;
  return static_cast<int32_t>(FrWalkWorkspace(nullptr, nullptr, maxFaces));
}

RecognitionHandle FrCreateHandle(int32_t maxFaces) {
  if (!InRange(maxFaces, kFrMaxFacesMin, kFrMaxFacesMax)) return nullptr;
  RecognitionHandle handle =
      static_cast<RecognitionHandle>(malloc(sizeof(RecognitionHandleRec)));
  if (handle == nullptr) return nullptr;
  *handle = RecognitionHandleRec{};
  handle->maxFaces = maxFaces;
  handle->dirUDMax = kFrDefaultDirUDMax;
  handle->dirUDMin = kFrDefaultDirUDMin;
  handle->dirLRMax = kFrDefaultDirLRMax;
  handle->dirLRMin = kFrDefaultDirLRMin;
  handle->dirThreshold = kFrDefaultDirThreshold;
  handle->frameCount = kFrDefaultFrameCount;
  handle->minRatio = kFrDefaultMinRatio;

  handle->workspace = malloc(static_cast<size_t>(CalcFrSize(maxFaces)));
  if (handle->workspace == nullptr) {
    free(handle);
    return nullptr;
  }
  ShareFrSize(handle);
  FrInitVoteState(handle->votes.state, handle->history);
  FrResetHistory(handle);
  // FrSetDetect never writes the status words, so they stay -1, which is what
  // FrCurFaces hands on to the history.
  ClearWords(handle->currentFaces.entries, 0, FrWords(maxFaces));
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
  if (list == nullptr) return QOR_ERR_VALUE;
  // The whole list is judged before its length, so a list that is both too
  // long and out of range reports the value fault.
  if (QOR_FrIsValidValue(list) != 1) return QOR_ERR_VALUE;
  return FrSetDetectUnchecked(handle, list);
}

int32_t FrSetDetectUnchecked(RecognitionHandle handle, const FrInfoList* list) {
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

int32_t FrGetResult(RecognitionHandle handle, FrResultList* out) { return CopyResultList(handle, out); }

const FrResultList* FrResultInPlace(RecognitionHandle handle) { return &handle->resultFaces; }

int32_t FrClear(RecognitionHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  FrResetHistory(handle);
  return QOR_OK;
}

int32_t FrSetFaceDirMinMax(RecognitionHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                           int32_t lrMax) {
  return SetDirWindow(handle, udMin, udMax, lrMin, lrMax);
}

int32_t FrGetFaceDirMinMax(RecognitionHandle handle, int32_t* udMin, int32_t* udMax,
                           int32_t* lrMin, int32_t* lrMax) {
  return GetDirWindow(handle, udMin, udMax, lrMin, lrMax);
}

int32_t FrSetFaceDirThreshold(RecognitionHandle handle, int32_t threshold) {
  return SetDirThreshold(handle, threshold);
}

int32_t FrGetFaceDirThreshold(RecognitionHandle handle, int32_t* threshold) {
  return GetDirThreshold(handle, threshold);
}

int32_t FrSetFrameCount(RecognitionHandle handle, int32_t frameCount) {
  return SetHistoryFrameCount(handle, frameCount, kFrFrameCountMin, kFrFrameCountMax);
}

int32_t FrGetFrameCount(RecognitionHandle handle, int32_t* frameCount) {
  return GetHistoryFrameCount(handle, frameCount);
}

int32_t FrSetMinRatio(RecognitionHandle handle, int32_t minRatio) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!InRange(minRatio, kFrMinRatioMin, kFrMinRatioMax)) return QOR_ERR_VALUE;
  handle->minRatio = minRatio;
  return QOR_OK;
}

int32_t FrGetMinRatio(RecognitionHandle handle, int32_t* minRatio) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (minRatio == nullptr) return QOR_ERR_VALUE;
  *minRatio = handle->minRatio;
  return QOR_OK;
}

}  // namespace qor
