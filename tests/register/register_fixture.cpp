/*
 * Gives each test a temporary directory of its own and runs the real ROM generator and console
 * tool there as child processes, passing the tool its ROM path in the environment. Tests that need
 * a prepared module call makeRom before they start the tool. startTool hands back a live process
 * to talk to, while run and runWith feed the input, close it and collect the result. albumOfRom
 * and loadStatusOf use the driver inside the test process instead, so they set that process's own
 * environment before they create it.
 */
#include "register_fixture.h"

#include <ovo/M7X220580.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace register_tests {

// mkdtemp writes the final name over the X's, so it needs a modifiable string. If it fails, dir_
// stays empty and the test body is not run.
void RegisterTest::SetUp() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/register_test.XXXXXX";
  ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
  dir_ = pattern;
}

// The error_code overload keeps a failed removal from throwing out of the teardown.
void RegisterTest::TearDown() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// A failed ASSERT returns from this helper only; the calling test is marked as failed but goes on.
void RegisterTest::makeRom(const std::vector<std::string>& options) {
  std::vector<std::string> argv{REGISTER_TEST_SIM_ROM, romPath()};
  argv.insert(argv.end(), options.begin(), options.end());
  ToolProcess rom(argv, {});
  rom.closeInput();
  ASSERT_EQ(rom.finish(), 0) << rom.output();
}

std::unique_ptr<ToolProcess> RegisterTest::startTool(const std::string& fail,
                                                     ToolProcess::Terminal terminal,
                                                     const ChildSetup& setup) {
  std::vector<std::string> env{"OVO_SIM_ROM=" + romPath()};
  if (!fail.empty()) env.push_back("OVO_SIM_FAIL=" + fail);
  return std::make_unique<ToolProcess>(std::vector<std::string>{REGISTER_TEST_TOOL}, env, terminal, setup);
}

RunResult RegisterTest::run(const std::string& input, const std::string& fail) {
  return runWith(input, fail.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{"OVO_SIM_FAIL=" + fail});
}

RunResult RegisterTest::runWith(const std::string& input, const std::vector<std::string>& env,
                                const ChildSetup& setup) {
  std::vector<std::string> all{"OVO_SIM_ROM=" + romPath()};
  all.insert(all.end(), env.begin(), env.end());
  auto tool = std::make_unique<ToolProcess>(std::vector<std::string>{REGISTER_TEST_TOOL}, all,
                                            ToolProcess::Terminal::Pipes, setup);
  tool->send(input);
  // Without the end of input the tool would wait at its next prompt and finish would not see it
  // end.
  tool->closeInput();
  const int status = tool->finish();
  return {tool->output(), status};
}

std::vector<std::string> RegisterTest::directoryNames() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
  // Directory iteration has no fixed order, so tests could not compare the names unsorted.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// The driver reads OVO_SIM_ROM and OVO_SIM_FAIL when it is created.
void useRom(const std::string* romPath) {
  unsetenv("OVO_SIM_FAIL");
  if (romPath != nullptr) {
    setenv("OVO_SIM_ROM", romPath->c_str(), 1);
  } else {
    unsetenv("OVO_SIM_ROM");
  }
}

}  // namespace

std::vector<uint8_t> albumOfRom(const std::string& romPath) {
  useRom(&romPath);
  ovo::M7X220580 driver(1, KVZ_UART_BAUD_RATE_115200);
  std::vector<uint8_t> buffer(kAlbumBufferBytes);
  int32_t size = 0;
  EXPECT_EQ(driver.saveAlbumToHost(1000, buffer.data(), size), 0);
  // The size is known only after the call, so the buffer starts at full length and is cut to the
  // image here.
  buffer.resize(static_cast<std::size_t>(size));
  useRom(nullptr);
  return buffer;
}

int32_t loadStatusOf(const std::vector<uint8_t>& image) {
  useRom(nullptr);
  ovo::M7X220580 driver(1, KVZ_UART_BAUD_RATE_115200);
  // Like the tool, hand over a real buffer even for an empty image.
  std::vector<uint8_t> buffer(image);
  // Pads a shorter image with zeros; the size passed on is still the image's own.
  buffer.resize(kAlbumBufferBytes);
  return driver.loadAlbumFromHost(1000, buffer.data(), static_cast<int32_t>(image.size()));
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace register_tests
