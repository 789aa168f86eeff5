// Scenario generator of the differential test; see diff_scene.h.
#include "diff_scene.h"

#include <algorithm>

#include <math.h>

namespace diff {

namespace {

// Generates random input for the differential test from one seeded stream, in two ways. A Scene
// holds moving objects, and its Step turns them into one frame's detections plus pointers to their
// traits, the type MakeReport takes to produce noisy face values. The Find functions instead
// search for a few boxes that put a score exactly on a limit, a tie or a rounding edge; they check
// candidates with PositionPercent and SizePercent, give up after 40 attempts, and fill the probe
// only when they return true. Draws come from the shared Rng, so adding, removing or reordering
// one changes everything a seed produces after it.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A value next to or on a window bound, or anywhere inside.
int32_t NearBounds(Rng& rng, int32_t lo, int32_t hi) {
  // The initialiser makes both inner draws before Pick chooses, so each call uses three numbers
  // whichever entry wins. With a window of -15 to 20 the fixed entries are -16, -15, 20 and 21.
  const int32_t choices[] = {lo - 1, lo, hi, hi + 1, rng.Range(lo, hi), rng.Range(-180, 179)};
  return Clamp(rng.Pick(choices), -180, 179);
}

int32_t OrNoValue(Rng& rng, int32_t v, int32_t percent) {
  return rng.Chance(percent) ? QOR_NO_VALUE : v;
}

// The tracking score's position percentage by the library's float steps
// (variant 0), and with one step, or all, in double precision.
int32_t PositionPercent(int32_t dx, int32_t dy, int32_t s2, int32_t variant) {
  // dx and dy must stay within 8191 in size, so that dy * dy fits 32 bits, and s2 must not be 0.
  // Floats hold whole numbers exactly up to 2^24, which is 4096 squared, so below that distance
  // the squares and their sum do not round. The final cast truncates: 300, 400 against size 1000
  // gives a distance of 500 and 50 percent.
  const float fdx = static_cast<float>(dx);
  const float dx2 = fdx * fdx;
  const float dy2 = static_cast<float>(dy * dy);
  switch (variant) {
    case 0: {
      const float sum = dx2 + dy2;
      const float d = static_cast<float>(sqrt(static_cast<double>(sum)));
      return static_cast<int32_t>(d * 100.0f / static_cast<float>(s2));
    }
    case 1: {  // the sum
      const double sum = static_cast<double>(dx2) + static_cast<double>(dy2);
      const float d = static_cast<float>(sqrt(sum));
      return static_cast<int32_t>(d * 100.0f / static_cast<float>(s2));
    }
    case 2: {  // the squares and the sum
      const double sum = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
      const float d = static_cast<float>(sqrt(sum));
      return static_cast<int32_t>(d * 100.0f / static_cast<float>(s2));
    }
    case 3: {  // the root, not narrowed
      const float sum = dx2 + dy2;
      const double d = sqrt(static_cast<double>(sum));
      return static_cast<int32_t>(d * 100.0 / s2);
    }
    case 4: {  // the percentage
      const float sum = dx2 + dy2;
      const float d = static_cast<float>(sqrt(static_cast<double>(sum)));
      return static_cast<int32_t>(static_cast<double>(d) * 100.0 / s2);
    }
    default: {  // everything
      const double d = sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
      return static_cast<int32_t>(d * 100.0 / s2);
    }
  }
}
// Counts the cases of PositionPercent, default included. FindProbe draws from 1 to kVariants - 1,
// so a new case needs a higher count here or it is not drawn.
constexpr int32_t kVariants = 6;

// dx, dy with dx^2 + dy^2 = n and both at most 8191, if there are any. x
// rises while y falls, so every pair is looked at once, without a root per
// step (cheap under an emulator too).
bool TwoSquares(int64_t n, int32_t* dx, int32_t* dy) {
  // The root is taken in floating point, so the two loops after it correct y to the exact integer
  // root before the search relies on it.
  int64_t y = static_cast<int64_t>(sqrt(static_cast<double>(n)));
  while (y * y > n) --y;
  while ((y + 1) * (y + 1) <= n) ++y;
  if (y > 8191) y = 8191;
  int64_t x = 0;
  // y is the largest candidate left. If the sum is too small, no smaller y can help this x, so x
  // moves on; if it is too large, no larger x can help this y. For n = 50, y starts at 7, and x =
  // 0 gives 49, then x = 1 gives 50. The pair found has dx <= dy.
  while (x <= y) {
    const int64_t sum = x * x + y * y;
    if (sum == n) {
      *dx = static_cast<int32_t>(x);
      *dy = static_cast<int32_t>(y);
      return true;
    }
    if (sum < n) {
      ++x;
    } else {
      --y;
    }
  }
  return false;
}

}  // namespace

Traits RandomTraits(Rng& rng) {
  Traits t;
  t.age = rng.Range(0, 75);
  // Must be 0 or 1, because MakeReport flips it with 1 - gender.
  t.gender = rng.Range(0, 1);
  t.user = rng.Chance(10) ? QOR_NONE : rng.Range(0, 30);
  t.gazeLR = rng.Range(-90, 90);
  t.gazeUD = rng.Range(-90, 90);
  t.blink = rng.Range(1, 1000);
  t.expression = rng.Range(0, QOR_EXPRESSIONS - 1);
  return t;
}

// The window must have each minimum no higher than its maximum, and a threshold of at most 1000.
// Range takes a remainder by hi - lo + 1, which is zero when hi is one below lo.
Report MakeReport(Rng& rng, const Traits& t, Style style, const Windows& w) {
  Report r;
  const int32_t thr = w.threshold;
  // The 30 percent of crowded reports that fail this draw fall through to the last branch, which
  // aims at the window bounds and the threshold.
  if (style == Style::kSteady || (style == Style::kCrowded && rng.Chance(70))) {
    r.dirUD = rng.Chance(90) ? rng.Range(w.udMin, w.udMax) : NearBounds(rng, w.udMin, w.udMax);
    r.dirLR = rng.Chance(90) ? rng.Range(w.lrMin, w.lrMax) : NearBounds(rng, w.lrMin, w.lrMax);
    r.dirConfidence = rng.Chance(92) ? rng.Range(thr, 1000) : rng.Range(0, 1000);
  } else if (style == Style::kRestless) {
    // With a threshold of 0 no confidence lies below it; the thr > 0 test then avoids the empty
    // range 0 to -1 and draws from the whole range instead.
    r.dirUD = NearBounds(rng, w.udMin, w.udMax);
    r.dirLR = NearBounds(rng, w.lrMin, w.lrMax);
    // Below the threshold in four frames of five.
    r.dirConfidence = rng.Chance(80) && thr > 0 ? rng.Range(0, thr - 1) : rng.Range(thr, 1000);
  } else {
    r.dirUD = NearBounds(rng, w.udMin, w.udMax);
    r.dirLR = NearBounds(rng, w.lrMin, w.lrMax);
    const int32_t conf[] = {thr - 1, thr, thr + 1, rng.Range(0, 1000), rng.Range(thr, 1000)};
    r.dirConfidence = rng.Pick(conf);
  }
  // The choices around the threshold can leave the scale: a threshold of 0 offers -1, and 1000
  // offers 1001.
  r.dirConfidence = Clamp(r.dirConfidence, 0, 1000);
  r.dirRoll = rng.Range(-180, 179);
  r.age = OrNoValue(rng, Clamp(t.age + rng.Range(-3, 3), 0, 75), 6);
  r.ageConfidence = OrNoValue(rng, rng.Range(0, 1000), 4);
  r.gender = OrNoValue(rng, rng.Chance(12) ? 1 - t.gender : t.gender, 5);
  r.genderConfidence = OrNoValue(rng, rng.Range(0, 1000), 4);
  r.gazeLR = OrNoValue(rng, Clamp(t.gazeLR + rng.Range(-7, 7), -90, 90), 6);
  r.gazeUD = OrNoValue(rng, Clamp(t.gazeUD + rng.Range(-7, 7), -90, 90), 6);
  r.blinkLeft = OrNoValue(rng, Clamp(t.blink + rng.Range(-50, 50), 1, 1000), 6);
  r.blinkRight = OrNoValue(rng, Clamp(t.blink + rng.Range(-50, 50), 1, 1000), 6);
  for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) {
    // The object's own expression scores 60 to 100 and the others 0 to 50, so it stays the clear
    // maximum unless its score is replaced by QOR_NO_VALUE.
    const int32_t base = k == t.expression ? 60 : 0;
    r.expressionScore[k] = OrNoValue(rng, Clamp(base + rng.Range(0, 50), 0, 100), 4);
  }
  r.expressionDegree = OrNoValue(rng, rng.Range(-100, 100), 6);
  const int32_t changed = style == Style::kRestless ? 40 : 8;
  int32_t user = t.user;
  // Changes the user for this report only, as the traits are const here. The two special values
  // are drawn afterwards, so they override whatever this line chose.
  if (rng.Chance(changed)) user = rng.Chance(15) ? QOR_NONE : rng.Range(0, 499);
  if (rng.Chance(4)) user = QOR_NOT_RECOGNISED;
  if (rng.Chance(4)) user = QOR_NO_VALUE;
  r.userId = user;
  // Scores are drawn independently of the user id, so a valid user can come with
  // QOR_NOT_RECOGNISED as its score, and the reverse.
  const int32_t scores[] = {rng.Range(0, 1000),
                            rng.Range(0, 1000),
                            rng.Range(0, 1000),
                            QOR_NOT_RECOGNISED,
                            QOR_NO_VALUE,
                            0,
                            1000};
  r.recognitionScore = rng.Chance(85) ? rng.Range(0, 1000) : rng.Pick(scores);
  return r;
}

Scene::Scene(Rng& rng, Style style, int32_t target)
    : style_(style),
      target_(target),
      squareX_(rng.Range(0, 8191 - 60)),
      squareY_(rng.Range(0, 8191 - 60)) {
  // target must not be negative. The scene starts with anything from no objects to the full
  // number, and Step adds the rest over later frames.
  const int32_t start = rng.Range(0, target);
  for (int32_t i = 0; i < start; ++i) objects_.push_back(NewObject(rng));
}

Scene::Object Scene::NewObject(Rng& rng) const {
  Object o;
  if (style_ == Style::kCrowded) {
    const int32_t sizes[] = {20, 20, 24, 30, 40, 60};
    // squareX_ is at most 8131, so the square's last pixel is at 8190 and needs no clamping to the
    // image.
    o.x = squareX_ + rng.Range(0, 59);
    o.y = squareY_ + rng.Range(0, 59);
    o.size = rng.Pick(sizes);
    o.vx = 0;
    o.vy = 0;
  } else {
    o.x = rng.Range(0, 8191);
    o.y = rng.Range(0, 8191);
    o.size = rng.Chance(90) ? rng.Range(20, 400) : rng.Range(20, 8192);
    o.vx = rng.Range(-12, 12);
    o.vy = rng.Range(-12, 12);
  }
  o.confidence = rng.Range(0, 1000);
  o.absent = 0;
  o.traits = RandomTraits(rng);
  return o;
}

void Scene::Step(Rng& rng, const Windows& w, int32_t maxCount, std::vector<Detection>* out,
                 std::vector<const Traits*>* traits) {
  out->clear();
  traits->clear();
  // Adding and erasing happen before the loop that collects &o.traits, because either can move the
  // objects. For the same reason the pointers handed out hold only until the next Step or the end
  // of the Scene.
  if (static_cast<int32_t>(objects_.size()) < target_ && rng.Chance(25)) {
    objects_.push_back(NewObject(rng));
  }
  const int32_t churn = style_ == Style::kRestless ? 8 : 3;
  if (!objects_.empty() && rng.Chance(churn)) {
    objects_.erase(objects_.begin() + rng.Range(0, static_cast<int32_t>(objects_.size()) - 1));
  }
  int32_t missPercent = 4;
  if (style_ == Style::kRestless) missPercent = 13;  // about one frame in eight
  if (style_ == Style::kMixed) missPercent = 10;
  if (style_ == Style::kSteady) missPercent = 2;
  for (Object& o : objects_) {
    if (o.absent > 0) {
      --o.absent;
      continue;
    }
    if (rng.Chance(missPercent)) {
      // Gaps on both sides of the retry limit: kept, dropped just in time,
      // dropped and replaced.
      const int32_t gaps[] = {1, 1, w.retry, w.retry + 1, w.retry + 2, w.retry + 3};
      const int32_t gap = rng.Pick(gaps);
      // This frame already counts as missed, so only the rest of the gap is stored. With retry 2,
      // a gap of 3 stores 2: the object skips this frame and the next two. A retry of 0 offers a
      // gap of 0, which is raised to 1.
      o.absent = (gap < 1 ? 1 : gap) - 1;
      continue;
    }
    if (style_ == Style::kCrowded) {
      if (rng.Chance(40)) {
        o.x = Clamp(o.x + rng.Range(-3, 3), squareX_, squareX_ + 59);
        o.y = Clamp(o.y + rng.Range(-3, 3), squareY_, squareY_ + 59);
      }
      if (rng.Chance(15)) {
        // The pick may be the object itself, which changes nothing, or an absent one. Objects
        // earlier in the list have already moved this frame, while later ones still hold their
        // previous box.
        const Object& other =
            objects_[static_cast<size_t>(rng.Range(0, static_cast<int32_t>(objects_.size()) - 1))];
        o.x = other.x;
        o.y = other.y;
        o.size = other.size;
      }
    } else {
      o.x = Clamp(o.x + o.vx + rng.Range(-3, 3), 0, 8191);
      o.y = Clamp(o.y + o.vy + rng.Range(-3, 3), 0, 8191);
      o.size = Clamp(o.size + rng.Range(-4, 4), 20, 8192);
      if (rng.Chance(3)) o.vx = rng.Range(-60, 60);
    }
    // Changes the object's own user, so it lasts into later frames, unlike the one-report change
    // in MakeReport.
    if (style_ == Style::kRestless && rng.Chance(5)) o.traits.user = rng.Range(0, 499);
    o.confidence = Clamp(o.confidence + rng.Range(-100, 100), 0, 1000);
    out->push_back(Detection{o.x, o.y, o.size, o.confidence});
    traits->push_back(&o.traits);
  }
  if (rng.Chance(25)) {
    // Fisher-Yates shuffle. Both vectors get the same swaps, since entry i of one belongs to entry
    // i of the other.
    for (size_t i = out->size(); i > 1; --i) {
      const size_t j = rng.Next() % i;
      std::swap((*out)[i - 1], (*out)[j]);
      std::swap((*traits)[i - 1], (*traits)[j]);
    }
  }
  // A negative maxCount must become 0 before the cast, or it would turn into a huge size and lift
  // the cap. Objects cut off here have still moved.
  const size_t cap = maxCount < 0 ? 0 : static_cast<size_t>(maxCount);
  if (out->size() > cap) {
    out->resize(cap);
    traits->resize(cap);
  }
}

namespace {

// Relative to s2, so the order of the arguments matters: 150 against 100 gives 50, but 100 against
// 150 gives 33. s2 must not be 0.
int32_t SizePercent(int32_t s1, int32_t s2) {
  const float diff = static_cast<float>(s2 - s1);
  return static_cast<int32_t>(fabsf(diff) * 100.0f / static_cast<float>(s2));
}

}  // namespace

bool FindLimitProbe(Rng& rng, LimitProbe* probe) {
  for (int32_t attempt = 0; attempt < 40; ++attempt) {
    const int32_t limit = rng.Range(20, 100);
    const int32_t s2 = rng.Range(200, 1500);
    // The edge: the largest distance along x whose percentage is the limit.
    int32_t dx = (limit + 1) * s2 / 100 + 2;
    while (dx > 0 && PositionPercent(dx, 0, s2, 0) > limit) --dx;
    // For limit 50 and s2 200 the search starts at 104 and stops at 101, where 50.5 truncates to
    // 50. One more pixel gives 51, which is the step taken for beyond.
    if (PositionPercent(dx, 0, s2, 0) != limit) continue;
    const bool beyond = rng.Chance(25);
    if (beyond) ++dx;
    if (beyond && PositionPercent(dx, 0, s2, 0) != limit + 1) continue;
    // The near one: a little off, and resized by up to the limit, so that it
    // scores more than limit + 1.
    const int32_t dxNear = rng.Range(s2 / 100 + 1, dx / 2);
    const int32_t s1 = s2 - rng.Range(1, limit * s2 / 100);
    const int32_t p = PositionPercent(dxNear, 0, s2, 0);
    const int32_t q = SizePercent(s1, s2);
    // Edge keeps its size, so at the limit its score is (limit + 1) * 1. For limit 50 and s2 200,
    // a near box 20 pixels off with size 180 has p = 10 and q = 10, and 11 * 11 = 121 exceeds 51.
    if (s1 < 20 || q > limit || (p + 1) * (q + 1) <= limit + 1) continue;
    if (dx + dxNear > 8191) continue;
    const int32_t x = rng.Range(dxNear, 8191 - dx);
    const int32_t y = rng.Range(0, 8191);
    probe->limit = limit;
    probe->prev = Detection{x, y, s2, rng.Range(0, 1000)};
    probe->near = Detection{x - dxNear, y, s1, rng.Range(0, 1000)};
    probe->edge = Detection{x + dx, y, s2, rng.Range(0, 1000)};
    probe->beyond = beyond;
    return true;
  }
  return false;
}

namespace {

// The smallest distance along x from 1 on whose position percentage against
// size s2 is p, or -1.
int32_t DistanceFor(int32_t p, int32_t s2) {
  // Starts slightly below the computed distance to allow for rounding. For p = 10 and s2 = 250 it
  // tries 23 and 24, which give 9, and returns 25. With s2 = 100 one pixel is already 1 percent,
  // so p = 0 yields -1.
  for (int32_t dx = std::max(1, p * s2 / 100 - 2); dx <= p * s2 / 100 + s2 / 100 + 3; ++dx) {
    if (PositionPercent(dx, 0, s2, 0) == p) return dx;
  }
  return -1;
}

// The smallest size above s2 whose size percentage against s2 is z, or -1.
int32_t GrownSizeFor(int32_t z, int32_t s2) {
  // The percentage rises with s1, so passing z means no size matches. A z that would need a size
  // above 8192 also ends in -1.
  for (int32_t s1 = s2 + std::max(1, z * s2 / 100 - 2); s1 <= 8192; ++s1) {
    const int32_t q = SizePercent(s1, s2);
    if (q == z) return s1;
    if (q > z) break;
  }
  return -1;
}

}  // namespace

bool FindTieProbe(Rng& rng, TieProbe* probe) {
  for (int32_t attempt = 0; attempt < 40; ++attempt) {
    const int32_t s2 = rng.Range(100, 2000);
    const int32_t pGuess = rng.Range(0, 40);
    const int32_t zGuess = rng.Range(0, 40);
    // Another split of the same score (p + 1)(z + 1).
    const int32_t score = (pGuess + 1) * (zGuess + 1);
    std::vector<int32_t> splits;
    for (int32_t a = 1; a <= score; ++a) {
      if (score % a == 0 && a != pGuess + 1) splits.push_back(a);
    }
    // Empty only when both guesses are 0; a score above 1 has at least the divisors 1 and itself,
    // and only one divisor is left out. For guesses 5 and 1 the score is 12, and a = 3 gives the
    // split 2 and 3, as 3 * 4 = 12.
    if (splits.empty()) continue;
    const int32_t a = splits[static_cast<size_t>(rng.Range(0, static_cast<int32_t>(splits.size()) - 1))];
    const int32_t pLow = a - 1;
    const int32_t zLow = score / a - 1;
    const int32_t dxGuess = DistanceFor(pGuess, s2);
    const int32_t dxLow = DistanceFor(pLow, s2);
    const int32_t sGuess = GrownSizeFor(zGuess, s2);
    const int32_t sLow = GrownSizeFor(zLow, s2);
    if (dxGuess < 0 || dxLow < 0 || sGuess < 0 || sLow < 0) continue;
    // A split can ask for a position percentage far above 100, so this keeps the three boxes
    // narrow enough for the x range to exist.
    if (dxGuess + dxLow > 3000) continue;
    // prev in the middle band of the image, low to its left, guess to its
    // right; far and the fillers along the top edge.
    const int32_t x = rng.Range(dxLow, 8191 - dxGuess);
    const int32_t y = rng.Range(2500, 8191);
    probe->prev = Detection{x, y, s2, rng.Range(0, 1000)};
    probe->low = Detection{x - dxLow, y, sLow, rng.Range(0, 1000)};
    probe->guess = Detection{x + dxGuess, y, sGuess, rng.Range(0, 1000)};
    probe->far = Detection{rng.Range(0, 8191), 0, rng.Range(20, 60), rng.Range(0, 1000)};
    // The caller may pass a probe that still holds fillers from an earlier search.
    probe->fillers.clear();
    if (rng.Chance(50)) {
      for (int32_t k = 0; k < 6; ++k) {
        probe->fillers.push_back(
            Detection{100 + 1300 * k, 300, rng.Range(20, 60), rng.Range(0, 1000)});
      }
    }
    // The products are equal, so the smaller position percentage comes with the larger size
    // percentage. With low at 2 and 3 and guess at 5 and 1, the bands are 2 and 1: low meets only
    // the position band, guess only the size band.
    probe->steady = std::min(pLow, pGuess);
    probe->sizeSteady = std::min(zLow, zGuess);
    return true;
  }
  return false;
}

bool FindProbe(Rng& rng, Probe* probe) {
  const int32_t variant = rng.Range(1, kVariants - 1);
  for (int32_t attempt = 0; attempt < 40; ++attempt) {
    // Distances beyond 4096 pixels: the float sum of the squares rounds.
    const int32_t s2 = rng.Range(4200, 8192);
    // Puts the distance above 4096 pixels, while pMax keeps it to 7900, inside the image. For s2 =
    // 5000 the range is 83 to 100, and 83 percent is 4150 pixels.
    const int32_t pMin = 409600 / s2 + 2;
    const int32_t pMax = 790000 / s2 < 100 ? 790000 / s2 : 100;
    if (pMin > pMax) continue;
    const int32_t p = rng.Range(pMin, pMax);
    // Squared distances next to the one at which the percentage turns p.
    const double edge = static_cast<double>(p) * s2 * (static_cast<double>(p) * s2) / 10000.0;
    const int64_t base = static_cast<int64_t>(edge);
    const int32_t offsets[] = {0, 1, -1, 2, -2, 3, -3, 4};
    for (int32_t off : offsets) {
      int32_t dx = 0;
      int32_t dy = 0;
      // Many whole numbers are not a sum of two squares, hence the several offsets, nearest first.
      if (!TwoSquares(base + off, &dx, &dy)) continue;
      if (rng.Chance(50)) std::swap(dx, dy);
      const int32_t p0 = PositionPercent(dx, dy, s2, 0);
      const int32_t pk = PositionPercent(dx, dy, s2, variant);
      if (p0 == pk) continue;
      // The other object: straight along x, the same percentage both ways.
      int32_t dxRef = p0 * s2 / 100 - 2;
      while (dxRef <= 8191 && (PositionPercent(dxRef, 0, s2, 0) != p0 ||
                               PositionPercent(dxRef, 0, s2, variant) != p0)) {
        ++dxRef;
      }
      if (dxRef > 8191 || dxRef < 0) continue;
      // Both boxes lie on the same side of det, so x needs room for the longer of the two
      // distances.
      const int32_t far = dx > dxRef ? dx : dxRef;
      const bool right = rng.Chance(50);
      const bool down = rng.Chance(50);
      const int32_t x = right ? rng.Range(0, 8191 - far) : rng.Range(far, 8191);
      const int32_t y = down ? rng.Range(0, 8191 - dy) : rng.Range(dy, 8191);
      const int32_t sx = right ? 1 : -1;
      const int32_t sy = down ? 1 : -1;
      const Detection edgeBox{x + sx * dx, y + sy * dy, s2, rng.Range(0, 1000)};
      const Detection refBox{x + sx * dxRef, y, s2, rng.Range(0, 1000)};
      // The float tie goes to index 0, so the edge pair goes first exactly
      // when double precision would make it the worse of the two.
      probe->edge = pk > p0 ? 0 : 1;
      probe->pair[probe->edge] = edgeBox;
      probe->pair[1 - probe->edge] = refBox;
      // Both boxes of the pair have size s2, so det's own size, whatever it is, compares equally
      // with either, and the position alone separates them.
      probe->det = Detection{x, y, rng.Range(20, 8192), rng.Range(0, 1000)};
      // Taking the smaller value puts one precision on the band and the other above it: with p0 =
      // 83 and pk = 82 the band is 82, which only the double result meets.
      probe->steady = p0 < pk ? p0 : pk;
      return true;
    }
  }
  return false;
}

}  // namespace diff
