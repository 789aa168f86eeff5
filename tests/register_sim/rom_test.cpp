// The module's ROM file: what saveAlbumToROM keeps survives the driver
// object; a missing or damaged file gives a fresh module.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sim_test_support.h"

namespace {

using simtest::kT;
using simtest::users;

// Reads raw bytes, white space included. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// The state a driver reports through its getters, gathered so that one check can compare all of
// it.
struct Snapshot {
  simtest::Users album;
  uint8_t cameraAngle = 0;
  KVZ_THRESHOLD threshold{};
  KVZ_SIZERANGE size{};
  int32_t pose = 0, angle = 0;
};

// Uses EXPECT because gtest's ASSERT macros work only in functions returning void. A failed getter
// leaves the initial value in place and is reported here.
Snapshot snapshot(ovo::M7X220580& m) {
  Snapshot s;
  s.album = users(m);
  EXPECT_EQ(m.getCameraAngle(kT, s.cameraAngle), 0);
  EXPECT_EQ(m.getThreshold(kT, s.threshold), 0);
  EXPECT_EQ(m.getSizeRange(kT, s.size), 0);
  EXPECT_EQ(m.getFaceDetectionAngle(kT, s.pose, s.angle), 0);
  return s;
}

// Each value checked here differs from what prepare() stores, so a damaged file that was applied
// even in part would be noticed in these fields.
void expectFresh(const Snapshot& s) {
  EXPECT_TRUE(s.album.ids.empty());
  EXPECT_EQ(s.cameraAngle, 0);
  EXPECT_EQ(s.threshold.bodyThreshold, 500);
  EXPECT_EQ(s.threshold.recognitionThreshold, 500);
  EXPECT_EQ(s.size.bodyMinSize, 40);
  EXPECT_EQ(s.size.faceMaxSize, 1000);
  EXPECT_EQ(s.pose, 1);
  EXPECT_EQ(s.angle, 0);
}

class SimRom : public simtest::SimTest {
 protected:
  // Fills a module with users and non-default settings and saves it.
  void prepare(const std::string& path) {
    // Set before the driver is made and left set on return, so the next driver a test creates uses
    // the same file.
    setenv("OVO_SIM_ROM", path.c_str(), 1);
    // This driver is gone when prepare() returns, so a later one can get the state only from the
    // file.
    ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_9600);
    ASSERT_EQ(m.addUser(kT, 2, 0, image_), 0);
    ASSERT_EQ(m.addUser(kT, 2, 9, image_), 0);
    ASSERT_EQ(m.addUser(kT, 60, 3, image_), 0);
    ASSERT_EQ(m.setCameraAngle(kT, 3), 0);
    ASSERT_EQ(m.setThreshold(kT, {1, 2, 3, 1000}), 0);
    // Six different numbers, so fields swapped while saving or loading would be noticed.
    ASSERT_EQ(m.setSizeRange(kT, {20, 8192, 21, 8191, 22, 8190}), 0);
    ASSERT_EQ(m.setFaceDetectionAngle(kT, 2, 1), 0);
    ASSERT_EQ(m.saveAlbumToROM(kT), 0);
  }

  static void expectPrepared(const Snapshot& s) {
    EXPECT_EQ(s.album.ids, simtest::bytes({2, 60}));
    // Data ID 9 of user 2 has no bit in the byte mask, so this check cannot see whether it was
    // kept.
    EXPECT_EQ(s.album.masks, simtest::bytes({0x01, 0x08}));
    EXPECT_EQ(s.cameraAngle, 3);
    EXPECT_EQ(s.threshold.bodyThreshold, 1);
    EXPECT_EQ(s.threshold.handThreshold, 2);
    EXPECT_EQ(s.threshold.faceThreshold, 3);
    EXPECT_EQ(s.threshold.recognitionThreshold, 1000);
    EXPECT_EQ(s.size.bodyMinSize, 20);
    EXPECT_EQ(s.size.bodyMaxSize, 8192);
    EXPECT_EQ(s.size.handMinSize, 21);
    EXPECT_EQ(s.size.handMaxSize, 8191);
    EXPECT_EQ(s.size.faceMinSize, 22);
    EXPECT_EQ(s.size.faceMaxSize, 8190);
    EXPECT_EQ(s.pose, 2);
    EXPECT_EQ(s.angle, 1);
  }
};

TEST_F(SimRom, SavedAlbumAndSettingsLoadInTheNextDriver) {
  const std::string path = tempFile("module.rom");
  prepare(path);
  // Opened at another baud rate than the one used for saving, which must not affect what is
  // loaded.
  ovo::M7X220580 next(1, KVZ_UART_BAUD_RATE_921600);
  expectPrepared(snapshot(next));
  EXPECT_EQ(next.deleteUserData(kT, 2, 9), 0);  // data ID 9 was kept as well
}

TEST_F(SimRom, ChangesWithoutSaveAreLost) {
  const std::string path = tempFile("module.rom");
  prepare(path);
  {
    // The inner scope ends this driver before the next one starts. Both changes would fail
    // expectPrepared if they reached the file.
    ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_9600);
    ASSERT_EQ(m.deleteUserAll(kT), 0);
    ASSERT_EQ(m.setCameraAngle(kT, 0), 0);
  }
  ovo::M7X220580 next(1, KVZ_UART_BAUD_RATE_9600);
  expectPrepared(snapshot(next));
}

TEST_F(SimRom, WithoutRomPathSaveSucceedsAndNothingPersists) {
  {
    // Needs OVO_SIM_ROM to be unset. The save still reports success, but user 1 goes away with
    // this object.
    ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_9600);
    ASSERT_EQ(m.addUser(kT, 1, 1, image_), 0);
    EXPECT_EQ(m.saveAlbumToROM(kT), 0);
  }
  ovo::M7X220580 next(1, KVZ_UART_BAUD_RATE_9600);
  expectFresh(snapshot(next));
}

TEST_F(SimRom, MissingFileGivesAFreshModule) {
  setenv("OVO_SIM_ROM", tempFile("absent.rom").c_str(), 1);
  ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_9600);
  expectFresh(snapshot(m));
}

TEST_F(SimRom, DamagedFilesGiveAFreshModule) {
  const std::string path = tempFile("module.rom");
  prepare(path);
  const std::vector<uint8_t> good = readFile(path);
  // Guards the fixed positions used below, such as the 64-byte prefix and offset 62.
  ASSERT_GT(good.size(), 100u);
  struct Case {
    const char* what;
    std::vector<uint8_t> content;
  };
  std::vector<Case> cases = {{"empty", {}}, {"text", simtest::bytes({'h', 'e', 'l', 'l', 'o'})}};
  cases.push_back({"last byte cut", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 64)});
  // Flips a single bit at the first byte, two early offsets, the middle and the last byte, so
  // damage has to be noticed at both ends and in between.
  for (size_t at : {size_t{0}, size_t{13}, size_t{62}, good.size() / 2, good.size() - 1}) {
    std::vector<uint8_t> flipped = good;
    flipped[at] ^= 0x04;
    cases.push_back({"flipped byte", flipped});
  }
  // The original content is intact here, so only the length can give the file away.
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  cases.push_back({"extra byte", longer});
  cases.push_back({"oversize", std::vector<uint8_t>(900000, 0x5A)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file has to be in place before the driver is made, and writeFile truncates, so nothing
    // of the previous case remains.
    writeFile(path, c.content);
    ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_9600);
    expectFresh(snapshot(m));
  }
}

TEST_F(SimRom, SaveReplacesTheFileAndLeavesNoTemporary) {
  const std::string dir = tempFile("dir");
  // A directory of its own, so the listing below holds nothing but what this test and the save put
  // there.
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string path = dir + "/module.rom";
  // Starts with a file that is no valid ROM, to show that the save replaces existing content.
  writeFile(path, simtest::bytes({1, 2, 3}));
  prepare(path);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  // A temporary left behind by the save would appear as a second name.
  EXPECT_EQ(names, std::vector<std::string>{"module.rom"});
  ovo::M7X220580 next(1, KVZ_UART_BAUD_RATE_9600);
  expectPrepared(snapshot(next));
  // The file goes first because rmdir removes only empty directories.
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

TEST_F(SimRom, UnwritableLocationFailsTheSave) {
  // The parent directory is never created here, so the save cannot create its file and reports -5.
  setenv("OVO_SIM_ROM", (tempFile("no-such-dir") + "/module.rom").c_str(), 1);
  ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_9600);
  EXPECT_EQ(m.saveAlbumToROM(kT), -5);
}

}  // namespace
