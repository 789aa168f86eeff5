// ovo_sim_rom, run in-process: the ROM it writes, and its command-line errors.
#include <sstream>

#include "sim_rom_tool.h"
#include "sim_test_support.h"

namespace {

using simtest::kT;
using simtest::users;

class SimRomTool : public simtest::SimTest {
 protected:
  // Takes args by value because the program name is put in front as argv[0]. That insertion has to
  // come before the loop, since it can move the strings and leave earlier c_str() pointers
  // dangling. The streams are emptied so that each check sees the output of the latest run only.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "ovo_sim_rom");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    out_.str("");
    err_.str("");
    return ovo_sim_rom::run(static_cast<int>(argv.size()), argv.data(), out_, err_);
  }

  std::ostringstream out_, err_;
};

TEST_F(SimRomTool, WritesTheRequestedModule) {
  const std::string path = tempFile("module.rom");
  // Both rules would break the writing of the ROM if they applied to the tool, so the exit code 0
  // shows that they do not.
  setenv("OVO_SIM_FAIL", "addUser=-1,saveAlbumToROM=-1", 1);  // the tool is not sabotaged
  ASSERT_EQ(run({path, "--users", "0:1,1:5,3:0x300", "--camera-angle", "4", "--pose", "2", "--threshold",
                 "1,2,3,1000", "--size", "20,30,40,50,60,8192"}),
            0)
      << err_.str();
  unsetenv("OVO_SIM_FAIL");
  setenv("OVO_SIM_ROM", path.c_str(), 1);
  ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_9600);
  EXPECT_EQ(users(m).ids, simtest::bytes({0, 1, 3}));
  // The number after the colon is a mask of data IDs: 1:5 means 0 and 2. In 0x300 only bits 8 and
  // 9 are set, which the byte mask cannot show, so user 3 reads 0x00.
  EXPECT_EQ(users(m).masks, simtest::bytes({0x01, 0x05, 0x00}));
  EXPECT_EQ(m.deleteUserData(kT, 3, 8), 0);  // 0x300: data IDs 8 and 9
  EXPECT_EQ(m.deleteUserData(kT, 3, 9), 0);
  uint8_t camera = 0;
  ASSERT_EQ(m.getCameraAngle(kT, camera), 0);
  EXPECT_EQ(camera, 4);
  // The starting angle is not the default 0, so the check below cannot pass unless the getter
  // writes it.
  int32_t pose = 0, angle = 9;
  ASSERT_EQ(m.getFaceDetectionAngle(kT, pose, angle), 0);
  EXPECT_EQ(pose, 2);
  EXPECT_EQ(angle, 0);  // not given: the default
  KVZ_THRESHOLD t{};
  ASSERT_EQ(m.getThreshold(kT, t), 0);
  EXPECT_EQ(t.bodyThreshold, 1);
  EXPECT_EQ(t.recognitionThreshold, 1000);
  KVZ_SIZERANGE s{};
  ASSERT_EQ(m.getSizeRange(kT, s), 0);
  EXPECT_EQ(s.bodyMinSize, 20);
  EXPECT_EQ(s.faceMinSize, 60);
  EXPECT_EQ(s.faceMaxSize, 8192);
}

TEST_F(SimRomTool, ReplacesAnExistingModule) {
  const std::string path = tempFile("module.rom");
  ASSERT_EQ(run({path, "--users", "7:1", "--angle", "1"}), 0) << err_.str();
  // The second run gives only the path. The ROM is built anew from the defaults, so neither user 7
  // nor angle 1 from the first run remains.
  ASSERT_EQ(run({path}), 0) << err_.str();
  setenv("OVO_SIM_ROM", path.c_str(), 1);
  ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_9600);
  EXPECT_TRUE(users(m).ids.empty());
  int32_t pose = 0, angle = 9;
  ASSERT_EQ(m.getFaceDetectionAngle(kT, pose, angle), 0);
  EXPECT_EQ(pose, 1);
  EXPECT_EQ(angle, 0);
}

TEST_F(SimRomTool, HelpDescribesTheOptions) {
  // Help goes to the normal output with exit code 0, while command-line errors go to the error
  // output with code 2.
  EXPECT_EQ(run({"--help"}), 0);
  for (const char* word : {"Usage: ovo_sim_rom <path>", "--users", "--camera-angle", "--pose", "--angle",
                           "--threshold", "--size", "OVO_SIM_ROM"})
    EXPECT_NE(out_.str().find(word), std::string::npos) << word;
}

TEST_F(SimRomTool, BadCommandLinesWriteNothing) {
  const std::string path = tempFile("module.rom");
  // Covers a missing path, a missing value, an unknown option, malformed lists and numbers just
  // out of range. The mask 1024 is bit 10, one past the last data ID, and mask 0 names no data at
  // all. 256 does not fit a byte, and 2147483648 does not fit an int32_t.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--users", "0:1"},
      {path, "--users"},
      {path, "--users", "100:1"},
      {path, "--users", "0:0"},
      {path, "--users", "0:1024"},
      {path, "--users", "0-1"},
      {path, "--users", "0:1,"},
      {path, "--camera-angle", "256"},
      {path, "--pose", "x"},
      {path, "--angle", "2147483648"},
      {path, "--threshold", "1,2,3"},
      {path, "--threshold", "1,2,3,4,5"},
      {path, "--size", "1,2,3,4,5,x"},
      {path, "--colour", "1"},
  };
  for (const auto& c : cases) {
    // back() must not be called on an empty vector, so the case without arguments gets a label of
    // its own.
    SCOPED_TRACE(c.empty() ? std::string("(none)") : c.back());
    EXPECT_EQ(run(c), 2);
    EXPECT_NE(err_.str().find("Usage:"), std::string::npos);
    // No case may create the file, so the path stays absent for the whole loop and the check holds
    // for each case in turn.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
  }
}

}  // namespace
