// The recognition vote and hold, frame by frame.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "fr_handle.h"
#include "fr_test_support.h"
#include "qor_recognition.h"

// The library's internal functions and records live in namespace qor.
using namespace qor;

namespace {

using fr_test::Face;
using fr_test::FrHandleTest;
using fr_test::KeptFace;

constexpr int32_t kT = 7;  // tracking identifier of the face under test
constexpr int32_t kKeep = INT32_MIN;

FrInfo Vote(int32_t user, int32_t score) { return Face(kT, user, score); }
FrInfo LowConfidence(int32_t user, int32_t score) {
  FrInfo f = Face(kT, user, score);
  f.dirConfidence = 299;
  return f;
}
FrInfo TurnedAway(int32_t user, int32_t score) {
  FrInfo f = Face(kT, user, score);
  f.dirLR = 31;
  return f;
}
FrInfo Kept() { return KeptFace(kT); }

struct Step {
  FrInfo face;
  int32_t status, user, score;  // expected result
  int32_t setFrameCount;        // applied before this frame unless kKeep
};

Step S(FrInfo face, int32_t status, int32_t user, int32_t score, int32_t setFrameCount = kKeep) {
  return Step{face, status, user, score, setFrameCount};
}

struct Scenario {
  std::string name;
  int32_t frameCount;
  int32_t minRatio;
  std::vector<Step> steps;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class FrVoteScenario : public FrHandleTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(FrVoteScenario, GivesTheExpectedResultInEveryFrame) {
  const Scenario& sc = GetParam();
  ASSERT_EQ(QOR_OK, QOR_Fr_SetFrameCount(handle_, sc.frameCount));
  ASSERT_EQ(QOR_OK, QOR_Fr_SetMinRatio(handle_, sc.minRatio));
  int frame = 1;
  for (const Step& s : sc.steps) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame++);
    if (s.setFrameCount != kKeep) {
      ASSERT_EQ(QOR_OK, QOR_Fr_SetFrameCount(handle_, s.setFrameCount));
    }
    const FrResult r = RunOne(s.face);
    EXPECT_EQ(kT, r.trackingId);
    EXPECT_FR(r, s.status, s.user, s.score);
  }
}

const int32_t N = QOR_STATUS_NONE, C = QOR_STATUS_COLLECTING, St = QOR_STATUS_SETTLED,
              H = QOR_STATUS_HELD;

INSTANTIATE_TEST_SUITE_P(
    Votes, FrVoteScenario,
    ::testing::Values(
        // Qualifying reports, newest first, 4 7 7 4 4 with scores 800 500 600
        // 700 900; the frames that do not qualify are skipped.
        Scenario{"WorkedExampleSettlesOnFourThenHolds", 5, 60,
                 {S(Vote(4, 900), C, 4, -1), S(Vote(4, 700), C, 4, -1),
                  S(LowConfidence(9, 100), C, 4, -1), S(Vote(7, 600), C, 4, -1),
                  S(TurnedAway(9, 100), C, 4, -1),
                  S(Vote(7, 500), C, 7, -1),  // 2 to 2: the newer vote leads
                  S(Vote(4, 800), St, 4, 700), S(Vote(9, 100), H, 4, 700),
                  S(Vote(7, 300), H, 4, 700)}},
        Scenario{"TwoToTwoTieStaysCollectingWithTheNewestLeader", 5, 60,
                 {S(Vote(4, 800), C, 4, -1), S(Vote(7, 500), C, 7, -1),
                  S(Vote(7, 600), C, 7, -1), S(Vote(4, 700), C, 4, -1),
                  S(LowConfidence(7, 100), C, 4, -1)}},
        Scenario{"FewerVotesThanFrameCountStillSettle", 5, 60,
                 {S(Vote(2, 100), C, 2, -1), S(Vote(2, 200), C, 2, -1),
                  S(Vote(2, 600), St, 2, 300)}},
        // The mean covers every vote, the loser's too.
        Scenario{"MeanOverAllVotes", 5, 60,
                 {S(Vote(1, 100), C, 1, -1), S(Vote(2, 1000), C, 2, -1),
                  S(Vote(1, 100), C, 1, -1), S(Vote(1, 200), St, 1, 350)}},
        // A vote is judged by its user alone: scores without a value are
        // summed as they are, and the negative mean truncates toward zero.
        Scenario{"ScoresWithoutValueCountInTheMean", 5, 60,
                 {S(Vote(2, QOR_NO_VALUE), C, 2, -1), S(Vote(2, QOR_NOT_RECOGNISED), C, 2, -1),
                  S(Vote(2, 1), St, 2, -84), S(Vote(3, 900), H, 2, -84)}},
        // The fourth vote is never collected: with it the mean would be 400.
        Scenario{"CollectionStopsAtFrameCount", 3, 100,
                 {S(Vote(8, 1000), C, 8, -1), S(Vote(5, 100), C, 5, -1),
                  S(Vote(5, 200), C, 5, -1), S(Vote(5, 300), St, 5, 200)}},
        // 7 x 50 / 100 truncates to 3 required votes.
        Scenario{"RequiredVotesTruncate", 7, 50,
                 {S(Vote(1, 100), C, 1, -1), S(Vote(1, 200), C, 1, -1),
                  S(Vote(1, 300), St, 1, 200)}},
        Scenario{"MinRatioZeroSettlesOnOneVote", 5, 0,
                 {S(LowConfidence(12, 640), N, -1, -1), S(Vote(12, 640), St, 12, 640),
                  S(Vote(13, 100), H, 12, 640)}},
        Scenario{"FrameCountZeroFromTheStart", 0, 60, {S(Vote(6, 300), St, 6, 300)}},
        // Without a vote in the current frame collection stops after it; with
        // one it runs over the whole history.
        Scenario{"FrameCountZeroWithAndWithoutACurrentVote", 5, 60,
                 {S(Vote(6, 300), C, 6, -1), S(Vote(6, 500), C, 6, -1),
                  S(LowConfidence(6, 100), N, -1, -1, 0), S(Vote(6, 700), St, 6, 500)}},
        Scenario{"MinusOneIsAUserThatCanWin", 5, 60,
                 {S(Vote(-1, 400), C, -1, -1), S(Vote(-1, 500), C, -1, -1),
                  S(Vote(-1, 600), St, -1, 500), S(Vote(3, 600), H, -1, 500)}},
        Scenario{"NotRecognisedOnANewFace", 5, 60,
                 {S(Vote(QOR_NOT_RECOGNISED, QOR_NOT_RECOGNISED), N, -127, -1)}},
        // -127 ends the hold in its own frame; the next frame votes again and,
        // since the history carries the decided user, settles at once.
        Scenario{"NotRecognisedEndsAHoldThenRevotes", 5, 60,
                 {S(Vote(3, 600), C, 3, -1), S(Vote(3, 600), C, 3, -1),
                  S(Vote(3, 900), St, 3, 700), S(Vote(3, 100), H, 3, 700),
                  S(Vote(QOR_NOT_RECOGNISED, QOR_NO_VALUE), N, -127, -1),
                  S(Vote(3, 100), St, 3, 540)}},
        Scenario{"KeptUndetectedFaceKeepsItsHold", 5, 60,
                 {S(Vote(5, 400), C, 5, -1), S(Vote(5, 400), C, 5, -1),
                  S(Vote(5, 400), St, 5, 400), S(Kept(), H, 5, 400), S(Kept(), H, 5, 400),
                  S(Kept(), H, 5, 400), S(Vote(8, 900), H, 5, 400)}},
        Scenario{"KeptFaceWithoutHoldGivesNoAnswer", 5, 60, {S(Kept(), N, -1, -1)}}),
    [](const ::testing::TestParamInfo<Scenario>& p) { return p.param.name; });

// Which single report of a new face is a vote: a vote gives status 0, none -1.
TEST_F(FrHandleTest, OnlyDetectedFrontalConfidentRecognisedEntriesVote) {
  struct Case {
    const char* name;
    int32_t detectIndex, dirLR, dirUD, dirConfidence, userId;
    bool votes;
  };
  const Case cases[] = {
      {"frontal", 0, 0, 0, 500, 4, true},
      {"window edges", 3, 30, 20, 300, 4, true},
      {"other window edges", 0, -30, -15, 1000, 4, true},
      {"not detected", -1, 0, 0, 500, 4, false},
      {"confidence just below", 0, 0, 0, 299, 4, false},
      {"no confidence", 0, 0, 0, QOR_NO_VALUE, 4, false},
      {"right of window", 0, 31, 0, 500, 4, false},
      {"left of window", 0, -31, 0, 500, 4, false},
      {"above window", 0, 0, 21, 500, 4, false},
      {"below window", 0, 0, -16, 500, 4, false},
      {"no angle", 0, QOR_NO_ANGLE, 0, 500, 4, false},
      {"no user", 0, 0, 0, 500, QOR_NO_VALUE, false},
  };
  int32_t trackingId = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrInfo f = Face(trackingId++, c.userId, 500);  // a fresh face each time
    f.detectIndex = c.detectIndex;
    f.dirLR = c.dirLR;
    f.dirUD = c.dirUD;
    f.dirConfidence = c.dirConfidence;
    const FrResult r = RunOne(f);
    if (c.votes) {
      EXPECT_FR(r, QOR_STATUS_COLLECTING, c.userId, -1);
    } else {
      EXPECT_FR(r, QOR_STATUS_NONE, -1, -1);
    }
  }
}

TEST_F(FrHandleTest, TwentyVotesAllNamingOneUserAreNeededAtFrameCountTwentyRatioHundred) {
  ASSERT_EQ(QOR_OK, QOR_Fr_SetFrameCount(handle_, QOR_HISTORY_FRAMES));
  ASSERT_EQ(QOR_OK, QOR_Fr_SetMinRatio(handle_, 100));
  // One dissenting vote keeps the face collecting until it leaves the window.
  EXPECT_FR(RunOne(Vote(9, 100)), QOR_STATUS_COLLECTING, 9, -1);
  for (int32_t frame = 2; frame <= QOR_HISTORY_FRAMES; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_FR(RunOne(Vote(2, 500)), QOR_STATUS_COLLECTING, 2, -1);
  }
  // The dissenting frame has now dropped out of the 20-frame history.
  EXPECT_FR(RunOne(Vote(2, 500)), QOR_STATUS_SETTLED, 2, 500);
  EXPECT_FR(RunOne(Vote(9, 100)), QOR_STATUS_HELD, 2, 500);
}

TEST_F(FrHandleTest, MissingOneFrameEndsTheHoldAndTheRevoteSettlesAtOnce) {
  for (int i = 0; i < 3; ++i) RunOne(Vote(4, 600));
  EXPECT_FR(RunOne(Vote(4, 600)), QOR_STATUS_HELD, 4, 600);
  RunOne(Face(kT + 1, 9, 900));  // kT is absent from this frame
  EXPECT_FR(RunOne(Vote(6, 300)), QOR_STATUS_SETTLED, 4, (300 + 600 * 4) / 5);
}

TEST_F(FrHandleTest, ClearMakesHeldFacesVoteAgainAndKeepsTheLastResult) {
  for (int i = 0; i < 3; ++i) RunOne(Vote(4, 600));
  EXPECT_FR(RunOne(Vote(4, 600)), QOR_STATUS_HELD, 4, 600);
  ASSERT_EQ(QOR_OK, QOR_Fr_Clear(handle_));
  std::vector<FrResult> last = Results();
  ASSERT_EQ(1u, last.size());
  EXPECT_FR(last[0], QOR_STATUS_HELD, 4, 600);
  // Nothing of the old votes is left: one vote is not enough.
  EXPECT_FR(RunOne(Vote(8, 200)), QOR_STATUS_COLLECTING, 8, -1);
}

// The emptied entries after Clear carry identifier -1: a face of that
// identifier still finds no votes in them.
TEST_F(FrHandleTest, ClearLeavesNoVotesForIdentifierMinusOne) {
  const FrInfo face = Face(-1, 4, 600);
  for (int i = 0; i < 3; ++i) RunOne(face);
  EXPECT_FR(RunOne(face), QOR_STATUS_HELD, 4, 600);
  ASSERT_EQ(QOR_OK, QOR_Fr_Clear(handle_));
  EXPECT_FR(RunOne(face), QOR_STATUS_COLLECTING, 4, -1);
  EXPECT_FR(RunOne(face), QOR_STATUS_COLLECTING, 4, -1);
  EXPECT_FR(RunOne(face), QOR_STATUS_SETTLED, 4, 600);
}

// Clear touches the history only: the settings stay, and so does the frame
// last set, which the next execute enters again, now without its hold.
TEST_F(FrHandleTest, ClearKeepsTheSettingsAndTheCurrentFrame) {
  ASSERT_EQ(QOR_OK, QOR_Fr_SetFrameCount(handle_, 1));
  ASSERT_EQ(QOR_OK, QOR_Fr_SetMinRatio(handle_, 100));
  EXPECT_FR(RunOne(Vote(4, 600)), QOR_STATUS_SETTLED, 4, 600);
  EXPECT_FR(RunOne(Vote(4, 600)), QOR_STATUS_HELD, 4, 600);
  ASSERT_EQ(QOR_OK, QOR_Fr_Clear(handle_));
  for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
    EXPECT_EQ(0, handle_->history[f].count) << "frame " << f;
    for (int32_t i = 0; i < handle_->maxFaces; ++i) {
      const int32_t* words = &handle_->history[f].entries[i].detectIndex;
      for (int k = 0; k < 9; ++k) ASSERT_EQ(-1, words[k]) << f << "/" << i << "/" << k;
    }
  }
  ASSERT_EQ(QOR_OK, QOR_Fr_Execute(handle_));
  std::vector<FrResult> r = Results();
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(kT, r[0].trackingId);
  EXPECT_FR(r[0], QOR_STATUS_SETTLED, 4, 600);
}

// Several entries of one identifier in a frame: the hold looks at the first
// entry of the previous frame with that identifier, and each frame gives the
// vote of its first qualifying entry, not of its first entry.
TEST_F(FrHandleTest, RepeatedTrackingIdUsesTheFirstMatchingEntry) {
  ASSERT_EQ(QOR_OK, QOR_Fr_SetFrameCount(handle_, 1));
  ASSERT_EQ(QOR_OK, QOR_Fr_SetMinRatio(handle_, 100));
  std::vector<FrResult> r = Run({LowConfidence(9, 100), Vote(4, 800)});
  ASSERT_EQ(2u, r.size());
  EXPECT_FR(r[0], QOR_STATUS_SETTLED, 4, 800);
  EXPECT_FR(r[1], QOR_STATUS_SETTLED, 4, 800);
  // The second entry is not recognised; the first one keeps the hold.
  r = Run({Vote(5, 300), Vote(QOR_NOT_RECOGNISED, QOR_NOT_RECOGNISED)});
  ASSERT_EQ(2u, r.size());
  EXPECT_FR(r[0], QOR_STATUS_HELD, 4, 800);
  EXPECT_FR(r[1], QOR_STATUS_NONE, QOR_NOT_RECOGNISED, -1);
  EXPECT_FR(RunOne(Vote(6, 200)), QOR_STATUS_HELD, 4, 800);
}

// Both entries of a repeated identifier hold through the first entry of the
// previous frame, even where the previous frame repeats the identifier in the
// same places and its second entry did not hold.
TEST_F(FrHandleTest, RepeatedTrackingIdInThePreviousFrameHoldsThroughItsFirstEntry) {
  ASSERT_EQ(QOR_OK, QOR_Fr_SetFrameCount(handle_, 1));
  ASSERT_EQ(QOR_OK, QOR_Fr_SetMinRatio(handle_, 100));
  EXPECT_FR(RunOne(Vote(4, 800)), QOR_STATUS_SETTLED, 4, 800);
  std::vector<FrResult> r = Run({Vote(5, 300), Vote(QOR_NOT_RECOGNISED, QOR_NOT_RECOGNISED)});
  ASSERT_EQ(2u, r.size());
  EXPECT_FR(r[1], QOR_STATUS_NONE, QOR_NOT_RECOGNISED, -1);
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    r = Run({Vote(6, 200), Vote(6, 200)});
    ASSERT_EQ(2u, r.size());
    EXPECT_FR(r[0], QOR_STATUS_HELD, 4, 800);
    EXPECT_FR(r[1], QOR_STATUS_HELD, 4, 800);
  }
}

// A face absent from the previous frame votes, although that frame's array
// still holds an entry of it beyond the frame's count, from 20 frames before.
TEST_F(FrHandleTest, EntriesBeyondThePreviousFramesCountDoNotHold) {
  const std::vector<FrInfo> both = {Face(1, 3, 300), Vote(4, 600)};
  for (int32_t i = 0; i < QOR_HISTORY_FRAMES + 5; ++i) Run(both);
  std::vector<FrResult> r = Run({Face(1, 3, 300)});
  ASSERT_EQ(1u, r.size());
  EXPECT_FR(r[0], QOR_STATUS_HELD, 3, 300);
  r = Run(both);
  ASSERT_EQ(2u, r.size());
  EXPECT_FR(r[0], QOR_STATUS_HELD, 3, 300);
  EXPECT_FR(r[1], QOR_STATUS_SETTLED, 4, 600);
}

// A later entry of a repeated identifier takes its frame-0 vote from the
// first qualifying entry as that entry's own decision left it: here the mean
// 600 that the first entry settled on, not its report of 800.
TEST_F(FrHandleTest, RepeatedTrackingIdSeesTheDecisionOfAnEarlierEntry) {
  ASSERT_EQ(QOR_OK, QOR_Fr_SetFrameCount(handle_, 2));
  ASSERT_EQ(QOR_OK, QOR_Fr_SetMinRatio(handle_, 100));
  EXPECT_FR(RunOne(Vote(4, 400)), QOR_STATUS_COLLECTING, 4, -1);
  std::vector<FrResult> r = Run({Vote(4, 800), Vote(7, 100)});
  ASSERT_EQ(2u, r.size());
  EXPECT_FR(r[0], QOR_STATUS_SETTLED, 4, 600);
  EXPECT_FR(r[1], QOR_STATUS_SETTLED, 4, (600 + 400) / 2);
}

// An older frame that repeats the identifier gives one vote, its first
// qualifying entry's (4): counting the second entry too (5) would settle on 5.
TEST_F(FrHandleTest, RepeatedTrackingIdInAnOlderFrameGivesOneVote) {
  ASSERT_EQ(QOR_OK, QOR_Fr_SetFrameCount(handle_, 4));
  ASSERT_EQ(QOR_OK, QOR_Fr_SetMinRatio(handle_, 50));  // 2 votes needed
  std::vector<FrResult> r = Run({Vote(4, 100), Vote(5, 400)});
  ASSERT_EQ(2u, r.size());
  EXPECT_FR(r[0], QOR_STATUS_COLLECTING, 4, -1);
  EXPECT_FR(r[1], QOR_STATUS_COLLECTING, 4, -1);
  // Votes 5 and 4: one each, the newer leads.
  EXPECT_FR(RunOne(Vote(5, 700)), QOR_STATUS_COLLECTING, 5, -1);
}

// A detected face that reports no user while held takes the held user into
// its history entry, which makes that entry a vote for later re-votes.
TEST_F(FrHandleTest, HeldEntryWithoutReportedUserVotesLater) {
  ASSERT_EQ(QOR_OK, QOR_Fr_SetFrameCount(handle_, 2));
  ASSERT_EQ(QOR_OK, QOR_Fr_SetMinRatio(handle_, 100));
  EXPECT_FR(RunOne(Vote(4, 400)), QOR_STATUS_COLLECTING, 4, -1);
  EXPECT_FR(RunOne(Vote(4, 800)), QOR_STATUS_SETTLED, 4, 600);
  EXPECT_FR(RunOne(Vote(QOR_NO_VALUE, QOR_NO_VALUE)), QOR_STATUS_HELD, 4, 600);
  RunOne(Face(kT + 1, 1, 100));  // the face misses a frame and loses its hold
  // The two newest votes are the held entry and the settled one: 600 each
  // (the report of 400 would give 500).
  EXPECT_FR(RunOne(LowConfidence(9, 100)), QOR_STATUS_SETTLED, 4, 600);
}

TEST_F(FrHandleTest, CurrentFaceNotQualifyingSettlesFromOlderEntries) {
  // Turned 40 degrees: outside the default window, no votes.
  FrInfo turned = Vote(5, 900);
  turned.dirLR = 40;
  for (int i = 0; i < 3; ++i) EXPECT_FR(RunOne(turned), QOR_STATUS_NONE, -1, -1);
  // A wider window applies from the next frame on, to the older entries too.
  ASSERT_EQ(QOR_OK, QOR_Fr_SetFaceDirMinMax(handle_, -15, 20, -45, 45));
  EXPECT_FR(RunOne(LowConfidence(5, 100)), QOR_STATUS_SETTLED, 5, 900);
}

// The history entry of the current frame records the decision: its status
// always, and the decided user and score once settled or held, in place of
// the report. That is what a later re-vote of the face counts.
TEST_F(FrHandleTest, HistoryEntryCarriesTheDecision) {
  // Frame 0's array changes with every execution: read it afresh each time.
  auto entry = [this]() { return FrFrameOf(handle_, 0).entries[0]; };
  // Three reports of user 4 that are not confident enough yet.
  for (int i = 0; i < 3; ++i) RunOne(LowConfidence(4, 300 + 100 * i));
  EXPECT_EQ(QOR_STATUS_NONE, entry().recognitionStatus);
  EXPECT_EQ(4, entry().userId);
  ASSERT_EQ(QOR_OK, QOR_Fr_SetFaceDirThreshold(handle_, 299));
  // The current report names 9, but the three older votes for 4 win.
  EXPECT_FR(RunOne(Vote(9, 800)), QOR_STATUS_SETTLED, 4, (800 + 300 + 400 + 500) / 4);
  EXPECT_EQ(QOR_STATUS_SETTLED, entry().recognitionStatus);
  EXPECT_EQ(4, entry().userId);
  EXPECT_EQ(500, entry().recognitionScore);
  EXPECT_FR(RunOne(Vote(9, 100)), QOR_STATUS_HELD, 4, 500);
  EXPECT_EQ(QOR_STATUS_HELD, entry().recognitionStatus);
  EXPECT_EQ(4, entry().userId);
  EXPECT_EQ(500, entry().recognitionScore);
  // A not-recognised report keeps its user, loses its score.
  RunOne(Vote(QOR_NOT_RECOGNISED, QOR_NOT_RECOGNISED));
  EXPECT_EQ(QOR_STATUS_NONE, entry().recognitionStatus);
  EXPECT_EQ(QOR_NOT_RECOGNISED, entry().userId);
  EXPECT_EQ(-1, entry().recognitionScore);
  // Collecting keeps the report as it came (a new face: one vote).
  RunOne(Face(kT + 1, 9, 100));
  EXPECT_EQ(QOR_STATUS_COLLECTING, entry().recognitionStatus);
  EXPECT_EQ(9, entry().userId);
  EXPECT_EQ(100, entry().recognitionScore);
}

TEST_F(FrHandleTest, FacesAreDecidedIndependentlyInInputOrder) {
  std::vector<FrResult> r;
  for (int i = 0; i < 3; ++i) r = Run({Face(30, 1, 100), Face(10, 2, 200), Face(20, 3, 300)});
  r = Run({Face(20, 3, 300), Face(30, 9, 900), Face(11, 2, 200)});
  ASSERT_EQ(3u, r.size());
  EXPECT_EQ(20, r[0].trackingId);
  EXPECT_FR(r[0], QOR_STATUS_HELD, 3, 300);
  EXPECT_EQ(30, r[1].trackingId);
  EXPECT_FR(r[1], QOR_STATUS_HELD, 1, 100);
  EXPECT_EQ(11, r[2].trackingId);  // a new identifier always starts with a vote
  EXPECT_FR(r[2], QOR_STATUS_COLLECTING, 2, -1);
}

TEST_F(FrHandleTest, ExecutingAgainEntersTheSameFrameAgain) {
  FrInfo face = Vote(3, 600);
  FrInfoList in{1, &face};
  ASSERT_EQ(QOR_OK, QOR_Fr_SetDetect(handle_, &in));
  const int32_t want[] = {QOR_STATUS_COLLECTING, QOR_STATUS_COLLECTING, QOR_STATUS_SETTLED,
                          QOR_STATUS_HELD};
  for (int32_t status : want) {
    ASSERT_EQ(QOR_OK, QOR_Fr_Execute(handle_));
    std::vector<FrResult> r = Results();
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(status, r[0].recognitionStatus);
  }
}

}  // namespace
