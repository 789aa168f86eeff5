// fr_stabilize.h - the per-frame recognition vote.
#ifndef QOR_RECOGNITION_FR_STABILIZE_H
#define QOR_RECOGNITION_FR_STABILIZE_H

#include <stdint.h>

#include "qor_common.h"
#include "qor_history.h"
#include "qor_recognition.h"

struct RecognitionHandleRec;

namespace qor {

// Votes come from history frames 1 to 19 once frame 0 has been looked at.
constexpr int32_t kFrOlderFrames = QOR_HISTORY_FRAMES - 1;
// A frame's vote mask: one bit per entry, in 32-bit words.
constexpr int32_t kFrMaskBits = 32;
constexpr int32_t kFrMaskWords = (QOR_MAX_FACES + kFrMaskBits - 1) / kFrMaskBits;
// A gathered vote is kept as the ring place of its frame << kFrVotePlaceShift
// | entry index.
constexpr int32_t kFrVotePlaceShift = 8;
static_assert(QOR_MAX_FACES <= (1 << kFrVotePlaceShift), "an entry index must fit below the place");

// One distinct tracking identifier of history frame 0 while one execution
// gathers the votes of its faces; kept at the identifier's first entry.
struct FrSlot {
  int32_t frame0Entries;  // entries of frame 0 that carry it
  int32_t previous;       // its first entry in frame 1, or -1
  int32_t collecting;     // 1 while it gathers votes from frames 1..19
  int32_t voteCount;      // votes gathered so far
  int32_t lastVotePlace;  // the place of its newest vote's frame: one vote per frame
  // Its votes, newest first, as place << kFrVotePlaceShift | entry index.
  int32_t votes[kFrOlderFrames];
};
static_assert(sizeof(FrSlot) == (5 + kFrOlderFrames) * sizeof(int32_t),
              "FrSlot is 5 + kFrOlderFrames int32");

// What the vote keeps from one execution to the next.
struct FrState {
  // The history frames in age order (the handle's headers as a ring).
  HistoryRing<FrInfoList> history;
  // Per place, the entries of its frame that qualify as votes under
  // maskWindow; bit p of masksMade tells that the mask at place p is made.
  uint32_t masks[QOR_HISTORY_FRAMES][kFrMaskWords];
  uint32_t masksMade;
  DirWindow maskWindow;
  // Per history frame 0 and 1: 1 when no tracking identifier repeats in it,
  // 0 when one does or that is not known.
  int32_t distinct[2];
};

// The workspace regions that follow the result entries, each kept by the
// carving (fr_handle): the state, then the scratch of one execution.
struct FrVoteTables {
  FrState* state;
  FrSlot* slots;       // maxFaces: per first entry of an identifier of frame 0
  int32_t* holdFrom;   // maxFaces: per entry of frame 0, the entry of frame 1 it
                       // holds from, or -1 when it votes
  int8_t* first;       // maxFaces: per entry of frame 0, its identifier's first entry
  int8_t* index;       // 2^indexBits: the identifier index of frame 0
  int32_t indexBits;
};

// Enters currentFaces into the history and decides every face of it into
// resultFaces. Always returns QOR_OK.
int32_t QorFrExec(RecognitionHandleRec* handle);

// Copies what the caller reports of one face: every word but
// recognitionStatus, which belongs to the history.
inline void FrCopyReport(FrInfo* dst, const FrInfo* src) {
  dst->detectIndex = src->detectIndex;
  dst->trackingId = src->trackingId;
  dst->dirLR = src->dirLR;
  dst->dirUD = src->dirUD;
  dst->dirRoll = src->dirRoll;
  dst->dirConfidence = src->dirConfidence;
  dst->userId = src->userId;
  dst->recognitionScore = src->recognitionScore;
}

// The state for a history without entries: no mask made, nothing known of
// its identifiers.
void FrForgetVoteState(FrState* state);
// The whole state at creation: the above, and frame 0 at place 0 of the
// handle's headers.
void FrInitVoteState(FrState* state, FrInfoList* headers);

}  // namespace qor

#endif  // QOR_RECOGNITION_FR_STABILIZE_H
