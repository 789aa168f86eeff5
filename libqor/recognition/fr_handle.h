// fr_handle.h - the recognition handle record and its operations.
#ifndef QOR_RECOGNITION_FR_HANDLE_H
#define QOR_RECOGNITION_FR_HANDLE_H

#include <stdint.h>

#include "fr_stabilize.h"
#include "qor_recognition.h"

namespace qor {

// Settings: defaults and accepted ranges (the direction window and
// threshold are checked as in qor_common.h).
constexpr int32_t kFrDefaultDirUDMax = 20;
constexpr int32_t kFrDefaultDirUDMin = -15;
constexpr int32_t kFrDefaultDirLRMax = 30;
constexpr int32_t kFrDefaultDirLRMin = -30;
constexpr int32_t kFrDefaultDirThreshold = 300;
constexpr int32_t kFrDefaultFrameCount = 5;
constexpr int32_t kFrDefaultMinRatio = 60;
constexpr int32_t kFrFrameCountMin = 0;
constexpr int32_t kFrFrameCountMax = QOR_HISTORY_FRAMES;
constexpr int32_t kFrMinRatioMin = 0;
constexpr int32_t kFrMinRatioMax = 100;
constexpr int32_t kFrMaxFacesMin = 1;
constexpr int32_t kFrMaxFacesMax = QOR_MAX_FACES;

}  // namespace qor

// The handle record stays in the global namespace: the public header names
// it as the opaque handle type.
struct RecognitionHandleRec {
  void* workspace;           // the one block holding every array below
  int32_t maxFaces;          // capacity in faces per frame
  int32_t dirUDMax;          // direction window of a vote, bounds included
  int32_t dirUDMin;
  int32_t dirLRMax;
  int32_t dirLRMin;
  int32_t dirThreshold;      // least dirConfidence of a vote
  int32_t frameCount;        // votes collected for one decision
  int32_t minRatio;          // percent of frameCount the leader needs
  FrInfoList currentFaces;   // frame of the last FrSetDetect
  FrInfoList* history;       // QOR_HISTORY_FRAMES frame headers, a ring: FrFrameOf
  FrResultList resultFaces;  // result of the last FrExecute
};

namespace qor {

RecognitionHandle FrCreateHandle(int32_t maxFaces);
int32_t FrDeleteHandle(RecognitionHandle handle);
int32_t FrSetDetect(RecognitionHandle handle, const FrInfoList* list);
// FrSetDetect without the value check, for callers whose list passes it by
// construction; the capacity is still checked.
int32_t FrTakeDetect(RecognitionHandle handle, const FrInfoList* list);
int32_t FrExecute(RecognitionHandle handle);
int32_t FrGetResult(RecognitionHandle handle, FrResultList* out);
// The result list of the last FrExecute in place, for a caller that reads it
// before the next FrExecute instead of copying it out.
const FrResultList* FrTakeResult(RecognitionHandle handle);
int32_t FrClear(RecognitionHandle handle);
int32_t FrSetFaceDirMinMax(RecognitionHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                           int32_t lrMax);
int32_t FrGetFaceDirMinMax(RecognitionHandle handle, int32_t* udMin, int32_t* udMax,
                           int32_t* lrMin, int32_t* lrMax);
int32_t FrSetFaceDirThreshold(RecognitionHandle handle, int32_t threshold);
int32_t FrGetFaceDirThreshold(RecognitionHandle handle, int32_t* threshold);
int32_t FrSetFrameCount(RecognitionHandle handle, int32_t frameCount);
int32_t FrGetFrameCount(RecognitionHandle handle, int32_t* frameCount);
int32_t FrSetMinRatio(RecognitionHandle handle, int32_t minRatio);
int32_t FrGetMinRatio(RecognitionHandle handle, int32_t* minRatio);

// Byte size of the workspace block for maxFaces faces (1 to 35), padding
// between its regions included.
int32_t CalcFrSize(int32_t maxFaces);
// The vote tables, which follow the result entries in the workspace. Every
// region from the result entries on needs no more than int32 alignment, so
// the carving leaves no padding there and each region starts where the one
// before it ends.
inline FrVoteTables FrVoteTablesOf(RecognitionHandle handle) {
  static_assert(alignof(FrState) <= alignof(FrResult) && alignof(FrSlot) <= alignof(FrState) &&
                    alignof(int32_t) <= alignof(FrSlot),
                "no padding after the result entries");
  FrVoteTables t;
  void* resultsEnd = handle->resultFaces.entries + handle->maxFaces;
  t.state = static_cast<FrState*>(resultsEnd);
  t.slots = static_cast<FrSlot*>(static_cast<void*>(t.state + 1));
  t.faceSlot = static_cast<int32_t*>(static_cast<void*>(t.slots + handle->maxFaces));
  t.holdFrom = t.faceSlot + handle->maxFaces;
  return t;
}

// History frame f of the handle (0 the newest).
inline FrInfoList& FrFrameOf(RecognitionHandle handle, int32_t f) {
  return FrFrame(handle->history, *FrVoteTablesOf(handle).state, f);
}

}  // namespace qor

#endif  // QOR_RECOGNITION_FR_HANDLE_H
