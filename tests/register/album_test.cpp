// Settings entries 10 to 12: the album between the module, a host file and
// the module's ROM.

#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "register_fixture.h"

namespace register_tests {
namespace {

using namespace screen;

using ConsoleAlbumTest = RegisterTest;

const char kSavePrompt[] = "Input File Path for save Album : ";
const char kLoadPrompt[] = "Input File Path from load Album : ";
const char kSaved[] = "Save Album Data successfully.\n";
const char kLoaded[] = "Load album data successfully.\n";

std::string entry(const std::string& output) { return thenPause(settingsMenu() + output); }

std::string loadResult(int32_t status) {
  return status == 0 ? std::string(kLoaded) : failure("Failed to load album data ", status);
}

TEST_F(ConsoleAlbumTest, SaveWritesExactlyTheDriversAlbumImage) {
  makeRom({"--users", "0:1,1:5,3:1"});
  const std::vector<uint8_t> expected = albumOfRom(romPath());
  ASSERT_FALSE(expected.empty());
  const std::string file = path("album.bin");
  const RunResult r = run("3\n4\n10\n" + file + "\n\n");
  EXPECT_EQ(r.output, start() + entry(kSavePrompt + std::string(kSaved)));
  EXPECT_EQ(readFile(file), expected);
}

TEST_F(ConsoleAlbumTest, SaveReplacesTheWholeContentOfAnExistingFile) {
  makeRom({"--users", "2:1"});
  const std::string file = path("album.bin");
  writeFile(file, std::vector<uint8_t>(kAlbumBufferBytes, 0xAB));
  const RunResult r = run("3\n4\n10\n" + file + "\n\n");
  EXPECT_EQ(r.output, start() + entry(kSavePrompt + std::string(kSaved)));
  EXPECT_EQ(readFile(file), albumOfRom(romPath()));
}

TEST_F(ConsoleAlbumTest, PathIsTheWholeLineSpacesIncluded) {
  const std::string file = path(" album with spaces ");
  const RunResult r = run("3\n4\n10\n" + file + "\n\n");
  EXPECT_EQ(r.output, start() + entry(kSavePrompt + std::string(kSaved)));
  EXPECT_FALSE(readFile(file).empty());
}

TEST_F(ConsoleAlbumTest, RoundTripThroughAHostFile) {
  makeRom({"--users", "0:1,1:5,3:1"});
  const std::string file = path("album.bin");
  // Save, delete all, list, load, list again.
  const RunResult r = run("3\n4\n10\n" + file + "\n\n2\n2\n2\n\n3\n\n4\n11\n" + file +
                          "\n\n3\n2\n\n");
  EXPECT_EQ(r.output,
            start() + entry(kSavePrompt + std::string(kSaved)) +
                thenPause(modifyOrDeleteMenu() + deleteUsersMenu() +
                          "All user id delete successfully.\n") +
                thenPause(usersIdTitle() + kEmptyList) + entry(kLoadPrompt + std::string(kLoaded)) +
                thenPause(usersIdTitle() + userListing({0, 1, 3}) + kUserPrompt +
                          dataIdLines({0, 2})));
}

TEST_F(ConsoleAlbumTest, RomKeepsTheAlbumAcrossRuns) {
  // Without entry 12 nothing survives the run; with it the user does.
  const RunResult first = run("3\n1\n\n");
  EXPECT_EQ(first.output,
            start() + thenPause("User added successfully with user id : 0 ,and data id : 0.\n"));
  const RunResult second = run("3\n3\n\n1\n\n4\n12\n\n");
  EXPECT_EQ(second.output,
            start() + thenPause(usersIdTitle() + kEmptyList) +
                thenPause("User added successfully with user id : 0 ,and data id : 0.\n") +
                entry("Save album to ROM memory successfully.\n"));
  const RunResult third = run("3\n3\n1\n\n");
  EXPECT_EQ(third.output,
            start() + thenPause(usersIdTitle() + userListing({0}) + kUserPrompt + dataIdLines({0})));
  EXPECT_EQ(third.status, 0);
}

// Paths that cannot be opened: the banner, then the prompt again.
struct BadPathCase {
  const char* name;
  int entryNumber;        // 10 save, 11 load
  std::string badPath;    // relative to the test directory; "" for an empty line
};

class BadPathTest : public RegisterTest, public ::testing::WithParamInterface<BadPathCase> {};

TEST_P(BadPathTest, GivesInvalidPathAndAsksAgain) {
  const BadPathCase c = GetParam();
  ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
  const std::string good = path("album.bin");
  if (c.entryNumber == 11) {
    ASSERT_EQ(run("3\n4\n10\n" + good + "\n").status, 0);
  }
  const std::string bad = c.badPath.empty() ? "" : path(c.badPath);
  const RunResult r =
      run("3\n4\n" + std::to_string(c.entryNumber) + "\n" + bad + "\n" + good + "\n\n");
  const std::string prompt = c.entryNumber == 10 ? kSavePrompt : kLoadPrompt;
  const std::string done = c.entryNumber == 10 ? kSaved : kLoaded;
  EXPECT_EQ(r.output, start() + entry(prompt + invalidPath() + prompt + done));
}

INSTANTIATE_TEST_SUITE_P(
    ConsoleAlbum, BadPathTest,
    ::testing::Values(BadPathCase{"SaveEmptyLine", 10, ""}, BadPathCase{"SaveDirectory", 10, "folder"},
                      BadPathCase{"SaveMissingFolder", 10, "missing/album.bin"},
                      BadPathCase{"LoadEmptyLine", 11, ""}, BadPathCase{"LoadDirectory", 11, "folder"},
                      BadPathCase{"LoadMissingFile", 11, "missing.bin"}),
    [](const ::testing::TestParamInfo<BadPathCase>& info) { return std::string(info.param.name); });

TEST_F(ConsoleAlbumTest, FileThatIsNotWritableCannotBeLoaded) {
  const std::string file = path("read-only.bin");
  writeFile(file, std::vector<uint8_t>(64, 1));
  ASSERT_EQ(chmod(file.c_str(), 0400), 0);
  if (access(file.c_str(), W_OK) == 0) GTEST_SKIP() << "this user may write any file";
  // loadAlbumFromHost would fail visibly if it were called; the input ends at
  // the second prompt.
  const RunResult r = run("3\n4\n11\n" + file + "\n", "loadAlbumFromHost=-3");
  EXPECT_EQ(r.output, start() + settingsMenu() + kLoadPrompt + invalidPath() + kLoadPrompt);
}

TEST_F(ConsoleAlbumTest, EmptyFileIsLoadedWithSizeZeroAndTheModuleDecides) {
  const std::string file = path("empty.bin");
  writeFile(file, {});
  const RunResult r = run("3\n4\n11\n" + file + "\n\n");
  EXPECT_EQ(r.output, start() + entry(kLoadPrompt + loadResult(loadStatusOf({}))));
}

TEST_F(ConsoleAlbumTest, FileOfTheBufferSizeIsReadAndSent) {
  const std::vector<uint8_t> bytes(kAlbumBufferBytes, 0x5A);
  const std::string file = path("full.bin");
  writeFile(file, bytes);
  const RunResult r = run("3\n4\n11\n" + file + "\n\n");
  EXPECT_EQ(r.output, start() + entry(kLoadPrompt + loadResult(loadStatusOf(bytes))));
}

TEST_F(ConsoleAlbumTest, FileLongerThanTheBufferIsRefusedWithoutADriverCall) {
  const std::string file = path("large.bin");
  writeFile(file, std::vector<uint8_t>(kAlbumBufferBytes + 1, 0));
  // loadAlbumFromHost would fail visibly if it were called.
  const RunResult r = run("3\n4\n11\n" + file + "\n\n", "loadAlbumFromHost=-3");
  EXPECT_EQ(r.output, start() + entry(kLoadPrompt + std::string("Album file is too large.\n")));
}

TEST_F(ConsoleAlbumTest, FailedWriteIsReportedNotCalledSuccess) {
  const RunResult r = run("3\n4\n10\n/dev/full\n\n");
  EXPECT_EQ(r.output, start() + entry(kSavePrompt + std::string("Failed to write album file.\n")));
}

// A file whose length promises more than a read delivers: sysfs attributes
// report a whole page and read only their short text.
std::string fileShorterThanItsLength() {
  for (const char* candidate : {"/sys/kernel/profiling", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
    std::fstream f(candidate, std::ios::in | std::ios::out | std::ios::binary);
    if (!f.is_open()) continue;
    f.seekg(0, std::ios::end);
    const std::streamoff length = f.tellg();
    f.seekg(0, std::ios::beg);
    std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 0));
    f.read(buffer.data(), length);
    if (length > 0 && static_cast<std::size_t>(length) <= kAlbumBufferBytes && f.gcount() < length) {
      return candidate;
    }
  }
  return "";
}

TEST_F(ConsoleAlbumTest, ShortReadIsReportedAndNothingIsSent) {
  const std::string file = fileShorterThanItsLength();
  if (file.empty()) GTEST_SKIP() << "no writable file that reads shorter than its length";
  const RunResult r = run("3\n4\n11\n" + file + "\n\n", "loadAlbumFromHost=-3");
  EXPECT_EQ(r.output, start() + entry(kLoadPrompt + std::string("Failed to read album file.\n")));
}

TEST_F(ConsoleAlbumTest, FileWithoutALengthIsNotSent) {
  // A named pipe opens for reading and writing but cannot seek, so it has no
  // length to read.
  const std::string fifo = path("album.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const RunResult r = run("3\n4\n11\n" + fifo + "\n\n", "loadAlbumFromHost=-3");
  EXPECT_EQ(r.output, start() + entry(kLoadPrompt + std::string("Failed to read album file.\n")));
}

// An interrupt at a path prompt: the line is still read and tried once; then
// the run ends without the pause.
TEST_F(ConsoleAlbumTest, InterruptAtPathPromptStillSavesToAPathThatOpens) {
  makeRom({"--users", "9:1"});
  const std::string file = path("album.bin");
  auto tool = startTool();
  tool->send("3\n4\n10\n");
  ASSERT_TRUE(tool->waitFor(kSavePrompt));
  tool->signal(SIGINT);
  ASSERT_TRUE(tool->waitFor("exit\n"));
  tool->send(file + "\n");
  EXPECT_EQ(tool->finish(), 0);
  EXPECT_EQ(tool->output(), start() + settingsMenu() + kSavePrompt + "exit\n" + kSaved);
  EXPECT_EQ(readFile(file), albumOfRom(romPath()));
}

TEST_F(ConsoleAlbumTest, InterruptAtPathPromptWithABadPathEndsWithoutTransfer) {
  auto tool = startTool("loadAlbumFromHost=-3");
  tool->send("3\n4\n11\n");
  ASSERT_TRUE(tool->waitFor(kLoadPrompt));
  tool->signal(SIGTERM);
  ASSERT_TRUE(tool->waitFor("exit\n"));
  tool->send(path("missing.bin") + "\n");
  EXPECT_EQ(tool->finish(), 0);
  EXPECT_EQ(tool->output(), start() + settingsMenu() + kLoadPrompt + "exit\n" + invalidPath());
}


// A pseudo-terminal in raw mode, so the album passes through it unchanged.
struct RawTerminal {
  RawTerminal() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    termios raw {};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    if (const char* name = ttyname(slave)) device = name;
  }
  ~RawTerminal() {
    close(slave);
    close(master);
  }
  int master = -1;
  int slave = -1;
  std::string device;  // empty when no terminal could be made
};

// Forty data IDs: several times what a terminal buffers.
const std::vector<std::string> kLargeAlbum{"--users", "0:1023,1:1023,2:1023,3:1023"};

TEST_F(ConsoleAlbumTest, SaveToATerminalWaitsForItsReader) {
  makeRom(kLargeAlbum);
  const std::vector<uint8_t> expected = albumOfRom(romPath());
  RawTerminal terminal;
  ASSERT_FALSE(terminal.device.empty());
  auto tool = startTool();
  tool->send("3\n4\n10\n" + terminal.device + "\n\n");
  // The reader comes late: by then the terminal's buffer is full.
  pollfd ready{terminal.master, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, kWaitMs), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<uint8_t> received(expected.size());
  std::size_t got = 0;
  while (got < received.size() && poll(&ready, 1, kWaitMs) == 1) {
    const ssize_t n = read(terminal.master, received.data() + got, received.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  received.resize(got);
  tool->closeInput();
  EXPECT_EQ(tool->finish(), 0);
  EXPECT_EQ(tool->output(), start() + entry(kSavePrompt + std::string(kSaved)));
  EXPECT_EQ(received, expected);
}

TEST_F(ConsoleAlbumTest, InterruptEndsASaveThatATerminalHoldsUp) {
  makeRom(kLargeAlbum);
  RawTerminal terminal;
  ASSERT_FALSE(terminal.device.empty());
  auto tool = startTool();
  tool->send("3\n4\n10\n" + terminal.device + "\n");
  // Nothing reads the terminal: once its buffer is full the save waits.
  pollfd ready{terminal.master, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, kWaitMs), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto interrupted = std::chrono::steady_clock::now();
  tool->signal(SIGINT);
  EXPECT_EQ(tool->finish(), 0);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - interrupted)
                .count(),
            promptlyMs());
  EXPECT_EQ(tool->output(),
            start() + settingsMenu() + kSavePrompt + "exit\n" + "Failed to write album file.\n");
}

// Path lines that name no file: the banner and the prompt again, and nothing
// is written anywhere. A path of PATH_MAX - 1 characters is still a path.
struct PathLineCase {
  const char* name;
  std::size_t length;  // of the line, or 0 for `dir/album.bin` cut by a zero byte
  bool opens;
};

class PathLineTest : public RegisterTest, public ::testing::WithParamInterface<PathLineCase> {};

TEST_P(PathLineTest, Transcript) {
  const PathLineCase c = GetParam();
  const std::string good = path("good.bin");
  std::string line = c.length == 0 ? path("album.bin") + std::string(1, '\0') + "x" : dir_;
  // Repeated slashes keep the path valid at any length.
  if (c.length != 0) line += std::string(c.length - dir_.size() - std::strlen("album.bin"), '/') + "album.bin";
  ASSERT_EQ(line.size(), c.length == 0 ? path("album.bin").size() + 2 : c.length);
  const RunResult r = run("3\n4\n10\n" + line + "\n" + (c.opens ? "" : good + "\n") + "\n");
  if (c.opens) {
    EXPECT_EQ(r.output, start() + entry(kSavePrompt + std::string(kSaved)));
    EXPECT_EQ(readFile(path("album.bin")), albumOfRom(romPath()));
  } else {
    EXPECT_EQ(r.output, start() + entry(kSavePrompt + invalidPath() + kSavePrompt + kSaved));
    EXPECT_EQ(directoryNames(), (std::vector<std::string>{"good.bin"}));
  }
}

INSTANTIATE_TEST_SUITE_P(ConsoleAlbum, PathLineTest,
                         ::testing::Values(PathLineCase{"ZeroByteInPath", 0, false},
                                           PathLineCase{"LongestPath", PATH_MAX - 1, true},
                                           PathLineCase{"OneCharacterTooLong", PATH_MAX, false}),
                         [](const ::testing::TestParamInfo<PathLineCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ConsoleAlbumTest, HugePathLineIsDroppedWithoutBeingStored) {
  // The peak memory of a run that reached the pause, after a bad path line.
  const auto peakAfter = [this](const std::string& badLine) {
    auto tool = startTool();
    tool->send("3\n4\n10\n" + badLine + "\n" + path("album.bin") + "\n");
    EXPECT_TRUE(tool->waitFor(start() + settingsMenu() + kSavePrompt + invalidPath() + kSavePrompt + kSaved +
                              kPause));
    return tool->peakResidentKb();
  };
  const long small = peakAfter("");
  const long huge = peakAfter(std::string(10u << 20, 'a'));
  // Kept in memory, the line alone would add 10 MB.
  EXPECT_LT(huge - small, 2048) << small << " kB without it";
}

TEST_F(ConsoleAlbumTest, InterruptEndsTheReadOfAPathLineThatDoesNotEnd) {
  auto tool = startTool();
  tool->send("3\n4\n10\n");
  ASSERT_TRUE(tool->waitFor(kSavePrompt));
  // More than the pipe holds, so the tool is dropping the line by now.
  tool->send(std::string(1u << 20, 'a'));
  tool->signal(SIGTERM);
  EXPECT_EQ(tool->finish(), 0);
  EXPECT_EQ(tool->output(), start() + settingsMenu() + kSavePrompt + "exit\n" + invalidPath());
}

// A named pipe cannot take an album, and opening one must not wait for its
// other end: the banner comes at once, with or without a reader.
TEST_F(ConsoleAlbumTest, NamedPipeAtTheSavePromptIsRefusedAtOnce) {
  for (bool withReader : {false, true}) {
    SCOPED_TRACE(withReader ? "with a reader" : "without a reader");
    const std::string fifo = path("album.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = withReader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    auto tool = startTool();
    tool->send("3\n4\n10\n" + fifo + "\n");
    std::string expected = start() + settingsMenu() + kSavePrompt + invalidPath() + kSavePrompt;
    ASSERT_TRUE(tool->waitFor(expected));
    const auto interrupted = std::chrono::steady_clock::now();
    tool->signal(SIGINT);
    ASSERT_TRUE(tool->waitFor("exit\n"));
    // The one more attempt after the interrupt does not wait either.
    tool->send(fifo + "\n");
    EXPECT_EQ(tool->finish(), 0);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                    interrupted)
                  .count(),
              promptlyMs());
    EXPECT_EQ(tool->output(), expected + "exit\n" + invalidPath());
    if (reader >= 0) {
      char byte = 0;
      EXPECT_LE(read(reader, &byte, 1), 0) << "the album went into the pipe";
      close(reader);
    }
    ASSERT_EQ(unlink(fifo.c_str()), 0);
  }
}

TEST_F(ConsoleAlbumTest, SaveThatFailsPartWayKeepsThePreviousFile) {
  makeRom({"--users", "0:1023,1:1023"});
  const long limit = 8192;
  ASSERT_GT(albumOfRom(romPath()).size(), static_cast<std::size_t>(limit));
  const std::string file = path("album.bin");
  const std::vector<uint8_t> previous(100, 0xAB);
  writeFile(file, previous);
  // SIGXFSZ keeps its default action: the tool must not die of it.
  ChildSetup setup;
  setup.fileSizeLimit = limit;
  const RunResult r = runWith("3\n4\n10\n" + file + "\n\n", {}, setup);
  EXPECT_EQ(r.output, start() + entry(kSavePrompt + std::string("Failed to write album file.\n")));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(file), previous);
  EXPECT_EQ(directoryNames(), (std::vector<std::string>{"album.bin", "module.rom"}));
}

TEST_F(ConsoleAlbumTest, SaveThroughALinkReplacesTheFileAndKeepsItsPermissionsAndOwner) {
  makeRom({"--users", "5:3"});
  const std::string file = path("album.bin");
  const std::string link = path("album.link");
  writeFile(file, std::vector<uint8_t>(100, 0xAB));
  // Another user's file, where this user may give it away (root).
  const bool givenAway = chown(file.c_str(), 4242, 4343) == 0;
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  const RunResult r = run("3\n4\n10\n" + link + "\n\n");
  EXPECT_EQ(r.output, start() + entry(kSavePrompt + std::string(kSaved)));
  EXPECT_EQ(readFile(file), albumOfRom(romPath()));
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (givenAway) {
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
  }
  EXPECT_EQ(directoryNames(), (std::vector<std::string>{"album.bin", "album.link", "module.rom"}));
}

TEST_F(ConsoleAlbumTest, SaveThroughALinkToAMissingFileMakesThatFile) {
  makeRom({"--users", "0:1023,1:1023"});
  const std::string file = path("album.bin");
  const std::string link = path("album.link");
  ASSERT_EQ(symlink("album.bin", link.c_str()), 0);
  // A save that fails leaves no file behind the link; one that succeeds
  // writes the file it names. The link stays in both.
  ChildSetup small;
  small.fileSizeLimit = 8192;
  EXPECT_EQ(runWith("3\n4\n10\n" + link + "\n\n", {}, small).output,
            start() + entry(kSavePrompt + std::string("Failed to write album file.\n")));
  EXPECT_EQ(directoryNames(), (std::vector<std::string>{"album.link", "module.rom"}));
  EXPECT_EQ(run("3\n4\n10\n" + link + "\n\n").output, start() + entry(kSavePrompt + std::string(kSaved)));
  EXPECT_EQ(readFile(file), albumOfRom(romPath()));
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
}  // namespace register_tests
