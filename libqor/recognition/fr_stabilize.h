// fr_stabilize.h - the per-frame recognition vote.
#ifndef QOR_RECOGNITION_FR_STABILIZE_H
#define QOR_RECOGNITION_FR_STABILIZE_H

#include <stdint.h>

#include "qor_common.h"
#include "qor_recognition.h"

struct RecognitionHandleRec;

namespace qor {


// Votes come from history frames 1 to 19 once frame 0 has been looked at.
constexpr int32_t kFrOlderFrames = QOR_HISTORY_FRAMES - 1;
// Buckets of the identifier table: a power of two, at least twice the
// largest frame, so that probe sequences stay short.
constexpr int32_t kFrIdBucketBits = 7;
constexpr int32_t kFrIdBuckets = 1 << kFrIdBucketBits;
static_assert(kFrIdBuckets >= 2 * QOR_MAX_FACES, "the identifier table is too small");
// A frame's vote mask: one bit per entry, in 32-bit words.
constexpr int32_t kFrMaskBits = 32;
constexpr int32_t kFrMaskWords = (QOR_MAX_FACES + kFrMaskBits - 1) / kFrMaskBits;
// A gathered vote is kept as frame << kFrVoteFrameShift | entry index.
constexpr int32_t kFrVoteFrameShift = 8;
static_assert(QOR_MAX_FACES <= (1 << kFrVoteFrameShift), "an entry index must fit below the frame");

// A bucket of the identifier table: an identifier of frame 0 and its slot,
// or slot -1 when empty.
struct FrIdBucket {
  int32_t trackingId;
  int32_t slot;
};
static_assert(sizeof(FrIdBucket) == 2 * sizeof(int32_t), "FrIdBucket is 2 int32");

// One distinct tracking identifier of history frame 0 while one execution
// gathers the votes of its faces.
struct FrSlot {
  int32_t bucket;         // its bucket in the identifier table
  int32_t frame0Entries;  // entries of frame 0 that carry it
  int32_t previous;       // its first entry in frame 1, or -1
  int32_t collecting;     // 1 while it gathers votes from frames 1..19
  int32_t voteCount;      // votes gathered so far
  int32_t lastVoteFrame;  // the frame of its newest vote: one vote per frame
  // Its votes, newest first, as frame << kFrVoteFrameShift | entry index.
  int32_t votes[kFrOlderFrames];
};
static_assert(sizeof(FrSlot) == (6 + kFrOlderFrames) * sizeof(int32_t),
              "FrSlot is 6 + kFrOlderFrames int32");

// What the vote keeps from one execution to the next.
struct FrState {
  // Per history frame, the entries that qualify as votes under maskWindow.
  // The masks form a ring that turns with the frames, so none is copied:
  // frame f's mask is at place (maskFrame0 + f) % QOR_HISTORY_FRAMES.
  uint32_t masks[QOR_HISTORY_FRAMES][kFrMaskWords];
  int32_t maskFrame0;   // the place of frame 0's mask
  uint32_t masksMade;   // bit p: the mask at place p is made, under maskWindow
  DirWindow maskWindow;
  // Per history frame 0 and 1: 1 when no tracking identifier repeats in it,
  // 0 when one does or that is not known.
  int32_t distinct[2];
  // The identifier table of frame 0: open addressing, linear probing, empty
  // between executions.
  FrIdBucket buckets[kFrIdBuckets];
};
static_assert(sizeof(FrState) == (QOR_HISTORY_FRAMES * kFrMaskWords + 2 + 5 + 2 +
                                  2 * kFrIdBuckets) * sizeof(int32_t),
              "FrState is int32 words only");

// The workspace regions that follow the result entries (carved by fr_handle):
// the state, then the scratch of one execution.
struct FrVoteTables {
  FrState* state;
  FrSlot* slots;       // maxFaces: one per distinct identifier of frame 0
  int32_t* faceSlot;   // maxFaces: the slot of each entry of frame 0
  int32_t* previous;   // maxFaces: each entry of frame 0's first entry in frame 1, or -1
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
// The whole state at creation: the above, and an empty identifier table.
void FrInitVoteState(FrState* state);

}  // namespace qor

#endif  // QOR_RECOGNITION_FR_STABILIZE_H
