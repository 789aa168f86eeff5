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
  qor::FrVoteTables votes;   // the vote's state and scratch, in the workspace
};

namespace qor {

RecognitionHandle FrCreateHandle(int32_t maxFaces);
int32_t FrDeleteHandle(RecognitionHandle handle);
int32_t FrSetDetect(RecognitionHandle handle, const FrInfoList* list);
// FrSetDetect without the value check, for callers whose list passes it by
// construction; the capacity is still checked.
int32_t FrSetDetectUnchecked(RecognitionHandle handle, const FrInfoList* list);
int32_t FrExecute(RecognitionHandle handle);
int32_t FrGetResult(RecognitionHandle handle, FrResultList* out);
// The result list of the last FrExecute in place, for a caller that reads it
// before the next FrExecute instead of copying it out.
const FrResultList* FrResultInPlace(RecognitionHandle handle);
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

// Byte size of the workspace block for maxFaces faces, padding between its
// regions included; 0 for a capacity that FrCreateHandle refuses (outside
// 1 to 35).
int32_t CalcFrSize(int32_t maxFaces);

// History frame f of the handle (0 the newest).
inline FrInfoList& FrFrameOf(RecognitionHandle handle, int32_t f) {
  return handle->votes.state->history[f];
}

}  // namespace qor

#endif  // QOR_RECOGNITION_FR_HANDLE_H
