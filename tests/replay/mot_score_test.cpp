// The ground-truth scores on hand-made cases of a few frames each, whose
// figures are worked out by hand from the definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assignment.hpp"
#include "gt_score.hpp"
#include "mot_score.hpp"
#include "recording.hpp"
#include "replay_test_support.hpp"

namespace {

using qor_replay::GroundTruth;
using qor_replay::ParseGroundTruth;

struct ScoreCase {
  const char* name;
  const char* gt;       // MOTChallenge ground truth
  const char* tracker;  // frame,id,left,top,width,height
  double threshold;
  std::map<std::string, double> want;  // gt.* figures
};

// Boxes: A at (0,0), B at (300,0), far at (1000,0), all 100 x 100.
const ScoreCase kCases[] = {
    {"a perfect track", "1,1,0,0,100,100,1,1,1\n2,1,0,0,100,100,1,1,1\n",
     "1,7,0,0,100,100\n2,7,0,0,100,100\n", 0.5,
     {{"MOTA", 1}, {"MOTP", 1}, {"IDF1", 1}, {"HOTA", 1}, {"MT", 1}, {"Frag", 0}}},
    // The identifier changes on the person: one switch, and each identifier
    // explains half of the person's frames.
    {"a switch", "1,1,0,0,100,100,1,1,1\n2,1,0,0,100,100,1,1,1\n3,1,0,0,100,100,1,1,1\n4,1,0,0,100,100,1,1,1\n",
     "1,1,0,0,100,100\n2,1,0,0,100,100\n3,2,0,0,100,100\n4,2,0,0,100,100\n", 0.5,
     {{"CLR_TP", 4}, {"CLR_FP", 0}, {"CLR_FN", 0}, {"IDSW", 1}, {"Frag", 0}, {"MOTA", 0.75},
      {"IDTP", 2}, {"IDF1", 0.5}, {"DetA", 1}, {"AssA", 0.5}, {"HOTA", std::sqrt(0.5)}}},
    // Lost for a frame in which something else is reported: the track
    // resumes under its identifier, one fragmentation and no switch.
    {"a fragmentation",
     "1,1,0,0,100,100,1,1,1\n2,1,0,0,100,100,1,1,1\n3,1,0,0,100,100,1,1,1\n4,1,0,0,100,100,1,1,1\n5,1,0,0,100,100,1,1,1\n",
     "1,1,0,0,100,100\n2,1,0,0,100,100\n3,9,1000,0,100,100\n4,1,0,0,100,100\n5,1,0,0,100,100\n", 0.5,
     {{"CLR_TP", 4}, {"CLR_FN", 1}, {"CLR_FP", 1}, {"IDSW", 0}, {"Frag", 1}, {"MOTA", 0.6}, {"MT", 0},
      {"PT", 1}, {"IDF1", 0.8}, {"DetA", 4.0 / 6}, {"AssA", 0.8}, {"HOTA", std::sqrt(0.8 * 4 / 6)}}},
    // A frame without any reported box scores nothing and keeps the previous
    // pairs, as TrackEval does: no fragmentation is counted.
    {"a frame without boxes",
     "1,1,0,0,100,100,1,1,1\n2,1,0,0,100,100,1,1,1\n3,1,0,0,100,100,1,1,1\n4,1,0,0,100,100,1,1,1\n5,1,0,0,100,100,1,1,1\n",
     "1,1,0,0,100,100\n2,1,0,0,100,100\n4,1,0,0,100,100\n5,1,0,0,100,100\n", 0.5,
     {{"CLR_FN", 1}, {"CLR_FP", 0}, {"Frag", 0}, {"MOTA", 0.8}, {"IDF1", 4 / 4.5}, {"HOTA", 0.8}}},
    {"a false box", "1,1,0,0,100,100,1,1,1\n2,1,0,0,100,100,1,1,1\n",
     "1,1,0,0,100,100\n1,2,1000,0,100,100\n2,1,0,0,100,100\n2,2,1000,0,100,100\n", 0.5,
     {{"CLR_TP", 2}, {"CLR_FP", 2}, {"MOTA", 0}, {"CLR_Pr", 0.5}, {"IDF1", 2.0 / 3}, {"DetA", 0.5},
      {"AssA", 1}, {"HOTA", std::sqrt(0.5)}}},
    {"a miss", "1,1,0,0,100,100,1,1,1\n1,2,300,0,100,100,1,1,1\n2,1,0,0,100,100,1,1,1\n2,2,300,0,100,100,1,1,1\n",
     "1,1,0,0,100,100\n2,1,0,0,100,100\n", 0.5,
     {{"CLR_FN", 2}, {"MOTA", 0.5}, {"CLR_Re", 0.5}, {"MT", 1}, {"ML", 1}, {"IDF1", 2.0 / 3},
      {"HOTA", std::sqrt(0.5)}}},
    // A box on a distractor (class 8, not considered) is taken out; a box on
    // an occluder (class 9) and one on nobody are false.
    {"a distractor", "1,1,0,0,100,100,1,1,1\n1,2,300,0,100,100,0,8,1\n1,3,600,0,100,100,0,9,1\n",
     "1,1,0,0,100,100\n1,2,300,0,100,100\n1,3,600,0,100,100\n1,4,1000,0,100,100\n", 0.5,
     {{"removed", 1}, {"CLR_TP", 1}, {"CLR_FP", 2}, {"GT_Dets", 1}, {"Dets", 3}, {"MOTA", -1}}},
    // IoU 0.9 / 1.1: matched at every threshold up to 0.80, so HOTA, DetA
    // and AssA are 16 of 19; LocA takes 1 where nothing matched.
    {"a box off by a tenth", "1,1,0,0,100,100,1,1,1\n", "1,1,10,0,100,100\n", 0.5,
     {{"CLR_TP", 1}, {"MOTP", 0.9 / 1.1}, {"HOTA", 16.0 / 19}, {"DetA", 16.0 / 19}, {"AssA", 16.0 / 19},
      {"LocA", (16 * 0.9 / 1.1 + 3) / 19}}},
    {"the same box above the threshold", "1,1,0,0,100,100,1,1,1\n", "1,1,10,0,100,100\n", 0.9,
     {{"CLR_TP", 0}, {"CLR_FN", 1}, {"CLR_FP", 1}, {"MOTA", -1}, {"IDF1", 0}}},
    // The identifier paired last frame keeps the person although another
    // box covers it better.
    {"continuity before overlap", "1,1,0,0,100,100,1,1,1\n2,1,0,0,100,100,1,1,1\n",
     "1,1,0,0,100,100\n2,1,20,0,100,100\n2,2,0,0,100,100\n", 0.5,
     {{"CLR_TP", 2}, {"CLR_FP", 1}, {"IDSW", 0}, {"MOTA", 0.5}, {"MOTP", (1 + 8000.0 / 12000) / 2}}},
};

class MotScoreCases : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(MotScoreCases, FiguresAsWorkedOut) {
  const ScoreCase& c = GetParam();
  const GroundTruth gt = ParseGroundTruth("gt.txt", c.gt);
  const GroundTruth tracker = ParseGroundTruth("tracker.txt", c.tracker);
  qor_replay::MotScorer scorer(&gt, c.threshold);
  std::vector<qor_replay::ScoredBox> frame;
  for (size_t i = 0; i < tracker.rows.size(); ++i) {
    frame.push_back(qor_replay::ScoredBox{tracker.rows[i].id, tracker.rows[i].box});
    if (i + 1 == tracker.rows.size() || tracker.rows[i + 1].frame != tracker.rows[i].frame) {
      scorer.AddFrame(tracker.rows[i].frame, frame.data(), frame.size());
      frame.clear();
    }
  }
  qor_replay::Figures figures;
  qor_replay::AppendGtFigures(scorer.Finish(), &figures);
  for (const auto& w : c.want) {
    const qor_replay::Metric* m = figures.Find("gt." + w.first);
    ASSERT_NE(m, nullptr) << w.first;
    EXPECT_NEAR(m->value, w.second, 1e-9) << c.name << ": " << w.first;
  }
}

INSTANTIATE_TEST_SUITE_P(HandMade, MotScoreCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScoreCase>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

TEST(MotScore, AssignmentIsOptimalForAnyShape) {
  // 2 x 3 and its transpose: the greedy first pick (0.9) loses to 0.8 + 0.7.
  const std::vector<double> wide = {0.9, 0.8, 0.0, 0.7, 0.0, 0.0};
  EXPECT_EQ(qor_replay::MaxScoreAssignment(wide, 2, 3), (std::vector<size_t>{1, 0}));
  const std::vector<double> tall = {0.9, 0.7, 0.8, 0.0, 0.0, 0.0};
  EXPECT_EQ(qor_replay::MaxScoreAssignment(tall, 3, 2), (std::vector<size_t>{1, 0, 2}));
}

TEST(MotScore, BadGroundTruthIsLocated) {
  struct Bad {
    std::string text;
    const char* message;
  } const cases[] = {
      {"1,1,0,0,10,10\n1,2,0,0,10\n", "gt.txt:2: 5 fields, expected at least frame,id,left,top,width,height"},
      {"0,1,0,0,10,10\n", "gt.txt:1: frame: not a frame number from 1 to 10000000"},
      {"1,1,0,zero,10,10\n", "gt.txt:1: top: not a number"},
      {"1,1,0,0,-1,10\n", "gt.txt:1: a box of negative width or height"},
      {"1,1,10,10,5,5,1" + std::string(1, '\0') + "junk,1\n", "gt.txt:1: a zero byte at column 16"},
      {"2,4,0,0,10,10\n2,4,5,5,10,10\n", "gt.txt:0: frame 2 holds identifier 4 twice"},
  };
  for (const Bad& b : cases) {
    try {
      ParseGroundTruth("gt.txt", b.text);
      ADD_FAILURE() << b.text;
    } catch (const qor_replay::BadInput& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
}

// Through the tool: a body the detector misses for a frame is kept where
// it was; it scores where the person stayed, and is a false box and a miss
// where the person moved on.
TEST(MotScore, KeptBoxOnAndOffItsPerson) {
  replay_test::Scratch dir;
  const std::string body = "{\"bodies\":[{\"x\":500,\"y\":500,\"size\":100,\"confidence\":900}]}\n";
  const std::string rec = dir.Write("kept.jsonl", body + body + "{}\n" + body);
  const std::string stay = "1,1,450,450,100,100,1,1,1\n2,1,450,450,100,100,1,1,1\n3,1,450,450,100,100,1,1,1\n4,1,450,450,100,100,1,1,1\n";
  const std::string moved = "1,1,450,450,100,100,1,1,1\n2,1,450,450,100,100,1,1,1\n3,1,1450,450,100,100,1,1,1\n4,1,450,450,100,100,1,1,1\n";
  struct Case {
    std::string gt;
    double tp, fp, fn, frag;
  } const cases[] = {{stay, 4, 0, 0, 0}, {moved, 3, 1, 1, 1}};
  for (const Case& c : cases) {
    const std::string gt = dir.Write("gt.txt", c.gt);
    const replay_test::ToolRun r = replay_test::Tool({"run", rec, "--flags", "bodyTracking", "--gt", gt,
                                                      "--summary-json", dir.Path("s.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json s = nlohmann::json::parse(dir.Read("s.json"));
    EXPECT_EQ(s.at("bodies.kept_objects").get<double>(), 1);
    EXPECT_EQ(s.at("gt.CLR_TP").get<double>(), c.tp);
    EXPECT_EQ(s.at("gt.CLR_FP").get<double>(), c.fp);
    EXPECT_EQ(s.at("gt.CLR_FN").get<double>(), c.fn);
    EXPECT_EQ(s.at("gt.Frag").get<double>(), c.frag);
  }
}

}  // namespace
