// pe_handle.h - the property handle record and its operations.
#ifndef QOR_PE_HANDLE_H
#define QOR_PE_HANDLE_H

#include <stdint.h>

#include "qor_property.h"
#include "ref_handles.h"

namespace qor_ref {

// Settings: defaults and accepted ranges.
constexpr int32_t kPeDefaultDirUDMin = -15;
constexpr int32_t kPeDefaultDirUDMax = 20;
constexpr int32_t kPeDefaultDirLRMin = -30;
constexpr int32_t kPeDefaultDirLRMax = 30;
constexpr int32_t kPeDefaultDirThreshold = 300;
constexpr int32_t kPeDefaultFrameCount = 5;
constexpr int32_t kPeDirWindowMin = -90;
constexpr int32_t kPeDirWindowMax = 90;
constexpr int32_t kPeFrameCountMin = 1;
constexpr int32_t kPeFrameCountMax = QOR_HISTORY_FRAMES;
constexpr int32_t kPeMaxFacesMin = 1;
constexpr int32_t kPeMaxFacesMax = QOR_MAX_FACES;

struct PropertyHandleRec {
  void* workspace;            // the one block holding every array below
  int32_t maxFaces;           // capacity in faces per frame
  int32_t dirUDMin;           // direction window, bounds included
  int32_t dirUDMax;
  int32_t dirLRMin;
  int32_t dirLRMax;
  int32_t dirThreshold;       // least dirConfidence of a sample
  int32_t frameCount;         // samples at which age and gender settle
  PeInfoList currentFaces;    // frame of the last PeSetDetect
  PeInfoList* history;        // QOR_HISTORY_FRAMES frames, 0 the newest
  PeResultList resultFaces;   // result of the last PeExecute
  ExecuteFlags* execFlags;    // copy of the creation flags
};

// True when a flag word switches its feature on.
inline bool PeFlagOn(int32_t word) { return word == 1; }

PropertyHandle PeCreateHandle(const ExecuteFlags* flags, int32_t maxFaces);
int32_t PeDeleteHandle(PropertyHandle handle);
int32_t PeSetDetect(PropertyHandle handle, const PeInfoList* list);
int32_t PeExecute(PropertyHandle handle);
int32_t PeGetResult(PropertyHandle handle, PeResultList* out);
int32_t PeClear(PropertyHandle handle);
int32_t PeSetFaceDirMinMax(PropertyHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                           int32_t lrMax);
int32_t PeGetFaceDirMinMax(PropertyHandle handle, int32_t* udMin, int32_t* udMax,
                           int32_t* lrMin, int32_t* lrMax);
int32_t PeSetFaceDirThreshold(PropertyHandle handle, int32_t threshold);
int32_t PeGetFaceDirThreshold(PropertyHandle handle, int32_t* threshold);
int32_t PeSetFrameCount(PropertyHandle handle, int32_t frameCount);
int32_t PeGetFrameCount(PropertyHandle handle, int32_t* frameCount);

// Byte size of the workspace block for maxFaces faces (1 to 35).
int32_t PeCalcPeSize(int32_t maxFaces);
// Points the handle's arrays into its workspace; needs workspace and maxFaces.
void PeSharePeSize(PropertyHandle handle);

}  // namespace qor_ref

#endif  // QOR_PE_HANDLE_H
