// Raw records: the round trip with JSON Lines, the file's layout, and bad
// headers and records with the frame they are in.
#include <gtest/gtest.h>

#include <cstring>

#include "recording.hpp"
#include "replay_test_support.hpp"
#include "synth.hpp"

namespace {

using replay_test::RawRecords;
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

TEST(ReplayRaw, JsonLinesToRawAndBackIsByteIdentical) {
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

TEST(ReplayRaw, BadRecordsAreRefusedAtTheirFrame) {
  replay_test::ExpectRefused({
      {"truncated raw record", RawRecords(0, 100), "frame 1: truncated record (3828 of 3928 bytes)"},
      {"raw count", RawRecords(36, 0), "frame 0: faceCount 36 outside 0 to 35"},
      {"raw record size", RawRecords(0, 0).replace(8, 4, std::string("\xb8\x0b\x00\x00", 4)), "frame 0: record size 3000, expected 3928"},
      {"short raw header", RawRecords(0, 0).substr(0, 12), "frame 0: truncated header (12 of 16 bytes)"},
  });
}

}  // namespace
