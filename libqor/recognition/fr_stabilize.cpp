// fr_stabilize.cpp - the recognition vote: per tracking identifier, a vote over
// the qualifying faces of the history, and a hold once a user has won it.
#include "fr_stabilize.h"

#include <string.h>

#include "fr_handle.h"

namespace qor {

namespace {

constexpr int32_t kFrPercent = 100;

// A vote needs an entry inside the direction window and a reported user:
// -128 and -127 are no answers.
bool FrQualifies(const FrInfo& e, const DirWindow& w) {
  return InDirWindow(e, w) && e.userId != QOR_NO_VALUE && e.userId != QOR_NOT_RECOGNISED;
}

// The first entry of a frame that is a vote for the identifier, or null.
const FrInfo* FrFirstVote(const FrInfoList& frame, int32_t trackingId, const DirWindow& w) {
  for (int32_t i = 0; i < frame.count; ++i) {
    const FrInfo& e = frame.entries[i];
    if (e.trackingId == trackingId && FrQualifies(e, w)) return &e;
  }
  return nullptr;
}

// A face whose previous entry settled or was held holds its user.
bool FrHolds(const FrInfo& previous) { return IsHeldStatus(previous.recognitionStatus); }

// ---- the vote masks: which entries of a history frame qualify ---------------

void FrMakeMask(const FrInfoList& frame, const DirWindow& w, uint32_t* mask) {
  for (int32_t k = 0; k < kFrMaskWords; ++k) mask[k] = 0;
  for (int32_t i = 0; i < frame.count; ++i) {
    if (FrQualifies(frame.entries[i], w)) mask[i / kFrMaskBits] |= 1u << (i % kFrMaskBits);
  }
}

// The mask of the frame at place p (not frame 0's), made on first use: frames
// 1..19 never change once they have left frame 0, so a mask stays right until
// the window changes (FrGatherVotes then forgets every mask) or its place
// passes to a new frame 0 (FrSlideFacesRec).
const uint32_t* FrVoteMask(int32_t p, FrState* s) {
  if ((s->masksMade >> p & 1u) == 0) {
    FrMakeMask(s->history.headers[p], s->maskWindow, s->masks[p]);
    s->masksMade |= 1u << p;
  }
  return s->masks[p];
}

// ---- the identifier index of frame 0 ----------------------------------------

// The slot of the identifier of `id` in frame 0 (its first entry), or -1.
int32_t FrSlotOf(const FrVoteTables& t, const FrInfoList& frame0, int32_t id) {
  return IdIndexFind(t.index, t.indexBits, frame0, id);
}

// Indexes frame 0 and starts one slot per distinct identifier, at its first
// entry. Returns the number of slots.
int32_t FrIndexFrame0(const FrInfoList& frame0, const FrVoteTables& t) {
  const int32_t slots = IdIndexBuild(t.index, t.indexBits, frame0, t.first);
  for (int32_t r = 0; r < frame0.count; ++r) {
    FrSlot& slot = t.slots[t.first[r]];
    if (t.first[r] == r) {
      slot.frame0Entries = 0;
      slot.previous = QOR_NONE;
      slot.collecting = 0;
      slot.voteCount = 0;
      slot.lastVotePlace = QOR_NONE;
    }
    ++slot.frame0Entries;
  }
  return slots;
}

// For every entry of frame 0, the entry of frame 1 it holds from (the first
// one of its identifier, when that settled or was held), into t.holdFrom, and
// whether an identifier repeats in frame 0. Returns whether frame 0 was
// indexed.
bool FrLinkPrevious(const FrInfoList& frame0, const FrInfoList& frame1, const FrVoteTables& t) {
  FrState& s = *t.state;
  if (SamePlaces(s.distinct[1] != 0, frame0, frame1)) {
    for (int32_t r = 0; r < frame0.count; ++r) {
      t.holdFrom[r] = FrHolds(frame1.entries[r]) ? r : QOR_NONE;
    }
    s.distinct[0] = 1;
    return false;
  }
  const int32_t slots = FrIndexFrame0(frame0, t);
  s.distinct[0] = slots == frame0.count ? 1 : 0;
  for (int32_t i = 0; i < frame1.count; ++i) {
    const int32_t k = FrSlotOf(t, frame0, frame1.entries[i].trackingId);
    if (k >= 0 && t.slots[k].previous < 0) t.slots[k].previous = i;
  }
  for (int32_t r = 0; r < frame0.count; ++r) {
    const int32_t p = t.slots[t.first[r]].previous;
    t.holdFrom[r] = p >= 0 && FrHolds(frame1.entries[p]) ? p : QOR_NONE;
  }
  return true;
}

// The votes of frames 1..19 for every identifier that has a face to vote for
// from entry first on, in one pass over the qualifying entries, newest frame
// first. The entries before first do not vote (they hold or were not
// recognised), and an identifier holds in all its entries or in none, so every
// identifier that votes has an entry from first on. Each identifier stops at
// frameCount votes (a frame count of 0 runs over every frame), and takes from
// each frame its first qualifying entry only.
void FrGatherVotes(const FrInfoList& frame0, int32_t first, const DirWindow& w,
                   int32_t frameCount, const FrVoteTables& t) {
  FrState& s = *t.state;
  if (!SameWindow(w, s.maskWindow)) {
    s.masksMade = 0;
    s.maskWindow = w;
  }
  int32_t active = 0;
  for (int32_t r = first; r < frame0.count; ++r) {
    FrSlot& slot = t.slots[t.first[r]];
    if (slot.collecting == 0 && frame0.entries[r].userId != QOR_NOT_RECOGNISED &&
        t.holdFrom[r] < 0) {
      slot.collecting = 1;
      ++active;
    }
  }
  const int32_t limit = frameCount > 0 ? frameCount : kFrOlderFrames;
  for (int32_t f = 1; f < QOR_HISTORY_FRAMES && active > 0; ++f) {
    const int32_t p = s.history.Place(f);
    const FrInfo* entries = s.history.headers[p].entries;
    const uint32_t* mask = FrVoteMask(p, &s);
    for (int32_t k = 0; k < kFrMaskWords; ++k) {
      for (uint32_t bits = mask[k]; bits != 0; bits &= bits - 1) {
        const int32_t i = k * kFrMaskBits + __builtin_ctz(bits);
        const int32_t n = FrSlotOf(t, frame0, entries[i].trackingId);
        if (n < 0) continue;
        FrSlot& slot = t.slots[n];
        if (slot.collecting == 0 || slot.lastVotePlace == p) continue;
        QOR_ASSERT(slot.voteCount < kFrOlderFrames);
        slot.votes[slot.voteCount] = p << kFrVotePlaceShift | i;
        ++slot.voteCount;
        slot.lastVotePlace = p;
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
void FrCollectVotes(const FrInfoList& frame0, int32_t r, const DirWindow& w, int32_t frameCount,
                    const FrVoteTables& t, FrVotes* votes) {
  const FrInfo& entry = frame0.entries[r];
  const FrSlot& slot = t.slots[t.first[r]];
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
  int32_t n = slot.voteCount;
  if (frameCount > 0 && frameCount - votes->count < n) n = frameCount - votes->count;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t p = slot.votes[k] >> kFrVotePlaceShift;
    const int32_t i = slot.votes[k] & ((1 << kFrVotePlaceShift) - 1);
    FrAddVote(votes, t.state->history.headers[p].entries[i]);
  }
}

void FrSetResult(FrResult* r, int32_t userId, int32_t score, int32_t status) {
  r->userId = userId;
  r->recognitionScore = score;
  r->recognitionStatus = status;
}

// Moves every history frame one older; the oldest frame is lost and its
// entry array becomes frame 0's.
void FrSlideFacesRec(FrState* s) {
  // The ring turns back one place: the oldest frame's place is frame 0's now,
  // and every other frame is one older without a header moving. Only the
  // first count entries of a frame are ever read, so the array that comes
  // with the place serves the new frame 0 as well as a copy would.
  s->history.Turn();
  // Its mask was the dropped frame's; the new frame 0 has none until it is
  // needed.
  s->masksMade &= ~(1u << s->history.Place(0));
  s->distinct[1] = s->distinct[0];
  s->distinct[0] = 0;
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
void FrQorFaceEasy(FrResultList* resultFaces, const DirWindow& window, int32_t frameCount,
                   int32_t minRatio, const FrVoteTables* tables) {
  const HistoryRing<FrInfoList>& history = tables->state->history;
  FrInfoList& frame0 = history[0];
  const FrInfoList& frame1 = history[1];
  resultFaces->count = frame0.count;
  bool indexed = FrLinkPrevious(frame0, frame1, *tables);
  bool gathered = false;
  int32_t required = 0;  // the votes the leader needs, once there is a vote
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
    const int32_t p = tables->holdFrom[r];
    if (p >= 0) {
      const int32_t userId = frame1.entries[p].userId;
      const int32_t score = frame1.entries[p].recognitionScore;
      FrSetResult(&result, userId, score, QOR_STATUS_HELD);
      entry.userId = userId;
      entry.recognitionScore = score;
      entry.recognitionStatus = QOR_STATUS_HELD;
      continue;
    }

    // The first face that votes gathers the votes of all that follow; the
    // older frames do not change while frame 0 is decided.
    if (!gathered) {
      if (!indexed) {
        FrIndexFrame0(frame0, *tables);
        indexed = true;
      }
      FrGatherVotes(frame0, r, window, frameCount, *tables);
      required = frameCount * minRatio / kFrPercent;
      gathered = true;
    }
    FrVotes votes;
    FrCollectVotes(frame0, r, window, frameCount, *tables, &votes);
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
    // The mean covers every vote, whichever user it names; at most
    // QOR_HISTORY_FRAMES votes are collected.
    const int32_t mean = SampleMean(votes.scoreSum, votes.count);
    FrSetResult(&result, leaderId, mean, QOR_STATUS_SETTLED);
    entry.userId = leaderId;
    entry.recognitionScore = mean;
    entry.recognitionStatus = QOR_STATUS_SETTLED;
  }
}

}  // namespace

void FrForgetVoteState(FrState* state) {
  state->masksMade = 0;
  state->distinct[0] = 0;
  state->distinct[1] = 0;
}

void FrInitVoteState(FrState* state, FrInfoList* headers) {
  FrForgetVoteState(state);
  state->history = HistoryRing<FrInfoList>{headers, 0};
  state->maskWindow = DirWindow{};
}

int32_t QorFrExec(RecognitionHandleRec* handle) {
  const FrVoteTables& tables = handle->votes;
  FrSlideFacesRec(tables.state);
  FrCurFaces(&tables.state->history[0], &handle->currentFaces);
  // Every loop over a frame's entries relies on it.
  QOR_ASSERT(RingCountsFit(tables.state->history, handle->maxFaces));
  FrQorFaceEasy(&handle->resultFaces, WindowOf(handle), handle->frameCount, handle->minRatio,
                &tables);
  return QOR_OK;
}

}  // namespace qor
