// Shared helpers of the simulated-module tests.
#ifndef REGISTER_SIM_TEST_SUPPORT_H
#define REGISTER_SIM_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <ovo/M7X220580.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace simtest {

constexpr int32_t kT = 1000;  // time-out; the simulator ignores it
// The host's album buffer, which every album image must fit.
constexpr size_t kAlbumBufferBytes = 816040;

struct Users {
  std::vector<uint8_t> ids;
  std::vector<uint8_t> masks;
};

inline Users users(ovo::M7X220580& m) {
  Users u;
  EXPECT_EQ(m.getRegisteredUsersInfo(kT, u.ids, u.masks), 0);
  return u;
}

inline std::vector<uint8_t> albumImage(ovo::M7X220580& m) {
  std::vector<uint8_t> buffer(kAlbumBufferBytes);
  int32_t size = -1;
  EXPECT_EQ(m.saveAlbumToHost(kT, buffer.data(), size), 0);
  EXPECT_GE(size, 0);
  buffer.resize(size < 0 ? 0 : static_cast<size_t>(size));
  return buffer;
}

inline std::vector<uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

// Every test starts without the simulator's variables and gets file names of
// its own in the test temp directory.
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("OVO_SIM_ROM");
    unsetenv("OVO_SIM_FAIL");
  }
  void TearDown() override {
    unsetenv("OVO_SIM_ROM");
    unsetenv("OVO_SIM_FAIL");
    for (const std::string& f : files_) std::remove(f.c_str());
  }

  std::string tempFile(const std::string& name) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string base = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : base)
      if (c == '/') c = '_';
    std::string path = ::testing::TempDir() + "register_sim_" + std::to_string(getpid()) + "_" + base + "_" + name;
    std::remove(path.c_str());
    files_.push_back(path);
    return path;
  }

  KVZ_IMAGE image_{0, 0, nullptr};

 private:
  std::vector<std::string> files_;
};

}  // namespace simtest

#endif  // REGISTER_SIM_TEST_SUPPORT_H
