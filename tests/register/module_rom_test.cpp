// The simulated module's ROM file: what saveAlbumToROM must leave alone, and
// ovo_sim_rom keeping the old file when it cannot write the new one.

#include <chrono>
#include <csignal>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "register_fixture.h"

namespace register_tests {
namespace {

using namespace screen;

using ModuleRomTest = RegisterTest;

// Settings entry 12, then the main menu again.
const std::string kRomSaveInput = "3\n4\n12\n\n";
// The whole output of a run on kRomSaveInput when the save comes back with status -5. thenPause
// adds the pause and the main menu after it, so a test can also wait for this text while the tool
// is still running.
std::string romSaveRefused() {
  return start() + thenPause(settingsMenu() + failure("Failed to aave album to ROM memory ", -5));
}

TEST_F(ModuleRomTest, RomPathThatIsALinkIsLeftAsItWas) {
  // The number after the colon is a mask of data IDs: "4:1" sets bit 0, so user 4 has data ID 0,
  // as the listing below expects.
  makeRom({"--users", "4:1"});
  const std::string file = path("real.rom");
  ASSERT_EQ(rename(romPath().c_str(), file.c_str()), 0);
  ASSERT_EQ(symlink(file.c_str(), romPath().c_str()), 0);
  const std::vector<uint8_t> before = readFile(file);
  // The module loads through the link, but does not save through it.
  const RunResult r = run("3\n3\n1\n\n4\n12\n\n");
  EXPECT_EQ(r.output, start() + thenPause(usersIdTitle() + userListing({4}) + kUserPrompt + dataIdLines({0})) +
                          thenPause(settingsMenu() + failure("Failed to aave album to ROM memory ", -5)));
  // lstat looks at the link itself; stat would follow it and report a regular file.
  struct stat st {};
  ASSERT_EQ(lstat(romPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readFile(file), before);
  // Exactly these two names, so the refused save has left no temporary file behind.
  EXPECT_EQ(directoryNames(), (std::vector<std::string>{"module.rom", "real.rom"}));
}

// Making a device node usually takes privileges, so the test is skipped without them.
TEST_F(ModuleRomTest, RomPathThatIsADeviceIsLeftAsItWas) {
  // The null device, made here so that nothing outside the test is at stake.
  if (mknod(romPath().c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node";
  const RunResult r = run(kRomSaveInput);
  EXPECT_EQ(r.output, romSaveRefused());
  struct stat st {};
  ASSERT_EQ(lstat(romPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
  EXPECT_EQ(directoryNames(), std::vector<std::string>{"module.rom"});
}

// Opening a pipe that has no peer can block for good. Waiting for the full output first shows that
// neither load nor save hung; input stays open, so SIGINT then meets a tool waiting at the main
// menu.
TEST_F(ModuleRomTest, NamedPipeAsRomFileNeitherHoldsTheModuleNorIsReplaced) {
  ASSERT_EQ(mkfifo(romPath().c_str(), 0600), 0);
  auto tool = startTool();
  tool->send(kRomSaveInput);
  ASSERT_TRUE(tool->waitFor(romSaveRefused()));
  const auto interrupted = std::chrono::steady_clock::now();
  tool->signal(SIGINT);
  EXPECT_EQ(tool->finish(), 0);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - interrupted)
                .count(),
            promptlyMs());
  EXPECT_EQ(tool->output(), romSaveRefused() + "exit\n");
  struct stat st {};
  ASSERT_EQ(lstat(romPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The temporary name holds the tool's process ID, so the link can be made only once the tool runs.
// The input is held back until the link is in place, or the save could come first.
TEST_F(ModuleRomTest, PlantedLinkAtTheTemporaryNameIsNotFollowed) {
  makeRom({"--users", "4:1"});
  const std::vector<uint8_t> rom = readFile(romPath());
  const std::string victim = path("victim");
  const std::vector<uint8_t> kept{'k', 'e', 'e', 'p'};
  writeFile(victim, kept);
  auto tool = startTool();
  const std::string planted = romPath() + ".tmp." + std::to_string(tool->pid());
  ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
  tool->send(kRomSaveInput);
  tool->closeInput();
  EXPECT_EQ(tool->finish(), 0);
  EXPECT_EQ(tool->output(), romSaveRefused());
  EXPECT_EQ(readFile(victim), kept);
  EXPECT_EQ(readFile(romPath()), rom);
  struct stat st {};
  ASSERT_EQ(lstat(planted.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(ModuleRomTest, SimRomThatCannotWriteKeepsTheOldFile) {
  makeRom({"--users", "4:1"});
  const std::vector<uint8_t> old = readFile(romPath());
  const long limit = 4096;
  // The old file fits under the limit, so the limit can stop only the new, larger one.
  ASSERT_LT(old.size(), static_cast<std::size_t>(limit));
  ChildSetup setup;
  setup.fileSizeLimit = limit;
  // Going over the limit raises a signal that ends the process by default; ignored, the write
  // fails and ovo_sim_rom can report it with status 1.
  setup.ignoreFileSizeSignal = true;
  // Thirty data IDs make a ROM file several times the limit.
  ToolProcess rom({REGISTER_TEST_SIM_ROM, romPath(), "--users", "0:1023,1:1023,2:1023"}, {},
                  ToolProcess::Terminal::Pipes, setup);
  rom.closeInput();
  EXPECT_EQ(rom.finish(), 1);
  EXPECT_EQ(readFile(romPath()), old);
  EXPECT_EQ(directoryNames(), std::vector<std::string>{"module.rom"});
}

}  // namespace
}  // namespace register_tests
