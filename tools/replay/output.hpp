// Files that appear whole or not at all, and the progress line.
#ifndef QOR_REPLAY_OUTPUT_HPP
#define QOR_REPLAY_OUTPUT_HPP

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

namespace qor_replay {

// Writes to a temporary file beside the target and renames it over the
// target on Commit; without Commit the temporary file is removed, so an
// interrupted or failed run leaves nothing half-written. "-" writes to the
// given stream instead.
class AtomicFile {
 public:
  AtomicFile(const std::string& target, std::ostream& standardOut);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(const std::string& data);  // throws std::runtime_error
  void Commit();                        // throws std::runtime_error

 private:
  std::string target_;
  std::string temp_;
  std::ostream& standardOut_;
  FILE* file_ = nullptr;
  int slot_ = -1;  // in the list the signal handler cleans up
};

// Makes SIGINT and SIGTERM remove the temporary files of unfinished
// AtomicFiles before the process ends as the signal would end it.
void RemoveTemporaryFilesOnSignals();

// Writes data to path through an AtomicFile.
void WriteWhole(const std::string& path, const std::string& data, std::ostream& standardOut);

// "frames done of total, frames per second, time left" on one line of a
// terminal, redrawn a few times a second once the work has taken about a
// second, erased at the end. Silent when not enabled.
class Progress {
 public:
  using Clock = std::chrono::steady_clock;
  Progress(std::ostream& err, bool enabled, uint64_t total, const char* unit,
           Clock::time_point start = Clock::now());
  ~Progress() { Finish(); }
  void Update(uint64_t done) {
    if (enabled_ && (done & 255) == 0) Draw(done, Clock::now());
  }
  void Draw(uint64_t done, Clock::time_point now);
  void Finish();

 private:
  std::ostream& err_;
  bool enabled_;
  bool shown_ = false;
  uint64_t total_;
  const char* unit_;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};

}  // namespace qor_replay

#endif  // QOR_REPLAY_OUTPUT_HPP
