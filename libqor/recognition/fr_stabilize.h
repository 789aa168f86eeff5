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
// decides its faces.
struct FrSlot {
  int32_t bucket;         // its bucket in the identifier table
  int32_t frame0Entries;  // entries of frame 0 that carry it
  int32_t previous;       // its first entry in frame 1, or -1
  int32_t collecting;     // 1 while it gathers votes from frames 1..19
  int32_t voteCount;      // votes gathered so far
  int32_t lastVoteFrame;  // the frame of its newest vote: one vote per frame
  int32_t held;           // 1 when its previous entry settled or was held
  // Its votes, newest first, as frame << kFrVoteFrameShift | entry index.
  int32_t votes[kFrOlderFrames];
};
static_assert(sizeof(FrSlot) == (7 + kFrOlderFrames) * sizeof(int32_t),
              "FrSlot is 7 + kFrOlderFrames int32");

// The workspace regions that follow the result entries (carved by fr_handle).
// The masks and their window live from frame to frame, and the identifier
// table is empty between executions; the rest is scratch of one execution.
struct FrVoteTables {
  FrIdBucket* buckets;      // kFrIdBuckets: open addressing, linear probing
  FrSlot* slots;            // maxFaces: one per distinct identifier of frame 0
  int32_t* faceSlot;        // maxFaces: the slot of each entry of frame 0
  uint32_t* masks;          // QOR_HISTORY_FRAMES x kFrMaskWords: per history frame,
                            // the entries that qualify as votes under maskWindow
  DirWindow* maskWindow;    // the settings the masks were made with
};

// Enters currentFaces into the history and decides every face of it into
// resultFaces. Always returns QOR_OK.
int32_t QorFrExec(RecognitionHandleRec* handle);

// Copies what the caller reports of one face: every word but
// recognitionStatus, which belongs to the history. Shared by FrSetDetect and
// FrCurFaces so both take the same words.
void FrCopyReport(FrInfo* dst, const FrInfo* src);

// Empties every vote mask: for a history without entries.
void FrClearVoteMasks(const FrVoteTables* tables);
// Empties the identifier table: once, at creation.
void FrClearIdTable(const FrVoteTables* tables);

}  // namespace qor

#endif  // QOR_RECOGNITION_FR_STABILIZE_H
