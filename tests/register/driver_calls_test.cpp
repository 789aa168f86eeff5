// The tool against the recording build of the driver, put in the
// simulator's place through LD_LIBRARY_PATH: which driver calls each action
// makes, with which time-outs, and how entry 10 takes an album size the
// driver should never report.

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "register_fixture.h"

namespace register_tests {
namespace {

using namespace screen;

class ConsoleRecordingTest : public RegisterTest {
 protected:
  std::string logPath() const { return path("calls.log"); }

  // The variables that load the recording build and name its log.
  std::vector<std::string> recording(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> env{"LD_LIBRARY_PATH=" REGISTER_TEST_RECORDING_DIR,
                                 "OVO_REC_LOG=" + logPath()};
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }

  std::vector<std::string> loggedCalls() const {
    const std::vector<uint8_t> bytes = readFile(logPath());
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  bool exists(const std::string& file) const {
    struct stat info {};
    return stat(file.c_str(), &info) == 0;
  }
};

// ---------------------------------------------------------------------------
// One action per case along its main path: the whole log of the run, from the
// constructor to the action's last call.

struct CallCase {
  const char* name;
  std::string users;               // ovo_sim_rom --users, "" for an empty album
  int rateChoice;                  // answer at the rate prompt
  std::string input;               // after the rate; "@" stands for the test directory
  std::string done;                // a line the action prints when it succeeds
  std::vector<std::string> calls;  // logged after the constructor and getVersion
};

class DriverCallTest : public ConsoleRecordingTest, public ::testing::WithParamInterface<CallCase> {};

const char* const kRates[] = {"9600", "38400", "115200", "230400", "460800", "921600"};

TEST_P(DriverCallTest, LogsEveryCallWithItsTimeout) {
  const CallCase c = GetParam();
  if (!c.users.empty()) makeRom({"--users", c.users});
  // Entry 11 loads this: the album of the module the test starts with.
  writeFile(path("album.bin"), albumOfRom(romPath()));
  std::string input = std::to_string(c.rateChoice) + "\n" + c.input + "\n";
  for (std::size_t at = input.find('@'); at != std::string::npos; at = input.find('@', at + dir_.size()))
    input.replace(at, 1, dir_);

  const RunResult r = runWith(input, recording());

  EXPECT_NE(r.output.find(c.done), std::string::npos) << r.output;
  std::vector<std::string> expected{std::string("M7X220580 1 ") + kRates[c.rateChoice - 1],
                                    "getVersion 1000"};
  expected.insert(expected.end(), c.calls.begin(), c.calls.end());
  EXPECT_EQ(loggedCalls(), expected);
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ConsoleDriver, DriverCallTest,
    ::testing::Values(
        CallCase{"AddUser", "", 1, "1\n", "User added successfully with user id : 0 ,and data id : 0.\n",
                 {"getRegisteredUsersInfo 1000", "addUser 7000"}},
        CallCase{"ModifyDataId", "0:1", 2, "2\n1\n1\n1\n3\n",
                 "Data id 3 of user id 0 add/modify successfully.\n",
                 {"getRegisteredUsersInfo 1000", "addUser 7000"}},
        CallCase{"DeleteDataId", "0:1", 3, "2\n1\n1\n2\n0\n", "Data id 0 of user id 0 deleted Successfully.\n",
                 {"getRegisteredUsersInfo 1000", "deleteUserData 7000"}},
        CallCase{"DeleteUser", "0:1,4:1", 4, "2\n2\n1\n2\n", "User id 4 deteled successfully.\n",
                 {"getRegisteredUsersInfo 1000", "deleteUser 1000"}},
        CallCase{"DeleteUserAll", "0:1", 5, "2\n2\n2\n", "All user id delete successfully.\n",
                 {"getRegisteredUsersInfo 1000", "deleteUserAll 1000"}},
        CallCase{"ListUser", "0:5", 6, "3\n1\n", dataIdLines({0, 2}), {"getRegisteredUsersInfo 1000"}},
        CallCase{"GetCameraAngle", "", 1, "4\n1\n", "Camera Angle is 0 degree.\n", {"getCameraAngle 1000"}},
        CallCase{"SetCameraAngle", "", 2, "4\n2\n3\n", "Camera Angle : 180 set successfully\n",
                 {"setCameraAngle 1000"}},
        CallCase{"GetThreshold", "", 3, "4\n3\n", "Threshold Value of Face Recognition is : 500\n",
                 {"getThreshold 1000"}},
        CallCase{"SetThreshold", "", 4, "4\n4\n1\n2\n3\n4\n", "Threshold values set successfully.\n",
                 {"setThreshold 1000"}},
        CallCase{"GetSizeRange", "", 5, "4\n5\n", "Maximum detection size of Face Detection is : 1000\n",
                 {"getSizeRange 1000"}},
        CallCase{"SetSizeRange", "", 6, "4\n6\n20\n30\n40\n50\n60\n70\n", "Detection size set successfully.\n",
                 {"setSizeRange 1000"}},
        CallCase{"GetFaceDetectionAngle", "", 1, "4\n7\n", "Face Detection angle is : 15 degree\n",
                 {"getFaceDetectionAngle 1000"}},
        CallCase{"SetFaceDetectionAngle", "", 2, "4\n8\n3\n2\n", "Face Detection Angle set Successfully.\n",
                 {"setFaceDetectionAngle 1000"}},
        // The rate goes to setBaudRate; the constructor had the one chosen first.
        CallCase{"SetBaudRate", "", 3, "4\n9\n6\n", "BaudRate 921600 set successfully.\n",
                 {"setBaudRate 1000 921600"}},
        CallCase{"SaveAlbumToHost", "0:1", 4, "4\n10\n@/saved.bin\n", "Save Album Data successfully.\n",
                 {"saveAlbumToHost 860000"}},
        CallCase{"LoadAlbumFromHost", "0:1", 5, "4\n11\n@/album.bin\n", "Load album data successfully.\n",
                 {"loadAlbumFromHost 860000"}},
        CallCase{"SaveAlbumToROM", "", 6, "4\n12\n", "Save album to ROM memory successfully.\n",
                 {"saveAlbumToROM 1000"}}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

// Without LD_LIBRARY_PATH the tool's RUNPATH finds the simulator proper,
// which reads neither of the recording build's variables.
TEST_F(ConsoleRecordingTest, SimulatorIgnoresTheRecordingVariables) {
  makeRom({"--users", "0:1"});
  const std::string file = path("album.bin");
  const RunResult r = runWith("3\n4\n10\n" + file + "\n\n",
                              {"OVO_REC_LOG=" + logPath(), "OVO_REC_ALBUM_SIZE=-1"});
  EXPECT_EQ(r.output, start() + thenPause(settingsMenu() + "Input File Path for save Album : " +
                                          "Save Album Data successfully.\n"));
  EXPECT_EQ(readFile(file), albumOfRom(romPath()));
  EXPECT_FALSE(exists(logPath()));
}

// ---------------------------------------------------------------------------
// Entry 10 with a size the driver reports after writing the real image: only
// sizes the album buffer can hold reach the path prompt and the file.

struct AlbumSizeCase {
  const char* name;
  long long size;
  bool accepted;
};

class AlbumSizeTest : public ConsoleRecordingTest, public ::testing::WithParamInterface<AlbumSizeCase> {};

TEST_P(AlbumSizeTest, OnlySizesTheBufferHoldsAreSaved) {
  const AlbumSizeCase c = GetParam();
  makeRom({"--users", "0:1,1:5,3:1"});
  const std::vector<uint8_t> image = albumOfRom(romPath());
  const std::string file = path("album.bin");
  const RunResult r =
      runWith("3\n4\n10\n" + file + "\n\n", recording({"OVO_REC_ALBUM_SIZE=" + std::to_string(c.size)}));
  EXPECT_EQ(loggedCalls(), (std::vector<std::string>{"M7X220580 1 115200", "getVersion 1000",
                                                      "saveAlbumToHost 860000"}));
  if (c.accepted) {
    EXPECT_EQ(r.output, start() + thenPause(settingsMenu() + "Input File Path for save Album : " +
                                            "Save Album Data successfully.\n"));
    const std::vector<uint8_t> saved = readFile(file);
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(c.size));
    const std::size_t common = std::min(saved.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(common),
                           saved.begin()));
  } else {
    // No path prompt: the path line and the rest go to the pause and the
    // main menu, which do not matter here.
    const std::string refused = start() + settingsMenu() + "Invalid Album Size Received.\n" + kPause;
    EXPECT_EQ(r.output.compare(0, refused.size(), refused), 0) << r.output;
    EXPECT_FALSE(exists(file));
  }
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ConsoleAlbum, AlbumSizeTest,
    ::testing::Values(AlbumSizeCase{"Negative", -1, false}, AlbumSizeCase{"Empty", 0, true},
                      AlbumSizeCase{"WholeBuffer", static_cast<long long>(kAlbumBufferBytes), true},
                      AlbumSizeCase{"PastTheBuffer", static_cast<long long>(kAlbumBufferBytes) + 1, false}),
    [](const ::testing::TestParamInfo<AlbumSizeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace register_tests
