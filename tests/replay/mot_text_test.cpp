// MOTChallenge text: detections and truth kept, values clamped into range,
// boxes kept through JSON Lines, and bad rows with their line.
#include <gtest/gtest.h>

#include <cstring>

#include "recording.hpp"
#include "replay_test_support.hpp"
#include "synth.hpp"

namespace {

using replay_test::Scratch;
using replay_test::Tool;

TEST(ReplayMot, MotChallengeKeepsDetectionsAndTruth) {
  Scratch dir;
  qor_replay::SynthOptions o;
  o.frames = 300;
  o.seed = 5;
  const qor_replay::Recording rec = qor_replay::Synthesize(o).recording;
  dir.Write("a.jsonl", qor_replay::EncodeRecording(rec, qor_replay::Format::kJsonLines, false));
  for (const char* as : {"faces", "bodies"}) {
    SCOPED_TRACE(as);
    ASSERT_EQ(Tool({"convert", dir.Path("a.jsonl"), dir.Path("a.txt"), "--as", as}).status, 0);
    const qor_replay::Recording back =
        qor_replay::ReadRecording(dir.Path("a.txt"), [&] {
          qor_replay::ReadOptions r;
          r.motAsBodies = std::string(as) == "bodies";
          return r;
        }());
    const bool bodies = std::string(as) == "bodies";
    // Trailing frames without detections leave no row behind.
    ASSERT_LE(back.FrameCount(), rec.FrameCount());
    for (size_t i = 0; i < back.FrameCount(); ++i) {
      const int32_t n = bodies ? rec.frames[i].bodyCount : rec.frames[i].faceCount;
      ASSERT_EQ(bodies ? back.frames[i].bodyCount : back.frames[i].faceCount, n) << "frame " << i;
      for (int32_t k = 0; k < n; ++k) {
        const size_t a = (bodies ? rec.frames[i].bodyStart : rec.frames[i].faceStart) + static_cast<size_t>(k);
        const size_t b = (bodies ? back.frames[i].bodyStart : back.frames[i].faceStart) + static_cast<size_t>(k);
        FrameDetection want, got;
        if (bodies) {
          want = rec.bodies[a];
          got = back.bodies[b];
        } else {
          want = {rec.faces[a].x, rec.faces[a].y, rec.faces[a].size, rec.faces[a].confidence};
          got = {back.faces[b].x, back.faces[b].y, back.faces[b].size, back.faces[b].confidence};
        }
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.size, want.size);
        EXPECT_EQ(got.confidence, want.confidence);
        EXPECT_EQ((bodies ? back.bodyTruth : back.faceTruth)[b], (bodies ? rec.bodyTruth : rec.faceTruth)[a]);
      }
    }
  }
}

TEST(ReplayMot, MotChallengeImportClampsIntoRange) {
  Scratch dir;
  // Ordered by identifier as ground-truth files are; frame 2 has no row.
  dir.Write("gt.txt",
            "3,7,-40,100,100,200,1,1,1\n"
            "1,7,10,20,30,41,0.5,1,1\n"
            "1,8,9000,50,9000,10,1.7,1,1\n"
            "3,8,500,500,10,12,0,1,1\n");
  const auto r = Tool({"convert", dir.Path("gt.txt"), dir.Path("a.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err;
  // 9000+4500 and 9000 over 8191/8192, 1.7 over 1000, -40+50 is fine, 12 under 20.
  EXPECT_EQ(r.err, "MOTChallenge import: 4 values brought into range\n");
  EXPECT_EQ(dir.Read("a.jsonl"),
            "{\"faces\":[{\"x\":25,\"y\":41,\"size\":41,\"confidence\":500,\"dirLR\":0,\"dirUD\":0,"
            "\"dirRoll\":0,\"dirConfidence\":0,\"w\":30,\"h\":41,\"truth\":7},"
            "{\"x\":8191,\"y\":55,\"size\":8192,\"confidence\":1000,\"dirLR\":0,\"dirUD\":0,"
            "\"dirRoll\":0,\"dirConfidence\":0,\"w\":8192,\"h\":10,\"truth\":8}]}\n"
            "{}\n"
            "{\"faces\":[{\"x\":10,\"y\":200,\"size\":200,\"confidence\":1000,\"dirLR\":0,\"dirUD\":0,"
            "\"dirRoll\":0,\"dirConfidence\":0,\"w\":100,\"h\":200,\"truth\":7},"
            "{\"x\":505,\"y\":506,\"size\":20,\"confidence\":0,\"dirLR\":0,\"dirUD\":0,"
            "\"dirRoll\":0,\"dirConfidence\":0,\"w\":10,\"h\":12,\"truth\":8}]}\n");
  // As bodies, and without the rows a ground-truth file marks as not to be
  // considered.
  ASSERT_EQ(Tool({"convert", dir.Path("gt.txt"), dir.Path("b.jsonl"), "--as", "bodies", "--min-conf", "1"}).status, 0);
  EXPECT_EQ(dir.Read("b.jsonl"),
            "{\"bodies\":[{\"x\":8191,\"y\":55,\"size\":8192,\"confidence\":1000,\"w\":8192,\"h\":10,\"truth\":8}]}\n"
            "{}\n"
            "{\"bodies\":[{\"x\":10,\"y\":200,\"size\":200,\"confidence\":1000,\"w\":100,\"h\":200,\"truth\":7}]}\n");
  // The boxes survive JSON Lines: MOTChallenge to JSON Lines to
  // MOTChallenge gives what MOTChallenge to MOTChallenge gives; a recording
  // of bodies alone is written as bodies without --as.
  ASSERT_EQ(Tool({"convert", dir.Path("b.jsonl"), dir.Path("b.txt")}).status, 0);
  ASSERT_EQ(Tool({"convert", dir.Path("gt.txt"), dir.Path("d.txt"), "--as", "bodies", "--min-conf", "1"}).status, 0);
  EXPECT_EQ(dir.Read("b.txt"), dir.Read("d.txt"));
  EXPECT_NE(dir.Read("b.txt").find(",100,200,"), std::string::npos) << dir.Read("b.txt");
  // Nothing of the kind asked for, from a recording that holds the other:
  // refused, naming --as, and nothing written.
  const auto none = Tool({"convert", dir.Path("b.jsonl"), dir.Path("none.txt"), "--as", "faces"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "qor_replay: " + dir.Path("none.txt") + ": no faces to write of the 2 detections read: --as bodies writes the others\n");
  const auto untracked = Tool({"run", dir.Path("gt.txt"), "--flags", "bodyTracking", "-o", dir.Path("none.txt")});
  EXPECT_EQ(untracked.status, 2);
  EXPECT_EQ(untracked.err, "qor_replay: " + dir.Path("none.txt") + ": no faces reported of the 4 in the recording: "
                           "faceTracking is off (MOTChallenge rows are read as faces unless --as bodies)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("none.txt")));
  // A box too wide for any detection is written back as wide as the widest.
  dir.Write("wide.txt", "1,3,10,10,1e12,50,1\n");
  ASSERT_EQ(Tool({"convert", dir.Path("wide.txt"), dir.Path("wide2.txt")}).status, 0);
  EXPECT_EQ(dir.Read("wide2.txt"), "1,3,4095,10,8192,50,1.000,-1,-1,-1\n");
  // Written, a confidence outside 0..1000 keeps its value and its sign.
  dir.Write("c.jsonl", "{\"faces\":[{\"x\":500,\"y\":400,\"size\":100,\"confidence\":-5},"
                       "{\"x\":5,\"y\":4,\"size\":21,\"confidence\":1234}]}\n");
  ASSERT_EQ(Tool({"convert", dir.Path("c.jsonl"), dir.Path("c.txt")}).status, 0);
  EXPECT_EQ(dir.Read("c.txt"), "1,-1,450,350,100,100,-0.005,-1,-1,-1\n1,-1,-5.5,-6.5,21,21,1.234,-1,-1,-1\n");
}

TEST(ReplayMot, BadRowsAreRefusedAtTheirLine) {
  replay_test::ExpectRefused({
      {"zero byte in MOTChallenge text", "1,2,3,4,5,6\n1,2,3,4,5,6" + std::string(1, '\0') + ",7\n", "2: a zero byte at column 12"},
      {"MOTChallenge frame beyond the bound", "10000001,1,0,0,10,10,1\n", "1: frame: \"10000001\" is not a frame number from 1 to 10000000"},
      {"MOTChallenge field", "1,2,3,4,5,6\n1,2,x,4,5,6\n", "2: left: \"x\" is not a number"},
  });
}

}  // namespace
