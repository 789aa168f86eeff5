// fr_stabilize.cpp - the recognition vote: per tracking identifier, a vote over
// the qualifying faces of the history, and a hold once a user has won it.
#include "fr_stabilize.h"

#include <string.h>

#include "fr_handle.h"

namespace qor {

namespace {

constexpr int32_t kFrPercent = 100;

// A vote needs a face that was detected in its frame (the tracker also keeps
// undetected faces), turned towards the camera and measured confidently, and
// a reported user: -128 and -127 are no answers. The setters keep both
// windows ordered.
bool FrQualifies(const FrInfo& e, const DirWindow& w) {
  return e.detectIndex >= 0 && e.dirConfidence >= w.threshold &&
         InRange(e.dirUD, w.udMin, w.udMax) && InRange(e.dirLR, w.lrMin, w.lrMax) &&
         e.userId != QOR_NO_VALUE && e.userId != QOR_NOT_RECOGNISED;
}

// The first entry of a frame that is a vote for the identifier, or null.
const FrInfo* FrFirstVote(const FrInfoList& frame, int32_t trackingId, const DirWindow& w) {
  for (int32_t i = 0; i < frame.count; ++i) {
    const FrInfo& e = frame.entries[i];
    if (e.trackingId == trackingId && FrQualifies(e, w)) return &e;
  }
  return nullptr;
}

// ---- the vote masks: which entries of a history frame qualify ---------------

uint32_t* FrMaskOf(const FrVoteTables& t, int32_t frame) { return &t.masks[frame * kFrMaskWords]; }

void FrMakeMask(const FrInfoList& frame, const DirWindow& w, uint32_t* mask) {
  for (int32_t k = 0; k < kFrMaskWords; ++k) mask[k] = 0;
  for (int32_t i = 0; i < frame.count; ++i) {
    if (FrQualifies(frame.entries[i], w)) mask[i / kFrMaskBits] |= 1u << (i % kFrMaskBits);
  }
}

// The masks follow their frames one place back, as the headers do.
void FrSlideVoteMasks(const FrVoteTables& t) {
  for (int32_t f = QOR_HISTORY_FRAMES - 1; f > 0; --f) {
    for (int32_t k = 0; k < kFrMaskWords; ++k) FrMaskOf(t, f)[k] = FrMaskOf(t, f - 1)[k];
  }
}

// Frames 1..19 never change once they have left frame 0, so their masks stay
// right until the window changes.
void FrRefreshVoteMasks(const FrInfoList* history, const DirWindow& w, const FrVoteTables& t) {
  if (SameWindow(w, *t.maskWindow)) return;
  for (int32_t f = 1; f < QOR_HISTORY_FRAMES; ++f) FrMakeMask(history[f], w, FrMaskOf(t, f));
  *t.maskWindow = w;
}

// ---- the identifier table of frame 0 ----------------------------------------

uint32_t FrBucketOf(int32_t trackingId) {
  // Fibonacci hashing: the top bits of the product spread neighbouring
  // identifiers over the table.
  return (static_cast<uint32_t>(trackingId) * 0x9E3779B1u) >> (32 - kFrIdBucketBits);
}

// The bucket that holds the identifier, or the empty one where it would go.
FrIdBucket* FrBucket(const FrVoteTables& t, int32_t trackingId) {
  uint32_t b = FrBucketOf(trackingId);
  while (t.buckets[b].slot >= 0 && t.buckets[b].trackingId != trackingId) {
    b = (b + 1) & (kFrIdBuckets - 1);
  }
  return &t.buckets[b];
}

// One slot per distinct identifier of frame 0, and the slot of every entry,
// in the table that is empty between executions. Returns the number of slots.
int32_t FrIndexFrame0(const FrInfoList& frame0, const FrVoteTables& t) {
  int32_t slots = 0;
  for (int32_t r = 0; r < frame0.count; ++r) {
    const int32_t id = frame0.entries[r].trackingId;
    FrIdBucket* bucket = FrBucket(t, id);
    if (bucket->slot < 0) {
      *bucket = FrIdBucket{id, slots++};
      const int32_t b = static_cast<int32_t>(bucket - t.buckets);
      FrSlot& slot = t.slots[bucket->slot];
      slot.bucket = b;
      slot.frame0Entries = 0;
      slot.previous = QOR_NONE;
      slot.collecting = 0;
      slot.voteCount = 0;
      slot.lastVoteFrame = 0;
      slot.held = 0;
    }
    ++t.slots[bucket->slot].frame0Entries;
    t.faceSlot[r] = bucket->slot;
  }
  return slots;
}

// The first entry of frame 1 of every identifier of frame 0, in one pass, and
// whether it holds a user: one that settled or was held in frame 1 is held.
void FrFindPrevious(const FrInfoList& frame1, int32_t slots, const FrVoteTables& t) {
  for (int32_t i = 0; i < frame1.count; ++i) {
    const int32_t s = FrBucket(t, frame1.entries[i].trackingId)->slot;
    if (s >= 0 && t.slots[s].previous < 0) t.slots[s].previous = i;
  }
  for (int32_t s = 0; s < slots; ++s) {
    FrSlot& slot = t.slots[s];
    if (slot.previous < 0) continue;
    const int32_t status = frame1.entries[slot.previous].recognitionStatus;
    slot.held = status == QOR_STATUS_SETTLED || status == QOR_STATUS_HELD;
  }
}

// The votes of frames 1..19 for every identifier that has a face to vote for,
// in one pass over the qualifying entries, newest frame first. Each identifier
// stops at frameCount votes (a frame count of 0 runs over every frame), and
// takes from each frame its first qualifying entry only.
void FrGatherVotes(const FrInfoList* history, int32_t frameCount, const FrVoteTables& t) {
  const FrInfoList& frame0 = history[0];
  int32_t active = 0;
  for (int32_t r = 0; r < frame0.count; ++r) {
    FrSlot& slot = t.slots[t.faceSlot[r]];
    if (slot.collecting == 0 && slot.held == 0 &&
        frame0.entries[r].userId != QOR_NOT_RECOGNISED) {
      slot.collecting = 1;
      ++active;
    }
  }
  const int32_t limit = frameCount > 0 ? frameCount : kFrOlderFrames;
  for (int32_t f = 1; f < QOR_HISTORY_FRAMES && active > 0; ++f) {
    const uint32_t* mask = FrMaskOf(t, f);
    for (int32_t k = 0; k < kFrMaskWords; ++k) {
      for (uint32_t bits = mask[k]; bits != 0; bits &= bits - 1) {
        const int32_t i = k * kFrMaskBits + __builtin_ctz(bits);
        const int32_t s = FrBucket(t, history[f].entries[i].trackingId)->slot;
        if (s < 0) continue;
        FrSlot& slot = t.slots[s];
        if (slot.collecting == 0 || slot.lastVoteFrame == f) continue;
        slot.votes[slot.voteCount] = f << kFrVoteFrameShift | i;
        ++slot.voteCount;
        slot.lastVoteFrame = f;
        if (slot.voteCount == limit) {
          slot.collecting = 0;
          --active;
        }
      }
    }
  }
}

// The votes of one face, newest frame first (one per frame at most), tallied
// as they come: users in the order they first occur, with their counts, and
// the leader so far. Only a strictly greater count takes the lead, and on
// equal counts the user listed first keeps it, so a tie goes to the user voted
// for most recently.
struct FrVotes {
  int32_t count;
  int32_t scoreSum;
  int32_t distinct;
  int32_t leader;  // index into users, or -1 without votes
  int32_t users[QOR_HISTORY_FRAMES];
  int32_t counts[QOR_HISTORY_FRAMES];
};

void FrAddVote(FrVotes* votes, const FrInfo& e) {
  ++votes->count;
  votes->scoreSum += e.recognitionScore;
  int32_t k = 0;
  while (k < votes->distinct && votes->users[k] != e.userId) ++k;
  if (k == votes->distinct) {
    votes->users[k] = e.userId;
    votes->counts[k] = 0;
    ++votes->distinct;
  }
  ++votes->counts[k];
  // The leader of a walk over the final counts: the first of the largest.
  if (votes->leader < 0 || votes->counts[k] > votes->counts[votes->leader] ||
      (votes->counts[k] == votes->counts[votes->leader] && k < votes->leader)) {
    votes->leader = k;
  }
}

// The votes of frame 0 entry r: the first qualifying entry of its identifier
// in frame 0 as it stands now (an earlier entry of the same identifier may
// already carry its decision), then the votes of frames 1..19 gathered for its
// identifier, up to frameCount in all.
void FrCollectVotes(const FrInfoList* history, int32_t r, const DirWindow& w,
                    int32_t frameCount, const FrVoteTables& t, FrVotes* votes) {
  const FrInfoList& frame0 = history[0];
  const FrInfo& entry = frame0.entries[r];
  const FrSlot& slot = t.slots[t.faceSlot[r]];
  votes->count = 0;
  votes->scoreSum = 0;
  votes->distinct = 0;
  votes->leader = -1;
  // An identifier with one entry in frame 0 has the face itself as its only
  // candidate there.
  const FrInfo* current = slot.frame0Entries == 1
                              ? (FrQualifies(entry, w) ? &entry : nullptr)
                              : FrFirstVote(frame0, entry.trackingId, w);
  if (current != nullptr) FrAddVote(votes, *current);
  // The count is checked after each frame, so a frameCount of 0 that frame 0
  // already passes with a vote never stops the collection early.
  if (votes->count == frameCount) return;
  const int32_t wanted = frameCount > 0 ? frameCount - votes->count : slot.voteCount;
  for (int32_t k = 0; k < slot.voteCount && k < wanted; ++k) {
    const int32_t f = slot.votes[k] >> kFrVoteFrameShift;
    const int32_t i = slot.votes[k] & ((1 << kFrVoteFrameShift) - 1);
    FrAddVote(votes, history[f].entries[i]);
  }
}

void FrSetResult(FrResult* r, int32_t userId, int32_t score, int32_t status) {
  r->userId = userId;
  r->recognitionScore = score;
  r->recognitionStatus = status;
}

}  // namespace

void FrCopyReport(FrInfo* dst, const FrInfo* src) {
  dst->detectIndex = src->detectIndex;
  dst->trackingId = src->trackingId;
  dst->dirLR = src->dirLR;
  dst->dirUD = src->dirUD;
  dst->dirRoll = src->dirRoll;
  dst->dirConfidence = src->dirConfidence;
  dst->userId = src->userId;
  dst->recognitionScore = src->recognitionScore;
}

namespace {

// Moves every history frame one older; the oldest frame is lost and its
// entry array becomes frame 0's.
void FrSlideFacesRec(FrInfoList* history) {
  // Only the first count entries of a frame are ever read, so handing frame i's
  // count and array on to frame i + 1 gives the same frames as copying them.
  const FrInfoList oldest = history[QOR_HISTORY_FRAMES - 1];
  for (int32_t f = QOR_HISTORY_FRAMES - 1; f > 0; --f) history[f] = history[f - 1];
  history[0] = oldest;
}

// Copies the current frame into history frame 0, every status -1. The status
// words of currentFaces hold -1 from creation on (FrSetDetect never writes
// them), so whole entries are copied.
void FrCurFaces(FrInfoList* frame0, const FrInfoList* currentFaces) {
  frame0->count = currentFaces->count;
  if (currentFaces->count <= 0) return;
  memcpy(frame0->entries, currentFaces->entries,
         sizeof(FrInfo) * static_cast<size_t>(currentFaces->count));
}

// Decides every face of history frame 0: writes one result per face and the
// decided status (and, once settled or held, user and score) into frame 0.
// The masks of frames 1..19 must match the window; frame 0's is made here.
void FrQorFaceEasy(FrResultList* resultFaces, FrInfoList* history, int32_t dirThreshold,
                   int32_t dirUDMax, int32_t dirUDMin, int32_t dirLRMax, int32_t dirLRMin,
                   int32_t frameCount, int32_t minRatio, const FrVoteTables* tables) {
  const DirWindow window = {dirThreshold, dirUDMin, dirUDMax, dirLRMin, dirLRMax};
  const int32_t required = frameCount * minRatio / kFrPercent;
  FrInfoList& frame0 = history[0];
  resultFaces->count = frame0.count;
  const int32_t slots = FrIndexFrame0(frame0, *tables);
  FrFindPrevious(history[1], slots, *tables);
  FrGatherVotes(history, frameCount, *tables);
  for (int32_t r = 0; r < frame0.count; ++r) {
    FrInfo& entry = frame0.entries[r];
    FrResult& result = resultFaces->entries[r];
    result.trackingId = entry.trackingId;

    // The camera module's "not recognised" ends any hold at once; the face
    // votes again from the next frame on.
    if (entry.userId == QOR_NOT_RECOGNISED) {
      FrSetResult(&result, QOR_NOT_RECOGNISED, QOR_NONE, QOR_STATUS_NONE);
      entry.recognitionScore = QOR_NONE;
      entry.recognitionStatus = QOR_STATUS_NONE;
      continue;
    }

    // Only the previous frame counts: a face missing for one frame loses its
    // hold.
    const FrSlot& slot = tables->slots[tables->faceSlot[r]];
    if (slot.held != 0) {
      const FrInfo& previous = history[1].entries[slot.previous];
      const int32_t userId = previous.userId;
      const int32_t score = previous.recognitionScore;
      FrSetResult(&result, userId, score, QOR_STATUS_HELD);
      entry.userId = userId;
      entry.recognitionScore = score;
      entry.recognitionStatus = QOR_STATUS_HELD;
      continue;
    }

    FrVotes votes;
    FrCollectVotes(history, r, window, frameCount, *tables, &votes);
    if (votes.count == 0) {
      FrSetResult(&result, QOR_NONE, QOR_NONE, QOR_STATUS_NONE);
      entry.recognitionStatus = QOR_STATUS_NONE;
      continue;
    }
    const int32_t leaderId = votes.users[votes.leader];
    if (votes.counts[votes.leader] < required) {
      FrSetResult(&result, leaderId, QOR_NONE, QOR_STATUS_COLLECTING);
      entry.recognitionStatus = QOR_STATUS_COLLECTING;
      continue;
    }
    // The decided user and score replace the report in the history, so a
    // later re-vote of this face finds them.
    // The mean covers every vote, whichever user it names.
    const int32_t mean = votes.scoreSum / votes.count;
    FrSetResult(&result, leaderId, mean, QOR_STATUS_SETTLED);
    entry.userId = leaderId;
    entry.recognitionScore = mean;
    entry.recognitionStatus = QOR_STATUS_SETTLED;
  }
  // Frame 0 is final now: a held face that reported no user carries the held
  // one and may vote from here on.
  FrMakeMask(frame0, window, FrMaskOf(*tables, 0));
  for (int32_t s = 0; s < slots; ++s) tables->buckets[tables->slots[s].bucket].slot = QOR_NONE;
}

}  // namespace

void FrClearIdTable(const FrVoteTables* tables) {
  for (int32_t b = 0; b < kFrIdBuckets; ++b) tables->buckets[b].slot = QOR_NONE;
}

void FrClearVoteMasks(const FrVoteTables* tables) {
  for (int32_t k = 0; k < QOR_HISTORY_FRAMES * kFrMaskWords; ++k) tables->masks[k] = 0;
}

int32_t QorFrExec(RecognitionHandleRec* handle) {
  const FrVoteTables tables = FrVoteTablesOf(handle);
  const DirWindow window = WindowOf(handle);
  FrSlideFacesRec(handle->history);
  FrSlideVoteMasks(tables);
  FrCurFaces(&handle->history[0], &handle->currentFaces);
  FrRefreshVoteMasks(handle->history, window, tables);
  FrQorFaceEasy(&handle->resultFaces, handle->history, handle->dirThreshold, handle->dirUDMax,
                handle->dirUDMin, handle->dirLRMax, handle->dirLRMin, handle->frameCount,
                handle->minRatio, &tables);
  return QOR_OK;
}

}  // namespace qor
