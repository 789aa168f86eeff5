// JSON Lines read on several threads: a file above the one-thread threshold
// is cut into chunks at newlines, read into the same frames as on one
// thread, and a fault in any chunk is reported at its line in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "line_chunks.hpp"
#include "recording.hpp"
#include "replay_test_support.hpp"
#include "synth.hpp"

namespace {

using qor_replay::Format;
using qor_replay::ReadOptions;

// A synthetic scene as JSON Lines, of at least `bytes`.
std::string SceneOf(size_t bytes) {
  qor_replay::SynthOptions o;
  o.people = 5;
  o.seed = 3;
  o.frames = 100;
  std::string text;
  while (text.size() < bytes) {
    o.frames *= 2;
    text = qor_replay::EncodeRecording(qor_replay::Synthesize(o).recording, Format::kJsonLines, false);
  }
  return text;
}

// The offset where line n (from 1) of text begins.
size_t LineStart(const std::string& text, size_t n) {
  size_t at = 0;
  for (size_t line = 1; line < n; ++line) at = text.find('\n', at) + 1;
  return at;
}

ReadOptions Threads(unsigned n) {
  ReadOptions o;
  o.threads = n;
  return o;
}

TEST(ReplayLineChunks, ChunksEndAtNewlinesAndCoverTheInput) {
  const std::string text = SceneOf(3 * qor_replay::kMinChunkBytes + 1000);
  const char* begin = text.data();
  const auto chunks = qor_replay::CutAtLines(begin, begin + text.size(), 8);
  // One chunk per MiB, whatever the thread count asks for beyond.
  ASSERT_EQ(chunks.size(), text.size() / qor_replay::kMinChunkBytes + 1);
  EXPECT_EQ(chunks.front().begin, begin);
  EXPECT_EQ(chunks.back().end, begin + text.size());
  for (size_t i = 0; i + 1 < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].end, chunks[i + 1].begin);
    EXPECT_EQ(chunks[i].end[-1], '\n');
  }
  // Below the threshold: one chunk, however many threads.
  EXPECT_EQ(qor_replay::CutAtLines(begin, begin + qor_replay::kMinChunkBytes - 1, 8).size(), 1u);
}

TEST(ReplayLineChunks, ThreadsReadTheFramesOneThreadReads) {
  const std::string text = SceneOf(3 * qor_replay::kMinChunkBytes);
  const auto one = qor_replay::ParseRecording("a", text, Threads(1));
  const auto four = qor_replay::ParseRecording("a", text, Threads(4));
  EXPECT_EQ(four.FrameCount(), one.FrameCount());
  EXPECT_EQ(qor_replay::EncodeRecording(four, Format::kJsonLines, false), text);
}

TEST(ReplayLineChunks, AFaultIsReportedAtItsLineInTheFile) {
  const std::string good = SceneOf(3 * qor_replay::kMinChunkBytes);
  const size_t lines = static_cast<size_t>(std::count(good.begin(), good.end(), '\n'));
  const char* begin = good.data();
  const auto chunks = qor_replay::CutAtLines(begin, begin + good.size() - 1, 4);
  ASSERT_EQ(chunks.size(), 4u);
  // A line in the first chunk, one in the third, and the last line.
  const size_t third = static_cast<size_t>(std::count(begin, chunks[2].begin, '\n')) + 10;
  for (size_t line : {size_t{7}, third, lines}) {
    SCOPED_TRACE(line);
    std::string text = good;
    text.insert(LineStart(text, line), "{\"smile\":1,");
    try {
      qor_replay::ParseRecording("rec.jsonl", text, Threads(4));
      ADD_FAILURE() << "read without a fault";
    } catch (const qor_replay::BadInput& e) {
      EXPECT_EQ(std::string(e.what()), "rec.jsonl:" + std::to_string(line) + ": unknown key \"smile\" in the frame");
    }
  }
  // Faults in two chunks: the first in the file is the one reported.
  std::string text = good;
  text.insert(LineStart(text, third), "{\"smile\":1,");
  text.insert(LineStart(text, 7), "[");
  try {
    qor_replay::ParseRecording("rec.jsonl", text, Threads(4));
    ADD_FAILURE() << "read without a fault";
  } catch (const qor_replay::BadInput& e) {
    EXPECT_EQ(std::string(e.what()).substr(0, 12), "rec.jsonl:7:");
  }
}

}  // namespace
