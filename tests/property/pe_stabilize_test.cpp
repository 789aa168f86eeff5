// Property stabilisation: samples, means, votes, and the age and gender
// cycle of collecting, settled and held.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pe_stabilize.h"
#include "pe_test_util.h"
#include "qor_property.h"

// The library's internal functions and records live in namespace qor.
using namespace qor;

namespace {

// Feeds sequences of frames to a property handle and compares each result with means, votes and
// statuses worked out by hand. The helper class owns one handle: it sets a frame, executes it and
// returns the results. All state lies in that handle's history of twenty frames, so the order of
// calls within a test is part of what it checks, and cases that must not influence one another use
// a new helper. Settled and held values are written back into the history and count as later
// samples, which explains many of the expected numbers.
class PeStabilizer {
 public:
  // The library gets the address of the by-value parameter. It ends with the constructor, which is
  // enough because the handle keeps its own copy of the flags.
  explicit PeStabilizer(int32_t maxFaces, ExecuteFlags flags = AllPropertiesOn())
      : maxFaces_(maxFaces), h_(QOR_Pe_CreateHandle(&flags, maxFaces)) {}
  ~PeStabilizer() { QOR_Pe_DeleteHandle(h_); }
  // Copying is ruled out because two helpers with the same handle would both delete it.
  PeStabilizer(const PeStabilizer&) = delete;
  PeStabilizer& operator=(const PeStabilizer&) = delete;

  PropertyHandle handle() const { return h_; }

  std::vector<PeResult> Run(std::vector<PeInfo> faces) {
    PeInfoList in = ListOf(faces);
    EXPECT_EQ(QOR_Pe_SetDetect(h_, &in), QOR_OK);
    return Execute();
  }
  // Separate from Run so that a test can execute again without setting a new frame. The output is
  // sized for the full capacity and then cut to the reported count.
  std::vector<PeResult> Execute() {
    EXPECT_EQ(QOR_Pe_Execute(h_), QOR_OK);
    std::vector<PeResult> out(static_cast<size_t>(maxFaces_));
    PeResultList list{0, out.data()};
    EXPECT_EQ(QOR_Pe_GetResult(h_, &list), QOR_OK);
    out.resize(list.count > 0 ? static_cast<size_t>(list.count) : 0);
    return out;
  }
  // The result of one face alone in its frame.
  PeResult RunOne(const PeInfo& face) {
    const std::vector<PeResult> r = Run({face});
    EXPECT_EQ(r.size(), 1u);
    // An empty result has already been reported above; returning zeros avoids indexing an empty
    // vector.
    return r.empty() ? PeResult{} : r[0];
  }

 private:
  int32_t maxFaces_;
  PropertyHandle h_;
};

// Other words keep what Face gives them, among them a direction that the default window and
// threshold accept.
PeInfo AgedFace(int32_t id, int32_t age, int32_t confidence) {
  PeInfo f = Face(id);
  f.age = age;
  f.ageConfidence = confidence;
  return f;
}

// ---- the age and gender cycle --------------------------------------------

TEST(PeAgeCycle, SettlesOnFifthSampleThenHoldsWhateverTheInput) {
  PeStabilizer pe(2);
  const int32_t ages[] = {30, 31, 32, 33, 35};
  const int32_t confs[] = {500, 600, 700, 800, 900};
  // Truncated means of the ages so far: 30, 61/2, 93/3, 126/4 and 161/5. The fifth sample reaches
  // the default frame count and settles at 32.
  const int32_t runningMean[] = {30, 30, 31, 31, 32};
  for (int k = 0; k < 5; ++k) {
    const PeResult r = pe.RunOne(AgedFace(1, ages[k], confs[k]));
    EXPECT_EQ(r.trackingId, 1);
    EXPECT_EQ(r.ageStatus, k < 4 ? QOR_STATUS_COLLECTING : QOR_STATUS_SETTLED) << "frame " << k;
    EXPECT_EQ(r.age, runningMean[k]) << "frame " << k;
    // The confidence is withheld with -1 even in the settling frame. The mean of the five, 3500/5
    // = 700, first appears when the value is held.
    EXPECT_EQ(r.ageConfidence, -1) << "frame " << k;
  }
  // Held from the sixth frame with the mean of the five confidences, also
  // when the current entry is no sample at all.
  PeInfo later = AgedFace(1, 70, 100);
  // Three ways for an entry to be no sample: confidence below the threshold, a negative
  // detectIndex, and a vertical angle above the window. None of them may break the hold, which
  // needs only the face's presence.
  PeInfo unsure = later;
  unsure.dirConfidence = 0;
  PeInfo undetected = later;
  undetected.detectIndex = -1;
  PeInfo outside = later;
  outside.dirUD = 80;
  for (const PeInfo& f : {later, unsure, undetected, outside, later}) {
    const PeResult r = pe.RunOne(f);
    EXPECT_EQ(r.ageStatus, QOR_STATUS_HELD);
    EXPECT_EQ(r.age, 32);
    EXPECT_EQ(r.ageConfidence, 700);
  }
}

// Five ages from 40 to 44 settle at 42. The sixty frames after that push the settling frames out
// of the twenty-frame history, so the hold must be passed on from one frame to the next and cannot
// be worked out again from the original samples.
TEST(PeAgeCycle, PresentFaceStaysHeldAfterTheSettlingFramesLeaveTheWindow) {
  PeStabilizer pe(1);
  for (int k = 0; k < 5; ++k) pe.RunOne(AgedFace(3, 40 + k, 200));
  for (int k = 0; k < 3 * QOR_HISTORY_FRAMES; ++k) {
    const PeResult r = pe.RunOne(AgedFace(3, 5, 900));
    ASSERT_EQ(r.ageStatus, QOR_STATUS_HELD) << "frame " << k;
    ASSERT_EQ(r.age, 42);
    ASSERT_EQ(r.ageConfidence, 200);
  }
}

TEST(PeGenderCycle, SettlesByMajorityThenHolds) {
  PeStabilizer pe(1);
  const int32_t genders[] = {1, 0, 1, 0, 1};
  // The vote after each frame: 1 of 1, 1 of 2, 2 of 3, 2 of 4, 3 of 5. A tie gives 0, hence the
  // change back and forth until the fifth frame settles on 1.
  const int32_t expected[] = {1, 0, 1, 0, 1};
  for (int k = 0; k < 5; ++k) {
    PeInfo f = Face(2);
    f.gender = genders[k];
    f.genderConfidence = 100 * (k + 1);
    const PeResult r = pe.RunOne(f);
    EXPECT_EQ(r.genderStatus, k < 4 ? QOR_STATUS_COLLECTING : QOR_STATUS_SETTLED);
    EXPECT_EQ(r.gender, expected[k]) << "frame " << k;
    EXPECT_EQ(r.genderConfidence, -1);
  }
  PeInfo f = Face(2);
  f.gender = 0;
  f.genderConfidence = 1000;
  for (int k = 0; k < 3; ++k) {
    const PeResult r = pe.RunOne(f);
    EXPECT_EQ(r.genderStatus, QOR_STATUS_HELD);
    EXPECT_EQ(r.gender, 1);
    // The mean of the confidences 100 to 500 of the five samples; the 1000 of the held frames has
    // no part in it.
    EXPECT_EQ(r.genderConfidence, 300);
  }
}

// A hold is lost as soon as one frame lacks the face, but the samples remain in the history. With
// at least five of them the face settles again in the frame it returns, without a collecting
// phase.
TEST(PeAgeCycle, MissingForOneFrameLosesHoldAndSettlesAgainFromTheWindow) {
  PeStabilizer pe(2);
  const int32_t ages[] = {30, 31, 32, 33, 35};
  const int32_t confs[] = {500, 600, 700, 800, 900};
  for (int k = 0; k < 5; ++k) pe.RunOne(AgedFace(1, ages[k], confs[k]));
  // Both frames are held, so their own 60 and 100 are replaced in the history by the settled 32
  // and 700.
  for (int k = 0; k < 2; ++k) EXPECT_EQ(pe.RunOne(AgedFace(1, 60, 100)).ageStatus, 2);
  pe.RunOne(AgedFace(7, 20, 500));  // face 1 absent

  // Window: 70/100 now, three frozen entries 32/700 (the settling frame and
  // two held frames) and the four collecting entries 30..33 / 500..800.
  PeResult r = pe.RunOne(AgedFace(1, 70, 100));
  EXPECT_EQ(r.ageStatus, QOR_STATUS_SETTLED);
  // 292/8 gives 36. The settling frame counts with its frozen 32, not with the 35 that was put in.
  EXPECT_EQ(r.age, (70 + 3 * 32 + 30 + 31 + 32 + 33) / 8);
  EXPECT_EQ(r.ageConfidence, -1);
  r = pe.RunOne(AgedFace(1, 10, 10));
  EXPECT_EQ(r.ageStatus, QOR_STATUS_HELD);
  EXPECT_EQ(r.age, 36);
  // 4800/8 = 600, shown one frame later than the age that was settled from the same eight samples.
  EXPECT_EQ(r.ageConfidence, (100 + 3 * 700 + 500 + 600 + 700 + 800) / 8);
}

// The counterpart with too few samples: three earlier ones and the current one make four, so the
// face goes on collecting with 84/4 = 21, and the next frame brings the fifth and settles it.
TEST(PeAgeCycle, ReturningFaceWithFewSamplesCollectsAgain) {
  PeStabilizer pe(2);
  for (int k = 0; k < 3; ++k) pe.RunOne(AgedFace(1, 20, 500));
  pe.RunOne(AgedFace(2, 50, 500));
  const PeResult r = pe.RunOne(AgedFace(1, 24, 500));
  EXPECT_EQ(r.ageStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(r.age, 21);
  EXPECT_EQ(pe.RunOne(AgedFace(1, 24, 500)).ageStatus, QOR_STATUS_SETTLED);
}

// Entries beyond a frame's count are left over from earlier frames: they
// neither keep a hold alive nor count as samples.
TEST(PeAgeCycle, EntriesBeyondTheCountAreNotPresent) {
  PeStabilizer pe(2);
  // A frame count of 1 settles at the first sample, so two frames are enough to get a held face 1
  // at place 1.
  ASSERT_EQ(QOR_Pe_SetFrameCount(pe.handle(), 1), QOR_OK);
  EXPECT_EQ(pe.Run({AgedFace(2, 50, 500), AgedFace(1, 30, 400)})[1].ageStatus,
            QOR_STATUS_SETTLED);
  EXPECT_EQ(pe.Run({AgedFace(2, 50, 500), AgedFace(1, 30, 400)})[1].ageStatus,
            QOR_STATUS_HELD);
  // Writes only place 0 of its frame. If what lies behind the count were read as present, face 1
  // would still be held in the next frame.
  pe.Run({AgedFace(2, 50, 500)});  // face 1 absent; its old entry stays behind the count

  // Back again: not held, settled anew from its own two frozen entries and the
  // current one.
  const PeResult r = pe.RunOne(AgedFace(1, 60, 100));
  EXPECT_EQ(r.ageStatus, QOR_STATUS_SETTLED);
  // Three samples, 120/3 = 40. The two old ones are 30 both in the settled and in the held frame.
  EXPECT_EQ(r.age, (60 + 30 + 30) / 3);
  EXPECT_EQ(pe.RunOne(AgedFace(1, 0, 0)).ageConfidence, (100 + 400 + 400) / 3);
}

// With one frame needed, collecting never shows: the first sample settles and the second frame
// holds. The confidence stays back for one frame here too, then appears as the 800 of the single
// sample.
TEST(PeAgeCycle, FrameCountOneSettlesAtOnceAndHoldsNext) {
  PeStabilizer pe(1);
  ASSERT_EQ(QOR_Pe_SetFrameCount(pe.handle(), 1), QOR_OK);
  PeResult r = pe.RunOne(AgedFace(4, 50, 800));
  EXPECT_EQ(r.ageStatus, QOR_STATUS_SETTLED);
  EXPECT_EQ(r.genderStatus, QOR_STATUS_SETTLED);
  EXPECT_EQ(r.age, 50);
  EXPECT_EQ(r.ageConfidence, -1);
  r = pe.RunOne(AgedFace(4, 10, 100));
  EXPECT_EQ(r.ageStatus, QOR_STATUS_HELD);
  EXPECT_EQ(r.genderStatus, QOR_STATUS_HELD);
  EXPECT_EQ(r.age, 50);
  EXPECT_EQ(r.ageConfidence, 800);
  EXPECT_EQ(r.genderConfidence, 500);
}

// Each Execute enters the current faces into the history, whether or not they were set anew. One
// input executed five times therefore settles just as five frames would.
TEST(PeAgeCycle, ExecutingTwiceEntersTheSameFrameTwice) {
  PeStabilizer pe(1);
  std::vector<PeInfo> faces{AgedFace(1, 33, 400)};
  PeInfoList in = ListOf(faces);
  ASSERT_EQ(QOR_Pe_SetDetect(pe.handle(), &in), QOR_OK);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(pe.Execute()[0].ageStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(pe.Execute()[0].ageStatus, QOR_STATUS_SETTLED);
  EXPECT_EQ(pe.Execute()[0].ageConfidence, 400);
}

// ---- which entries are samples ------------------------------------------

struct WindowCase {
  const char* name;
  int32_t dirUD, dirLR, dirConfidence;
  // True when the entry should be accepted as a sample.
  bool counts;
};

// Steps one past each limit of the default window, -15..20 vertical and -30..30 horizontal, and of
// the threshold 300; the limits themselves count. The missing markers need no rule of their own
// here: -128 lies below the threshold and -256 below the window.
const WindowCase kDefaultWindow[] = {
    {"ud_max", 20, 0, 500, true},        {"ud_max_plus1", 21, 0, 500, false},
    {"ud_min", -15, 0, 500, true},       {"ud_min_minus1", -16, 0, 500, false},
    {"lr_max", 0, 30, 500, true},        {"lr_max_plus1", 0, 31, 500, false},
    {"lr_min", 0, -30, 500, true},       {"lr_min_minus1", 0, -31, 500, false},
    {"threshold", 0, 0, 300, true},      {"threshold_minus1", 0, 0, 299, false},
    {"no_confidence", 0, 0, -128, false}, {"no_angle", -256, 0, 500, false},
    {"corner", 20, -30, 300, true},
};

class PeWindowSamples : public ::testing::TestWithParam<WindowCase> {};

// A counted entry gives every property a sample; an excluded one gives none.
TEST_P(PeWindowSamples, DecideEveryProperty) {
  const WindowCase& c = GetParam();
  PeStabilizer pe(1);
  PeInfo f = Face(6);
  f.dirUD = c.dirUD;
  f.dirLR = c.dirLR;
  f.dirConfidence = c.dirConfidence;
  // From here on the words get distinct non-zero values, so that a mean can be told from the 0
  // reported without samples and from its neighbour's.
  f.dirRoll = 7;
  f.gazeLR = 11;
  f.gazeUD = -12;
  f.blinkLeft = 300;
  f.blinkRight = 400;
  const PeResult r = pe.RunOne(f);
  // One sample is fewer than the default five, so a counted entry can only be collecting.
  const int32_t status = c.counts ? QOR_STATUS_COLLECTING : QOR_STATUS_NONE;
  EXPECT_EQ(r.trackingId, 6);
  EXPECT_EQ(r.ageStatus, status);
  EXPECT_EQ(r.genderStatus, status);
  EXPECT_EQ(r.gazeStatus, status);
  EXPECT_EQ(r.expressionStatus, status);
  EXPECT_EQ(r.blinkStatus, status);
  EXPECT_EQ(r.dirStatus, status);
  EXPECT_EQ(r.age, c.counts ? 30 : 0);
  EXPECT_EQ(r.gender, c.counts ? 1 : 0);
  EXPECT_EQ(r.gazeLR, c.counts ? 11 : 0);
  EXPECT_EQ(r.gazeUD, c.counts ? -12 : 0);
  EXPECT_EQ(r.expression, c.counts ? 2 : 0);
  EXPECT_EQ(r.blinkLeft, c.counts ? 300 : 0);
  EXPECT_EQ(r.blinkRight, c.counts ? 400 : 0);
  EXPECT_EQ(r.dirLR, c.counts ? c.dirLR : 0);
  EXPECT_EQ(r.dirUD, c.counts ? c.dirUD : 0);
  EXPECT_EQ(r.dirRoll, c.counts ? 7 : 0);
  // Confidences are -1 in both outcomes, since nothing has been held yet.
  EXPECT_EQ(r.ageConfidence, -1);
  EXPECT_EQ(r.genderConfidence, -1);
  EXPECT_EQ(r.gazeConfidence, -1);
  EXPECT_EQ(r.expressionConfidence, -1);
  EXPECT_EQ(r.dirConfidence, -1);
}

INSTANTIATE_TEST_SUITE_P(Defaults, PeWindowSamples, ::testing::ValuesIn(kDefaultWindow),
                         [](const ::testing::TestParamInfo<WindowCase>& i) {
                           return std::string(i.param.name);
                         });

// Narrows the window to 0..0 vertical and -1..1 horizontal and raises the threshold to its
// maximum, so a single step in one word decides between a sample and none.
TEST(PeWindowSettings, NewWindowAndThresholdApplyAtTheNextExecute) {
  struct Case {
    int32_t dirUD, dirLR, dirConfidence, status;
  };
  const Case cases[] = {
      {0, -1, 1000, QOR_STATUS_COLLECTING}, {0, 1, 1000, QOR_STATUS_COLLECTING},
      {1, 0, 1000, QOR_STATUS_NONE},        {-1, 0, 1000, QOR_STATUS_NONE},
      {0, -2, 1000, QOR_STATUS_NONE},       {0, 0, 999, QOR_STATUS_NONE},
  };
  for (const Case& c : cases) {
    // A new handle for each case; otherwise samples from earlier cases would keep the status at
    // collecting.
    PeStabilizer pe(1);
    ASSERT_EQ(QOR_Pe_SetFaceDirMinMax(pe.handle(), 0, 0, -1, 1), QOR_OK);
    ASSERT_EQ(QOR_Pe_SetFaceDirThreshold(pe.handle(), 1000), QOR_OK);
    PeInfo f = Face(1);
    f.dirUD = c.dirUD;
    f.dirLR = c.dirLR;
    f.dirConfidence = c.dirConfidence;
    const PeResult r = pe.RunOne(f);
    EXPECT_EQ(r.ageStatus, c.status) << c.dirUD << " " << c.dirLR << " " << c.dirConfidence;
    EXPECT_EQ(r.dirStatus, c.status);
  }
}

// Pairs an input word with the status that depends on it, for properties that need more than an
// accepted direction.
struct OwnCase {
  const char* name;
  int32_t PeInfo::*word;
  int32_t PeResult::*status;  // the status that loses its only sample
};

// gazeUD and blinkRight are left out because the gaze and blink statuses follow the first word of
// each pair. A missing confidence costs age and gender their sample just as a missing value does.
const OwnCase kOwnConditions[] = {
    {"age", &PeInfo::age, &PeResult::ageStatus},
    {"ageConfidence", &PeInfo::ageConfidence, &PeResult::ageStatus},
    {"gender", &PeInfo::gender, &PeResult::genderStatus},
    {"genderConfidence", &PeInfo::genderConfidence, &PeResult::genderStatus},
    {"gazeLR", &PeInfo::gazeLR, &PeResult::gazeStatus},
    {"blinkLeft", &PeInfo::blinkLeft, &PeResult::blinkStatus},
    {"expressionDegree", &PeInfo::expressionDegree, &PeResult::expressionStatus},
};

class PeOwnCondition : public ::testing::TestWithParam<OwnCase> {};

TEST_P(PeOwnCondition, NoValueRemovesOnlyThatPropertysSample) {
  PeStabilizer pe(1);
  PeInfo f = Face(1);
  // The dot binds tighter than the member pointer operator, so this reads as f.*(GetParam().word).
  f.*GetParam().word = QOR_NO_VALUE;
  const PeResult r = pe.RunOne(f);
  int32_t PeResult::*const all[] = {&PeResult::ageStatus,   &PeResult::genderStatus,
                                    &PeResult::gazeStatus,  &PeResult::blinkStatus,
                                    &PeResult::expressionStatus, &PeResult::dirStatus};
  // The other five statuses must stay at collecting: a missing word in one property may not cost
  // another its sample.
  for (int32_t PeResult::*s : all) {
    EXPECT_EQ(r.*s, s == GetParam().status ? QOR_STATUS_NONE : QOR_STATUS_COLLECTING);
  }
}

INSTANTIATE_TEST_SUITE_P(Words, PeOwnCondition, ::testing::ValuesIn(kOwnConditions),
                         [](const ::testing::TestParamInfo<OwnCase>& i) {
                           return std::string(i.param.name);
                         });

// An entry with a negative detectIndex still gets its place in the results under its identifier,
// filled from the samples already in the history. Alone that means no status and 0; after ages 20
// and 40 it means 30, with its own 70 left out.
TEST(PeSamples, UndetectedEntryAddsNoSampleButGetsAResult) {
  PeStabilizer pe(1);
  PeInfo carried = AgedFace(5, 70, 900);
  carried.detectIndex = -1;
  PeResult r = pe.RunOne(carried);
  EXPECT_EQ(r.trackingId, 5);
  EXPECT_EQ(r.ageStatus, QOR_STATUS_NONE);
  EXPECT_EQ(r.dirStatus, QOR_STATUS_NONE);
  EXPECT_EQ(r.age, 0);

  pe.RunOne(AgedFace(5, 20, 500));
  pe.RunOne(AgedFace(5, 40, 500));
  // Another negative number than before, since the sign counts and not the value -1.
  carried.detectIndex = -7;
  r = pe.RunOne(carried);
  EXPECT_EQ(r.trackingId, 5);
  EXPECT_EQ(r.ageStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(r.age, 30);
  EXPECT_EQ(r.blinkStatus, QOR_STATUS_COLLECTING);
}

// The last frame swaps the two places. Samples must follow the identifier while results follow the
// current order: 42/4 = 10 for face 5 and 244/4 = 61 for face 9.
TEST(PeSamples, FacesAreKeptApartByTrackingIdentifierInFrameOrder) {
  PeStabilizer pe(3);
  for (int k = 0; k < 3; ++k) pe.Run({AgedFace(9, 60, 500), AgedFace(5, 10, 500)});
  const std::vector<PeResult> r = pe.Run({AgedFace(5, 12, 500), AgedFace(9, 64, 500)});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].trackingId, 5);
  EXPECT_EQ(r[0].age, (3 * 10 + 12) / 4);
  EXPECT_EQ(r[1].trackingId, 9);
  EXPECT_EQ(r[1].age, 61);
}

// ---- means truncate toward zero -------------------------------------------

struct MeanCase {
  const char* name;
  int32_t PeInfo::*in;
  int32_t PeResult::*out;
  // Two frames are fed, and the mean is read after the second.
  int32_t first, second, mean;
};

// Pairs with an odd sum, so that rounding shows. -3 and -4 give -7/2, which truncates to -3 where
// rounding down would give -4; -1 and 0 give 0, not -1.
const MeanCase kMeans[] = {
    {"age", &PeInfo::age, &PeResult::age, 30, 31, 30},
    {"gazeLR", &PeInfo::gazeLR, &PeResult::gazeLR, -3, -4, -3},
    {"gazeUD", &PeInfo::gazeUD, &PeResult::gazeUD, -7, -8, -7},
    {"gazeUD_positive", &PeInfo::gazeUD, &PeResult::gazeUD, 7, 8, 7},
    {"dirLR", &PeInfo::dirLR, &PeResult::dirLR, -3, -4, -3},
    {"dirUD", &PeInfo::dirUD, &PeResult::dirUD, -1, 0, 0},
    {"dirRoll", &PeInfo::dirRoll, &PeResult::dirRoll, -100, -51, -75},
    {"blinkLeft", &PeInfo::blinkLeft, &PeResult::blinkLeft, 1, 2, 1},
    {"blinkRight", &PeInfo::blinkRight, &PeResult::blinkRight, 999, 1000, 999},
};

class PeMeans : public ::testing::TestWithParam<MeanCase> {};

TEST_P(PeMeans, TruncateTowardZero) {
  const MeanCase& c = GetParam();
  PeStabilizer pe(1);
  PeInfo f = Face(1);
  f.*c.in = c.first;
  // Run only to put the first value into the history; its result is not of interest.
  pe.RunOne(f);
  f.*c.in = c.second;
  EXPECT_EQ(pe.RunOne(f).*c.out, c.mean);
}

INSTANTIATE_TEST_SUITE_P(Words, PeMeans, ::testing::ValuesIn(kMeans),
                         [](const ::testing::TestParamInfo<MeanCase>& i) {
                           return std::string(i.param.name);
                         });

// ---- gender majority ------------------------------------------------------

struct GenderCase {
  // Fed one per frame, in this order; the vote is read after the last.
  std::vector<int32_t> samples;
  int32_t gender;
};

class PeGenderVote : public ::testing::TestWithParam<GenderCase> {};

TEST_P(PeGenderVote, MoreThanHalfOnesGiveOneTiesGiveZero) {
  PeStabilizer pe(1);
  // The largest frame count keeps the cycle collecting throughout, so that the samples stay as
  // they were given and no settled value is written over them.
  ASSERT_EQ(QOR_Pe_SetFrameCount(pe.handle(), QOR_HISTORY_FRAMES), QOR_OK);
  PeResult r{};
  for (int32_t g : GetParam().samples) {
    PeInfo f = Face(1);
    f.gender = g;
    r = pe.RunOne(f);
  }
  EXPECT_EQ(r.genderStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(r.gender, GetParam().gender);
}

INSTANTIATE_TEST_SUITE_P(Samples, PeGenderVote,
                         ::testing::Values(GenderCase{{1, 1, 0, 0}, 0}, GenderCase{{1, 1, 0}, 1},
                                           GenderCase{{1, 0}, 0}, GenderCase{{0, 1, 0}, 0},
                                           GenderCase{{1}, 1}, GenderCase{{0}, 0}));

// ---- expression -----------------------------------------------------------

struct ExpressIdCase {
  int32_t v[5];
  int32_t index;
};

class PeExpressIdChoice : public ::testing::TestWithParam<ExpressIdCase> {};

// Calls the choice directly, without a handle. For 10, 40, 40, 5, 0 the first 40 wins and gives 1.
// Five missing scores are equal and so give 0, not an error mark.
TEST_P(PeExpressIdChoice, PicksTheGreatestWithTiesToTheLowerIndex) {
  EXPECT_EQ(PeExpressID(GetParam().v), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(
    Scores, PeExpressIdChoice,
    ::testing::Values(ExpressIdCase{{0, 0, 0, 0, 0}, 0},
                      ExpressIdCase{{-128, -128, -128, -128, -128}, 0},
                      ExpressIdCase{{10, 40, 40, 5, 0}, 1}, ExpressIdCase{{0, 0, 0, 0, 7}, 4},
                      ExpressIdCase{{-128, 3, -128, 9, 9}, 3},
                      ExpressIdCase{{100, 99, 0, 0, 0}, 0}));

// One frame's vote: which code scores best, and whether the entry may vote at all.
struct VoteSample {
  int32_t code;  // index given the highest score
  bool degree;   // false: expressionDegree is QOR_NO_VALUE
};

// The status is what the last frame reports: 0 while collecting, -1 when no entry had a vote.
struct ExpressionCase {
  const char* name;
  std::vector<VoteSample> frames;
  int32_t status;
  int32_t expression;
};

// In the first row codes 2 and 3 get two votes each and the lower wins, although 3 was voted for
// first. In the fourth, two entries without a degree lose their votes, so a single vote for 3
// decides.
const ExpressionCase kExpressionVotes[] = {
    {"tie_to_lower", {{3, true}, {2, true}, {3, true}, {2, true}}, 0, 2},
    {"majority", {{3, true}, {1, true}, {3, true}}, 0, 3},
    {"last_code", {{4, true}, {0, true}, {4, true}}, 0, 4},
    {"no_degree_no_vote", {{1, false}, {1, false}, {3, true}}, 0, 3},
    {"no_vote_at_all", {{4, false}, {4, false}}, -1, 0},
};

class PeExpressionVote : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(PeExpressionVote, VotesForEachEntrysBestScore) {
  PeStabilizer pe(1);
  PeResult r{};
  for (const VoteSample& s : GetParam().frames) {
    PeInfo f = Face(1);
    // Rising base scores of 10 and up give each code a different one; the 90 written next is then
    // the clear best wherever it lands.
    for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) f.expressionScore[k] = 10 + k;
    f.expressionScore[s.code] = 90;
    f.expressionDegree = s.degree ? -40 : QOR_NO_VALUE;
    r = pe.RunOne(f);
  }
  EXPECT_EQ(r.expressionStatus, GetParam().status);
  EXPECT_EQ(r.expression, GetParam().expression);
  EXPECT_EQ(r.expressionConfidence, -1);
}

INSTANTIATE_TEST_SUITE_P(Frames, PeExpressionVote, ::testing::ValuesIn(kExpressionVotes),
                         [](const ::testing::TestParamInfo<ExpressionCase>& i) {
                           return std::string(i.param.name);
                         });

// An entry whose scores are all equal still votes, for code 0, as long as its degree is there. The
// test counts on this: two such entries outvote the one for code 4.
TEST(PeExpression, ScoresAllZeroOrAllMissingVoteForCodeZero) {
  PeStabilizer pe(1);
  PeInfo f = Face(1);
  for (int32_t& s : f.expressionScore) s = 0;
  pe.RunOne(f);
  for (int32_t& s : f.expressionScore) s = QOR_NO_VALUE;
  pe.RunOne(f);
  // The other scores are still missing from the loop before, so 50 is the best and the vote goes
  // to 4.
  f.expressionScore[4] = 50;
  const PeResult r = pe.RunOne(f);  // two votes for 0, one for 4
  EXPECT_EQ(r.expressionStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(r.expression, 0);
}

// ---- gaze and blink: two counts, the status follows the first --------------

TEST(PeGazeBlink, EachAngleAndEyeHasItsOwnSamples) {
  // Each half of a pair has its own count and mean, but the shared status looks at the first half
  // alone. With the first missing in both frames the status is -1, while the second still gives
  // 15.
  struct Case {
    const char* name;
    int32_t first[2], second[2];  // left/right (or LR/UD) per frame
    int32_t status, meanFirst, meanSecond;
  };
  const Case cases[] = {
      {"first_missing", {-128, 10}, {-128, 20}, -1, 0, 15},
      {"second_missing", {10, -128}, {20, -128}, 0, 15, 0},
      {"first_missing_once", {-128, 10}, {40, 20}, 0, 40, 15},
  };
  for (const Case& c : cases) {
    PeStabilizer gaze(1);
    PeStabilizer blink(1);
    PeResult g{}, b{};
    for (const int32_t* pair : {c.first, c.second}) {
      PeInfo f = Face(1);
      f.gazeLR = pair[0];
      f.gazeUD = pair[1];
      // Blink values are ten times the angles, so one table serves both. The missing marker must
      // pass unscaled: times ten it would be -1280, an ordinary number out of range.
      f.blinkLeft = pair[0] == QOR_NO_VALUE ? QOR_NO_VALUE : pair[0] * 10;
      f.blinkRight = pair[1] == QOR_NO_VALUE ? QOR_NO_VALUE : pair[1] * 10;
      g = gaze.RunOne(f);
      b = blink.RunOne(f);
    }
    EXPECT_EQ(g.gazeStatus, c.status) << c.name;
    // In the last case the first word has a single sample, so its mean is 40/1 while the other is
    // 30/2.
    EXPECT_EQ(g.gazeLR, c.meanFirst) << c.name;
    EXPECT_EQ(g.gazeUD, c.meanSecond) << c.name;
    EXPECT_EQ(g.gazeConfidence, -1) << c.name;
    EXPECT_EQ(b.blinkStatus, c.status) << c.name;
    EXPECT_EQ(b.blinkLeft, c.meanFirst * 10) << c.name;
    EXPECT_EQ(b.blinkRight, c.meanSecond * 10) << c.name;
  }
}

// ---- flags ----------------------------------------------------------------

TEST(PeFlags, OnlyEnabledPropertiesAreComputed) {
  // Age alone is on. The frame carries a gaze and a gender that would be refused if their flags
  // counted, and is still accepted, settled and held.
  ExecuteFlags flags{};
  flags.age = 1;
  flags.gaze = 2;  // not exactly 1: off
  PeStabilizer pe(1, flags);
  PeInfo f = AgedFace(1, 44, 500);
  f.gazeLR = 999;  // not validated while gaze is off
  f.gender = 7;
  ASSERT_EQ(QOR_Pe_SetFrameCount(pe.handle(), 1), QOR_OK);
  PeResult r = pe.RunOne(f);
  EXPECT_EQ(r.ageStatus, QOR_STATUS_SETTLED);
  EXPECT_EQ(r.age, 44);
  r = pe.RunOne(f);
  EXPECT_EQ(r.ageStatus, QOR_STATUS_HELD);
  EXPECT_EQ(r.ageConfidence, 500);
}

// ---- capacities and repeated identifiers under the sanitizers --------------

class PeCapacity : public ::testing::TestWithParam<int32_t> {};

TEST_P(PeCapacity, FullFramesSettleEveryFace) {
  const int32_t n = GetParam();
  PeStabilizer pe(n);
  std::vector<PeInfo> faces;
  // Age and confidence grow with the index, so a result taken from the wrong face would show. At
  // the largest capacity they reach 34 and 340, inside their ranges.
  for (int32_t i = 0; i < n; ++i) faces.push_back(AgedFace(100 + i, i, 10 * i));
  // Runs five frames beyond the length of the history, so that old frames are replaced while every
  // place is in use.
  for (int frame = 1; frame <= QOR_HISTORY_FRAMES + 5; ++frame) {
    const std::vector<PeResult> r = pe.Run(faces);
    ASSERT_EQ(r.size(), static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      const PeResult& ri = r[static_cast<size_t>(i)];
      const int32_t expected = frame < 5 ? QOR_STATUS_COLLECTING
                               : frame == 5 ? QOR_STATUS_SETTLED
                                            : QOR_STATUS_HELD;
      ASSERT_EQ(ri.trackingId, 100 + i);
      ASSERT_EQ(ri.ageStatus, expected) << "face " << i << " frame " << frame;
      ASSERT_EQ(ri.age, i);
      ASSERT_EQ(ri.ageConfidence, frame > 5 ? 10 * i : -1);
      // Only age and gender run through the cycle; direction goes on collecting however many
      // samples there are.
      ASSERT_EQ(ri.dirStatus, QOR_STATUS_COLLECTING);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OddAndEven, PeCapacity, ::testing::Values(1, 2, 5, 16, 34, 35));

TEST(PeSamples, RepeatedIdentifierStopsGatheringAtTwentySamples) {
  PeStabilizer pe(QOR_MAX_FACES);
  // Entries 0..18 age 30, confidence 500; entry 19 age 70, confidence 900;
  // the rest age 0. Twenty samples give age 32 and confidence 520; a stop
  // at 19 would give 30 and 500, one at 21 gives 30 and 519.
  std::vector<PeInfo> faces;
  for (int32_t i = 0; i < QOR_MAX_FACES; ++i) {
    // The twentieth entry alone has age 70 and confidence 900, which makes the exact stopping
    // point visible in both means.
    const bool twentieth = i == QOR_HISTORY_FRAMES - 1;
    faces.push_back(AgedFace(1, i < QOR_HISTORY_FRAMES - 1 ? 30 : (twentieth ? 70 : 0),
                             twentieth ? 900 : 500));
  }
  const std::vector<PeResult> r = pe.Run(faces);
  ASSERT_EQ(r.size(), static_cast<size_t>(QOR_MAX_FACES));
  EXPECT_EQ(r[0].ageStatus, QOR_STATUS_SETTLED);
  EXPECT_EQ(r[0].age, (19 * 30 + 70) / 20);
  EXPECT_EQ(r[0].dirStatus, QOR_STATUS_COLLECTING);
  // Each of these frames again holds more entries than gathering takes. The first entry must pass
  // on 32 and 520 unchanged, even after the settling frame has left the history.
  for (int frame = 0; frame < QOR_HISTORY_FRAMES + 2; ++frame) {
    const std::vector<PeResult> again = pe.Run(faces);
    ASSERT_EQ(again.size(), static_cast<size_t>(QOR_MAX_FACES));
    EXPECT_EQ(again[0].ageStatus, QOR_STATUS_HELD);
    EXPECT_EQ(again[0].age, (19 * 30 + 70) / 20);
    EXPECT_EQ(again[0].ageConfidence, (19 * 500 + 900) / 20);
  }
}

// ---- the window over time ---------------------------------------------------

// Gaze samples stop after frame 9, so that the last of them leave the window
// while the face stays in it.
TEST(PeWindowOverTime, TheOldestFrameLeavesEveryMean) {
  PeStabilizer pe(1);
  for (int32_t k = 0; k < QOR_HISTORY_FRAMES + 15; ++k) {
    PeInfo f = Face(3);
    f.gazeLR = k < 10 ? k + 1 : QOR_NO_VALUE;
    f.dirRoll = 3 * k;
    const PeResult r = pe.RunOne(f);
    // The window is the current frame and the nineteen before it, so at k = 20 frame 0 has left
    // and the oldest is 1.
    const int32_t oldest = k < QOR_HISTORY_FRAMES ? 0 : k - QOR_HISTORY_FRAMES + 1;
    int32_t gaze = 0, gazeN = 0, roll = 0;
    // Works out the expected sums afresh for each frame, as a check on whatever the library
    // carries from frame to frame.
    for (int32_t j = oldest; j <= k; ++j) {
      if (j < 10) {
        gaze += j + 1;
        ++gazeN;
      }
      roll += 3 * j;
    }
    ASSERT_EQ(r.gazeStatus, gazeN > 0 ? QOR_STATUS_COLLECTING : QOR_STATUS_NONE) << k;
    // The last gaze sample, from frame 9, leaves at k = 29. From then on the count is 0, so the
    // divisor is replaced by 1 and the expected mean is 0.
    ASSERT_EQ(r.gazeLR, gaze / (gazeN > 0 ? gazeN : 1)) << "frame " << k;
    ASSERT_EQ(r.dirRoll, roll / (k - oldest + 1)) << "frame " << k;
  }
}

// Settings decide which of the entries already in the history count.
TEST(PeWindowOverTime, NewSettingsRecountTheWholeHistory) {
  // The six frames differ so that each setting selects a different subset: odd ones look up by 10,
  // the first three have confidence 400 and the others 600.
  PeStabilizer pe(1);
  for (int32_t k = 0; k < 6; ++k) {
    PeInfo f = Face(2);
    f.dirUD = (k % 2) * 10;
    f.dirConfidence = k < 3 ? 400 : 600;
    f.gazeLR = 10 * k;
    pe.RunOne(f);
  }
  PeInfo unsure = Face(2);  // adds no sample: the result shows the history
  unsure.dirConfidence = 0;
  EXPECT_EQ(pe.RunOne(unsure).gazeLR, (0 + 10 + 20 + 30 + 40 + 50) / 6);
  ASSERT_EQ(QOR_Pe_SetFaceDirMinMax(pe.handle(), -15, 5, -30, 30), QOR_OK);
  // Lowering the upper limit to 5 drops the odd frames that were counted a moment ago, which
  // leaves 60/3 = 20.
  EXPECT_EQ(pe.RunOne(unsure).gazeLR, (0 + 20 + 40) / 3);
  ASSERT_EQ(QOR_Pe_SetFaceDirMinMax(pe.handle(), -15, 20, -30, 30), QOR_OK);
  ASSERT_EQ(QOR_Pe_SetFaceDirThreshold(pe.handle(), 500), QOR_OK);
  // With the window restored, the threshold 500 keeps frames 3 to 5: 120/3 = 40.
  EXPECT_EQ(pe.RunOne(unsure).gazeLR, (30 + 40 + 50) / 3);
  ASSERT_EQ(QOR_Pe_SetFaceDirThreshold(pe.handle(), 0), QOR_OK);
  const PeResult r = pe.RunOne(unsure);
  // At threshold 0 the four entries with confidence 0 become samples too, each with gaze 0: 150/10
  // = 15.
  EXPECT_EQ(r.gazeLR, (0 + 10 + 20 + 30 + 40 + 50 + 4 * 0) / 10);
  EXPECT_EQ(r.gazeStatus, QOR_STATUS_COLLECTING);
}

// Faces move between places and their identifiers may take any value.
TEST(PeWindowOverTime, EntryTakenInByNewSettingsVotesForItsOwnExpression) {
  PeStabilizer pe(1);
  PeInfo outside = Face(3);
  outside.dirUD = 25;  // above the default window
  outside.expressionScore[4] = 90;
  PeInfo unsure = Face(3);
  unsure.dirConfidence = 0;
  // Outside the window now, so it does not vote, but its scores go into the history all the same.
  EXPECT_EQ(pe.RunOne(outside).expressionStatus, QOR_STATUS_NONE);
  EXPECT_EQ(pe.RunOne(unsure).expressionStatus, QOR_STATUS_NONE);
  // 25 lies below the new limit of 30, so the old entry is counted after the fact. The vote must
  // come from its own scores and give 4. The current entry stays out because its confidence is
  // below the threshold.
  ASSERT_EQ(QOR_Pe_SetFaceDirMinMax(pe.handle(), -15, 30, -30, 30), QOR_OK);
  const PeResult r = pe.RunOne(unsure);
  EXPECT_EQ(r.expressionStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(r.expression, 4);
}

TEST(PeWindowOverTime, FacesAreFollowedWhateverTheirIdentifierAndPlace) {
  // Both ends of int32_t, the -1 that also marks unused entries, and numbers whose low bits are
  // equal. Lookup must tell all of them apart.
  const int32_t ids[] = {INT32_MIN, INT32_MAX, -1, 0, 8, 1 << 29, 3 << 29};
  constexpr int32_t kFaces = 7;
  PeStabilizer pe(kFaces);
  for (int32_t k = 0; k < QOR_HISTORY_FRAMES + 3; ++k) {
    std::vector<PeInfo> faces;
    for (int32_t i = 0; i < kFaces; ++i) {
      // Shifts by three places per frame: place 0 holds face 0, then 3, then 6. As 3 and 7 have no
      // common factor, each face visits every place within seven frames.
      const int32_t face = (i + 3 * k) % kFaces;  // a different place every frame
      PeInfo f = Face(ids[face]);
      // The 0 or 1 added in turn averages at most a half, so truncation removes it and a foreign
      // sample would show as a jump in tens.
      f.gazeLR = 10 * face + k % 2;  // the mean truncates to 10 * face from frame 2 on
      faces.push_back(f);
    }
    const std::vector<PeResult> r = pe.Run(faces);
    ASSERT_EQ(r.size(), static_cast<size_t>(kFaces));
    for (int32_t i = 0; i < kFaces; ++i) {
      const int32_t face = (i + 3 * k) % kFaces;
      const PeResult& ri = r[static_cast<size_t>(i)];
      ASSERT_EQ(ri.trackingId, ids[face]);
      ASSERT_EQ(ri.gazeLR, 10 * face) << "frame " << k << " face " << face;
      ASSERT_EQ(ri.ageStatus, k < 4 ? QOR_STATUS_COLLECTING
                              : k == 4 ? QOR_STATUS_SETTLED
                                       : QOR_STATUS_HELD);
    }
  }
}

// Frames that keep their identifiers at the same places reuse the sums in
// place; a frame that does not must look each identifier up.
TEST(PeWindowOverTime, FaceBackAtItsPlaceAfterAnAbsentFrameRestartsItsCycle) {
  PeStabilizer pe(2);
  // More frames than the history holds, so that each frame array has been used and face 2 is held
  // in all of them.
  for (int32_t k = 0; k < QOR_HISTORY_FRAMES + 5; ++k) {
    pe.Run({AgedFace(1, 30, 500), AgedFace(2, 40, 500)});
  }
  // The frame without face 2 reuses the array of a frame in which face 2
  // was held at place 1; only the entries below the count are present.
  pe.RunOne(AgedFace(1, 30, 500));
  const std::vector<PeResult> r = pe.Run({AgedFace(1, 30, 500), AgedFace(2, 50, 500)});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].ageStatus, QOR_STATUS_HELD);
  EXPECT_EQ(r[1].ageStatus, QOR_STATUS_SETTLED);
  // Of the twenty frames one lacks face 2, which leaves eighteen with the held 40 and the current
  // 50: 770/19 = 40.
  EXPECT_EQ(r[1].age, (50 + 18 * 40) / 19);
}

TEST(PeWindowOverTime, OldestFrameLeavesARepeatedIdentifierAtItsFirstEntry) {
  PeStabilizer pe(2);
  PeInfo early = Face(1);
  early.gazeLR = 90;
  // Face 1 stands at place 1 here and at place 0 later. When this frame leaves, its 90 must be
  // taken from face 1 wherever that face is by then.
  pe.Run({Face(2), early});
  PeInfo unsure = Face(1);  // present but no sample
  unsure.dirConfidence = 0;
  // Eighteen frames without a sample keep face 1 present until the history is one short of full;
  // the next frame, with the identifier twice, fills it.
  for (int32_t k = 1; k < QOR_HISTORY_FRAMES - 1; ++k) pe.RunOne(unsure);
  pe.Run({Face(1), Face(1)});
  // The first frame leaves: of face 1, only the three entries of gaze 0 stay.
  const PeResult r = pe.RunOne(Face(1));
  EXPECT_EQ(r.gazeLR, 0);
  EXPECT_EQ(r.gazeStatus, QOR_STATUS_COLLECTING);
  PeInfo again = Face(1);
  again.gazeLR = 40;
  // Three entries of 0 and the 40 make four samples. A leftover 90 would have raised the mean
  // above 10.
  EXPECT_EQ(pe.RunOne(again).gazeLR, 40 / 4);
}

// Cleared entries hold identifier -1: a face with that identifier finds none
// of them, nor the sums left at their places from before the clear.
TEST(PeWindowOverTime, ClearForgetsTheSumsOfTheFrameBefore) {
  // With a frame count of 2, one surviving sample would be enough to settle the second face at (30
  // + 10)/2 = 20. Collecting with age 10 therefore shows that nothing was found.
  PeStabilizer pe(1);
  ASSERT_EQ(QOR_Pe_SetFrameCount(pe.handle(), 2), QOR_OK);
  pe.RunOne(AgedFace(-1, 30, 500));
  ASSERT_EQ(QOR_Pe_Clear(pe.handle()), QOR_OK);
  const PeResult r = pe.RunOne(AgedFace(-1, 10, 500));
  EXPECT_EQ(r.ageStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(r.age, 10);
}

// Entries of one identifier in one frame are computed in entry order, each
// seeing what the ones before it wrote back.
TEST(PeSamples, RepeatedIdentifierSeesWhatAnEarlierEntryWroteBack) {
  PeStabilizer pe(2);
  ASSERT_EQ(QOR_Pe_SetFrameCount(pe.handle(), 1), QOR_OK);
  PeInfo a = AgedFace(1, 10, 100);
  a.gazeLR = 10;
  PeInfo b = AgedFace(1, 20, 300);
  b.gazeLR = 20;
  const std::vector<PeResult> r = pe.Run({a, b});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].ageStatus, QOR_STATUS_SETTLED);
  // Both entries of the frame are samples for the first one: 30/2 for the age, and 200 for the
  // confidence, which is not shown yet.
  EXPECT_EQ(r[0].age, 15);
  EXPECT_EQ(r[0].gazeLR, 15);
  EXPECT_EQ(r[1].ageStatus, QOR_STATUS_SETTLED);
  EXPECT_EQ(r[1].age, (15 + 20) / 2);  // the first entry now holds 15
  // Gaze has no settled value to write back, so unlike the age both entries see the same 10 and
  // 20.
  EXPECT_EQ(r[1].gazeLR, 15);

  // Alone again: held from the first entry, and both entries stay samples.
  PeInfo c = AgedFace(1, 50, 500);
  c.gazeLR = 30;
  const PeResult next = pe.RunOne(c);
  EXPECT_EQ(next.ageStatus, QOR_STATUS_HELD);
  // Taken from the first entry of the frame before, which holds 15; the second was settled at 17.
  EXPECT_EQ(next.age, 15);
  EXPECT_EQ(next.ageConfidence, 200);
  EXPECT_EQ(next.gazeLR, (10 + 20 + 30) / 3);
}

// An identifier repeated in an older frame gives more samples than gathering
// takes: the newest twenty count, also when the current frame holds it once.
TEST(PeSamples, RepeatedIdentifierAtTheSamePlacesHoldsFromItsFirstEntry) {
  PeStabilizer pe(2);
  ASSERT_EQ(QOR_Pe_SetFrameCount(pe.handle(), 1), QOR_OK);
  const std::vector<PeInfo> twice{AgedFace(1, 10, 100), AgedFace(1, 20, 300)};
  std::vector<PeResult> r = pe.Run(twice);
  ASSERT_EQ(r.size(), 2u);
  // 17, since the first entry had already been overwritten with 15 when the second was computed.
  EXPECT_EQ(r[1].age, (15 + 20) / 2);
  // Both entries of the next frame find the first entry of the frame before.
  r = pe.Run(twice);
  ASSERT_EQ(r.size(), 2u);
  // Both report 15: an entry's hold comes from the first match in the earlier frame, not from the
  // same place. Otherwise the second would give 17.
  for (const PeResult& e : r) {
    EXPECT_EQ(e.ageStatus, QOR_STATUS_HELD);
    EXPECT_EQ(e.age, 15);
    EXPECT_EQ(e.ageConfidence, 200);
  }
}

// A repeated identifier next to a single one: the single one keeps its own
// sums, and an entry of the repeated one outside the window counts for
// neither frame.
TEST(PeSamples, RepeatedAndSingleIdentifiersInOneFrameKeepTheirOwnSamples) {
  PeStabilizer pe(3);
  PeInfo a = Face(1);
  a.gazeLR = 10;
  PeInfo outside = Face(1);
  outside.dirUD = 25;  // above the default window
  outside.gazeLR = 90;
  PeInfo b = Face(2);
  b.gazeLR = 20;
  std::vector<PeResult> r = pe.Run({a, outside, b});
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].gazeLR, 10);
  // The entry outside the window still gets a result, the mean of its identifier's samples, in
  // which its own 90 has no part.
  EXPECT_EQ(r[1].gazeLR, 10);
  EXPECT_EQ(r[2].gazeLR, 20);
  a.gazeLR = 40;
  b.gazeLR = 40;
  // Without the repeated entry face 2 moves from place 2 to place 1, so its earlier 20 has to be
  // found by identifier: 60/2 = 30, and 50/2 = 25 for face 1.
  r = pe.Run({a, b});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].gazeLR, (10 + 40) / 2);
  EXPECT_EQ(r[1].gazeLR, (20 + 40) / 2);
}

// Thirty-five entries of one identifier in the older frame and one in the current frame offer 36
// samples. Gathering starts with the current frame and then goes through the older one in entry
// order, so it takes the newest and nineteen from the crowd.
TEST(PeSamples, MoreThanTwentySamplesFromAnOlderFrameStopAtTwenty) {
  PeStabilizer pe(QOR_MAX_FACES);
  std::vector<PeInfo> crowd;
  for (int32_t i = 0; i < QOR_MAX_FACES; ++i) {
    PeInfo f = Face(1);
    // The value equals the index, so the sum tells which entries were taken.
    f.gazeLR = i;
    f.dirRoll = i;
    crowd.push_back(f);
  }
  pe.Run(crowd);
  PeInfo alone = Face(1);
  alone.gazeLR = 90;
  alone.dirRoll = 100;
  const PeResult r = pe.RunOne(alone);
  const int32_t first19 = 18 * 19 / 2;  // 0..18 from the crowd after the newest
  // 261/20 gives 13. The direction has to stop at the same point, and its 271/20 is 13 as well.
  EXPECT_EQ(r.gazeLR, (90 + first19) / QOR_HISTORY_FRAMES);
  EXPECT_EQ(r.dirRoll, (100 + first19) / QOR_HISTORY_FRAMES);
  EXPECT_EQ(r.gazeStatus, QOR_STATUS_COLLECTING);
}

}  // namespace
