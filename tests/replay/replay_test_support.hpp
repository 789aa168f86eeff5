// Running qor_replay in-process on files in a scratch directory.
#ifndef QOR_REPLAY_TEST_SUPPORT_HPP
#define QOR_REPLAY_TEST_SUPPORT_HPP

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "cli.hpp"

namespace replay_test {

// Lets a test call the command-line tool as a function and inspect everything it produced. A test
// writes its input into a Scratch directory, passes paths from it to Tool, then checks the
// returned status and captured streams and reads the output files back. The directory lives as
// long as its Scratch object, so files must be read before that goes out of scope.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

inline ToolRun Tool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const qor_replay::Io io{out, err, false};
  std::vector<const char*> argv{"qor_replay"};
  // The pointers refer to the strings in args, which outlive the call to Main.
  for (const std::string& a : args) argv.push_back(a.c_str());
  const int status = qor_replay::Main(static_cast<int>(argv.size()), argv.data(), io);
  return ToolRun{status, out.str(), err.str()};
}

// A directory of its own for each test, removed afterwards.
class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/qor_replay_test-XXXXXX";
    dir_ = mkdtemp(&pattern[0]);
  }
  ~Scratch() { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& content) const {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the path is returned.
    std::ofstream(Path(name), std::ios::binary) << content;
    return Path(name);
  }
  // A file that cannot be opened reads as an empty string.
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string dir_;
};

}  // namespace replay_test

#endif  // QOR_REPLAY_TEST_SUPPORT_HPP
