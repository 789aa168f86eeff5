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
// A gathered vote is kept as the ring place of its frame << kFrVotePlaceShift
// | entry index.
constexpr int32_t kFrVotePlaceShift = 8;
static_assert(QOR_MAX_FACES <= (1 << kFrVotePlaceShift), "an entry index must fit below the place");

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
  int32_t lastVotePlace;  // the place of its newest vote's frame: one vote per frame
  // Its votes, newest first, as place << kFrVotePlaceShift | entry index.
  int32_t votes[kFrOlderFrames];
};
static_assert(sizeof(FrSlot) == (6 + kFrOlderFrames) * sizeof(int32_t),
              "FrSlot is 6 + kFrOlderFrames int32");

// What the vote keeps from one execution to the next.
struct FrState {
  // The ring place of history frame 0. The history headers form a ring that
  // turns one place per execution instead of moving (FrSlideFacesRec): frame
  // f is at place (frame0 + f) % QOR_HISTORY_FRAMES, see FrPlace.
  int32_t frame0;
  // Per place, the entries of its frame that qualify as votes under
  // maskWindow; bit p of masksMade tells that the mask at place p is made.
  uint32_t masks[QOR_HISTORY_FRAMES][kFrMaskWords];
  uint32_t masksMade;
  DirWindow maskWindow;
  // Per history frame 0 and 1: 1 when no tracking identifier repeats in it,
  // 0 when one does or that is not known.
  int32_t distinct[2];
  // The identifier table of frame 0: open addressing, linear probing, empty
  // between executions.
  FrIdBucket buckets[kFrIdBuckets];
};
static_assert(sizeof(FrState) == (1 + QOR_HISTORY_FRAMES * kFrMaskWords + 1 + 5 + 2 +
                                  2 * kFrIdBuckets) * sizeof(int32_t),
              "FrState is int32 words only");

// The ring place of history frame f (0..19).
inline int32_t FrPlace(const FrState& state, int32_t f) { return HistoryPlace(state.frame0, f); }

// History frame f (0 the newest) in the ring of headers.
inline FrInfoList& FrFrame(FrInfoList* headers, const FrState& state, int32_t f) {
  return headers[FrPlace(state, f)];
}

// The workspace regions that follow the result entries (carved by fr_handle):
// the state, then the scratch of one execution.
struct FrVoteTables {
  FrState* state;
  FrSlot* slots;       // maxFaces: one per distinct identifier of frame 0
  int32_t* faceSlot;   // maxFaces: the slot of each entry of frame 0
  int32_t* holdFrom;   // maxFaces: per entry of frame 0, the entry of frame 1 it
                       // holds from, or -1 when it votes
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
// The whole state at creation: the above, frame 0 at place 0, and an empty
// identifier table.
void FrInitVoteState(FrState* state);

}  // namespace qor

#endif  // QOR_RECOGNITION_FR_STABILIZE_H
