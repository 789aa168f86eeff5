// The three recording formats: round trips, MOTChallenge import with its
// clamping, and every kind of bad input with its file and line.
#include <gtest/gtest.h>

#include <cstring>

#include "recording.hpp"
#include "replay_test_support.hpp"
#include "synth.hpp"

namespace {

using replay_test::Scratch;
using replay_test::Tool;

// A synthetic recording without the two things raw records cannot carry
// (time and truth), so that every format holds all of it.
qor_replay::Recording Sample() {
  qor_replay::SynthOptions o;
  o.frames = 400;
  o.people = 5;
  o.seed = 11;
  qor_replay::Recording rec = qor_replay::Synthesize(o).recording;
  for (auto& f : rec.frames) f.t = qor_replay::kNoTime;
  for (auto& t : rec.faceTruth) t = qor_replay::kNoTruth;
  for (auto& t : rec.bodyTruth) t = qor_replay::kNoTruth;
  // Values the canonical form leaves out or keeps: a missing property and a
  // partly missing expression.
  rec.faces[3].age = QOR_NO_VALUE;
  rec.faces[4].expressionScore[2] = QOR_NO_VALUE;
  return rec;
}

TEST(ReplayFormats, JsonLinesToRawAndBackIsByteIdentical) {
  Scratch dir;
  const std::string jsonl = qor_replay::EncodeRecording(Sample(), qor_replay::Format::kJsonLines, false);
  dir.Write("a.jsonl", jsonl);
  ASSERT_EQ(Tool({"convert", dir.Path("a.jsonl"), dir.Path("a.raw")}).status, 0);
  ASSERT_EQ(Tool({"convert", dir.Path("a.raw"), dir.Path("b.jsonl")}).status, 0);
  EXPECT_EQ(dir.Read("b.jsonl"), jsonl);

  // The raw file: header, then the records as in memory, zero past the counts.
  const std::string raw = dir.Read("a.raw");
  const qor_replay::Recording rec = Sample();
  ASSERT_EQ(raw.size(), 16 + rec.FrameCount() * sizeof(FrameResult));
  EXPECT_EQ(raw.substr(0, 8), "QORREC01");
  int32_t header[2];
  std::memcpy(header, raw.data() + 8, sizeof(header));
  EXPECT_EQ(header[0], 3928);
  EXPECT_EQ(header[1], 0);
  FrameResult frame;
  std::memcpy(&frame, raw.data() + 16, sizeof(frame));
  EXPECT_EQ(frame.faces.faceCount, rec.frames[0].faceCount);
  const char* past = reinterpret_cast<const char*>(&frame.faces.face[frame.faces.faceCount]);
  EXPECT_EQ(std::string(past, sizeof(FrameFace)), std::string(sizeof(FrameFace), '\0'));
}

TEST(ReplayFormats, MotChallengeKeepsDetectionsAndTruth) {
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

TEST(ReplayFormats, MotChallengeImportClampsIntoRange) {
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

std::string Faces(int n) {
  std::string s = "{\"faces\":[";
  for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + "{\"x\":1,\"y\":1,\"size\":30,\"confidence\":5}";
  return s + "]}\n";
}

std::string RawWith(int32_t faceCount, size_t cut) {
  FrameResult f;
  std::memset(&f, 0, sizeof(f));
  f.faces.faceCount = faceCount;
  const int32_t header[2] = {3928, 0};
  std::string s = "QORREC01" + std::string(reinterpret_cast<const char*>(header), 8);
  s += std::string(reinterpret_cast<const char*>(&f), sizeof(f));
  s += std::string(reinterpret_cast<const char*>(&f), sizeof(f));
  return s.substr(0, s.size() - cut);
}

struct BadCase {
  const char* name;
  std::string content;
  std::string message;  // after "FILE:"
};

TEST(ReplayFormats, BadInputNamesFileAndLineAndLeavesNothing) {
  const BadCase cases[] = {
      {"not JSON", "{}\n{\"faces\":[}\n", "2: not JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
      {"wrong type", "{\"faces\":[{\"x\":\"1\",\"y\":1,\"size\":30,\"confidence\":5}]}\n", "1: faces[0].x: expected an integer, found a string"},
      {"fraction", "{}\n{}\n{\"bodies\":[{\"x\":1.5,\"y\":1,\"size\":30,\"confidence\":5}]}\n", "3: bodies[0].x: expected an integer, found the fraction 1.5"},
      {"unknown key", "{\"faces\":[{\"x\":1,\"y\":1,\"size\":30,\"confidence\":5,\"smile\":3}]}\n", "1: faces[0]: unknown key \"smile\""},
      {"too many faces", "{}\n" + Faces(35) + Faces(36), "3: more than 35 faces"},
      {"short expression", "{\"faces\":[{\"x\":1,\"y\":1,\"size\":30,\"confidence\":5,\"expressionScore\":[1,2]}]}\n", "1: faces[0].expressionScore: 2 values, expected five"},
      {"out of 32 bits", "{\"faces\":[{\"x\":4294967296,\"y\":1,\"size\":30,\"confidence\":5}]}\n", "1: faces[0].x: 4294967296 does not fit in 32 bits"},
      {"out of 64 bits", "{\"faces\":[{\"x\":99999999999999999999999,\"y\":1,\"size\":30,\"confidence\":5}]}\n", "1: faces[0].x: 99999999999999999999999 does not fit in 32 bits"},
      {"negative truth", "{\"faces\":[{\"x\":1,\"y\":1,\"size\":30,\"confidence\":5,\"truth\":-3}]}\n", "1: faces[0].truth: -3 is negative"},
      {"expression as a number", "{\"faces\":[{\"x\":1,\"y\":1,\"size\":30,\"confidence\":5,\"expressionScore\":5}]}\n", "1: faces[0].expressionScore: expected an array of five integers, found a number"},
      {"long unknown key", "{\"faces\":[{\"x\":1,\"" + std::string(64, 'k') + "\":1}]}\n", "1: faces[0]: unknown key \"" + std::string(64, 'k') + "\""},
      {"giant key", "{\"faces\":[{\"x\":1,\"" + std::string(100000, 'k') + "\":1}]}\n", "1: a key of more than 64 bytes"},
      {"giant number", "{}\n{\"t\":" + std::string(33, '7') + "}\n", "2: a number of more than 32 characters"},
      {"escape in a key", "{\"faces\":[{\"x\":1,\"\\u001b[2J\":1}]}\n", "1: faces[0]: unknown key \"\\x1b[2J\""},
      {"zero byte in a line", "{}\n{\"t\":1,\"faces\":[]}\n{\"t\":2}" + std::string(1, '\0') + "{}\n", "3: a zero byte at column 8"},
      {"zero byte in MOTChallenge text", "1,2,3,4,5,6\n1,2,3,4,5,6" + std::string(1, '\0') + ",7\n", "2: a zero byte at column 12"},
      {"zero byte near the start", "{\"t\":1}\n{\"t\"" + std::string(1, '\0') + "}\n", "2: neither text (a zero byte at column 5) nor raw records (they begin with \"QORREC01\", this file with \"{\"t\":1}\\x0a\")"},
      {"MOTChallenge frame beyond the bound", "10000001,1,0,0,10,10,1\n", "1: frame: \"10000001\" is not a frame number from 1 to 10000000"},
      {"truncated raw record", RawWith(0, 100), "frame 1: truncated record (3828 of 3928 bytes)"},
      {"raw count", RawWith(36, 0), "frame 0: faceCount 36 outside 0 to 35"},
      {"raw record size", RawWith(0, 0).replace(8, 4, std::string("\xb8\x0b\x00\x00", 4)), "frame 0: record size 3000, expected 3928"},
      {"short raw header", RawWith(0, 0).substr(0, 12), "frame 0: truncated header (12 of 16 bytes)"},
      {"wrong magic", "QORREC02" + RawWith(0, 0).substr(8), "1: neither text (a zero byte at column 11) nor raw records (they begin with \"QORREC01\", this file with \"QORREC02\")"},
      {"zeroed magic", std::string(8, '\0') + RawWith(0, 0).substr(8), "1: neither text (a zero byte at column 1) nor raw records (they begin with \"QORREC01\", this file with \"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\")"},
      {"MOTChallenge field", "1,2,3,4,5,6\n1,2,x,4,5,6\n", "2: left: \"x\" is not a number"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    const std::string in = dir.Write("in.rec", c.content);
    const auto r = Tool({"run", in, "-o", dir.Path("out.jsonl"), "--summary-json", dir.Path("s.json")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, in + ":" + c.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"in.rec"});
  }
  Scratch dir;
  const auto r = Tool({"run", dir.Path("missing.jsonl"), "-o", dir.Path("out.jsonl")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, dir.Path("missing.jsonl") + ":0: cannot open: No such file or directory\n");
  EXPECT_TRUE(dir.Files().empty());
}

// The fast reader and the general one must agree on every line the tool
// writes and on lines written otherwise.
TEST(ReplayFormats, SpacedAndReorderedLinesReadAsTheCanonicalOnes) {
  const std::string a =
      "{\"faces\":[{\"x\":1,\"y\":2,\"size\":30,\"confidence\":5,\"age\":-128,\"expressionScore\":[1,2,3,4,5]}],\"t\":7}\n";
  const std::string b =
      " { \"t\" : 7 , \"faces\" : [ { \"expressionScore\" : [ 1 , 2 , 3 , 4 , 5 ] , \"confidence\":5e0,"
      "\"size\":30,\"y\":2,\"x\":1 } ] }\r\n";
  qor_replay::ReadOptions o;
  const qor_replay::Recording ra = qor_replay::ParseRecording("a", a, o);
  const qor_replay::Recording rb = qor_replay::ParseRecording("b", b.substr(0, b.find("5e0")) + "5" + b.substr(b.find("5e0") + 3), o);
  EXPECT_EQ(qor_replay::EncodeRecording(ra, qor_replay::Format::kJsonLines, false),
            "{\"t\":7,\"faces\":[{\"x\":1,\"y\":2,\"size\":30,\"confidence\":5,\"expressionScore\":[1,2,3,4,5]}]}\n");
  EXPECT_EQ(qor_replay::EncodeRecording(rb, qor_replay::Format::kJsonLines, false),
            qor_replay::EncodeRecording(ra, qor_replay::Format::kJsonLines, false));
  // An exponent is a number JSON allows but not an integer of a record.
  EXPECT_THROW(qor_replay::ParseRecording("b", b, o), qor_replay::BadInput);
}

}  // namespace
