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
[[gnu::always_inline]] inline bool FrQualifies(const FrInfo& e, const DirWindow& w) {
  return InDirWindow(e, w) && e.userId != QOR_NO_VALUE && e.userId != QOR_NOT_RECOGNISED;
}

// The first entry of a frame that is a vote for the identifier, or -1.
// Asked only of frames that repeat an identifier: out of line.
[[gnu::noinline]] int32_t FrFirstVote(const FrInfoList& frame, int32_t trackingId,
                                      const DirWindow& w) {
  for (int32_t i = 0; i < frame.count; ++i) {
    const FrInfo& e = frame.entries[i];
    if (e.trackingId == trackingId && FrQualifies(e, w)) return i;
  }
  return -1;
}

// A face whose previous entry settled or was held holds its user.
bool FrHolds(const FrInfo& previous) { return IsHeldStatus(previous.recognitionStatus); }

// ---- references to history entries ------------------------------------------

// The reference to the entry in `cell` (FrVoteTables) of the frame stamped
// `stamp`.
int32_t FrEntryRef(uint32_t stamp, int32_t cell) {
  return static_cast<int32_t>((stamp & kFrStampMask) << kFrCellBits) | cell;
}

// The cell of the entry that ref points to, frame 0 stamped `stamp`, or -1
// when it points to nothing: kFrNoEntry, or a frame beyond the 19 older
// ones, whose place a newer frame has taken. References point only into
// frames older than the entry that holds them, and are read while that entry
// is in the history: a chain's at most 38 frames back (FrMakeChains stores
// none that has left the history), a seen link taken from the identifier map
// at most kFrMapRenewal + 38, far below the stamp's wrap.
int32_t FrCellOf(uint32_t stamp, int32_t ref) {
  if (ref < 0) return -1;
  const uint32_t age = (stamp - static_cast<uint32_t>(ref >> kFrCellBits)) & kFrStampMask;
  return age < QOR_HISTORY_FRAMES ? (ref & kFrCellMask) : -1;
}

// The reference to entry 0 of frame f; entry i is i above it.
int32_t FrFrameRef(const FrVoteTables& t, int32_t f) {
  const FrState& s = *t.state;
  return FrEntryRef(s.stamp - static_cast<uint32_t>(f), s.history.Place(f) * t.stride);
}

// The chains of frame f: per entry, the newest vote of its identifier in the
// frames older than f (the head where it was last seen), and in f itself or
// older. A frame whose identifiers are known to be distinct has each entry as
// the only candidate of its identifier; otherwise the first qualifying entry
// of the identifier is searched.
void FrMakeChains(int32_t f, const DirWindow& window, const FrVoteTables& t) {
  // Locals, which the stores into the tables cannot change.
  const DirWindow w = window;
  const FrState& s = *t.state;
  const uint32_t stamp = s.stamp;
  const int32_t p = s.history.Place(f);
  const FrInfo* entries = s.history.headers[p].entries;
  const int32_t count = s.history.headers[p].count;
  const bool distinct = (s.distinct >> p & 1u) != 0;
  const int32_t base = p * t.stride;
  const int32_t* seen = t.seen + base;
  int32_t* heads = t.head;
  int32_t* tails = t.tail + base;
  const int32_t here = FrFrameRef(t, f);
  // A frame at the places of the one before it saw entry i's identifier at
  // entry i there (FrLinkPrevious), and frame 19's before it is gone.
  const bool same = (s.samePlaces >> p & 1u) != 0;
  const int32_t older = same && f < kFrOlderFrames ? FrFrameRef(t, f + 1) : kFrNoEntry;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t cell = FrCellOf(stamp, same ? (older < 0 ? older : older + i) : seen[i]);
    int32_t head = cell < 0 ? kFrNoEntry : heads[cell];
    // A vote that has left the history counts no more: without this, a face
    // that stays without a vote would carry its last one on for ever, until
    // the stamps wrap and it reads as recent.
    if (FrCellOf(stamp, head) < 0) head = kFrNoEntry;
    tails[i] = head;
    if (distinct) {
      if (FrQualifies(entries[i], w)) head = here + i;
    } else {
      const int32_t vote = FrFirstVote(s.history.headers[p], entries[i].trackingId, w);
      if (vote >= 0) head = here + vote;
    }
    heads[base + i] = head;
  }
}

// ---- the identifier map -----------------------------------------------------

// The probe tests of the map for `id`.
struct FrMapTests {
  const FrIdSlot* map;
  int32_t id;
  [[gnu::always_inline]] bool Empty(uint32_t s) const { return map[s].ref == kFrNoEntry; }
  [[gnu::always_inline]] bool Holds(uint32_t s) const { return map[s].id == id; }
};

// The map's slot of `id`, or the empty slot where it would go. At most half
// the slots are used (FrMapCatchUp), so a probe meets an empty one soon.
FrIdSlot* FrMapSlot(FrIdSlot* map, int32_t bits, int32_t id) {
  return &map[ProbeSlot(id, bits, FrMapTests{map, id})];
}

// Enters frame f into the map, its entries in order, so that each identifier
// names its first entry there, and gives each entry where its identifier was
// seen before (kFrNoEntry when not in the map), a repeated identifier the same
// as its first entry. Returns whether no identifier repeats in the frame.
bool FrMapEnter(const FrVoteTables& t, int32_t f) {
  // Locals, which the stores into the map cannot change.
  FrState& s = *t.state;
  const FrInfo* entries = s.history[f].entries;
  const int32_t count = s.history[f].count;
  int32_t* seen = t.seen + s.history.Place(f) * t.stride;
  FrIdSlot* map = t.map;
  const int32_t bits = t.mapBits;
  const int32_t here = FrFrameRef(t, f);
  bool distinct = true;
  int32_t added = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = entries[i].trackingId;
    FrIdSlot* slot = FrMapSlot(map, bits, id);
    const int32_t last = slot->ref;
    if (last >= 0 && (last >> kFrCellBits) == (here >> kFrCellBits)) {
      distinct = false;
      seen[i] = seen[last - here];
      continue;
    }
    if (last == kFrNoEntry) {
      slot->id = id;
      ++added;
    }
    slot->ref = here + i;
    // A reference into a frame gone is kept as it is: every reader asks
    // FrCellOf, and it names no entry of frame 1.
    seen[i] = last;
  }
  s.mapUsed += added;
  return distinct;
}

// Brings the map up to frame 0: enters the frames that passed by at the
// places of the one before them (FrLinkPrevious), oldest first, then frame 0.
// The map is emptied and made again from the whole history when that is as
// cheap, when it might fill beyond half its slots, and before the stamps of
// identifiers long gone could wrap and look recent: between two calls that
// keep the map at most 19 frames pass (a longer lag empties it), so the age
// of the map is seen long before it wraps.
bool FrMapCatchUp(const FrVoteTables& t) {
  FrState& s = *t.state;
  const int32_t slots = 1 << t.mapBits;
  if (s.mapLag == kFrOlderFrames || s.mapUsed + (s.mapLag + 1) * t.stride > slots / 2 ||
      ((s.stamp - s.mapBuilt) & kFrStampMask) >= kFrMapRenewal) {
    for (int32_t k = 0; k < slots; ++k) t.map[k].ref = kFrNoEntry;
    s.mapUsed = 0;
    s.mapBuilt = s.stamp;
    s.mapLag = kFrOlderFrames;
  }
  for (int32_t f = s.mapLag; f >= 1; --f) FrMapEnter(t, f);
  s.mapLag = 0;
  return FrMapEnter(t, 0);
}

// Where each entry of frame 0 saw its identifier before (t.seen): the first
// entry of it in frame 1, else in the newest older frame that holds it. When
// frame 0 holds its identifiers at the places they have in frame 1
// (SamePlaces), entry r's is entry r of frame 1, known without t.seen or the
// map; otherwise the map tells. Returns whether the map was asked.
bool FrLinkPrevious(const FrInfoList& frame0, const FrInfoList& frame1, const FrVoteTables& t) {
  FrState& s = *t.state;
  const uint32_t bit0 = 1u << s.history.newest;
  if (SamePlaces((s.distinct >> s.history.Place(1) & 1u) != 0, frame0, frame1)) {
    s.distinct |= bit0;
    s.samePlaces |= bit0;
    if (s.mapLag < kFrOlderFrames) ++s.mapLag;
    return false;
  }
  if (FrMapCatchUp(t)) s.distinct |= bit0;
  return true;
}

// Makes the chains of the frames that lack them, oldest first so that each
// frame finds those of the older ones; all of them after a change of window.
// Returns whether the window is the one of the last execution that voted,
// which made chains under it.
bool FrChainHistory(const DirWindow& w, const FrVoteTables& t) {
  FrState& s = *t.state;
  const bool kept = SameWindow(w, s.chainWindow);
  if (!kept) {
    s.chainWindow = w;
    s.pending = kFrOlderFrames;
  }
  for (int32_t f = s.pending; f >= 1; --f) FrMakeChains(f, w, t);
  s.pending = 0;
  return kept;
}

// The votes of one face, newest frame first (one per frame at most).
struct FrVotes {
  int32_t count;
  int32_t scoreSum;
  int32_t oldest;  // the reference of the oldest vote, or -1 without votes
  int32_t users[QOR_HISTORY_FRAMES];
};

void FrAddVote(FrVotes* votes, const FrInfo& e) {
  votes->users[votes->count] = e.userId;
  ++votes->count;
  votes->scoreSum += e.recognitionScore;
}

// The leader of the votes and its count (0 without votes): walking the users
// in the order they first occur, only a strictly greater count takes the
// lead, so a tie goes to the user voted for most recently. The votes from a
// user's first one on are all its votes, and a later one counts fewer, which
// the first already beat; once the lead is at least the votes left, nothing
// behind can take it.
int32_t FrLeader(const FrVotes& votes, int32_t* leaderId) {
  int32_t best = 0;
  for (int32_t k = 0; k < votes.count && best < votes.count - k; ++k) {
    int32_t n = 1;
    for (int32_t j = k + 1; j < votes.count; ++j) n += votes.users[j] == votes.users[k] ? 1 : 0;
    if (n > best) {
      best = n;
      *leaderId = votes.users[k];
    }
  }
  return best;
}

// The votes of frame 0 entry r: the first qualifying entry of its identifier
// in frame 0 as it stands now (an earlier entry of the same identifier may
// already carry its decision), then its chain through frames 1..19, up to
// frameCount in all.
void FrCollectVotes(const FrInfoList& frame0, int32_t r, int32_t seenRef, bool single,
                    bool qualifies, const DirWindow& w, int32_t frameCount,
                    const FrVoteTables& t, FrVotes* votes) {
  const FrInfo& entry = frame0.entries[r];
  const FrState& s = *t.state;
  votes->count = 0;
  votes->scoreSum = 0;
  votes->oldest = -1;
  // An identifier with one entry in frame 0 has the face itself as its only
  // candidate there.
  const int32_t current = single ? (qualifies ? r : -1) : FrFirstVote(frame0, entry.trackingId, w);
  if (current >= 0) {
    FrAddVote(votes, frame0.entries[current]);
    votes->oldest = FrEntryRef(s.stamp, s.history.newest * t.stride + current);
  }
  // The count is checked after each frame, so a frameCount of 0 that frame 0
  // already passes with a vote never stops the collection early.
  if (votes->count == frameCount) return;
  const int32_t limit = frameCount > 0 ? frameCount : QOR_HISTORY_FRAMES;
  const int32_t seen = FrCellOf(s.stamp, seenRef);
  int32_t ref = seen < 0 ? kFrNoEntry : t.head[seen];
  while (votes->count < limit) {
    const int32_t cell = FrCellOf(s.stamp, ref);
    if (cell < 0) return;
    FrAddVote(votes, t.entries[cell]);
    votes->oldest = ref;
    ref = t.tail[cell];
  }
}

void FrSetResult(FrResult* r, int32_t userId, int32_t score, int32_t status) {
  r->userId = userId;
  r->recognitionScore = score;
  r->recognitionStatus = status;
}

// Takes the rule of this execution's votes into the state: the window
// (chainWindow, FrChainHistory), the votes collected at most and the votes
// the leader needs to settle; ruleKept tells whether the previous execution
// voted under the same rule.
void FrTakeRule(bool windowKept, int32_t frameCount, int32_t required, FrState* s) {
  const uint32_t both = 1u << s->history.newest | 1u << s->history.Place(1);
  s->ruleKept = windowKept && s->ruleStamp == s->stamp - 1u && frameCount == s->ruleFrameCount &&
                required == s->ruleRequired && (s->distinct & both) == both;
  s->ruleStamp = s->stamp;
  s->ruleFrameCount = frameCount;
  s->ruleRequired = required;
}

// Out of line on 32-bit ARM, so that the loop over the faces, where most
// faces hold, keeps its registers.
#if defined(__arm__)
#define QOR_FR_VOTE_ATTRIBUTES [[gnu::noinline]]
#else
#define QOR_FR_VOTE_ATTRIBUTES
#endif

// Whether a frame 0 entry that gives no vote, whose identifier is at cell
// `before` in frame 1, has the votes it had there: under the rule of the previous
// execution (ruleKept), when it voted there without settling and the oldest vote it
// counted is still in the history. Its votes then are those of frame 1's
// entry, its own vote there (now the head of the chain) and the same chain
// after it, and the newer frame adds none. (With 0 votes required, or a
// frame count of 0, a decision that did not settle had no votes, and has none
// again.) Both frames must hold no identifier twice, so that each entry is
// its identifier's only candidate.
bool FrSameVotes(int32_t before, const FrVoteTables& t) {
  const FrState& s = *t.state;
  if (!s.ruleKept || before < 0) return false;
  const int32_t oldest = t.oldest[before];
  return t.entries[before].recognitionStatus <= QOR_STATUS_COLLECTING &&
         t.entries[before].userId != QOR_NOT_RECOGNISED &&
         (oldest < 0 || FrCellOf(s.stamp, oldest) >= 0);
}

// Decides frame 0 entry r by its votes under the rule FrTakeRule took;
// seenRef is where its identifier was seen before, `before` the cell of its
// entry in frame 1 or -1.
QOR_FR_VOTE_ATTRIBUTES void FrVoteFace(const FrInfoList& frame0, int32_t r, int32_t seenRef,
                                       int32_t before, const FrVoteTables& t, FrResult* result) {
  FrInfo& entry = frame0.entries[r];
  const FrState& s = *t.state;
  const int32_t cell = s.history.newest * t.stride + r;
  int32_t status = QOR_STATUS_NONE;
  int32_t leaderId = QOR_NONE;
  const DirWindow& w = s.chainWindow;
  const bool qualifies = FrQualifies(entry, w);
  if (!qualifies && FrSameVotes(before, t)) {
    // The decision of frame 1 again.
    status = t.entries[before].recognitionStatus;
    leaderId = t.leader[before];
    t.oldest[cell] = t.oldest[before];
  } else {
    const bool single = (s.distinct >> s.history.newest & 1u) != 0;
    FrVotes votes;
    FrCollectVotes(frame0, r, seenRef, single, qualifies, w, s.ruleFrameCount, t, &votes);
    const int32_t lead = FrLeader(votes, &leaderId);
    if (votes.count > 0 && lead >= s.ruleRequired) {
      // The decided user and score replace the report in the history, so a
      // later re-vote of this face finds them.
      // The mean covers every vote, whichever user it names; at most
      // QOR_HISTORY_FRAMES votes are collected.
      const int32_t mean = SampleMean(votes.scoreSum, votes.count);
      FrSetResult(result, leaderId, mean, QOR_STATUS_SETTLED);
      entry.userId = leaderId;
      entry.recognitionScore = mean;
      entry.recognitionStatus = QOR_STATUS_SETTLED;
      return;
    }
    if (votes.count > 0) status = QOR_STATUS_COLLECTING;
    t.oldest[cell] = votes.oldest;
  }
  t.leader[cell] = leaderId;
  entry.recognitionStatus = status;
  if (status == QOR_STATUS_NONE) leaderId = QOR_NONE;
  FrSetResult(result, leaderId, QOR_NONE, status);
}

// Moves every history frame one older; the oldest frame is lost and its
// entry array becomes frame 0's.
void FrSlideFacesRec(FrState* s) {
  // The ring turns back one place: the oldest frame's place is frame 0's now,
  // and every other frame is one older without a header moving. Only the
  // first count entries of a frame are ever read, so the array that comes
  // with the place serves the new frame 0 as well as a copy would.
  s->history.Turn();
  ++s->stamp;
  // The new frame 1 has no chains yet; the new frame 0 is not known.
  if (s->pending < kFrOlderFrames) ++s->pending;
  s->distinct &= ~(1u << s->history.newest);
  s->samePlaces &= ~(1u << s->history.newest);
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

// Decides every face of history frame 0 under the handle's settings (read
// once a face votes): writes one result per face and the decided status (and,
// once settled or held, user and score) into frame 0.
void FrQorFaceEasy(FrResultList* resultFaces, const RecognitionHandleRec& settings,
                   const FrVoteTables* tables) {
  const HistoryRing<FrInfoList>& history = tables->state->history;
  FrInfoList& frame0 = history[0];
  const FrInfoList& frame1 = history[1];
  resultFaces->count = frame0.count;
  const bool indexed = FrLinkPrevious(frame0, frame1, *tables);
  bool chained = false;
  // Locals, which the stores into entries and results cannot change.
  const int32_t* seen = tables->seen + history.newest * tables->stride;
  // Frame 1's entry 0: its reference, and its cell below the stamp.
  const int32_t frame1Ref = FrFrameRef(*tables, 1);
  const int32_t count = frame0.count;
  const int32_t stride = tables->stride;
  FrInfo* entries = frame0.entries;
  const FrInfo* before = frame1.entries;
  FrResult* results = resultFaces->entries;
  for (int32_t r = 0; r < count; ++r) {
    FrInfo& entry = entries[r];
    FrResult& result = results[r];
    result.trackingId = entry.trackingId;
    // The entry of frame 1 it was seen in: a reference into an other frame
    // differs from frame 1's by a whole stamp, beyond every entry index.
    int32_t p = r;
    if (indexed) {
      p = seen[r] - frame1Ref;
      if (!InRange(p, 0, stride - 1)) p = QOR_NONE;
    }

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
    if (p >= 0 && FrHolds(before[p])) {
      const int32_t userId = before[p].userId;
      const int32_t score = before[p].recognitionScore;
      FrSetResult(&result, userId, score, QOR_STATUS_HELD);
      entry.userId = userId;
      entry.recognitionScore = score;
      entry.recognitionStatus = QOR_STATUS_HELD;
      continue;
    }

    // The first face that votes completes the chains; the older frames do
    // not change while frame 0 is decided.
    if (!chained) {
      const int32_t frameCount = settings.frameCount;
      FrTakeRule(FrChainHistory(WindowOf(&settings), *tables), frameCount,
                 frameCount * settings.minRatio / kFrPercent, tables->state);
      chained = true;
    }
    FrVoteFace(frame0, r, indexed ? seen[r] : frame1Ref + r,
               p < 0 ? p : (frame1Ref & kFrCellMask) + p, *tables, &result);
  }
}

}  // namespace

void FrForgetVoteState(FrState* state) {
  // Every frame is empty: whatever the window, the chains are remade as the
  // frames fill.
  state->pending = kFrOlderFrames;
  state->distinct = 0;
  state->samePlaces = 0;
  // Every identifier in the map is gone: it is made anew.
  state->mapLag = kFrOlderFrames;
}

void FrInitVoteState(FrState* state, FrInfoList* headers) {
  state->stamp = 0;
  FrForgetVoteState(state);
  state->history = HistoryRing<FrInfoList>{headers, 0};
  state->chainWindow = DirWindow{};
  // No execution has voted yet.
  state->ruleStamp = state->stamp - 1u;
  state->ruleFrameCount = -1;
  state->ruleRequired = -1;
  state->mapUsed = 0;
  state->mapBuilt = 0;
}

int32_t QorFrExec(RecognitionHandleRec* handle) {
  const FrVoteTables& tables = handle->votes;
  FrSlideFacesRec(tables.state);
  FrCurFaces(&tables.state->history[0], &handle->currentFaces);
  // Every loop over a frame's entries relies on it.
  QOR_ASSERT(RingCountsFit(tables.state->history, handle->maxFaces));
  FrQorFaceEasy(&handle->resultFaces, *handle, &tables);
  return QOR_OK;
}

}  // namespace qor
