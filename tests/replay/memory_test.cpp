// Memory bounded by the input: each bound of the readers and writers, with
// the heap's peak measured by counting every allocation of this program.
// Skipped under the sanitizers (their allocators stand in the way) and under
// the emulator.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "replay_test_support.hpp"

namespace {

std::atomic<size_t> g_current{0};
std::atomic<size_t> g_peak{0};
constexpr size_t kHeader = 16;  // keeps the alignment of new

void* Allocate(size_t n) {
  void* p = std::malloc(n + kHeader);
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<size_t*>(p) = n;
  const size_t now = g_current += n;
  size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(p) + kHeader;
}

void Release(void* p) {
  if (p == nullptr) return;
  char* base = static_cast<char*>(p) - kHeader;
  g_current -= *reinterpret_cast<size_t*>(base);
  std::free(base);
}

// The most the heap held beyond what it held before fn.
template <class F>
size_t PeakOf(F fn) {
  const size_t before = g_current.load();
  g_peak = before;
  fn();
  return g_peak.load() - before;
}

#if defined(__SANITIZE_ADDRESS__) || defined(QOR_UNDER_EMULATOR)
constexpr bool kMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMeasurable = false;
#else
constexpr bool kMeasurable = true;
#endif
#else
constexpr bool kMeasurable = true;
#endif

#define SKIP_UNLESS_MEASURABLE()                                                            \
  if (!kMeasurable) GTEST_SKIP() << "heap peaks are not measured under the sanitizers or " \
                                    "the emulator"

using replay_test::Scratch;
using replay_test::Tool;

constexpr size_t kMiB = 1u << 20;

struct BoundCase {
  const char* name;
  std::string content;
  std::string message;  // after FILE:
};

// A crafted line is refused for what it is, at the cost of a line at most.
TEST(ReplayMemory, CraftedLinesAreRefusedWithinTheirBounds) {
  SKIP_UNLESS_MEASURABLE();
  const BoundCase cases[] = {
      {"line of 65 MiB", "{}\n" + std::string(65 * kMiB, ' ') + "{}\n", "2: a line of more than 64 MiB"},
      {"number of 40 million digits", "{\"t\":" + std::string(40 * kMiB, '7') + "}\n",
       "1: a number of more than 32 characters"},
      {"key of 40 MiB", "{\"" + std::string(40 * kMiB, 'k') + "\":1}\n", "1: a key of more than 64 bytes"},
      {"MOTChallenge frame beyond the bound", "10000001,1,0,0,10,10,1\n",
       "1: frame: \"10000001\" is not a frame number from 1 to 10000000"},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    const std::string in = dir.Write("in.jsonl", c.content);
    replay_test::ToolRun r;
    const size_t peak = PeakOf([&]() { r = Tool({"run", in, "-o", dir.Path("r.jsonl")}); });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, in + ":" + c.message + "\n");
    EXPECT_LT(peak, 4 * kMiB);
  }
}

// A stream without end (a pipe fed with one endless line) is read up to
// the bound of a line, not to the end of memory.
TEST(ReplayMemory, AnEndlessStreamIsReadUpToOneLine) {
  SKIP_UNLESS_MEASURABLE();
  signal(SIGPIPE, SIG_IGN);
  Scratch dir;
  const std::string fifo = dir.Path("in.jsonl");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::thread writer([&]() {
    const int fd = open(fifo.c_str(), O_WRONLY);
    const std::string block(kMiB, 'x');
    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) close(fd);
  });
  replay_test::ToolRun r;
  const size_t peak = PeakOf([&]() { r = Tool({"convert", fifo, dir.Path("out.jsonl")}); });
  writer.join();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, fifo + ":1: a line of more than 64 MiB\n");
  EXPECT_LT(peak, 100 * kMiB);  // the line's 64 MiB and what reading it takes
}

// MOTChallenge frames up to the largest number, written as they are made:
// 25 bytes of input never ask for ten million frames at once.
TEST(ReplayMemory, ConvertHoldsAGapOfFramesABlockAtATime) {
  SKIP_UNLESS_MEASURABLE();
  Scratch dir;
  const std::string in = dir.Write("in.txt", "10000000,1,0,0,10,10,1\n");
  replay_test::ToolRun r;
  const size_t peak = PeakOf([&]() { r = Tool({"convert", in, "/dev/null", "--to", "jsonl"}); });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_LT(peak, 16 * kMiB);
}

// The combinations are counted before any is built.
TEST(ReplayMemory, ASweepBeyondAMillionCombinationsIsRefusedUnbuilt) {
  SKIP_UNLESS_MEASURABLE();
  Scratch dir;
  const std::string in = dir.Write("in.jsonl", "{}\n");
  std::string list;
  for (int i = 0; i < 670; ++i) list += (i ? "," : "") + std::to_string(i);
  replay_test::ToolRun r;
  const size_t peak = PeakOf([&]() {
    r = Tool({"sweep", in, "--retry-count", list, "--property-frames", list, "--recognition-frames", list});
  });
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "qor_replay: sweep: 300763000 combinations; at most 1000000 are replayed\n");
  EXPECT_LT(peak, 1 * kMiB);
}

// synth holds one frame, not the scene: the heap stays the same for ten
// times the frames.
TEST(ReplayMemory, SynthStreamsItsFrames) {
  SKIP_UNLESS_MEASURABLE();
  Scratch dir;
  replay_test::ToolRun r;
  const size_t peak = PeakOf([&]() { r = Tool({"synth", "-o", dir.Path("a.raw"), "--frames", "3000"}); });
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat(dir.Path("a.raw").c_str(), &st), 0);
  EXPECT_GT(st.st_size, static_cast<off_t>(11 * kMiB));  // 3000 records of 3928 bytes
  EXPECT_LT(peak, 4 * kMiB);
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
