// QorTrExec: one frame of tracking per kind. Detections are matched greedily
// against the previous list, lost objects are kept for a while, leftover
// detections get new identifiers, and small moves are absorbed by dead bands.
#include "tr_stabilize.h"

#include <math.h>

namespace qor {

namespace {

void TrPutEntry(TrackFrame* f, int32_t i, int32_t detectIndex, int32_t trackingId, int32_t x,
                int32_t y, int32_t size, int32_t confidence, int32_t retry) {
  f->detectIndex[i] = detectIndex;
  f->trackingId[i] = trackingId;
  f->x[i] = x;
  f->y[i] = y;
  f->size[i] = size;
  f->confidence[i] = confidence;
  f->retry[i] = retry;
}

// Entry i of the new list, written to the work list and to the kind's result
// at once: the result is the work list without retry, so it needs no copy
// once the list is built.
void TrPutResult(TrackFrame* work, TrResult* result, int32_t i, int32_t detectIndex,
                 int32_t trackingId, int32_t x, int32_t y, int32_t size, int32_t confidence,
                 int32_t retry) {
  TrPutEntry(work, i, detectIndex, trackingId, x, y, size, confidence, retry);
  result->entries[i] = TrackingObject{detectIndex, trackingId, x, y, size, confidence};
}

// Identifiers never turn negative (-1 means none): the one after the largest
// int32 is 0.
int32_t TrNextId(int32_t id) { return id == INT32_MAX ? 0 : id + 1; }

// Sets of detections or previous objects, one bit per index (below 64).
uint64_t TrFirst(int32_t count) { return (uint64_t{1} << count) - 1; }
bool TrHas(uint64_t set, int32_t i) { return ((set >> i) & 1u) != 0; }
// The lowest index in a set that is not empty, counted on 32-bit halves: on
// a 32-bit target a 64-bit count is a library call.
int32_t TrLowest(uint64_t set) {
  QOR_ASSERT(set != 0);
  const uint32_t low = static_cast<uint32_t>(set);
  return low != 0 ? __builtin_ctz(low) : 32 + __builtin_ctz(static_cast<uint32_t>(set >> 32));
}

// The body of TrDelRetry, inlined into the match.
[[gnu::always_inline]] inline void TrDropExpired(TrackFrame* prev, int32_t retryCount) {
  // Entries before the first one dropped stay where they are; most frames
  // drop none, and then nothing is written.
  const int32_t count = prev->count;
  int32_t kept = 0;
  while (kept < count && prev->retry[kept] <= retryCount) ++kept;
  for (int32_t i = kept + 1; i < count; ++i) {
    if (prev->retry[i] > retryCount) continue;
    TrPutEntry(prev, kept, prev->detectIndex[i], prev->trackingId[i], prev->x[i], prev->y[i],
               prev->size[i], prev->confidence[i], prev->retry[i]);
    ++kept;
  }
  prev->count = kept;
}

}  // namespace

void TrDelRetry(TrackFrame* prev, int32_t retryCount) { TrDropExpired(prev, retryCount); }

namespace {

// The score's float steps, inlined into the match's inner loop; the named
// functions below are these.
[[gnu::always_inline]] inline int32_t TrPosition(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                                 int32_t s2) {
  // Each step is rounded to single precision as it goes; the truncated
  // percentages, and so the matches, depend on exactly these roundings.
  const int32_t dx = x2 - x1;
  const int32_t dy = y2 - y1;
  const float fdx = static_cast<float>(dx);
  const float dx2 = fdx * fdx;
  const float dy2 = static_cast<float>(dy * dy);
  const float sum = dx2 + dy2;
  const float d = static_cast<float>(sqrt(static_cast<double>(sum)));
  const float percent = d * 100.0f / static_cast<float>(s2);
  return static_cast<int32_t>(percent);
}

[[gnu::always_inline]] inline int32_t TrSize(int32_t s1, int32_t s2) {
  const float diff = static_cast<float>(s2 - s1);
  const float percent = fabsf(diff) * 100.0f / static_cast<float>(s2);
  return static_cast<int32_t>(percent);
}

}  // namespace

int32_t TrPositionPercent(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t s2) {
  return TrPosition(x1, y1, x2, y2, s2);
}

int32_t TrSizePercent(int32_t s1, int32_t s2) { return TrSize(s1, s2); }

namespace {

// The score of a pair from its two percentages, under match limits
// (percentages, INT32_MAX when off): a pair beyond either limit scores
// kTrNoPair, as if it were no pair at all.
[[gnu::always_inline]] inline int32_t TrPairScore(int32_t position, int32_t size,
                                                  int32_t positionLimit, int32_t sizeLimit) {
  if (position > positionLimit || size > sizeLimit) return kTrNoPair;
  // A small previous size against a far, large detection overflows int32;
  // the product is held just below the empty-cell mark so such a pair still
  // matches, after every closer one. Neither percentage is negative, so
  // both factors lie in 1 .. 2^31 as unsigned 32-bit values, and their
  // unsigned 64-bit product is exact: one 32 x 32 -> 64 multiply, also on a
  // 32-bit target.
  QOR_ASSERT(position >= 0 && size >= 0);
  const uint64_t score = static_cast<uint64_t>(static_cast<uint32_t>(position) + 1u) *
                         (static_cast<uint32_t>(size) + 1u);
  return score > static_cast<uint64_t>(kTrMaxScore) ? kTrMaxScore : static_cast<int32_t>(score);
}

// TrCheckSameROI under match limits.
int32_t TrLimitedScore(int32_t x1, int32_t y1, int32_t s1, int32_t x2, int32_t y2, int32_t s2,
                       int32_t positionLimit, int32_t sizeLimit) {
  if (s2 <= 0) return kTrNoPair;
  return TrPairScore(TrPosition(x1, y1, x2, y2, s2), TrSize(s1, s2), positionLimit, sizeLimit);
}

}  // namespace

int32_t TrCheckSameROI(int32_t x1, int32_t y1, int32_t s1, int32_t x2, int32_t y2, int32_t s2) {
  return TrLimitedScore(x1, y1, s1, x2, y2, s2, INT32_MAX, INT32_MAX);
}

namespace {

// The dead-band outcome of a pair: which previous values it keeps, and a bit
// that says the outcome is known (0 for not known).
constexpr int32_t kTrKeepPosition = 1;
constexpr int32_t kTrKeepSize = 2;
constexpr int32_t kTrBandsKnown = 4;
constexpr int32_t kTrBandBits = 3;

// Dead bands against the last reported values, judged on the percentages of
// the score: x and y move together.
[[gnu::always_inline]] inline int32_t TrBands(int32_t position, int32_t size,
                                              int32_t positionSteadiness,
                                              int32_t sizeSteadiness) {
  return kTrBandsKnown | (position <= positionSteadiness ? kTrKeepPosition : 0) |
         (size <= sizeSteadiness ? kTrKeepSize : 0);
}

[[gnu::always_inline]] inline void TrApplyBands(int32_t bands, int32_t x1, int32_t y1, int32_t s1,
                                                int32_t x2, int32_t y2, int32_t s2, int32_t* x,
                                                int32_t* y, int32_t* size) {
  const bool keepPosition = (bands & kTrKeepPosition) != 0;
  *x = keepPosition ? x2 : x1;
  *y = keepPosition ? y2 : y1;
  *size = (bands & kTrKeepSize) != 0 ? s2 : s1;
}

}  // namespace

void TrSteadinessXYS(int32_t x1, int32_t y1, int32_t s1, int32_t x2, int32_t y2, int32_t s2,
                     int32_t positionSteadiness, int32_t sizeSteadiness, int32_t* x, int32_t* y,
                     int32_t* size) {
  if (s2 <= 0) {
    *x = x1;
    *y = y1;
    *size = s1;
    return;
  }
  const int32_t bands = TrBands(TrPosition(x1, y1, x2, y2, s2), TrSize(s1, s2),
                                positionSteadiness, sizeSteadiness);
  TrApplyBands(bands, x1, y1, s1, x2, y2, s2, x, y, size);
}

namespace {

[[gnu::always_inline]] inline int32_t TrReachOf(int32_t percent, int32_t s2) {
  // Claim: if |dx| >= D or |dy| >= D, 0 < s2 and 100 D >= k s2 + 1 +
  // (k s2 >> 21), TrPositionPercent is at least k.
  // Each of its float steps rounds to nearest, so each result is at least
  // the exact one times (1 - u), u = 2^-24: the two squares and their sum
  // leave the root at least sqrt(dx^2 + dy^2) (1 - u); the double root, its
  // narrowing, x 100 and / s2 lose at most 2^-53, u, u, u more. So the float
  // quotient r >= q (1 - 5u) with q = 100 sqrt(dx^2 + dy^2) / s2 >=
  // 100 D / s2. The margin 1 + (k s2 >> 21) is at least 6u k s2, so
  // q >= k (1 + 6u) and r >= k (1 + 6u)(1 - 5u) > k for k > 0 (k = 0 holds
  // trivially): the truncated percentage is at least k. No value is near
  // the ends of the float range (q <= 100 x 8191 x sqrt 2).
  // No two positions are kTrFar or more apart, so a reach beyond it is as
  // good as none: that is every k s2 of 100 kTrFar - 1 or more (reach100 is
  // then at least 100 kTrFar). Neither is negative, so k s2 is exact as an
  // unsigned 32 x 32 -> 64 product (one multiply on a 32-bit target); below
  // the far reach k s2 < 2^21, so the margin is 1 and reach100 + 99 fits
  // 32 bits.
  QOR_ASSERT(percent >= 0 && s2 >= 0);
  const uint64_t ks = static_cast<uint64_t>(static_cast<uint32_t>(percent)) *
                      static_cast<uint32_t>(s2);
  if (ks >= 100u * kTrFar - 1u) return kTrFar;
  static_assert(100 * kTrFar - 1 <= 1 << 21, "below the far reach, ks >> 21 is 0");
  return static_cast<int32_t>((static_cast<uint32_t>(ks) + 1u + 99u) / 100u);
}

}  // namespace

int32_t TrReach(int32_t percent, int32_t s2) { return TrReachOf(percent, s2); }

namespace {

// The smallest position percentage that makes a pair useless against score
// `best`: it would score more than best (percent >= best gives a score of
// at least best + 1), or break the position limit (INT32_MAX when off).
int32_t TrUselessPercent(int32_t best, int32_t positionLimit) {
  return best <= positionLimit ? best : positionLimit + 1;
}

int32_t TrEffectiveLimit(int32_t limit) { return limit == kTrMatchLimitOff ? INT32_MAX : limit; }

// Puts detection c's key into keys[0 .. n], sorted; returns the new count.
int32_t TrInsertKey(int32_t* keys, int32_t n, const TrDetection* detections, int32_t c) {
  const int32_t key = (detections[c].x << kTrIndexBits) | c;
  int32_t k = n;
  for (; k > 0 && keys[k - 1] > key; --k) keys[k] = keys[k - 1];
  keys[k] = key;
  return n + 1;
}

// Far enough from every position that no reach spans it.
constexpr int32_t kTrOutside = 4 * kTrFar;

// Sorts this frame's `count` detections by x into `order`, starting from the
// order of the last frame that sorted, which is almost right while
// detections keep their indices and move little: indices beyond this frame's
// count are left out and new ones appended, each put in place by insertion.
// Any start gives the same sorted keys. Then fills each detection's rank and
// the x and y of the sorted detections, between guards that lie outside
// every reach.
void TrSortDetections(const TrDetection* detections, int32_t count, TrXOrder* order,
                      int32_t* rank, int32_t* xs, int32_t* ys) {
  int32_t* keys = order->keys;
  const int32_t last = order->count;
  int32_t n = 0;
  // In place: the key at i is read before anything is written at n <= i.
  for (int32_t i = 0; i < last; ++i) {
    const int32_t c = keys[i] & kTrIndexMask;
    if (c < count) n = TrInsertKey(keys, n, detections, c);
  }
  for (int32_t c = last; c < count; ++c) n = TrInsertKey(keys, n, detections, c);
  order->count = n;
  xs[0] = -kTrOutside;
  ys[0] = kTrOutside;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t c = keys[k] & kTrIndexMask;
    rank[c] = k + 1;
    xs[k + 1] = detections[c].x;
    ys[k + 1] = detections[c].y;
  }
  xs[n + 1] = 2 * kTrOutside;
  ys[n + 1] = kTrOutside;
}

// Up to this many detections, the search looks at every free one in index
// order; beyond it, sorting them by x once a frame and walking outward from
// each previous object's x costs less (the two cost about the same at 6 or 7
// detections spread over the image).
constexpr int32_t kTrFewDetections = 6;

// What the search for one previous object's best detection reads.
struct TrMatch {
  const TrDetection* detections;  // this frame's
  int32_t count;                  // how many
  const TrackFrame* prev;
  uint64_t taken;  // detections matched so far
  bool sorted;     // more than kTrFewDetections: the x order below is filled
  const int32_t* keys;    // detections in x order
  const int32_t* rank;    // place of each detection in xs and ys
  const int32_t* xs;      // their x, guarded: xs[k + 1] is keys[k]'s
  int32_t* ys;            // their y, kTrOutside once taken
  // Links of the free places to their free neighbours, guards included,
  // made at the first search again (TrLinkFree); before it no place is
  // taken, so the walks step place by place.
  bool linked;
  int32_t* after;
  int32_t* before;
  int32_t positionLimit;  // INT32_MAX when off
  int32_t sizeLimit;      // INT32_MAX when off
  int32_t positionSteadiness;
  int32_t sizeSteadiness;
};

// A claim packs (score, detection, previous object) so that claims compare
// in the order in which the full table scan picks pairs, and below them a
// second detection of the same score, the runner-up (kTrNoRunnerUp: none),
// and the dead bands of the claimed pair, which the search has the
// percentages for (0: not known). Each previous object has one claim, so the
// fields below it never decide the order. A pending claim (runner-up
// kTrPending) holds only a lower bound on the score of the previous object's
// best pair, which is searched for once the claim comes first.
constexpr int32_t kTrNoRunnerUp = kTrIndexMask;
constexpr int32_t kTrPending = kTrIndexMask - 1;
static_assert(QOR_MAX_DETECTIONS < kTrPending && kTrIndexBits <= 6,
              "every index fits a claim field below the two marks, and a 64-bit set");
constexpr int32_t kTrClaimCur = 2;
constexpr int32_t kTrClaimPrev = 1;
constexpr int32_t kTrClaimRunnerUp = 0;
int32_t TrClaimScore(int64_t claim) {
  return static_cast<int32_t>(claim >> (3 * kTrIndexBits + kTrBandBits));
}
int32_t TrClaimField(int64_t claim, int32_t field) {
  return static_cast<int32_t>(claim >> (field * kTrIndexBits + kTrBandBits)) & kTrIndexMask;
}
int32_t TrClaimBands(int64_t claim) {
  return static_cast<int32_t>(claim) & ((1 << kTrBandBits) - 1);
}
int64_t TrClaim(int32_t score, int32_t c, int32_t p, int32_t runnerUp, int32_t bands) {
  const int64_t claim = (static_cast<int64_t>(score) << (3 * kTrIndexBits + kTrBandBits)) |
                        (c << (2 * kTrIndexBits + kTrBandBits)) |
                        (p << (kTrIndexBits + kTrBandBits)) | (runnerUp << kTrBandBits) | bands;
  // The order of claims is the order of (score, c, p) only while every field
  // reads back as written: no field may spill into the one above it.
  QOR_ASSERT(score >= 0 && TrClaimScore(claim) == score);
  QOR_ASSERT(TrClaimField(claim, kTrClaimCur) == c && TrClaimField(claim, kTrClaimPrev) == p);
  QOR_ASSERT(TrClaimField(claim, kTrClaimRunnerUp) == runnerUp && TrClaimBands(claim) == bands);
  return claim;
}

// The best pair of one previous object found so far.
struct TrBest {
  int32_t score;
  int32_t c;
  int32_t runnerUp;  // lowest other detection of the same score
  int32_t reach;     // no detection this far away can do better
  // The percentages of the pair with c: its dead bands are judged from them
  // once the search is over, not for every pair scored on the way.
  int32_t position;
  int32_t size;

  // Keeps the smaller (score, index) of the best so far and detection `at`.
  void Offer(int32_t offered, int32_t at, int32_t atPosition, int32_t atSize, int32_t s2,
             int32_t positionLimit) {
    if (offered < score) {
      score = offered;
      c = at;
      position = atPosition;
      size = atSize;
      runnerUp = kTrNoRunnerUp;
      const int32_t useless = TrReachOf(TrUselessPercent(offered, positionLimit), s2);
      if (useless < reach) reach = useless;
    } else if (offered == score && offered != kTrNoPair) {
      // Every pair of this score lies within reach, so the runner-up is
      // exact: the lowest of them after the best.
      if (at < c) {
        runnerUp = c;
        c = at;
        position = atPosition;
        size = atSize;
      } else if (at < runnerUp) {
        runnerUp = at;
      }
    }
  }
};

// The reach as a disc: a pair with dx^2 + dy^2 >= D^2 is as useless as one
// with |dx| or |dy| >= D, for a reach D that TrReachOf computed rather than
// capped at kTrFar: its claim needs only sqrt(dx^2 + dy^2) >= D, which this
// gives as well as either coordinate does. A capped reach bounds only each
// coordinate (two positions may lie up to kTrFar sqrt 2 apart), so it is no
// disc. |dx|, |dy| < D < kTrFar = 2^13: neither the squares nor their sum
// overflow.
[[gnu::always_inline]] inline bool TrBeyondReach(int32_t dx, int32_t dy, int32_t reach) {
  return reach < kTrFar && dx * dx + dy * dy >= reach * reach;
}

// Position percentage below which a first search looks for a pair: most
// objects move far less than their size from frame to frame, and a search
// this near visits few detections. Its reach is s2 + 1 pixels, which is
// TrReach(kTrNearPercent, s2) for every size the input check lets through.
constexpr int32_t kTrNearPercent = 100;

#if defined(__arm__)
#define QOR_TR_SCORE_ATTRIBUTES [[gnu::noinline]]
#else
#define QOR_TR_SCORE_ATTRIBUTES
#endif

// One previous object's search for its best free detection: the object's
// position and size, and the best pair found so far.
struct TrSearch {
  const TrMatch* m;
  int32_t x2;
  int32_t y2;
  int32_t s2;
  TrBest b;

  // Scores detection c against the object and offers the pair to the best.
  // On 32-bit ARM kept out of line: one out-of-line copy lets the walks
  // around it stay small enough to inline, which costs fewer instructions;
  // inlined everywhere it costs fewer still but about 2.7 KB more code,
  // beyond the board's code budget. Elsewhere the compiler chooses.
  QOR_TR_SCORE_ATTRIBUTES void Score(int32_t c) {
    const TrDetection& d = m->detections[c];
    const int32_t position = TrPosition(d.x, d.y, x2, y2, s2);
    const int32_t size = TrSize(d.size, s2);
    b.Offer(TrPairScore(position, size, m->positionLimit, m->sizeLimit), c, position, size, s2,
            m->positionLimit);
  }
};

// Among few detections: every free one within reach but the guess (scored
// already, when free), in index order.
[[gnu::always_inline]] inline void TrScanByIndex(TrSearch* s, int32_t guess, bool guessFree) {
  const TrMatch& m = *s->m;
  const TrDetection* const det = m.detections;
  uint64_t rest = TrFirst(m.count) & ~m.taken;
  if (guessFree) rest &= ~(uint64_t{1} << guess);
  for (; rest != 0; rest &= rest - 1) {
    const int32_t c = TrLowest(rest);
    const int32_t dx = det[c].x - s->x2;
    const int32_t dy = det[c].y - s->y2;
    const int32_t reach = s->b.reach;
    if (dx >= reach || -dx >= reach || dy >= reach || -dy >= reach) continue;
    s->Score(c);
  }
}

// Among many detections: the free ones within reach, walking the x order
// outward from the object's x, where the guess (scored already, when free)
// also lies; its y is hidden meanwhile.
template <bool kLinked>
[[gnu::always_inline]] inline void TrWalkXOrder(TrSearch* s, int32_t guess, bool guessFree) {
  const TrMatch& m = *s->m;
  const int32_t x2 = s->x2;
  const int32_t y2 = s->y2;
  const int32_t* const xs = m.xs;
  int32_t* const ys = m.ys;
  int32_t hidden = 0;
  int32_t split = 1;
  // Linked, the walks step along the links, which lead from a free place
  // to free places only; else place by place.
  const auto right = [&](int32_t at) { return kLinked ? m.after[at] : at + 1; };
  const auto left = [&](int32_t at) { return kLinked ? m.before[at] : at - 1; };
  if (guessFree) {
    hidden = m.rank[guess];
    QOR_ASSERT(hidden >= 1 && hidden <= m.count);
    ys[hidden] = kTrOutside;
    split = hidden;
    while (xs[left(split)] >= x2) split = left(split);
    while (xs[split] < x2) split = right(split);
  } else {
    int32_t hi = m.count + 1;
    while (split < hi) {
      const int32_t mid = (split + hi) / 2;
      if (xs[mid] < x2) {
        split = mid + 1;
      } else {
        hi = mid;
      }
    }
    // To the first free place at or right of x2 (the guard at the latest).
    if (kLinked) {
      while (split <= m.count && ys[split] == kTrOutside) ++split;
    }
  }
  // The places before split lie left of x2, split and those after it at
  // or right of it. The walk goes right from split, then left from the
  // place before it, each side nearest first, so the first detection out
  // of reach ends a side (the guards end it at the latest). The reach
  // holds along y as well, and a taken detection's y lies outside every
  // reach; once linked, the walk does not even step on one.
  const auto visit = [&](int32_t at) {
    const int32_t dy = ys[at] - y2;
    const int32_t reach = s->b.reach;
    if (dy >= reach || -dy >= reach || TrBeyondReach(xs[at] - x2, dy, reach)) return;
    s->Score(m.keys[at - 1] & kTrIndexMask);
  };
  for (int32_t at = split; xs[at] - x2 < s->b.reach; at = right(at)) visit(at);
  for (int32_t at = left(split); x2 - xs[at] < s->b.reach; at = left(at)) visit(at);
  if (hidden != 0) ys[hidden] = m.detections[guess].y;
}

// The claim of previous object p on its free detection with the smallest
// (score, index): the pair the full table scan would pick for p (score
// kTrNoPair when none is left). Only detections within reach are scored,
// and the reach shrinks as the best improves, so the order of the visits
// does not change the outcome. A near search visits only pairs below
// kTrNearPercent; when none of them scores kTrNearPercent or less, every
// pair of p scores more than that, and the claim is pending.
template <bool kLinked>
[[gnu::always_inline]] inline int64_t TrFindBest(const TrMatch& m, int32_t p, bool near) {
  QOR_ASSERT(p >= 0 && p < m.prev->count);
  const int32_t s2 = m.prev->size[p];
  // Without a size the previous object pairs with nothing.
  if (s2 <= 0) return TrClaim(kTrNoPair, 0, p, kTrNoRunnerUp, 0);
  TrSearch s{&m, m.prev->x[p], m.prev->y[p], s2,
             TrBest{kTrNoPair, 0, kTrNoRunnerUp, near ? s2 + 1 : kTrFar, 0, 0}};

  // Last frame's detection of this object often is its best this frame:
  // scoring it first only narrows the reach sooner, and the visits
  // still cover every other detection within reach, but not it again (Offer
  // would take it for its own runner-up).
  const int32_t guess = m.prev->detectIndex[p];
  const bool guessFree = guess >= 0 && guess < m.count && !TrHas(m.taken, guess);
  if (guessFree) s.Score(guess);
  if (!m.sorted) {
    TrScanByIndex(&s, guess, guessFree);
  } else {
    TrWalkXOrder<kLinked>(&s, guess, guessFree);
  }

  // A best of at most kTrNearPercent was searched within its own reach,
  // which the near reach contains.
  if (near && s.b.score > kTrNearPercent) return TrClaim(kTrNearPercent + 1, 0, p, kTrPending, 0);
  // Without a pair (kTrNoPair) the claim is never met and its bands are
  // not known.
  const int32_t bands = s.b.score == kTrNoPair ? 0
                                               : TrBands(s.b.position, s.b.size,
                                                         m.positionSteadiness, m.sizeSteadiness);
  return TrClaim(s.b.score, s.b.c, p, s.b.runnerUp, bands);
}

// Inserts `claim` into claims[0 .. count-1], sorted, moving larger ones up.
void TrInsertClaim(int64_t* claims, int32_t count, int64_t claim) {
  int32_t k = count;
  for (; k > 0 && claims[k - 1] > claim; --k) claims[k] = claims[k - 1];
  claims[k] = claim;
}

// Lost objects that give up their places to newcomers: `excess` of them, the
// one with the highest retry counter first, among equal counters the one
// later in the previous list first. They leave `lost` as if expired.
void TrMakeRoom(const TrackFrame* prev, uint64_t* lost, int32_t excess) {
  for (; excess > 0 && *lost != 0; --excess) {
    int32_t leaving = 0;
    int32_t leavingRetry = -1;
    for (uint64_t rest = *lost; rest != 0; rest &= rest - 1) {
      const int32_t p = TrLowest(rest);
      if (prev->retry[p] >= leavingRetry) {
        leaving = p;
        leavingRetry = prev->retry[p];
      }
    }
    *lost &= ~(uint64_t{1} << leaving);
  }
}

// Links the free places of the x order to their free neighbours, the two
// guards included: from the first search again on, the walks step over the
// detections taken so far (and TrMarkTaken unlinks each one taken after).
void TrLinkFree(TrMatch* m) {
  int32_t last = 0;
  for (int32_t at = 1; at <= m->count + 1; ++at) {
    if (at <= m->count && m->ys[at] == kTrOutside) continue;
    m->after[last] = at;
    m->before[at] = last;
    last = at;
  }
  m->linked = true;
}

// The claim of previous object p searched again, once its detection is
// taken or its claim was pending.
int64_t TrFindAgain(TrMatch* m, int32_t p, bool near) {
  if (!m->sorted) return TrFindBest<false>(*m, p, near);
  if (!m->linked) TrLinkFree(m);
  return TrFindBest<true>(*m, p, near);
}

// Marks detection c taken in the x order.
[[gnu::always_inline]] inline void TrMarkTaken(TrMatch* m, int32_t c) {
  const int32_t at = m->rank[c];
  QOR_ASSERT(at >= 1 && at <= m->count);
  m->ys[at] = kTrOutside;
  if (m->linked) {
    m->after[m->before[at]] = m->after[at];
    m->before[m->after[at]] = m->before[at];
  }
}

#if defined(QOR_CHECK_SEARCH) && QOR_CHECK_SEARCH
// The plain matching that the claims stand in for: the full score table of
// the frame, scanned whole for every pair, detections in the outer loop and
// previous objects in the inner one, a best replaced only by a strictly
// smaller score. Each pair the claims pick must be the pair this scan picks.
struct TrFullScan {
  int32_t table[QOR_MAX_DETECTIONS][QOR_MAX_DETECTIONS];  // [previous][detection]
  int32_t prevCount;
  int32_t count;
};

void TrFillScan(TrFullScan* f, const TrMatch& m) {
  f->prevCount = m.prev->count;
  f->count = m.count;
  for (int32_t p = 0; p < f->prevCount; ++p) {
    for (int32_t c = 0; c < f->count; ++c) {
      const TrDetection& d = m.detections[c];
      f->table[p][c] = TrLimitedScore(d.x, d.y, d.size, m.prev->x[p], m.prev->y[p],
                                      m.prev->size[p], m.positionLimit, m.sizeLimit);
    }
  }
}

// The score of the pair the scan picks next, and the pair (c, p).
int32_t TrScanBest(const TrFullScan& f, int32_t* bestC, int32_t* bestP) {
  int32_t best = kTrNoPair;
  *bestC = -1;
  *bestP = -1;
  for (int32_t c = 0; c < f.count; ++c) {
    for (int32_t p = 0; p < f.prevCount; ++p) {
      if (f.table[p][c] < best) {
        best = f.table[p][c];
        *bestC = c;
        *bestP = p;
      }
    }
  }
  return best;
}

// The claims picked (c, p) with `score`: so must the scan; then the row and
// the column of the pair leave the table.
void TrScanAgrees(TrFullScan* f, int32_t score, int32_t c, int32_t p) {
  int32_t scanC = 0;
  int32_t scanP = 0;
  const int32_t scanScore = TrScanBest(*f, &scanC, &scanP);
  QOR_ASSERT(scanScore == score && scanC == c && scanP == p);
  for (int32_t k = 0; k < f->count; ++k) f->table[p][k] = kTrNoPair;
  for (int32_t k = 0; k < f->prevCount; ++k) f->table[k][c] = kTrNoPair;
}

// The claims stopped pairing: so must the scan.
void TrScanDone(const TrFullScan& f) {
  int32_t scanC = 0;
  int32_t scanP = 0;
  QOR_ASSERT(TrScanBest(f, &scanC, &scanP) == kTrNoPair);
}
#endif

// The first claim of every previous object, searched near, in claim order.
void TrClaimAll(const TrMatch& m, int64_t* claims) {
  for (int32_t p = 0; p < m.prev->count; ++p) {
    TrInsertClaim(claims, p, TrFindBest<false>(m, p, true));
  }
}

// Writes work entry n (and result entry n) for detection c matched with
// previous object p, under the dead bands of the pair: judged by the search
// that claimed it, or here for a claim passed to its runner-up (bands 0).
void TrPutMatch(const TrMatch& m, TrackFrame* work, TrResult* result, int32_t n, int32_t c,
                int32_t p, int32_t bands) {
  const TrackFrame* prev = m.prev;
  const TrDetection& d = m.detections[c];
  const int32_t x2 = prev->x[p];
  const int32_t y2 = prev->y[p];
  const int32_t s2 = prev->size[p];
  // s2 > 0: the pair has a score.
  if (bands == 0) {
    bands = TrBands(TrPosition(d.x, d.y, x2, y2, s2), TrSize(d.size, s2), m.positionSteadiness,
                    m.sizeSteadiness);
  }
  int32_t x = 0;
  int32_t y = 0;
  int32_t size = 0;
  TrApplyBands(bands, d.x, d.y, d.size, x2, y2, s2, &x, &y, &size);
  TrPutResult(work, result, n, c, prev->trackingId[p], x, y, size,
              (d.confidence + prev->confidence[p]) / 2, 0);
}

// Greedy matching: the pair with the smallest score goes first, equal
// scores to the lower detection index, then to the lower previous index,
// so ties resolve the same way on every host. A previous object's claim
// only worsens as detections are taken, so the first claim in order whose
// detection is still free is the best pair of all. A claim on a taken
// detection passes to its runner-up if that is free (nothing else scores
// as little), else is searched again, near while its score allows; so is
// a pending claim, whose bound is below its best pair. Either then moves
// back to its place. Once every detection is taken no claim can be met.
// Returns the number of pairs written to work; the claims met are those
// before that number, the rest are the lost objects'.
int32_t TrMatchPairs(TrMatch* m, int64_t* claims, TrackFrame* work, TrResult* result) {
  const int32_t prevCount = m->prev->count;
#if defined(QOR_CHECK_SEARCH) && QOR_CHECK_SEARCH
  TrFullScan scan;
  TrFillScan(&scan, *m);
#endif
  int32_t head = 0;
  while (head < prevCount && head < m->count) {
    const int64_t claim = claims[head];
    const int32_t score = TrClaimScore(claim);
    if (score == kTrNoPair) break;
    const int32_t c = TrClaimField(claim, kTrClaimCur);
    const int32_t p = TrClaimField(claim, kTrClaimPrev);
    const int32_t runnerUp = TrClaimField(claim, kTrClaimRunnerUp);
    QOR_ASSERT(c < m->count && p < prevCount);
    if (runnerUp == kTrPending || TrHas(m->taken, c)) {
      const int64_t again = runnerUp < kTrPending && !TrHas(m->taken, runnerUp)
                                ? TrClaim(score, runnerUp, p, kTrNoRunnerUp, 0)
                                : TrFindAgain(m, p, score <= kTrNearPercent);
      int32_t k = head;
      for (; k + 1 < prevCount && claims[k + 1] < again; ++k) claims[k] = claims[k + 1];
      claims[k] = again;
      continue;
    }
#if defined(QOR_CHECK_SEARCH) && QOR_CHECK_SEARCH
    TrScanAgrees(&scan, score, c, p);
#endif
    m->taken |= uint64_t{1} << c;
    if (m->sorted) TrMarkTaken(m, c);
    TrPutMatch(*m, work, result, head, c, p, TrClaimBands(claim));
    ++head;
  }
#if defined(QOR_CHECK_SEARCH) && QOR_CHECK_SEARCH
  TrScanDone(scan);
#endif
  return head;
}

// Lost objects keep their last reported values and count one more miss:
// the previous objects of the claims from n on, n entries written so far.
// Returns the new n. Each previous object has one claim, and those met lie
// before n; with the matches they make prev->count <= T entries, so no cut
// is needed. With newcomers first, lost objects leave for the `newcomers`
// unmatched detections that would find no place. Marks the places of the
// lost objects beyond the lost-show count in `hidden`.
int32_t TrKeepLost(const TrackFrame* prev, const int64_t* claims, int32_t n, int32_t newcomers,
                   const TrackingHandleRec* h, TrackFrame* work, TrResult* result,
                   uint64_t* hidden) {
  const int32_t T = h->maxTrackCount;
  uint64_t lost = 0;
  for (int32_t k = n; k < prev->count; ++k) {
    lost |= uint64_t{1} << TrClaimField(claims[k], kTrClaimPrev);
  }
  if (lost == 0) return n;
  // Newcomers first: the n matches leave T - n places, and the prev->count
  // - n lost objects with the `newcomers` unmatched detections may need more.
  // Without a match limit one of the two is empty, so this acts only under
  // a limit. Since count <= maxDetectCount <= T, every newcomer then has
  // room.
  if (h->newBeforeLost == kTrNewBeforeLostOn && newcomers > 0) {
    TrMakeRoom(prev, &lost, prev->count + newcomers - T);
  }
  // Every entry stays in the list; the result shows a lost one only while
  // its retry counter is within the lost-show count.
  const int32_t show = h->lostShowCount == kTrLostShowAll ? INT32_MAX : h->lostShowCount;
  uint64_t hide = 0;
  for (; lost != 0; lost &= lost - 1) {
    const int32_t p = TrLowest(lost);
    const int32_t retry = prev->retry[p] + 1;
    QOR_ASSERT(n < T);
    TrPutResult(work, result, n, QOR_NONE, prev->trackingId[p], prev->x[p], prev->y[p],
                prev->size[p], prev->confidence[p], retry);
    if (retry > show) hide |= uint64_t{1} << n;
    ++n;
  }
  *hidden = hide;
  return n;
}

// New objects: the unmatched detections in detection order, each with the
// next identifier, while the list has room. Returns the new n.
int32_t TrAddNew(const TrDetection* detections, uint64_t fresh, int32_t n, int32_t T,
                 int32_t* nextId, TrackFrame* work, TrResult* result) {
  int32_t id = *nextId;
  for (; fresh != 0 && n < T; fresh &= fresh - 1) {
    const int32_t c = TrLowest(fresh);
    const TrDetection& d = detections[c];
    TrPutResult(work, result, n, c, id, d.x, d.y, d.size, d.confidence, 0);
    ++n;
    id = TrNextId(id);
  }
  *nextId = id;
  return n;
}

// Builds the new list of one kind in `work` and in `result` from the list
// of the last frame and this frame's `count` detections (each detection's
// index is its place in `detections`), and marks the places of lost objects
// that TrGetResult leaves out in `hidden` (TrRunKind has cleared it).
void TrStabilizeTR(TrackFrame* work, TrackFrame* prev, TrXOrder* order,
                   const TrDetection* detections, int32_t count, int32_t* nextId,
                   TrackingHandleRec* h, TrResult* result, uint64_t* hidden) {
  const int32_t T = h->maxTrackCount;
  // Bit sets of detections and of previous objects hold 64.
  QOR_ASSERT(count >= 0 && count <= h->maxDetectCount && h->maxDetectCount <= T);
  QOR_ASSERT(prev->count >= 0 && prev->count <= T && T <= QOR_MAX_DETECTIONS);

  TrDropExpired(prev, h->retryCount);
  const bool sorted = count > kTrFewDetections;
  if (sorted) TrSortDetections(detections, count, order, h->rank, h->xs, h->ys);
  TrMatch m{detections,
            count,
            prev,
            0,
            sorted,
            order->keys,
            h->rank,
            h->xs,
            h->ys,
            false,
            h->after,
            h->before,
            TrEffectiveLimit(h->positionLimit),
            TrEffectiveLimit(h->sizeLimit),
            h->positionSteadiness,
            h->sizeSteadiness};
  int64_t* claims = h->claims;
  TrClaimAll(m, claims);

  // The list holds at most T objects. Matched and lost objects together are
  // the previous list, itself at most T long, so only new objects can be cut
  // off (the `n < T` among them). Without a match limit every pass pairs one
  // more until either list runs out, so the list is only as long as the
  // longer of the two, and the handle's maxDetectCount <= maxTrackCount keeps
  // that within T. Under a match limit fewer pairs form: a full list of lost
  // objects beside a frame of far detections fills the list with the lost
  // ones, and the detections get no identifier.
  int32_t n = TrMatchPairs(&m, claims, work, result);
  n = TrKeepLost(prev, claims, n, count - n, h, work, result, hidden);
  n = TrAddNew(detections, TrFirst(count) & ~m.taken, n, T, nextId, work, result);
  QOR_ASSERT(n <= T);
  work->count = n;
  result->count = n;
}

// The new list becomes the kind's list by a swap of headers; work gets the
// old list, which is scratch until the next frame rewrites it.
void TrEditCur(TrackFrame* work, TrackFrame* list) {
  const TrackFrame current = *list;
  *list = *work;
  *work = current;
}

// One frame of one kind; `list` ends up holding the tracked list and
// `hidden` the marks of its places that TrGetResult leaves out.
void TrRunKind(TrackingHandleRec* h, TrackFrame* list, TrXOrder* order,
               const TrDetection* detections, int32_t count, int32_t* nextId, TrResult* result,
               uint64_t* hidden) {
  // Nothing is hidden until the frame step marks it.
  *hidden = 0;
  // No detection and no object in the list of last frame: the list stays
  // empty. The list already is that empty list, work is scratch, rewritten
  // before it is read, and the order is only a start.
  if (count == 0 && list->count == 0) {
    result->count = 0;
    return;
  }
  TrStabilizeTR(h->work, list, order, detections, count, nextId, h, result, hidden);
  TrEditCur(h->work, list);
}

}  // namespace

int32_t QorTrExec(TrackingHandleRec* h) {
  if (FlagOn(h->execFlags->faceTracking)) {
    TrRunKind(h, h->faceHistory, h->faceOrder, h->source->faces, h->source->faceCount,
              &h->nextFaceId, h->faceResult, &h->faceHidden);
  }
  if (FlagOn(h->execFlags->bodyTracking)) {
    TrRunKind(h, h->bodyHistory, h->bodyOrder, h->source->bodies, h->source->bodyCount,
              &h->nextBodyId, h->bodyResult, &h->bodyHidden);
  }
  return 0;
}

}  // namespace qor
