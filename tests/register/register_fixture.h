// A test of the console tool: a temporary directory with the simulated
// module's ROM file, and runs of the real tool binary against it.
#ifndef REGISTER_TESTS_REGISTER_FIXTURE_H
#define REGISTER_TESTS_REGISTER_FIXTURE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tool_process.h"
#include "transcript.h"

namespace register_tests {

// The tool's album buffer, the largest album image it handles.
constexpr std::size_t kAlbumBufferBytes = 816040;

struct RunResult {
  std::string output;
  int status;
};

class RegisterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string romPath() const { return path("module.rom"); }

  // Writes the ROM file with ovo_sim_rom's options, e.g. {"--users", "0:1"}.
  void makeRom(const std::vector<std::string>& options);

  // Starts the tool on this test's ROM file; `fail` goes to OVO_SIM_FAIL.
  std::unique_ptr<ToolProcess> startTool(const std::string& fail = "",
                                         ToolProcess::Terminal terminal = ToolProcess::Terminal::Pipes,
                                         const ChildSetup& setup = {});

  // Feeds the whole input at once, closes it and waits for the end.
  RunResult run(const std::string& input, const std::string& fail = "");
  // The same with further variables ("NAME=value") for the tool.
  RunResult runWith(const std::string& input, const std::vector<std::string>& env,
                    const ChildSetup& setup = {});

  // The names in the test directory, sorted.
  std::vector<std::string> directoryNames() const;

  std::string dir_;
};

// The driver's album image for a ROM file, straight from the driver library.
std::vector<uint8_t> albumOfRom(const std::string& romPath);
// The status the driver gives for loading this image into an empty module.
int32_t loadStatusOf(const std::vector<uint8_t>& image);

std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace register_tests

#endif  // REGISTER_TESTS_REGISTER_FIXTURE_H
