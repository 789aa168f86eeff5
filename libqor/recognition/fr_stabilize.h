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

// A reference to a history entry that stays right while the ring turns: the
// stamp of the entry's frame (frames entered so far, modulo 2^kFrStampBits)
// above the entry's cell in the per-entry tables (place * maxFaces + index).
// A reference to a frame that has left the history (FrCellOf) or kFrNoEntry
// refers to nothing.
constexpr int32_t kFrCellBits = 10;
constexpr int32_t kFrStampBits = 31 - kFrCellBits;
constexpr uint32_t kFrStampMask = (1u << kFrStampBits) - 1u;
constexpr int32_t kFrCellMask = (1 << kFrCellBits) - 1;
constexpr int32_t kFrNoEntry = -1;
static_assert(QOR_HISTORY_FRAMES * QOR_MAX_FACES <= (1 << kFrCellBits),
              "a cell must fit below the stamp");

// The identifier map is emptied and made again at least this often (in
// frames), far within the wrap of the stamps.
constexpr int32_t kFrMapRenewal = 1 << 19;
static_assert(kFrMapRenewal < static_cast<int32_t>(kFrStampMask / 2),
              "renewed well before the stamps wrap");

// One slot of the identifier map: an identifier met in the history and the
// first entry of it in the newest frame that holds it; kFrNoEntry marks an
// empty slot.
struct FrIdSlot {
  int32_t id;
  int32_t ref;
};
static_assert(sizeof(FrIdSlot) == 2 * sizeof(int32_t), "FrIdSlot is 2 int32");

// What the vote keeps from one execution to the next. Per history entry
// (the arrays of FrVoteTables, maxFaces per ring place) it keeps where its
// identifier was last seen before its frame, and, under chainWindow, the
// identifier's newest vote in its frame or older (head) and in the frames
// older than its own (tail). An identifier's votes, newest first, are so a
// chain: head, then the tail of each vote in turn. Frames 1..19 never change,
// so their chains stay right until the window changes; they are made when a
// face first votes, for the frames that entered since (pending).
struct FrState {
  // The history frames in age order (the handle's headers as a ring).
  HistoryRing<FrInfoList> history;
  uint32_t stamp;  // the stamp of frame 0; frame f has stamp - f
  // Frames 1..pending have no chains yet; those older have them under
  // chainWindow.
  int32_t pending;
  DirWindow chainWindow;
  // Bit p: the frame at ring place p holds no tracking identifier twice.
  // Clear when one does or that is not known.
  uint32_t distinct;
  // Bit p: the frame at ring place p holds its identifiers at the places they
  // have in the frame before it, so each entry saw its identifier at its own
  // index there; its seen links are written only if the identifier map takes
  // the frame in later (FrMapCatchUp), and are not read.
  uint32_t samePlaces;
  // The identifier map holds every frame but 1..mapLag, in mapUsed slots; it
  // was emptied when frame 0 had the stamp mapBuilt.
  int32_t mapLag;
  uint32_t mapBuilt;
  int32_t mapUsed;
  // The rule of the last execution that voted (stamped ruleStamp): its
  // window is chainWindow, its frame count and votes required these;
  // ruleKept when the execution before it voted under the same rule.
  uint32_t ruleStamp;
  int32_t ruleFrameCount;
  int32_t ruleRequired;
  bool ruleKept;
};

// The workspace regions that follow the result entries, each kept by the
// carving (fr_handle): the state, the entry links and the identifier map.
struct FrVoteTables {
  FrState* state;
  FrInfo* entries;  // the entries of every history frame, per place and entry
  int32_t* seen;   // per place and entry: the first entry of its identifier in
                   // the newest older frame that holds it (kFrNoEntry or a
                   // reference to a frame gone when none does)
  int32_t* head;   // per place and entry: see FrState
  int32_t* tail;   // per place and entry: see FrState
  // Per place and entry, for an entry that voted without settling: its
  // leader, and the reference of the oldest vote it counted, its own
  // included (-1 without votes).
  int32_t* leader;
  int32_t* oldest;
  int32_t stride;  // entries per place in the six above: maxFaces
  // The identifier map: open addressing over 2^mapBits slots.
  FrIdSlot* map;
  int32_t mapBits;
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

// The state for a history without entries: no chain made, nothing known of
// its identifiers.
void FrForgetVoteState(FrState* state);
// The whole state at creation: the above, and frame 0 at place 0 of the
// handle's headers.
void FrInitVoteState(FrState* state, FrInfoList* headers);

}  // namespace qor

#endif  // QOR_RECOGNITION_FR_STABILIZE_H
