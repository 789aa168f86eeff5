// pe_handle.h - the property handle record and its operations.
#ifndef QOR_PROPERTY_PE_HANDLE_H
#define QOR_PROPERTY_PE_HANDLE_H

#include <stdint.h>

#include "qor_common.h"
#include "qor_history.h"
#include "qor_property.h"

namespace qor {

#define QOR_PE_WORDS(flag, faceFirst, faceWords, peFirst, peWords) +peWords
static_assert(2 QOR_PROPERTY_GROUPS(QOR_PE_WORDS) == sizeof(PeInfo) / sizeof(int32_t),
              "the identity pair and the groups cover PeInfo");
#undef QOR_PE_WORDS

// Settings: defaults and accepted ranges (the direction window and
// threshold are checked as in qor_common.h).
constexpr int32_t kPeDefaultDirUDMin = -15;
constexpr int32_t kPeDefaultDirUDMax = 20;
constexpr int32_t kPeDefaultDirLRMin = -30;
constexpr int32_t kPeDefaultDirLRMax = 30;
constexpr int32_t kPeDefaultDirThreshold = 300;
constexpr int32_t kPeDefaultFrameCount = 5;
constexpr int32_t kPeFrameCountMin = 1;
constexpr int32_t kPeFrameCountMax = QOR_HISTORY_FRAMES;
constexpr int32_t kPeMaxFacesMin = 1;
constexpr int32_t kPeMaxFacesMax = QOR_MAX_FACES;

struct PeRunning;

}  // namespace qor

// The handle record stays in the global namespace: the public header names
// it as the opaque handle type.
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
  PeInfoList* history;        // the QOR_HISTORY_FRAMES frame headers, a ring: PeFramesOf
  PeResultList resultFaces;   // result of the last PeExecute
  ExecuteFlags* execFlags;    // copy of the creation flags
  qor::PeRunning* running;    // the state kept beside the history, in the workspace
};

namespace qor {

// Sample count and sums of one property of one identifier.
struct PeSum {
  int32_t n;
  int32_t value;
  int32_t confidence;  // age and gender only
};

// Every sample of one identifier over a stretch of the history, counted in
// full (no stop at QOR_HISTORY_FRAMES samples).
struct PeSums {
  int32_t windowN;  // entries that meet the window, each a direction sample
  int32_t dirLR;
  int32_t dirUD;
  int32_t dirRoll;
  PeSum age;
  PeSum gender;
  PeSum gazeLR;
  PeSum gazeUD;
  PeSum blinkLeft;
  PeSum blinkRight;
  int32_t expressionN;  // entries with an expression: the votes cast
  int32_t votes[QOR_EXPRESSIONS];
};
static_assert(sizeof(PeSums) == 28 * sizeof(int32_t), "PeSums is 28 words");

// State kept from frame to frame beside the history, in the workspace after
// the flag copy. Slot [0] of index, indexed and distinct belongs to history
// frame 0, slot [1] to frame 1.
struct PeRunning {
  // Per identifier, stored at the identifier's first entry in frame 0: the
  // sums over every history frame. sums[1] receives the sums of frame 1 when
  // the identifiers of frame 0 stand at other places.
  PeSums* sums[2];
  // The identifier index of each frame (qor_history.h). Built only when a
  // frame needs a search (indexed[k] 1).
  int8_t* index[2];
  int32_t indexBits;    // log2 of the slots per index
  int32_t indexed[2];   // 1: index[k] holds the entries of frame k
  int32_t distinct[2];  // 1: frame k is known to hold no identifier twice
  int32_t valid;        // 0: sums must be rebuilt, the frame-1 state is unknown
  DirWindow window;     // the settings the sums were made with
  FaceGroups groups;    // the groups of the flag copy, which never changes
  HistoryRing<PeInfoList> history;  // the handle's history headers in age order
  // PeExpressID of the scores of every history entry below its frame's
  // count, one byte per entry in the order of the history entry arrays.
  const PeInfo* entries;  // the first history entry array
  int8_t* codes;
};

PropertyHandle PeCreateHandle(const ExecuteFlags* flags, int32_t maxFaces);
int32_t PeDeleteHandle(PropertyHandle handle);
int32_t PeSetDetect(PropertyHandle handle, const PeInfoList* list);
// PeSetDetect without the value check, for callers whose list passes it by
// construction; the capacity is still checked.
int32_t PeSetDetectUnchecked(PropertyHandle handle, const PeInfoList* list);
int32_t PeExecute(PropertyHandle handle);
int32_t PeGetResult(PropertyHandle handle, PeResultList* out);
// The result list of the last PeExecute in place, for a caller that reads it
// before the next PeExecute instead of copying it out.
const PeResultList* PeResultInPlace(PropertyHandle handle);
int32_t PeClear(PropertyHandle handle);
int32_t PeSetFaceDirMinMax(PropertyHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                           int32_t lrMax);
int32_t PeGetFaceDirMinMax(PropertyHandle handle, int32_t* udMin, int32_t* udMax,
                           int32_t* lrMin, int32_t* lrMax);
int32_t PeSetFaceDirThreshold(PropertyHandle handle, int32_t threshold);
int32_t PeGetFaceDirThreshold(PropertyHandle handle, int32_t* threshold);
int32_t PeSetFrameCount(PropertyHandle handle, int32_t frameCount);
int32_t PeGetFrameCount(PropertyHandle handle, int32_t* frameCount);

// Byte size of the workspace block for maxFaces faces; 0 for a capacity that
// PeCreateHandle refuses (outside 1 to 35).
int32_t PeCalcPeSize(int32_t maxFaces);
// The history of the handle in age order.
inline const HistoryRing<PeInfoList>& PeFramesOf(PropertyHandle handle) {
  return handle->running->history;
}

}  // namespace qor

#endif  // QOR_PROPERTY_PE_HANDLE_H
