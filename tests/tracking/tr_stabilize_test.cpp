// Tracking algorithm: the match score, the dead bands, greedy matching, lost
// objects, new identifiers and the capacity cut-offs.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tr_handle.h"
#include "tr_stabilize.h"
#include "tr_test_support.h"

// The library's internal functions and records live in namespace qor.
using namespace qor;

namespace {

// ---------------------------------------------------------------- score

struct ScoreCase {
  const char* name;
  int32_t x1, y1, s1;  // current detection
  int32_t x2, y2, s2;  // previous object
  int32_t score;
};

void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

const ScoreCase kScoreCases[] = {
    {"same_place_same_size", 100, 100, 50, 100, 100, 50, 1},
    {"moved_10_of_50", 100, 100, 50, 110, 100, 50, 21},
    {"grown_10_of_40", 100, 100, 50, 100, 100, 40, 26},
    {"both_changed", 100, 100, 60, 100, 130, 100, 31 * 41},
    // 3-4-5 triangle: distance 5 of size 20 is 25 percent.
    {"diagonal", 3, 4, 20, 0, 0, 20, 26},
    {"shrunk_truncated", 0, 0, 67, 0, 0, 100, 34},
    // No previous size never comes from the API (sizes are checked on input);
    // these rows defend the score's own contract.
    {"previous_size_0", 0, 0, 20, 0, 0, 0, 2147483647},
    {"previous_size_negative", 0, 0, 20, 0, 0, -1, 2147483647},
    // Single precision throughout gives 69 percent; the same sum in double
    // would give 68.
    {"single_precision_rounding", 3305, 3177, 6644, 0, 0, 6644, 70},
    // 518 percent (score 519) only when the squares are added in single
    // precision, d is narrowed to float, and d x 100 / s2 is two float steps
    // in that order. A sum kept in double, a fused multiply-add, the quotient
    // worked in double and then narrowed, or d x (100 / s2) each give 519
    // percent.
    {"float_sum_unfused_float_quotient", 5017, 417, 970, 0, 0, 970, 519},
    // 30 x 100 / 24 is exactly 125; 30 x (100 / 24) in float gives 124.
    {"size_percent_multiplies_before_dividing", 0, 0, 54, 0, 0, 24, 126},
    // (57919 + 1) x (40860 + 1) would pass the int32 range; held just below
    // the mark of an empty cell, so the pair still ranks as a match.
    {"far_pair_held", 8191, 8191, 8192, 0, 0, 20, 2147483646},
};

class TrackingScoreCases : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(TrackingScoreCases, ScoreEachPairFromItsTwoPercentages) {
  const ScoreCase& c = GetParam();
  EXPECT_EQ(c.score, TrCheckSameROI(c.x1, c.y1, c.s1, c.x2, c.y2, c.s2));
}

INSTANTIATE_TEST_SUITE_P(Tracking, TrackingScoreCases, ::testing::ValuesIn(kScoreCases),
                         TrCaseName());

TEST(TrackingScore, SinglePrecisionCaseDiffersFromDouble) {
  EXPECT_EQ(69, TrPositionPercent(3305, 3177, 0, 0, 6644));
  // The same percentage worked in double precision truncates to 68, so this
  // case catches a score computed in double.
  const double d = std::sqrt(3305.0 * 3305.0 + 3177.0 * 3177.0);
  EXPECT_EQ(68, static_cast<int32_t>(d * 100.0 / 6644.0));
}

TEST(TrackingScore, SizePercentUsesPreviousSizeAsScale) {
  EXPECT_EQ(25, TrSizePercent(50, 40));
  EXPECT_EQ(20, TrSizePercent(40, 50));
  EXPECT_EQ(0, TrSizePercent(50, 50));
}

// The search bound: from TrReach(k, s2) pixels along x or y on, every pair
// with previous size s2 has a position percentage of at least k. Checked at
// every distance against the float steps themselves, with the other
// coordinate 0 (where the percentage is smallest) and not; and the bound is
// never more than one percent short of the exact one.
TEST(TrackingScore, ReachHoldsAtEveryDistance) {
  for (int32_t s2 : {20, 21, 97, 100, 199, 200, 1000, 4097, 6644, 8191, 8192}) {
    for (int32_t d = 0; d <= 8191; ++d) {
      int32_t k = 100 * d / s2 + 1;
      while (k > 0 && TrReach(k, s2) > d) --k;
      EXPECT_LE(100 * d / s2 - 1, k) << "s2 " << s2 << " d " << d;
      EXPECT_GE(TrPositionPercent(d, 0, 0, 0, s2), k) << "s2 " << s2 << " d " << d;
      EXPECT_GE(TrPositionPercent(0, d, 0, 0, s2), k) << "s2 " << s2 << " d " << d;
      EXPECT_GE(TrPositionPercent(d, (7 * d) % 8192, 0, 0, s2), k) << "s2 " << s2 << " d " << d;
    }
  }
  EXPECT_EQ(kTrFar, TrReach(kTrNoPair, 20));
}

// Single precision gives (815, 4241) of size 20 one percent less than exact
// arithmetic does (21592, not 21593); the bound claims no more than that.
TEST(TrackingScore, ReachRespectsAFloatStepBelowTheExactValue) {
  EXPECT_EQ(21592, TrPositionPercent(815, 4241, 0, 0, 20));
  EXPECT_EQ(21593, static_cast<int32_t>(std::sqrt(815.0 * 815.0 + 4241.0 * 4241.0) * 100.0 / 20.0));
  EXPECT_GT(TrReach(21593, 20), 4241);
}

// ---------------------------------------------------------------- dead bands

struct SteadyCase {
  const char* name;
  int32_t x1, y1, s1;
  int32_t x2, y2, s2;
  int32_t posBand, sizeBand;
  int32_t x, y, size;
};

void PrintTo(const SteadyCase& c, std::ostream* os) { *os << c.name; }

const SteadyCase kSteadyCases[] = {
    {"move_30_of_100_kept", 1030, 1000, 100, 1000, 1000, 100, 30, 30, 1000, 1000, 100},
    {"move_31_of_100_moves", 1031, 1000, 100, 1000, 1000, 100, 30, 30, 1031, 1000, 100},
    {"size_130_kept", 1000, 1000, 130, 1000, 1000, 100, 30, 30, 1000, 1000, 100},
    {"size_131_taken", 1000, 1000, 131, 1000, 1000, 100, 30, 30, 1000, 1000, 131},
    {"x_and_y_move_together", 1020, 1025, 100, 1000, 1000, 100, 30, 30, 1020, 1025, 100},
    {"band_0_absorbs_below_one_percent", 1001, 1000, 201, 1000, 1000, 200, 0, 0, 1000, 1000,
     200},
    {"band_0_one_percent_moves", 1002, 1000, 202, 1000, 1000, 200, 0, 0, 1002, 1000, 202},
    {"band_100_absorbs_100_percent", 1100, 1000, 200, 1000, 1000, 100, 100, 100, 1000, 1000,
     100},
    {"band_100_101_percent_moves", 1101, 1000, 201, 1000, 1000, 100, 100, 100, 1101, 1000, 201},
    {"no_previous_size_takes_current", 5, 6, 70, 1000, 1000, 0, 100, 100, 5, 6, 70},
};

class TrackingSteadinessCases : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(TrackingSteadinessCases, KeepThePreviousValuesWithinTheBands) {
  const SteadyCase& c = GetParam();
  int32_t x = -9;
  int32_t y = -9;
  int32_t size = -9;
  TrSteadinessXYS(c.x1, c.y1, c.s1, c.x2, c.y2, c.s2, c.posBand, c.sizeBand, &x, &y, &size);
  EXPECT_EQ(c.x, x);
  EXPECT_EQ(c.y, y);
  EXPECT_EQ(c.size, size);
}

INSTANTIATE_TEST_SUITE_P(Tracking, TrackingSteadinessCases, ::testing::ValuesIn(kSteadyCases),
                         TrCaseName());

// Through the handle: the band is judged against the last reported values.
struct BandFrameCase {
  const char* name;
  TrDetection second;
  TrackingObject reported;
};

void PrintTo(const BandFrameCase& c, std::ostream* os) { *os << c.name; }

const BandFrameCase kBandFrameCases[] = {
    {"move_30", {1030, 1000, 100, 600}, {0, 0, 1000, 1000, 100, 500}},
    {"move_31", {1031, 1000, 100, 600}, {0, 0, 1031, 1000, 100, 500}},
    {"size_130", {1000, 1000, 130, 600}, {0, 0, 1000, 1000, 100, 500}},
    {"size_131", {1000, 1000, 131, 600}, {0, 0, 1000, 1000, 131, 500}},
};

class TrackingBandFrames : public ::testing::TestWithParam<BandFrameCase> {};

TEST_P(TrackingBandFrames, ReportTheBandedValuesInTheSecondFrame) {
  Tracker tr;
  tr.Faces({Det(1000, 1000, 100, 400)});
  auto out = tr.Faces({GetParam().second});
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(GetParam().reported, out[0]);
}

INSTANTIATE_TEST_SUITE_P(Tracking, TrackingBandFrames, ::testing::ValuesIn(kBandFrameCases),
                         TrCaseName());

TEST(TrackingSteadiness, SlowDriftAccumulatesUntilItLeavesTheBand) {
  Tracker tr;
  tr.Faces({Det(1000, 1000, 100)});
  EXPECT_EQ(1000, tr.Faces({Det(1020, 1000, 100)})[0].x);
  EXPECT_EQ(1000, tr.Faces({Det(1030, 1000, 100)})[0].x);
  EXPECT_EQ(1040, tr.Faces({Det(1040, 1000, 100)})[0].x);
  EXPECT_EQ(1040, tr.Faces({Det(1060, 1000, 100)})[0].x);
}

TEST(TrackingSteadiness, SettingAppliesAtNextExecution) {
  Tracker tr;
  tr.Faces({Det(1000, 1000, 100)});
  ASSERT_EQ(QOR_OK, QOR_Tr_SetStedinessParam(tr.get(), 10, 30));
  auto out = tr.Faces({Det(1020, 1000, 100)});
  EXPECT_EQ(1020, out[0].x);
  EXPECT_EQ(0, out[0].trackingId);
}

// ---------------------------------------------------------------- matching

TEST(TrackingMatch, FirstFrameNumbersEachKindFromZero) {
  Tracker tr(true, true, 35, 35);
  auto out = tr.Both({Det(10, 10, 40), Det(300, 10, 40), Det(600, 10, 40)},
                     {Det(10, 10, 40), Det(900, 900, 200)});
  ASSERT_EQ(3u, out.first.size());
  ASSERT_EQ(2u, out.second.size());
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(i, out.first[static_cast<size_t>(i)].trackingId);
    EXPECT_EQ(i, out.first[static_cast<size_t>(i)].detectIndex);
  }
  EXPECT_EQ(0, out.second[0].trackingId);
  EXPECT_EQ(1, out.second[1].trackingId);
}

TEST(TrackingMatch, SameFaceKeepsIdentifierAndHalvesConfidence) {
  Tracker tr;
  tr.Faces({Det(200, 300, 80, 301)});
  auto out = tr.Faces({Det(200, 300, 80, 400)});
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ((TrackingObject{0, 0, 200, 300, 80, 350}), out[0]);
  // The smoothed value is what the next frame averages with.
  EXPECT_EQ(375, tr.Faces({Det(200, 300, 80, 400)})[0].confidence);
}

TEST(TrackingMatch, BestScoreIsPickedFirst) {
  Tracker tr;
  tr.Faces({Det(100, 100, 50), Det(1000, 100, 50)});
  // Detection 0 fits object 1 exactly (score 1), detection 1 is 10 pixels
  // from object 0 (score 21): the exact pair comes first in the list.
  auto out = tr.Faces({Det(1000, 100, 50), Det(110, 100, 50)});
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ(1, out[0].trackingId);
  EXPECT_EQ(0, out[0].detectIndex);
  EXPECT_EQ(0, out[1].trackingId);
  EXPECT_EQ(1, out[1].detectIndex);
}

TEST(TrackingMatch, TieGoesToLowerPreviousIndex) {
  Tracker tr;
  tr.Faces({Det(100, 100, 50), Det(120, 100, 50)});
  // Only the second face is seen: the list becomes [id 1, id 0 (lost)], so
  // the lower index now holds the higher identifier.
  auto mid = tr.Faces({Det(120, 100, 50)});
  ASSERT_EQ(2u, mid.size());
  ASSERT_EQ(1, mid[0].trackingId);
  // Halfway between both (score 21 against each): index 0 wins.
  auto out = tr.Faces({Det(110, 100, 50)});
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ(1, out[0].trackingId);
  EXPECT_EQ(0, out[0].detectIndex);
  EXPECT_EQ(0, out[1].trackingId);
  EXPECT_EQ(-1, out[1].detectIndex);
}

TEST(TrackingMatch, TieGoesToLowerDetectionIndex) {
  Tracker tr;
  tr.Faces({Det(110, 100, 50)});
  auto out = tr.Faces({Det(120, 100, 50), Det(100, 100, 50)});
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ((TrackingObject{0, 0, 110, 100, 50, 500}), out[0]);
  EXPECT_EQ((TrackingObject{1, 1, 100, 100, 50, 500}), out[1]);
}

// Object 1 and detection 0, and object 0 and detection 1, score 21 each. The
// lower detection index decides before the lower previous index, so the pair
// of detection 0 comes first in the list.
TEST(TrackingMatch, TieAcrossPairsGoesToLowerDetectionIndexFirst) {
  Tracker tr;
  tr.Faces({Det(100, 100, 50), Det(300, 100, 50)});
  auto out = tr.Faces({Det(310, 100, 50), Det(90, 100, 50)});
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ((TrackingObject{0, 1, 300, 100, 50, 500}), out[0]);
  EXPECT_EQ((TrackingObject{1, 0, 100, 100, 50, 500}), out[1]);
}

// Detection 1 scores 21593 in single precision and detection 0 21594; worked
// exactly both would score 21594 and the lower index would win.
TEST(TrackingMatch, SinglePrecisionScoreDecides) {
  Tracker tr;
  tr.Faces({Det(0, 0, 20)});
  auto out = tr.Faces({Det(73, 4318, 20), Det(815, 4241, 20)});
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ(0, out[0].trackingId);
  EXPECT_EQ(1, out[0].detectIndex);
  EXPECT_EQ(1, out[1].trackingId);
  EXPECT_EQ(0, out[1].detectIndex);
}

// Four objects on the corners of a square, four detections on the middles of
// its sides: every detection scores 11 against two objects. Detection 0 goes
// to object 0; object 1 then passes to its other detection of score 11, and
// so on around the square.
TEST(TrackingMatch, CrowdedEqualScoresFollowTheScanOrder) {
  Tracker tr;
  tr.Faces({Det(90, 90, 100), Det(110, 90, 100), Det(90, 110, 100), Det(110, 110, 100)});
  auto out = tr.Faces({Det(100, 90, 100), Det(90, 100, 100), Det(110, 100, 100),
                       Det(100, 110, 100)});
  ASSERT_EQ(4u, out.size());
  EXPECT_EQ((TrackingObject{0, 0, 90, 90, 100, 500}), out[0]);
  EXPECT_EQ((TrackingObject{1, 2, 90, 110, 100, 500}), out[1]);
  EXPECT_EQ((TrackingObject{2, 1, 110, 90, 100, 500}), out[2]);
  EXPECT_EQ((TrackingObject{3, 3, 110, 110, 100, 500}), out[3]);

  // Two objects on one spot and three detections 10 away: the second object
  // passes to the lower of the two detections left.
  Tracker two;
  two.Faces({Det(100, 100, 100), Det(100, 100, 100)});
  auto pair = two.Faces({Det(110, 100, 100), Det(90, 100, 100), Det(100, 110, 100)});
  ASSERT_EQ(3u, pair.size());
  EXPECT_EQ((TrackingObject{0, 0, 100, 100, 100, 500}), pair[0]);
  EXPECT_EQ((TrackingObject{1, 1, 100, 100, 100, 500}), pair[1]);
  EXPECT_EQ((TrackingObject{2, 2, 100, 110, 100, 500}), pair[2]);
}

// Object 2 (at 200) scores 51 against detections 0 and 1, which objects 0
// and 1 take exactly; its next pair, detection 2, scores more and is only
// found by searching again: within its size (90 percent) or beyond it (140
// percent, where the first search of every object does not look).
TEST(TrackingMatch, PairTakenTwiceIsSearchedAgain) {
  for (int32_t x3 : {380, 480}) {
    Tracker tr;
    tr.Faces({Det(100, 100, 200), Det(300, 100, 200), Det(200, 100, 200)});
    auto out = tr.Faces({Det(100, 100, 200), Det(300, 100, 200), Det(x3, 100, 200)});
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ((TrackingObject{0, 0, 100, 100, 200, 500}), out[0]);
    EXPECT_EQ((TrackingObject{1, 1, 300, 100, 200, 500}), out[1]);
    EXPECT_EQ((TrackingObject{2, 2, x3, 100, 200, 500}), out[2]) << "x3 " << x3;
  }
}

// Object 0 moved more than its size: detection 1 at 104 percent scores 105,
// detection 0 (last frame's, 10 percent moved and 9 percent grown) 110. The
// first search looks only within object 0's size and finds nothing of 100 or
// less, so its claim waits behind object 1's exact pair and is searched again
// over every detection, where the far one wins.
TEST(TrackingMatch, ObjectMovedBeyondItsSizeIsSearchedAgainInFull) {
  Tracker tr;
  tr.Faces({Det(1000, 1000, 100), Det(3000, 1000, 100)});
  auto out = tr.Faces({Det(1010, 1000, 109), Det(1104, 1000, 100), Det(3000, 1000, 100)});
  ASSERT_EQ(3u, out.size());
  EXPECT_EQ((TrackingObject{2, 1, 3000, 1000, 100, 500}), out[0]);
  EXPECT_EQ((TrackingObject{1, 0, 1104, 1000, 100, 500}), out[1]);
  EXPECT_EQ((TrackingObject{0, 2, 1010, 1000, 109, 500}), out[2]);
}

// Object 2 scores 11 against all three detections and, last frame's
// detection 2 scored first, meets them in the order 2, 0, 1. Object 0 takes
// detection 0 exactly, so object 2's claim passes to the lowest other index
// of that score, detection 1, not to the first one it met; object 1, far off,
// takes what is left.
TEST(TrackingMatch, ClaimPassesToTheLowestOtherDetectionOfItsScore) {
  Tracker tr;
  tr.Faces({Det(1000, 1010, 100), Det(5000, 5000, 100), Det(1000, 1000, 100)});
  auto out = tr.Faces({Det(1000, 1010, 100), Det(990, 1000, 100), Det(1010, 1000, 100)});
  ASSERT_EQ(3u, out.size());
  EXPECT_EQ((TrackingObject{0, 0, 1000, 1010, 100, 500}), out[0]);
  EXPECT_EQ((TrackingObject{1, 2, 1000, 1000, 100, 500}), out[1]);
  EXPECT_EQ((TrackingObject{2, 1, 1010, 1000, 100, 500}), out[2]);
}

// Object 1 takes detection 0 exactly; object 0 scores 3 against both
// detections (2 percent moved, or 2 percent grown) and passes to detection 1,
// whose dead bands are its own: the position kept, the new size reported.
TEST(TrackingMatch, PairPassedToRunnerUpHasItsOwnDeadBands) {
  Tracker tr;
  ASSERT_EQ(QOR_OK, QOR_Tr_SetStedinessParam(tr.get(), 1, 1));
  tr.Faces({Det(1000, 1000, 100), Det(1002, 1000, 100)});
  auto out = tr.Faces({Det(1002, 1000, 100), Det(1000, 1000, 102)});
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ((TrackingObject{0, 1, 1002, 1000, 100, 500}), out[0]);
  EXPECT_EQ((TrackingObject{1, 0, 1000, 1000, 102, 500}), out[1]);
}

// Object 1's guess, detection 1, scores 6 (2 percent moved, 1 grown); so
// does detection 0 (1 moved, 2 grown), which wins the tie by its lower index
// and brings its own dead bands: the position kept, the new size reported.
TEST(TrackingMatch, TieWonByALowerIndexHasItsOwnDeadBands) {
  Tracker tr;
  ASSERT_EQ(QOR_OK, QOR_Tr_SetStedinessParam(tr.get(), 1, 1));
  tr.Faces({Det(5000, 5000, 100), Det(1000, 1000, 100)});
  auto out = tr.Faces({Det(1001, 1000, 102), Det(1002, 1000, 101), Det(5000, 5000, 100)});
  ASSERT_EQ(3u, out.size());
  EXPECT_EQ((TrackingObject{2, 0, 5000, 5000, 100, 500}), out[0]);
  EXPECT_EQ((TrackingObject{0, 1, 1000, 1000, 102, 500}), out[1]);
  EXPECT_EQ((TrackingObject{1, 2, 1002, 1000, 101, 500}), out[2]);
}

// Two frames of a scene, matched once among few detections and once among
// many (ahead of the scene's own, nine objects far off that stay put), where
// the search walks the detections in x order: the scene's pairs and their
// order are the same, with indices and identifiers nine higher. Dead bands
// of 1 percent, so that the steadied values show which pair formed.
struct ManyCase {
  const char* name;
  std::vector<TrDetection> first;
  std::vector<TrDetection> second;
  bool limit;  // match limits of 50 percent
};

void PrintTo(const ManyCase& c, std::ostream* os) { *os << c.name; }

const ManyCase kManyCases[] = {
    {"crowded_square",
     {Det(90, 90, 100), Det(110, 90, 100), Det(90, 110, 100), Det(110, 110, 100)},
     {Det(100, 90, 100), Det(90, 100, 100), Det(110, 100, 100), Det(100, 110, 100)},
     false},
    {"two_on_one_spot",
     {Det(100, 100, 100), Det(100, 100, 100)},
     {Det(110, 100, 100), Det(90, 100, 100), Det(100, 110, 100)},
     false},
    {"taken_twice_near",
     {Det(100, 100, 200), Det(300, 100, 200), Det(200, 100, 200)},
     {Det(100, 100, 200), Det(300, 100, 200), Det(380, 100, 200)},
     false},
    {"taken_twice_far",
     {Det(100, 100, 200), Det(300, 100, 200), Det(200, 100, 200)},
     {Det(100, 100, 200), Det(300, 100, 200), Det(480, 100, 200)},
     false},
    {"tie_across_pairs",
     {Det(100, 100, 50), Det(300, 100, 50)},
     {Det(310, 100, 50), Det(90, 100, 50)},
     false},
    {"single_precision", {Det(0, 0, 20)}, {Det(73, 4318, 20), Det(815, 4241, 20)}, false},
    {"runner_up_bands",
     {Det(1000, 1000, 100), Det(1002, 1000, 100)},
     {Det(1002, 1000, 100), Det(1000, 1000, 102)},
     false},
    {"tie_bands",
     {Det(5000, 5000, 100), Det(1000, 1000, 100)},
     {Det(1001, 1000, 102), Det(1002, 1000, 101), Det(5000, 5000, 100)},
     false},
    {"one_lost",
     {Det(100, 100, 50), Det(400, 100, 50), Det(700, 100, 50)},
     {Det(690, 100, 50), Det(110, 100, 50)},
     false},
    {"one_new", {Det(100, 100, 50)}, {Det(900, 900, 50), Det(105, 100, 50)}, false},
    {"limit_at", {Det(1000, 1000, 100)}, {Det(1050, 1000, 100)}, true},
    {"limit_one_beyond", {Det(1000, 1000, 100)}, {Det(1051, 1000, 100)}, true},
    {"limit_far_new", {Det(100, 100, 100)}, {Det(3000, 3000, 100)}, true},
    {"limit_passing",
     {Det(1079, 573, 205), Det(1035, 500, 141)},
     {Det(1107, 573, 135), Det(972, 500, 118)},
     true},
};

class TrackingManyDetections : public ::testing::TestWithParam<ManyCase> {};

TEST_P(TrackingManyDetections, AreMatchedAsAmongFew) {
  constexpr int32_t kFar = 9;
  std::vector<TrDetection> far;
  for (int32_t k = 0; k < kFar; ++k) far.push_back(Det(6000 + 200 * k, 7800, 40));
  const auto padded = [&](const std::vector<TrDetection>& scene) {
    std::vector<TrDetection> all = far;
    all.insert(all.end(), scene.begin(), scene.end());
    return all;
  };
  Tracker few;
  Tracker many;
  for (Tracker* tr : {&few, &many}) {
    ASSERT_EQ(QOR_OK, QOR_Tr_SetStedinessParam(tr->get(), 1, 1));
    if (GetParam().limit) {
      ASSERT_EQ(QOR_OK, QOR_Tr_SetMatchLimit(tr->get(), 50, 50));
    }
  }
  few.Faces(GetParam().first);
  many.Faces(padded(GetParam().first));
  const auto expected = few.Faces(GetParam().second);
  const auto out = many.Faces(padded(GetParam().second));
  ASSERT_EQ(expected.size() + kFar, out.size());
  for (int32_t k = 0; k < kFar; ++k) {
    EXPECT_EQ((TrackingObject{k, k, 6000 + 200 * k, 7800, 40, 500}), out[static_cast<size_t>(k)]);
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    TrackingObject shifted = expected[i];
    if (shifted.detectIndex >= 0) shifted.detectIndex += kFar;
    shifted.trackingId += kFar;
    EXPECT_EQ(shifted, out[kFar + i]) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Tracking, TrackingManyDetections, ::testing::ValuesIn(kManyCases),
                         TrCaseName());

TEST(TrackingMatch, FarPairMatchesWithoutADistanceLimit) {
  Tracker tr;
  tr.Faces({Det(10, 10, 40)});
  auto out = tr.Faces({Det(8000, 8000, 300)});
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ((TrackingObject{0, 0, 8000, 8000, 300, 500}), out[0]);
}

TEST(TrackingMatch, FarPairBeyondInt32ProductStillMatches) {
  Tracker tr;
  tr.Faces({Det(0, 0, 20)});
  auto out = tr.Faces({Det(8191, 8191, 8192)});
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(0, out[0].trackingId);
  EXPECT_EQ(0, out[0].detectIndex);
  EXPECT_EQ(1, tr.get()->nextFaceId);
}

TEST(TrackingMatch, FewerDetectionsLeaveOneLostAndIssueNoIdentifier) {
  Tracker tr;
  tr.Faces({Det(100, 100, 50), Det(500, 100, 50), Det(900, 100, 50)});
  auto out = tr.Faces({Det(100, 100, 50), Det(900, 100, 50)});
  ASSERT_EQ(3u, out.size());
  EXPECT_EQ(0, out[0].trackingId);
  EXPECT_EQ(2, out[1].trackingId);
  EXPECT_EQ((TrackingObject{-1, 1, 500, 100, 50, 500}), out[2]);
  EXPECT_EQ(3, tr.get()->nextFaceId);
}

TEST(TrackingMatch, MoreDetectionsGetNewIdentifiersInDetectionOrder) {
  Tracker tr;
  tr.Faces({Det(500, 100, 50)});
  auto out = tr.Faces({Det(100, 100, 50), Det(900, 100, 50), Det(500, 100, 50)});
  ASSERT_EQ(3u, out.size());
  EXPECT_EQ(0, out[0].trackingId);
  EXPECT_EQ(2, out[0].detectIndex);
  EXPECT_EQ(1, out[1].trackingId);
  EXPECT_EQ(0, out[1].detectIndex);
  EXPECT_EQ(2, out[2].trackingId);
  EXPECT_EQ(1, out[2].detectIndex);
}

TEST(TrackingMatch, FacesAndBodiesNeverMatchEachOther) {
  Tracker tr(true, true, 4, 4);
  tr.Both({Det(100, 100, 50)}, {});
  auto out = tr.Both({Det(100, 100, 50)}, {Det(100, 100, 50)});
  ASSERT_EQ(1u, out.first.size());
  ASSERT_EQ(1u, out.second.size());
  EXPECT_EQ(0, out.first[0].trackingId);
  EXPECT_EQ(0, out.second[0].trackingId);
  EXPECT_EQ(1, tr.get()->nextBodyId);
}

// ---------------------------------------------------------------- lost objects

class TrackingRetryCounts : public ::testing::TestWithParam<int32_t> {};

TEST_P(TrackingRetryCounts, ReportALostObjectRetryPlusOneFrames) {
  const int32_t retry = GetParam();
  Tracker tr;
  ASSERT_EQ(QOR_OK, QOR_Tr_SetRetryCount(tr.get(), retry));
  tr.Faces({Det(100, 100, 50, 300)});
  tr.Faces({Det(110, 100, 50, 301)});  // reported at 100 (inside the band)
  for (int32_t miss = 1; miss <= retry + 1; ++miss) {
    auto out = tr.Faces({});
    ASSERT_EQ(1u, out.size()) << miss;
    EXPECT_EQ((TrackingObject{-1, 0, 100, 100, 50, 300}), out[0]) << miss;
    EXPECT_EQ(miss, tr.get()->faceHistory[0].retry[0]);
  }
  EXPECT_TRUE(tr.Faces({}).empty());
  // The identifier is gone for good.
  auto fresh = tr.Faces({Det(100, 100, 50)});
  ASSERT_EQ(1u, fresh.size());
  EXPECT_EQ(1, fresh[0].trackingId);
}

INSTANTIATE_TEST_SUITE_P(Tracking, TrackingRetryCounts, ::testing::Values(0, 2, 5));

TEST(TrackingLost, RedetectedWhileKeptRegainsIdentifier) {
  Tracker tr;
  tr.Faces({Det(100, 100, 50)});
  tr.Faces({});
  tr.Faces({});
  auto out = tr.Faces({Det(105, 100, 50)});
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(0, out[0].trackingId);
  EXPECT_EQ(0, out[0].detectIndex);
  EXPECT_EQ(0, tr.get()->faceHistory[0].retry[0]);
}

TEST(TrackingLost, EmptyInputAgesEveryObjectUntilExpiry) {
  Tracker tr;
  ASSERT_EQ(QOR_OK, QOR_Tr_SetRetryCount(tr.get(), 1));
  tr.Faces({Det(100, 100, 50), Det(500, 100, 50)});
  for (int32_t miss = 1; miss <= 2; ++miss) {
    auto out = tr.Faces({});
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(0, out[0].trackingId);
    EXPECT_EQ(1, out[1].trackingId);
    EXPECT_EQ(miss, tr.get()->faceHistory[0].retry[0]);
    EXPECT_EQ(miss, tr.get()->faceHistory[0].retry[1]);
  }
  EXPECT_TRUE(tr.Faces({}).empty());
}

TEST(TrackingLost, TrDelRetryKeepsOrderOfSurvivors) {
  int32_t arrays[7][5];
  TrackFrame f{5, arrays[0], arrays[1], arrays[2], arrays[3], arrays[4], arrays[5], arrays[6]};
  const int32_t retries[5] = {0, 3, 1, 3, 2};
  for (int32_t i = 0; i < 5; ++i) {
    f.trackingId[i] = 10 + i;
    f.retry[i] = retries[i];
    f.detectIndex[i] = f.x[i] = f.y[i] = f.size[i] = f.confidence[i] = i;
  }
  TrDelRetry(&f, 2);
  ASSERT_EQ(3, f.count);
  EXPECT_EQ(10, f.trackingId[0]);
  EXPECT_EQ(12, f.trackingId[1]);
  EXPECT_EQ(14, f.trackingId[2]);
  EXPECT_EQ(4, f.x[2]);
  EXPECT_EQ(2, f.retry[2]);
}

// ---------------------------------------------------------------- match limit

TEST(TrackingMatchLimit, FarNewFaceGetsNewIdentifierAndOldOneReturns) {
  Tracker tr;
  ASSERT_EQ(QOR_OK, QOR_Tr_SetMatchLimit(tr.get(), 50, 50));
  tr.Faces({Det(100, 100, 100)});
  auto far = tr.Faces({Det(3000, 3000, 100)});
  ASSERT_EQ(2u, far.size());
  EXPECT_EQ((TrackingObject{-1, 0, 100, 100, 100, 500}), far[0]);
  EXPECT_EQ((TrackingObject{0, 1, 3000, 3000, 100, 500}), far[1]);
  auto back = tr.Faces({Det(3000, 3000, 100), Det(100, 100, 100)});
  ASSERT_EQ(2u, back.size());
  EXPECT_EQ((TrackingObject{0, 1, 3000, 3000, 100, 500}), back[0]);
  EXPECT_EQ((TrackingObject{1, 0, 100, 100, 100, 500}), back[1]);
}

struct LimitCase {
  const char* name;
  int32_t x, size;  // the detection after an object at x 1000 of size 100
  bool matched;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

const LimitCase kLimitCases[] = {
    {"position_at_limit", 1050, 100, true}, {"position_one_beyond", 1051, 100, false},
    {"grown_to_limit", 1000, 150, true},    {"grown_one_beyond", 1000, 151, false},
    {"shrunk_to_limit", 1000, 50, true},    {"shrunk_one_beyond", 1000, 49, false},
};

class TrackingLimitCases : public ::testing::TestWithParam<LimitCase> {};

// Limits of 50 percent: a pair exactly at a limit matches, one percent
// beyond it does not.
TEST_P(TrackingLimitCases, MatchAPairAtTheLimit) {
  const LimitCase& c = GetParam();
  Tracker tr;
  ASSERT_EQ(QOR_OK, QOR_Tr_SetMatchLimit(tr.get(), 50, 50));
  tr.Faces({Det(1000, 1000, 100)});
  auto out = tr.Faces({Det(c.x, 1000, c.size)});
  ASSERT_EQ(c.matched ? 1u : 2u, out.size());
  EXPECT_EQ(c.matched ? 0 : -1, out[0].detectIndex);
  EXPECT_EQ(0, out[0].trackingId);
  if (!c.matched) {
    EXPECT_EQ(1, out[1].trackingId);
  }
}

INSTANTIATE_TEST_SUITE_P(Tracking, TrackingLimitCases, ::testing::ValuesIn(kLimitCases),
                         TrCaseName());

// Limits of 50 percent. Detection 0 is near but resized by 40 percent (score
// 11 x 41), detection 1 exactly 50 percent away at the same size (score 51):
// the far one is the better pair and keeps the identifier, so the search may
// not stop short of the limit once it has found the near one.
TEST(TrackingMatchLimit, PairExactlyAtTheLimitBeatsANearerWorseOne) {
  Tracker tr;
  ASSERT_EQ(QOR_OK, QOR_Tr_SetMatchLimit(tr.get(), 50, 50));
  tr.Faces({Det(1000, 1000, 1000)});
  auto out = tr.Faces({Det(1100, 1000, 600), Det(1505, 1000, 1000)});
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ((TrackingObject{1, 0, 1505, 1000, 1000, 500}), out[0]);
  EXPECT_EQ((TrackingObject{0, 1, 1100, 1000, 600, 500}), out[1]);
}

// Two objects passing each other, the first one's detection shrunk by noise:
// it scores less against the other object (far, but of its size) than
// against its own, so without a limit the identifiers swap.
TEST(TrackingMatchLimit, PassingObjectsKeepTheirIdentifiers) {
  for (bool limit : {false, true}) {
    Tracker tr;
    if (limit) {
      ASSERT_EQ(QOR_OK, QOR_Tr_SetMatchLimit(tr.get(), 50, 50));
    }
    tr.Faces({Det(1079, 573, 205), Det(1035, 500, 141)});
    auto out = tr.Faces({Det(1107, 573, 135), Det(972, 500, 118)});
    ASSERT_EQ(2u, out.size()) << limit;
    for (const TrackingObject& o : out) {
      EXPECT_EQ(limit ? o.detectIndex : 1 - o.detectIndex, o.trackingId) << limit;
    }
  }
}

// ---------------------------------------------------------------- lost-show count

struct ShowCase {
  const char* name;
  int32_t show;     // lost-show count
  int32_t gap;      // frames the object is missing
  bool returns;     // detected again, it keeps its identifier
};

void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

// Retry count 5: a lost object is kept for 6 frames after its last detection.
const ShowCase kShowCases[] = {
    {"show0_lost1", 0, 1, true},           {"show1_lost1", 1, 1, true},
    {"show1_lost2", 1, 2, true},           {"show3_lost1", 3, 1, true},
    {"show3_lost3", 3, 3, true},           {"show3_lost4", 3, 4, true},
    {"show3_lost_past_retry", 3, 6, false}, {"show_all_lost3", -1, 3, true},
};

class TrackingLostShowCounts : public ::testing::TestWithParam<ShowCase> {};

// Object A is missing for `gap` frames beside B, which stays: A is reported
// while it has been missing for at most `show` frames, stays in the list
// all the same, and when it comes back within the retry count it is matched
// under its own identifier.
TEST_P(TrackingLostShowCounts, ReportALostObjectWhileWithinTheCountAndKeepItTracked) {
  const ShowCase& c = GetParam();
  Tracker tr;
  ASSERT_EQ(QOR_OK, QOR_Tr_SetRetryCount(tr.get(), 5));
  ASSERT_EQ(QOR_OK, QOR_Tr_SetLostShowCount(tr.get(), c.show));
  const TrDetection a = Det(100, 100, 100);
  const TrDetection b = Det(3000, 3000, 100);
  tr.Faces({a, b});
  for (int32_t k = 1; k <= c.gap; ++k) {
    auto out = tr.Faces({b});
    const bool shown = c.show < 0 || k <= c.show;
    ASSERT_EQ(shown ? 2u : 1u, out.size()) << "missing frame " << k;
    EXPECT_EQ((TrackingObject{0, 1, 3000, 3000, 100, 500}), out[0]);
    if (shown) {
      EXPECT_EQ((TrackingObject{-1, 0, 100, 100, 100, 500}), out[1]);
    }
    EXPECT_EQ(2, tr.get()->faceHistory[0].count) << "A stays in the list";
  }
  auto back = tr.Faces({a, b});
  // A and B matched; or, once A has expired, B matched and A new.
  ASSERT_EQ(2u, back.size());
  const TrackingObject& backA = back[c.returns ? 0 : 1];
  EXPECT_EQ(0, backA.detectIndex);
  EXPECT_EQ(c.returns ? 0 : 2, backA.trackingId);
}

INSTANTIATE_TEST_SUITE_P(Tracking, TrackingLostShowCounts, ::testing::ValuesIn(kShowCases),
                         TrCaseName());

// The result leaves the hidden entries out and packs the rest in list order
// (matched, lost within the count, new), count says how many, and the
// fillers follow. Decided by Execute: a new count or a clear changes nothing
// until the next execution.
TEST(TrackingLostShow, ResultPacksTheShownEntriesAndFillsTheRest) {
  Tracker tr(5);
  ASSERT_EQ(QOR_OK, QOR_Tr_SetMatchLimit(tr.get(), 50, 50));
  ASSERT_EQ(QOR_OK, QOR_Tr_SetLostShowCount(tr.get(), 1));
  const TrDetection a = Det(100, 100, 100), b = Det(1000, 100, 100), c = Det(2000, 100, 100);
  tr.Faces({a, b, c});
  tr.Faces({b, c});
  std::vector<TrDetection> frame = {c, Det(5000, 5000, 100)};
  TrSource src{2, frame.data(), 0, nullptr};
  ASSERT_EQ(QOR_OK, QOR_Tr_SetDetect(tr.get(), &src));
  ASSERT_EQ(QOR_OK, QOR_Tr_Execute(tr.get()));
  // In the list: C matched, A lost 2 frames (hidden), B lost 1, D new.
  ASSERT_EQ(4, tr.get()->faceHistory[0].count);
  const TrackingObject expected[5] = {{0, 2, 2000, 100, 100, 500},
                                      {-1, 1, 1000, 100, 100, 500},
                                      {1, 3, 5000, 5000, 100, 500},
                                      {-1, -1, 0, 0, -1, -1},
                                      {-1, -1, 0, 0, -1, -1}};
  for (int32_t round = 0; round < 3; ++round) {
    if (round == 1) {
      ASSERT_EQ(QOR_OK, QOR_Tr_SetLostShowCount(tr.get(), -1));
    }
    if (round == 2) {
      ASSERT_EQ(QOR_OK, QOR_Tr_Clear(tr.get()));
    }
    TrackingObject out[5];
    std::memset(out, 0x5A, sizeof(out));
    TrResult r{-7, out};
    ASSERT_EQ(QOR_OK, QOR_Tr_GetResult(tr.get(), &r, nullptr));
    EXPECT_EQ(3, r.count) << "round " << round;
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(expected[i], out[i]) << "round " << round << ", " << i;
  }
}

// ---------------------------------------------------------------- newcomers first

// A list of three full of lost objects (A and C lost 1 frame, B between
// them lost 2); a far newcomer (match limit 50) finds no place unless
// newcomers come first. Then B, the one lost longest, leaves for good: its
// place later gives a new identifier. In the next frame A and C, lost
// equally long, give way to one more newcomer: C, the later one, leaves.
TEST(TrackingNewBeforeLost, LongestLostObjectGivesItsPlaceToANewcomer) {
  for (int32_t on : {0, 1}) {
    Tracker tr(3);
    ASSERT_EQ(QOR_OK, QOR_Tr_SetRetryCount(tr.get(), 10));
    ASSERT_EQ(QOR_OK, QOR_Tr_SetMatchLimit(tr.get(), 50, 50));
    ASSERT_EQ(QOR_OK, QOR_Tr_SetNewBeforeLost(tr.get(), on));
    const TrDetection a = Det(100, 100, 100), b = Det(1000, 100, 100), c = Det(3000, 3000, 100);
    const TrDetection d = Det(5000, 5000, 100);
    tr.Faces({a, b});
    tr.Faces({a, c});
    auto full = tr.Faces({});
    ASSERT_EQ(3u, full.size());
    auto out = tr.Faces({d});
    ASSERT_EQ(3u, out.size()) << on;
    if (on == 0) {
      // As without the setting: the lost objects keep their places.
      EXPECT_EQ((TrackingObject{-1, 0, 100, 100, 100, 500}), out[0]);
      EXPECT_EQ((TrackingObject{-1, 1, 1000, 100, 100, 500}), out[1]);
      EXPECT_EQ((TrackingObject{-1, 2, 3000, 3000, 100, 500}), out[2]);
      EXPECT_EQ(3, tr.get()->nextFaceId);
      continue;
    }
    EXPECT_EQ((TrackingObject{-1, 0, 100, 100, 100, 500}), out[0]);
    EXPECT_EQ((TrackingObject{-1, 2, 3000, 3000, 100, 500}), out[1]);
    EXPECT_EQ((TrackingObject{0, 3, 5000, 5000, 100, 500}), out[2]);
    auto again = tr.Faces({d, b});
    ASSERT_EQ(3u, again.size());
    EXPECT_EQ((TrackingObject{0, 3, 5000, 5000, 100, 500}), again[0]);
    EXPECT_EQ((TrackingObject{-1, 0, 100, 100, 100, 500}), again[1]);
    EXPECT_EQ((TrackingObject{1, 4, 1000, 100, 100, 500}), again[2]) << "B is gone";
  }
}

// Lost objects of equal retry: the one later in the list leaves first.
TEST(TrackingNewBeforeLost, AmongEqualRetryTheLaterObjectLeaves) {
  Tracker tr(2);
  ASSERT_EQ(QOR_OK, QOR_Tr_SetMatchLimit(tr.get(), 50, 50));
  ASSERT_EQ(QOR_OK, QOR_Tr_SetNewBeforeLost(tr.get(), 1));
  tr.Faces({Det(100, 100, 100), Det(1000, 100, 100)});
  tr.Faces({});
  auto out = tr.Faces({Det(5000, 5000, 100)});
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ((TrackingObject{-1, 0, 100, 100, 100, 500}), out[0]);
  EXPECT_EQ((TrackingObject{0, 2, 5000, 5000, 100, 500}), out[1]);
}

// ---------------------------------------------------------------- identifiers

TEST(TrackingIds, CounterContinuesAtZeroAfterInt32Max) {
  Tracker tr;
  tr.get()->nextFaceId = INT32_MAX;
  auto out = tr.Faces({Det(100, 100, 50), Det(900, 100, 50)});
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ(INT32_MAX, out[0].trackingId);
  EXPECT_EQ(0, out[1].trackingId);
  EXPECT_EQ(1, tr.get()->nextFaceId);
}

// ---------------------------------------------------------------- capacity cut-offs

// With T = 2 and no detection left over, the lists fill to exactly T.
TEST(TrackingCapacity, ListsFillToTrackCapacity) {
  Tracker tr(2);
  tr.Faces({Det(100, 100, 50), Det(900, 100, 50)});
  auto matched = tr.Faces({Det(900, 100, 50), Det(100, 100, 50)});  // ends while matching
  ASSERT_EQ(2u, matched.size());
  EXPECT_EQ(2, tr.get()->nextFaceId);
  auto lost = tr.Faces({Det(100, 100, 50)});  // ends among the lost objects
  ASSERT_EQ(2u, lost.size());
  EXPECT_EQ(-1, lost[1].detectIndex);

  Tracker one(1);
  one.Faces({Det(100, 100, 50)});
  auto moved = one.Faces({Det(7000, 7000, 800)});
  ASSERT_EQ(1u, moved.size());
  EXPECT_EQ(0, moved[0].trackingId);
}

// Defence of the module contract, not a state the API can reach: sizes are
// checked on input, so no previous object lacks one, and with maxDetectCount
// at most maxTrackCount no list outgrows T. The two tests below plant
// previous objects without a size (-1) in the history to reach the cut-offs
// that the tracking steps name.
//
// Previous objects that can never match (no size) fill the work list with
// lost entries; detections past T are dropped and issue no identifier.
TEST(TrackingCapacity, WorkListFullAtTStopsBeforeNewObjects) {
  Tracker tr(2);
  TrackFrame& latest = tr.get()->faceHistory[0];
  latest.count = 2;
  for (int32_t i = 0; i < 2; ++i) {
    latest.detectIndex[i] = i;
    latest.trackingId[i] = 40 + i;
    latest.x[i] = 100;
    latest.y[i] = 100;
    latest.size[i] = -1;
    latest.confidence[i] = 10;
    latest.retry[i] = 0;
  }
  tr.get()->nextFaceId = 42;
  auto out = tr.Faces({Det(100, 100, 50), Det(900, 100, 50)});
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ(40, out[0].trackingId);
  EXPECT_EQ(41, out[1].trackingId);
  EXPECT_EQ(-1, out[1].detectIndex);
  EXPECT_EQ(42, tr.get()->nextFaceId);
}

TEST(TrackingCapacity, WorkListFullAtTAmongNewObjectsStoresCounter) {
  Tracker tr(2);
  TrackFrame& latest = tr.get()->faceHistory[0];
  latest.count = 1;
  latest.detectIndex[0] = 0;
  latest.trackingId[0] = 7;
  latest.x[0] = 100;
  latest.y[0] = 100;
  latest.size[0] = -1;
  latest.confidence[0] = 10;
  latest.retry[0] = 0;
  tr.get()->nextFaceId = 8;
  auto out = tr.Faces({Det(100, 100, 50), Det(900, 100, 50)});
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ(7, out[0].trackingId);
  EXPECT_EQ((TrackingObject{0, 8, 100, 100, 50, 500}), out[1]);
  EXPECT_EQ(9, tr.get()->nextFaceId);
}

}  // namespace
