// Running qor_replay in-process on files in a scratch directory.
#ifndef QOR_REPLAY_TEST_SUPPORT_HPP
#define QOR_REPLAY_TEST_SUPPORT_HPP

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "cli.hpp"
#include "qor.h"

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

// A raw-records file of two empty frames, the first with faceCount
// faceCount, its last `cut` bytes cut off.
inline std::string RawRecords(int32_t faceCount, size_t cut) {
  FrameResult f;
  std::memset(&f, 0, sizeof(f));
  f.faces.faceCount = faceCount;
  const int32_t header[2] = {3928, 0};
  std::string s = "QORREC01" + std::string(reinterpret_cast<const char*>(header), 8);
  s += std::string(reinterpret_cast<const char*>(&f), sizeof(f));
  s += std::string(reinterpret_cast<const char*>(&f), sizeof(f));
  return s.substr(0, s.size() - cut);
}

// A recording the tool must refuse, and its message after "FILE:".
struct BadCase {
  const char* name;
  std::string content;
  std::string message;
};

// Each case run as a file: status 2, the message at its line, nothing
// printed and nothing written.
inline void ExpectRefused(const std::vector<BadCase>& cases) {
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    const std::string in = dir.Write("in.rec", c.content);
    const ToolRun r = Tool({"run", in, "-o", dir.Path("out.jsonl"), "--summary-json", dir.Path("s.json")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, in + ":" + c.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"in.rec"});
  }
}

}  // namespace replay_test

#endif  // QOR_REPLAY_TEST_SUPPORT_HPP
