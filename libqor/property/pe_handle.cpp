// pe_handle.cpp - creation, workspace, input, output, reset and settings of
// the property module.
#include "pe_handle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pe_stabilize.h"

namespace qor {

namespace {

// The one description of the workspace, region by region in carving order:
// the current frame, the history headers, their entry arrays (in header
// order), the result and the flag copy; then the running state, two arrays
// of N PeSums (frame 0, then frame 1), two identifier indexes of
// 2^indexBits slots and one vote code per history entry. Measuring (no block)
// and carving both run it, so the size always matches the layout; carving
// stores every region in the handle. Returns the bytes used.
size_t PeWalkWorkspace(PropertyHandleRec* h, void* block, int32_t maxFaces) {
  WorkspaceCarver c(block);
  PeInfo* current = c.Carve<PeInfo>(maxFaces);
  PeInfoList* headers = c.Carve<PeInfoList>(QOR_HISTORY_FRAMES);
  PeInfo* entries = c.Carve<PeInfo>(QOR_HISTORY_FRAMES * maxFaces);
  PeResult* results = c.Carve<PeResult>(maxFaces);
  ExecuteFlags* flags = c.Carve<ExecuteFlags>(1);
  PeRunning* run = c.Carve<PeRunning>(1);
  PeSums* sums = c.Carve<PeSums>(2 * maxFaces);
  const int32_t indexBits = IdIndexBits(maxFaces);
  int8_t* index = c.Carve<int8_t>(2 * (1 << indexBits));
  int8_t* codes = c.Carve<int8_t>(QOR_HISTORY_FRAMES * maxFaces);
  if (c.Carving()) {
    h->currentFaces.entries = current;
    h->history = headers;
    for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
      headers[f].entries = entries + f * maxFaces;
    }
    h->resultFaces.entries = results;
    h->execFlags = flags;
    h->running = run;
    run->sums[0] = sums;
    run->sums[1] = sums + maxFaces;
    run->index[0] = index;
    run->index[1] = index + (1 << indexBits);
    run->indexBits = indexBits;
    run->history = HistoryRing<PeInfoList>{headers, 0};
    run->entries = entries;
    run->codes = codes;
  }
  return c.Used();
}

// Points the handle's arrays into its workspace; needs workspace and maxFaces.
void PeSharePeSize(PropertyHandle handle) {
  PeWalkWorkspace(handle, handle->workspace, handle->maxFaces);
}

}  // namespace

// A capacity outside 1..35 has no block and gives 0.
int32_t PeCalcPeSize(int32_t maxFaces) {
  if (!InRange(maxFaces, kPeMaxFacesMin, kPeMaxFacesMax)) return 0;
  return static_cast<int32_t>(PeWalkWorkspace(nullptr, nullptr, maxFaces));
}

PropertyHandle PeCreateHandle(const ExecuteFlags* flags, int32_t maxFaces) {
  if (flags == nullptr) return nullptr;
  if (!InRange(maxFaces, kPeMaxFacesMin, kPeMaxFacesMax)) return nullptr;
  PropertyHandle h = static_cast<PropertyHandle>(std::malloc(sizeof(PropertyHandleRec)));
  if (h == nullptr) return nullptr;
  *h = PropertyHandleRec{};
  h->maxFaces = maxFaces;
  h->dirUDMin = kPeDefaultDirUDMin;
  h->dirUDMax = kPeDefaultDirUDMax;
  h->dirLRMin = kPeDefaultDirLRMin;
  h->dirLRMax = kPeDefaultDirLRMax;
  h->dirThreshold = kPeDefaultDirThreshold;
  h->frameCount = kPeDefaultFrameCount;

  const size_t bytes = static_cast<size_t>(PeCalcPeSize(maxFaces));
  h->workspace = std::malloc(bytes);
  if (h->workspace == nullptr) {
    std::free(h);
    return nullptr;
  }
  // Result words of a disabled property are never computed but are still
  // copied out; start them at 0 so the host never receives indeterminate data.
  std::memset(h->workspace, 0, bytes);
  PeSharePeSize(h);
  // Every word of a history entry starts as -1 (empty).
  const int32_t entryWords = static_cast<int32_t>(sizeof(PeInfo) / sizeof(int32_t));
  for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
    h->history[f].count = 0;
    ClearWords(h->history[f].entries, 0, maxFaces * entryWords);
  }
  // The input entries start as the history's do: PeCurFaces copies them
  // whole, words of disabled properties included.
  ClearWords(h->currentFaces.entries, 0, maxFaces * entryWords);
  *h->execFlags = *flags;
  h->running->groups = GroupsOf(h->execFlags);
  h->running->valid = 0;
  return h;
}

int32_t PeDeleteHandle(PropertyHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  std::free(handle->workspace);
  std::free(handle);
  return QOR_OK;
}

int32_t PeSetDetect(PropertyHandle handle, const PeInfoList* list) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (list == nullptr) return QOR_ERR_VALUE;
  if (QOR_PeIsValidValue(list, handle->execFlags) != 1) return QOR_ERR_VALUE;
  return PeSetDetectUnchecked(handle, list);
}

int32_t PeSetDetectUnchecked(PropertyHandle handle, const PeInfoList* list) {
  if (list->count > handle->maxFaces) return QOR_ERR_CAPACITY;
  handle->currentFaces.count = list->count;
  PeCopyInput(handle->currentFaces.entries, list->entries, list->count, handle->execFlags);
  return QOR_OK;
}

int32_t PeExecute(PropertyHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  QorPeExec(handle);
  return QOR_OK;
}

int32_t PeGetResult(PropertyHandle handle, PeResultList* out) { return CopyResultList(handle, out); }

const PeResultList* PeResultInPlace(PropertyHandle handle) { return &handle->resultFaces; }

int32_t PeClear(PropertyHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  handle->running->valid = 0;
  const ExecuteFlags* fl = handle->execFlags;
  const HistoryRing<PeInfoList>& history = PeFramesOf(handle);
  for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
    PeInfoList& frame = history[f];
    frame.count = 0;
    for (int32_t i = 0; i < handle->maxFaces; ++i) {
      PeInfo* e = &frame.entries[i];
      e->detectIndex = QOR_NONE;
      e->trackingId = QOR_NONE;
#define QOR_CLEAR_GROUP(flag, faceFirst, faceWords, peFirst, peWords) \
  if (peWords > 0 && FlagOn(fl->flag)) ClearWords(e, offsetof(PeInfo, peFirst), peWords);
      QOR_PROPERTY_GROUPS(QOR_CLEAR_GROUP)
#undef QOR_CLEAR_GROUP
    }
  }
  return QOR_OK;
}

int32_t PeSetFaceDirMinMax(PropertyHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                           int32_t lrMax) {
  return SetDirWindow(handle, udMin, udMax, lrMin, lrMax);
}

int32_t PeGetFaceDirMinMax(PropertyHandle handle, int32_t* udMin, int32_t* udMax,
                           int32_t* lrMin, int32_t* lrMax) {
  return GetDirWindow(handle, udMin, udMax, lrMin, lrMax);
}

int32_t PeSetFaceDirThreshold(PropertyHandle handle, int32_t threshold) {
  return SetDirThreshold(handle, threshold);
}

int32_t PeGetFaceDirThreshold(PropertyHandle handle, int32_t* threshold) {
  return GetDirThreshold(handle, threshold);
}

int32_t PeSetFrameCount(PropertyHandle handle, int32_t frameCount) {
  return SetHistoryFrameCount(handle, frameCount, kPeFrameCountMin, kPeFrameCountMax);
}

int32_t PeGetFrameCount(PropertyHandle handle, int32_t* frameCount) {
  return GetHistoryFrameCount(handle, frameCount);
}

}  // namespace qor
