// What qor_replay does to the paths it writes: files replaced whole with
// their mode and owner, links kept, devices written in place, the rest
// refused before anything is replaced; write errors, the file-size limit,
// threads that cannot start, seeds.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "output.hpp"
#include "recording.hpp"
#include "replay_test_support.hpp"
#include "synth.hpp"
#include "threads.hpp"

namespace {

using replay_test::Scratch;
using replay_test::Tool;

// Runs the command in-process through Tool, on files in a fresh Scratch folder, and checks the
// exit status, the exact message and what the folder holds afterwards. In these tests status 2
// means refused before anything was replaced, 1 a failure while writing, and 0 success, possibly
// with a note. Scene supplies the input recording; its seed is fixed, so equal frame counts give
// equal input. Only the failed-rename test drives OutputFile and CommitAll directly. The file-size
// limit and the thread limit belong to the whole process, so the tests that change them set them
// back for those that follow.
std::string Scene(const Scratch& dir, int64_t frames = 120) {
  qor_replay::SynthOptions o;
  o.frames = frames;
  o.seed = 5;
  return dir.Write("s.jsonl", qor_replay::EncodeRecording(qor_replay::Synthesize(o).recording,
                                                          qor_replay::Format::kJsonLines, false));
}

// lstat describes a link itself rather than its target, which the symbolic link case depends on.
// The result is not checked: for a missing path the zeroed mode remains and every S_IS check on it
// is false.
struct stat Lstat(const std::string& path) {
  struct stat st;
  memset(&st, 0, sizeof(st));
  lstat(path.c_str(), &st);
  return st;
}

// Each kind of path given to -o: what stands there afterwards.
struct KindCase {
  const char* name;
  // Only a case marked true may be skipped when make fails; for the others a failing make fails
  // the test.
  bool needsRoot;
  // Makes out.jsonl (and what it needs) in dir; false: refused here, skip.
  std::function<bool(const Scratch& dir)> make;
  // The expected exit status: 2 where the kind of path is refused outright, 1 where opening or
  // writing it fails.
  int status;
  // Runs after the tool whatever the status, with what the tool wrote to its error stream.
  std::function<void(const Scratch& dir, const std::string& err)> check;
};

TEST(ReplayOutput, EachKindOfPathIsWrittenByTheRule) {
  const KindCase cases[] = {
      {"no file yet", false, [](const Scratch&) { return true; }, 0,
       [](const Scratch& dir, const std::string&) {
         EXPECT_TRUE(S_ISREG(Lstat(dir.Path("out.jsonl")).st_mode));
         EXPECT_NE(dir.Read("out.jsonl").find("{\"frame\":0,"), std::string::npos);
       }},
      {"file of mode 0600 and another owner", true,
       [](const Scratch& dir) {
         dir.Write("out.jsonl", "old\n");
         // Giving a file to another user needs privilege, hence needsRoot. The mode and both ids
         // must come from the old file, since a newly created one would carry the process's own.
         return chmod(dir.Path("out.jsonl").c_str(), 0600) == 0 &&
                chown(dir.Path("out.jsonl").c_str(), 1234, 5678) == 0;
       },
       0,
       [](const Scratch& dir, const std::string&) {
         const struct stat st = Lstat(dir.Path("out.jsonl"));
         // The mask drops the file type and keeps the permission, set-id and sticky bits.
         EXPECT_EQ(st.st_mode & 07777, 0600u);
         EXPECT_EQ(st.st_uid, 1234u);
         EXPECT_EQ(st.st_gid, 5678u);
         // Without this, a tool that left the old file untouched would pass the mode and owner
         // checks.
         EXPECT_NE(dir.Read("out.jsonl"), "old\n");
       }},
      {"symbolic link", false,
       [](const Scratch& dir) {
         dir.Write("target.jsonl", "old\n");
         // The target is relative, so it resolves against the link's folder and not the working
         // directory.
         return symlink("target.jsonl", dir.Path("out.jsonl").c_str()) == 0;
       },
       0,
       [](const Scratch& dir, const std::string&) {
         EXPECT_TRUE(S_ISLNK(Lstat(dir.Path("out.jsonl")).st_mode));
         EXPECT_NE(dir.Read("target.jsonl").find("{\"frame\":0,"), std::string::npos);
       }},
      {"character device", true,
       [](const Scratch& dir) { return mknod(dir.Path("out.jsonl").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
       0,
       [](const Scratch& dir, const std::string&) {
         const struct stat st = Lstat(dir.Path("out.jsonl"));
         EXPECT_TRUE(S_ISCHR(st.st_mode));
         // The same device number shows that the node was written to in place rather than
         // replaced.
         EXPECT_EQ(st.st_rdev, makedev(1, 3));
       }},
      {"full character device", true,
       [](const Scratch& dir) { return mknod(dir.Path("out.jsonl").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; },
       1,
       [](const Scratch& dir, const std::string& err) {
         EXPECT_TRUE(S_ISCHR(Lstat(dir.Path("out.jsonl")).st_mode));
         EXPECT_EQ(err, "qor_replay: " + dir.Path("out.jsonl") + ": cannot write: No space left on device\n");
       }},
      {"block device", true,
       [](const Scratch& dir) { return mknod(dir.Path("out.jsonl").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0; },
       2,
       [](const Scratch& dir, const std::string& err) {
         EXPECT_TRUE(S_ISBLK(Lstat(dir.Path("out.jsonl")).st_mode));
         EXPECT_EQ(err, "qor_replay: " + dir.Path("out.jsonl") + ": is a block device; not written\n");
       }},
      {"folder", false, [](const Scratch& dir) { return mkdir(dir.Path("out.jsonl").c_str(), 0755) == 0; }, 2,
       [](const Scratch& dir, const std::string& err) {
         EXPECT_TRUE(S_ISDIR(Lstat(dir.Path("out.jsonl")).st_mode));
         EXPECT_EQ(err, "qor_replay: " + dir.Path("out.jsonl") + ": is a folder, not a file\n");
       }},
      {"named pipe without a reader", false,
       [](const Scratch& dir) { return mkfifo(dir.Path("out.jsonl").c_str(), 0644) == 0; }, 1,
       [](const Scratch& dir, const std::string& err) {
         EXPECT_TRUE(S_ISFIFO(Lstat(dir.Path("out.jsonl")).st_mode));
         // Opening a pipe for writing normally blocks until a reader opens it, so this case also
         // shows that the tool returns instead of waiting.
         EXPECT_EQ(err, "qor_replay: " + dir.Path("out.jsonl") + ": a named pipe without a reader\n");
       }},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    const std::string scene = Scene(dir);
    if (!c.make(dir)) {
      // errno still holds the reason from the call that failed in make. ASSERT_TRUE leaves the
      // whole test, so the remaining cases do not run after an unexpected failure.
      ASSERT_TRUE(c.needsRoot) << strerror(errno);
      std::cout << "[  SKIPPED ] " << c.name << ": mknod or chown refused (" << strerror(errno)
                << "); runs as root\n";
      continue;
    }
    const auto r = Tool({"run", scene, "-o", dir.Path("out.jsonl")});
    EXPECT_EQ(r.status, c.status) << r.err;
    c.check(dir, r.err);
    // Holds for refusals and write errors as well as for successes: no temporary file may stay
    // behind.
    for (const std::string& f : dir.Files()) EXPECT_EQ(f.find(".tmp-"), std::string::npos) << f;
  }
}

// Refused before the replay: status 2, the old files byte for byte.
TEST(ReplayOutput, PathsThatWouldLoseDataAreRefusedBeforeAnythingIsReplaced) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after "run s.jsonl"; "@" stands for the folder
    // Expected text after "qor_replay: ", with "@" replaced as in args.
    std::string message;
  };
  const Case cases[] = {
      {"input as output", {"-o", "@/s.jsonl"}, "-o @/s.jsonl: is the input @/s.jsonl; not written"},
      {"input through a link", {"-o", "@/link.jsonl"}, "-o @/link.jsonl: is the input @/s.jsonl; not written"},
      {"the same file twice", {"-o", "@/r.json", "--summary-json", "@/r.json"},
       "-o @/r.json and --summary-json @/r.json are the same file"},
      {"the same new file twice", {"-o", "@/new.json", "--svg", "@/./new.json"},
       "-o @/new.json and --svg @/./new.json are the same file"},
      {"two on standard output", {"-o", "-", "--summary-json", "/dev/stdout"},
       "-o - and --summary-json /dev/stdout both write to standard output"},
      {"a folder that does not exist", {"-o", "@/r.json", "--svg", "@/no/t.svg"},
       "@/no/t.svg: the folder @/no does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    const std::string scene = Scene(dir);
    const std::string before = dir.Read("s.jsonl");
    dir.Write("r.json", "old results\n");
    // Made for every case, though one uses it, so that the listing expected at the end is the same
    // for all.
    ASSERT_EQ(symlink("s.jsonl", dir.Path("link.jsonl").c_str()), 0);
    // Path("") ends in a slash, which is cut off: with the folder /tmp/d, "@/r.json" becomes
    // "/tmp/d/r.json". The loop replaces each "@", as some messages name two paths.
    auto at = [&](std::string s) {
      for (size_t p; (p = s.find('@')) != std::string::npos;) s.replace(p, 1, dir.Path("").substr(0, dir.Path("").size() - 1));
      return s;
    };
    std::vector<std::string> args{"run", scene};
    for (const std::string& a : c.args) args.push_back(at(a));
    const auto r = Tool(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qor_replay: " + at(c.message) + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.Read("s.jsonl"), before);
    EXPECT_EQ(dir.Read("r.json"), "old results\n");
    // Just the three files from the start, in sorted order: neither new.json nor a temporary file
    // was created.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"link.jsonl", "r.json", "s.jsonl"}));
  }
}

// Several outputs are replaced all or none: a rename that fails puts back
// the files already replaced.
TEST(ReplayOutput, AFailedRenameRestoresTheFilesAlreadyReplaced) {
  Scratch dir;
  dir.Write("a.txt", "old a\n");
  std::ostringstream out;
  qor_replay::OutputFile a(dir.Path("a.txt"), out);
  qor_replay::OutputFile b(dir.Path("b.txt"), out);
  a.Write("new a\n");
  b.Write("new b\n");
  // Made only after both outputs are written, so the fault first shows at the commit, when a
  // regular file cannot be renamed onto a folder. By then a.txt, first in the list, has its new
  // content and must be put back.
  ASSERT_EQ(mkdir(dir.Path("b.txt").c_str(), 0755), 0);  // the second rename fails
  EXPECT_THROW(qor_replay::CommitAll({&a, &b}), std::runtime_error);
  EXPECT_EQ(dir.Read("a.txt"), "old a\n");
  // The b.txt listed here is the folder; no temporary or backup file remains beside it.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A file-size limit is a write error: status 1, a message, no temporary file.
TEST(ReplayOutput, FileSizeLimitIsAWriteError) {
  qor_replay::RemoveTemporaryFilesOnSignals();  // ignores SIGXFSZ, as the program does
  Scratch dir;
  // Written before the limit is lowered, because the limit also binds the files this test writes
  // itself.
  const std::string scene = Scene(dir);
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // Only the soft limit goes down; the hard limit stays, so the process may raise the soft one
  // again.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto r = Tool({"run", scene, "-o", dir.Path("r.jsonl")});
  // Restored before the checks, so that later tests can write files of normal size whatever the
  // outcome here.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "qor_replay: " + dir.Path("r.jsonl") + ": cannot write: File too large\n");
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"s.jsonl"});
}

// A recording read from a pipe is the recording read from its file.
TEST(ReplayOutput, APipedRecordingReadsAsItsFile) {
  Scratch dir;
  const std::string scene = Scene(dir, 3000);
  const std::string content = dir.Read("s.jsonl");
  ASSERT_EQ(mkfifo(dir.Path("in.jsonl").c_str(), 0644), 0);
  // Opening a pipe for writing waits for a reader, and the reader is the tool on the main thread,
  // so the writer needs a thread of its own.
  std::thread writer([&]() {
    const int fd = open(dir.Path("in.jsonl").c_str(), O_WRONLY);
    size_t at = 0;
    while (fd >= 0 && at < content.size()) {
      // Pieces of 7777 bytes ignore line ends, so lines can arrive split. 20000 bytes would go as
      // 7777, 7777 and 4446, if each write takes all it is given.
      const ssize_t n = write(fd, content.data() + at, std::min<size_t>(content.size() - at, 7777));
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    if (fd >= 0) close(fd);
  });
  const auto piped = Tool({"convert", dir.Path("in.jsonl"), dir.Path("a.txt")});
  // Joined before the assertions: one that fails returns from the test, and destroying a thread
  // not yet joined ends the program.
  writer.join();
  const auto file = Tool({"convert", scene, dir.Path("b.txt")});
  ASSERT_EQ(piped.status, 0) << piped.err;
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(dir.Read("a.txt"), dir.Read("b.txt"));
}

// A thread that cannot start leaves its work to the others: the same
// results, whether none, one or all could start.
TEST(ReplayOutput, ThreadsThatCannotStartChangeNothing) {
  Scratch dir;
  const std::string scene = Scene(dir, 6000);  // several chunks of a megabyte
  // Joins everything to be compared into one string. The run's printed text is cut at "library
  // cost", so the cost figures do not take part in the comparison.
  auto runs = [&](const std::string& tag) {
    const auto run = Tool({"run", scene, "-o", dir.Path(tag + ".jsonl"), "--threads", "4"});
    const auto sweep = Tool({"sweep", scene, "--retry-count", "1,2,3", "--jobs", "3", "--metrics",
                             "faces.switches,faces.ids"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sweep.status, 0) << sweep.err;
    return dir.Read(tag + ".jsonl") + run.out.substr(0, run.out.find("library cost")) +
           sweep.out;
  };
  // The reference, taken while no limit is set.
  const std::string all = runs("all");
  for (int limit : {0, 1}) {
    SCOPED_TRACE(limit);
    qor_replay::LimitThreadsForTesting(limit);
    const std::string some = runs("some");
    // Lifted before the comparison, so the limit does not reach the next round or later tests.
    qor_replay::LimitThreadsForTesting(-1);
    EXPECT_EQ(some, all);
  }
}

TEST(ReplayOutput, ThreadsBeyondTheCoresAreCappedWithANote) {
  Scratch dir;
  const std::string scene = Scene(dir);
  const auto r = Tool({"sweep", scene, "--jobs", "100000", "--retry-count", "1,2"});
  EXPECT_EQ(r.status, 0);
  // Asked of the tool's own function, so the expected note fits whatever machine runs the test.
  const std::string cores = std::to_string(qor_replay::CoreCount());
  EXPECT_EQ(r.err, "qor_replay: --jobs 100000 is more than the " + cores + " cores; using " + cores + "\n");
}

TEST(ReplayOutput, SeedsOutsideSixtyFourBitsAreRefused) {
  Scratch dir;
  // One below zero, 2^64 itself, two numbers in other notations, and no digits at all.
  for (const char* seed : {"-5", "18446744073709551616", "1e3", "0x10", ""}) {
    SCOPED_TRACE(seed);
    const auto r = Tool({"synth", "-o", dir.Path("a.jsonl"), "--frames", "2", "--seed", seed});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("qor_replay: --seed: \"") + seed +
                         "\" is not a whole number from 0 to 18446744073709551615\n");
  }
  // Must come before the next line, whose accepted seed, 2^64 - 1, does write files.
  EXPECT_TRUE(dir.Files().empty());
  EXPECT_EQ(Tool({"synth", "-o", dir.Path("a.jsonl"), "--frames", "2", "--seed", "18446744073709551615"}).status, 0);
}

// synth writes its recording and its people file all or none.
TEST(ReplayOutput, SynthRefusesAPeopleFileItCannotWrite) {
  Scratch dir;
  dir.Write("a.jsonl", "old\n");
  // The people file's path follows from the recording's: a.jsonl gives a.people.json. A folder
  // there must stop the recording from being replaced too.
  ASSERT_EQ(mkdir(dir.Path("a.people.json").c_str(), 0755), 0);
  const auto r = Tool({"synth", "-o", dir.Path("a.jsonl"), "--frames", "2"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "qor_replay: " + dir.Path("a.people.json") + ": is a folder, not a file\n");
  EXPECT_EQ(dir.Read("a.jsonl"), "old\n");
}

// A people file's faults in the tool's words, without the JSON reader's
// codes, its bytes escaped.
TEST(ReplayOutput, PeopleFileFaultsAreWordedByTheTool) {
  struct Case {
    const char* name;
    std::string content;  // empty: a folder
    std::string message;  // after FILE:
  };
  const Case cases[] = {
      {"folder", "", "0: cannot read: Is a directory"},
      {"not JSON", "{\"people\":[\n{\"truth\":1,}]}", "2: not JSON: syntax error while parsing object key - unexpected '}'; expected string literal"},
      {"control byte", "{\"people\":[\x1b]}", "1: not JSON: syntax error while parsing value - invalid literal; last read: '\"people\":[<U+001B>'"},
      {"no list", "[1]", "1: expected {\"people\":[...]}"},
      {"wrong type", "{\"people\":[{\"truth\":1,\"age\":\"x\"}]}", "1: people[0].age: expected an integer of 32 bits"},
      {"no truth", "{\"people\":[{\"age\":3}]}", "1: people[0]: the key \"truth\" is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    const std::string scene = Scene(dir);
    if (c.content.empty()) {
      ASSERT_EQ(mkdir(dir.Path("p").c_str(), 0755), 0);
    } else {
      dir.Write("p", c.content);
    }
    const auto r = Tool({"run", scene, "--people", dir.Path("p")});
    EXPECT_EQ(r.status, 2);
    // Faults in an input file begin with its path and line, without the "qor_replay: " that other
    // errors carry.
    EXPECT_EQ(r.err, dir.Path("p") + ":" + c.message + "\n");
  }
}

}  // namespace
