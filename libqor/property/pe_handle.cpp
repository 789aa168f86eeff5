// pe_handle.cpp - creation, workspace, input, output, reset and settings of
// the property module.
#include "pe_handle.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "pe_stabilize.h"

namespace {

// Every word of a history entry starts as -1 (empty). All bits set is -1 in
// every int32_t word.
void PeFillEmpty(PeInfo* entry) { std::memset(entry, 0xFF, sizeof(*entry)); }

size_t PeAlignUp(size_t offset, size_t align) { return (offset + align - 1) / align * align; }

// Byte offsets of the workspace regions, in carving order. Every region starts
// aligned for its element type; the padding is part of the total.
struct PeLayout {
  size_t currentEntries;  // N PeInfo
  size_t historyHeaders;  // QOR_HISTORY_FRAMES PeInfoList
  size_t historyEntries;  // QOR_HISTORY_FRAMES arrays of N PeInfo, frame 0 first
  size_t resultEntries;   // N PeResult
  size_t flags;           // one ExecuteFlags
  size_t running;         // one PeRunning
  size_t sums;            // 2 arrays of N PeSums: frame 0, then frame 1
  size_t index;           // 2 arrays of 2^indexBits slots: frame 0, then frame 1
  int32_t indexBits;
  size_t total;
};

// Slots per identifier index: a power of two of at least twice the faces of a
// frame, so that a probe meets an empty slot soon.
int32_t PeIndexBits(int32_t maxFaces) {
  int32_t bits = 1;
  while ((1 << bits) < 2 * maxFaces) ++bits;
  return bits;
}

PeLayout PeLayoutFor(int32_t maxFaces) {
  const size_t n = static_cast<size_t>(maxFaces);
  const size_t frames = static_cast<size_t>(QOR_HISTORY_FRAMES);
  PeLayout l;
  size_t at = 0;
  l.currentEntries = PeAlignUp(at, alignof(PeInfo));
  at = l.currentEntries + n * sizeof(PeInfo);
  l.historyHeaders = PeAlignUp(at, alignof(PeInfoList));
  at = l.historyHeaders + frames * sizeof(PeInfoList);
  l.historyEntries = PeAlignUp(at, alignof(PeInfo));
  at = l.historyEntries + frames * n * sizeof(PeInfo);
  l.resultEntries = PeAlignUp(at, alignof(PeResult));
  at = l.resultEntries + n * sizeof(PeResult);
  l.flags = PeAlignUp(at, alignof(ExecuteFlags));
  at = l.flags + sizeof(ExecuteFlags);
  l.running = PeAlignUp(at, alignof(PeRunning));
  at = l.running + sizeof(PeRunning);
  l.sums = PeAlignUp(at, alignof(PeSums));
  at = l.sums + 2 * n * sizeof(PeSums);
  l.indexBits = PeIndexBits(maxFaces);
  l.index = at;  // bytes need no alignment
  l.total = l.index + 2 * (size_t{1} << l.indexBits);
  return l;
}

template <typename T>
T* PeRegion(void* base, size_t offset) {
  return static_cast<T*>(static_cast<void*>(static_cast<unsigned char*>(base) + offset));
}

}  // namespace

// Size and carving share PeLayoutFor, so they cannot disagree. A capacity
// outside 1..35 has no block and gives 0.
int32_t PeCalcPeSize(int32_t maxFaces) {
  if (maxFaces < kPeMaxFacesMin || maxFaces > kPeMaxFacesMax) return 0;
  return static_cast<int32_t>(PeLayoutFor(maxFaces).total);
}

void PeSharePeSize(PropertyHandle handle) {
  const PeLayout l = PeLayoutFor(handle->maxFaces);
  void* base = handle->workspace;
  handle->currentFaces.entries = PeRegion<PeInfo>(base, l.currentEntries);
  handle->history = PeRegion<PeInfoList>(base, l.historyHeaders);
  PeInfo* frameEntries = PeRegion<PeInfo>(base, l.historyEntries);
  for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
    handle->history[f].entries = frameEntries + f * handle->maxFaces;
  }
  handle->resultFaces.entries = PeRegion<PeResult>(base, l.resultEntries);
  handle->execFlags = PeRegion<ExecuteFlags>(base, l.flags);
  PeRunning* run = PeRegion<PeRunning>(base, l.running);
  PeSums* sums = PeRegion<PeSums>(base, l.sums);
  int8_t* index = PeRegion<int8_t>(base, l.index);
  run->sums[0] = sums;
  run->sums[1] = sums + handle->maxFaces;
  run->index[0] = index;
  run->index[1] = index + (1 << l.indexBits);
  run->indexBits = l.indexBits;
}

PeRunning* PeRunningOf(PropertyHandle handle) {
  return PeRegion<PeRunning>(handle->workspace, PeLayoutFor(handle->maxFaces).running);
}

PropertyHandle PeCreateHandle(const ExecuteFlags* flags, int32_t maxFaces) {
  if (flags == nullptr) return nullptr;
  if (maxFaces < kPeMaxFacesMin || maxFaces > kPeMaxFacesMax) return nullptr;
  PropertyHandle h = static_cast<PropertyHandle>(std::malloc(sizeof(PropertyHandleRec)));
  if (h == nullptr) return nullptr;
  h->workspace = nullptr;
  h->maxFaces = maxFaces;
  h->dirUDMin = kPeDefaultDirUDMin;
  h->dirUDMax = kPeDefaultDirUDMax;
  h->dirLRMin = kPeDefaultDirLRMin;
  h->dirLRMax = kPeDefaultDirLRMax;
  h->dirThreshold = kPeDefaultDirThreshold;
  h->frameCount = kPeDefaultFrameCount;
  h->currentFaces.count = 0;
  h->currentFaces.entries = nullptr;
  h->history = nullptr;
  h->resultFaces.count = 0;
  h->resultFaces.entries = nullptr;
  h->execFlags = nullptr;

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
  for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
    h->history[f].count = 0;
    for (int32_t i = 0; i < maxFaces; ++i) PeFillEmpty(&h->history[f].entries[i]);
  }
  // The input entries start as the history's do: PeCurFaces copies them
  // whole, words of disabled properties included.
  for (int32_t i = 0; i < maxFaces; ++i) PeFillEmpty(&h->currentFaces.entries[i]);
  *h->execFlags = *flags;
  PeRunningOf(h)->valid = 0;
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
  if (list->count > handle->maxFaces) return QOR_ERR_CAPACITY;
  handle->currentFaces.count = list->count;
  for (int32_t i = 0; i < list->count; ++i) {
    PeCopyInput(&handle->currentFaces.entries[i], &list->entries[i], handle->execFlags);
  }
  return QOR_OK;
}

int32_t PeExecute(PropertyHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  QorPeExec(handle);
  return QOR_OK;
}

int32_t PeGetResult(PropertyHandle handle, PeResultList* out) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (out == nullptr) return QOR_ERR_VALUE;
  // Results would be written through a missing array: refuse before writing,
  // as the input check refuses a missing array under a positive count.
  if (handle->resultFaces.count > 0 && out->entries == nullptr) return QOR_ERR_VALUE;
  out->count = handle->resultFaces.count;
  for (int32_t i = 0; i < handle->resultFaces.count; ++i) {
    out->entries[i] = handle->resultFaces.entries[i];
  }
  return QOR_OK;
}

int32_t PeClear(PropertyHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  PeRunningOf(handle)->valid = 0;
  const ExecuteFlags* fl = handle->execFlags;
  for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
    PeInfoList& frame = handle->history[f];
    frame.count = 0;
    for (int32_t i = 0; i < handle->maxFaces; ++i) {
      PeInfo& e = frame.entries[i];
      e.detectIndex = QOR_NONE;
      e.trackingId = QOR_NONE;
      if (PeFlagOn(fl->direction)) {
        e.dirLR = QOR_NONE;
        e.dirUD = QOR_NONE;
        e.dirRoll = QOR_NONE;
        e.dirConfidence = QOR_NONE;
      }
      if (PeFlagOn(fl->age)) {
        e.age = QOR_NONE;
        e.ageConfidence = QOR_NONE;
        e.ageStatus = QOR_NONE;
      }
      if (PeFlagOn(fl->gender)) {
        e.gender = QOR_NONE;
        e.genderConfidence = QOR_NONE;
        e.genderStatus = QOR_NONE;
      }
      if (PeFlagOn(fl->gaze)) {
        e.gazeLR = QOR_NONE;
        e.gazeUD = QOR_NONE;
      }
      if (PeFlagOn(fl->blink)) {
        e.blinkLeft = QOR_NONE;
        e.blinkRight = QOR_NONE;
      }
      if (PeFlagOn(fl->expression)) {
        for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) e.expressionScore[k] = QOR_NONE;
        e.expressionDegree = QOR_NONE;
      }
    }
  }
  return QOR_OK;
}

namespace {
bool PeInWindowRange(int32_t v) { return v >= kPeDirWindowMin && v <= kPeDirWindowMax; }
}  // namespace

int32_t PeSetFaceDirMinMax(PropertyHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                           int32_t lrMax) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (!PeInWindowRange(udMin)) return QOR_ERR_VALUE;
  if (!PeInWindowRange(udMax)) return QOR_ERR_VALUE;
  if (udMax < udMin) return QOR_ERR_VALUE;
  if (!PeInWindowRange(lrMin)) return QOR_ERR_VALUE;
  if (!PeInWindowRange(lrMax)) return QOR_ERR_VALUE;
  if (lrMax < lrMin) return QOR_ERR_VALUE;
  handle->dirUDMin = udMin;
  handle->dirUDMax = udMax;
  handle->dirLRMin = lrMin;
  handle->dirLRMax = lrMax;
  return QOR_OK;
}

int32_t PeGetFaceDirMinMax(PropertyHandle handle, int32_t* udMin, int32_t* udMax,
                           int32_t* lrMin, int32_t* lrMax) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (udMin == nullptr || udMax == nullptr || lrMin == nullptr || lrMax == nullptr) {
    return QOR_ERR_VALUE;
  }
  *udMin = handle->dirUDMin;
  *udMax = handle->dirUDMax;
  *lrMin = handle->dirLRMin;
  *lrMax = handle->dirLRMax;
  return QOR_OK;
}

int32_t PeSetFaceDirThreshold(PropertyHandle handle, int32_t threshold) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (threshold < QOR_CONF_MIN || threshold > QOR_CONF_MAX) return QOR_ERR_VALUE;
  handle->dirThreshold = threshold;
  return QOR_OK;
}

int32_t PeGetFaceDirThreshold(PropertyHandle handle, int32_t* threshold) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (threshold == nullptr) return QOR_ERR_VALUE;
  *threshold = handle->dirThreshold;
  return QOR_OK;
}

int32_t PeSetFrameCount(PropertyHandle handle, int32_t frameCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (frameCount < kPeFrameCountMin || frameCount > kPeFrameCountMax) return QOR_ERR_VALUE;
  handle->frameCount = frameCount;
  return QOR_OK;
}

int32_t PeGetFrameCount(PropertyHandle handle, int32_t* frameCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (frameCount == nullptr) return QOR_ERR_VALUE;
  *frameCount = handle->frameCount;
  return QOR_OK;
}
