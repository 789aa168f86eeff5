// Scenario generator of the differential test: moving objects that come and
// go, the face properties they report, and the tracking-score probes on the
// edge between single and double precision.
#pragma once

#include <stdint.h>

#include <vector>

#include "diff_support.h"

namespace diff {

// How a stream of detections behaves.
enum class Style {
  kSteady,    // spread out, small moves, directions that qualify: values settle
  kCrowded,   // every object in one 60-pixel square, many identical boxes
  kRestless,  // directions rarely qualify, users change, objects miss frames
  kMixed,     // a bit of everything, window bounds hit often
};

// What the generator knows of the settings in force, so that values can be
// put on the bounds that decide.
struct Windows {
  int32_t retry = 2;
  int32_t threshold = 300;
  int32_t udMin = -15;
  int32_t udMax = 20;
  int32_t lrMin = -30;
  int32_t lrMax = 30;
};

// The window bounds in setter order: udMin, udMax, lrMin, lrMax.
inline void ApplyWindow(const int32_t v[4], Windows* w) {
  w->udMin = v[0];
  w->udMax = v[1];
  w->lrMin = v[2];
  w->lrMax = v[3];
}

struct Detection {
  int32_t x, y, size, confidence;
};

// One face's reported properties, FrameFace fields 5 to 24.
struct Report {
  int32_t dirLR, dirUD, dirRoll, dirConfidence;
  int32_t age, ageConfidence, gender, genderConfidence;
  int32_t gazeLR, gazeUD, blinkLeft, blinkRight;
  int32_t expressionScore[QOR_EXPRESSIONS];
  int32_t expressionDegree;
  int32_t userId, recognitionScore;
};

// Each object keeps its own ages, user and so on, and reports them with
// noise, holes (-128) and values on the window bounds.
struct Traits {
  int32_t age, gender, user, gazeLR, gazeUD, blink, expression;
};

Traits RandomTraits(Rng& rng);
Report MakeReport(Rng& rng, const Traits& t, Style style, const Windows& w);

// A stream of detections of one kind.
class Scene {
 public:
  Scene(Rng& rng, Style style, int32_t target);
  // This frame's detections, at most maxCount, with each object's traits.
  void Step(Rng& rng, const Windows& w, int32_t maxCount, std::vector<Detection>* out,
            std::vector<const Traits*>* traits);

 private:
  struct Object {
    int32_t x, y, size, confidence, vx, vy;
    int32_t absent;  // frames still missing
    Traits traits;
  };
  Object NewObject(Rng& rng) const;
  Style style_;
  int32_t target_;
  int32_t squareX_, squareY_;
  std::vector<Object> objects_;
};

// Two frames that decide a match on the rounding of one step of the score.
// Frame A holds the two detections `pair` (new objects, numbered in this
// order); frame B the one detection `det`. With the float steps both pairs
// score the same and the one with the lower index wins; with one step of the
// score in double precision, the pair `pair[edge]` scores differently and the
// tie breaks the other way. `steady` is a position dead band on which
// `pair[edge]` followed by `det` alone lands between the two precisions.
struct Probe {
  Detection pair[2];
  int32_t edge;
  Detection det;
  int32_t steady;
};

bool FindProbe(Rng& rng, Probe* probe);

// Two frames that decide a match on the bound of a match limit. Frame A holds
// `prev` alone; frame B `near` (detection 0) and `edge` (detection 1). Under
// the limit `limit` (position and size), near is within both limits but
// changed size, so it scores more than edge, whose position percentage is
// exactly the limit, or one more when `beyond` (then it is no pair), and
// whose size is unchanged. Edge lies farther away than near, at the far end
// of its percentage.
struct LimitProbe {
  int32_t limit;
  Detection prev;
  Detection near;
  Detection edge;
  bool beyond;
};

bool FindLimitProbe(Rng& rng, LimitProbe* probe);

// Two frames that decide a match on a tie of scores. Frame A holds `far`,
// `prev` and `fillers` more (new objects in this order, so prev's detection
// is index 1); frame B `low` (index 0), `guess` (index 1, last frame's
// detection of prev, which the search scores first), `far` and the fillers
// again. low and guess score the same against prev from different position
// and size percentages; low wins the tie by its index, and the dead bands
// `steady` (position) and `sizeSteady` lie at the smaller percentage of
// each, so the pair's own bands decide what is reported. far and the
// fillers stay put, far from the three; with fillers the frame holds enough
// detections for the search to walk them in order.
struct TieProbe {
  Detection far;
  Detection prev;
  Detection low;
  Detection guess;
  std::vector<Detection> fillers;
  int32_t steady;
  int32_t sizeSteady;
};

bool FindTieProbe(Rng& rng, TieProbe* probe);

}  // namespace diff
