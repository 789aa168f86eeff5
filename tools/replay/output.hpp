// The files the tool writes, and the progress line.
//
// One rule for every output path:
// - a regular file, or none yet, is written to a temporary file in its
//   directory and renamed over it at the end, keeping its permission bits
//   and, where the user may give them, its owner and group;
// - a symbolic link stays: the file it points to is the one replaced;
// - a character device (/dev/null, /dev/full, a terminal) is written in place;
// - a named pipe is written in place; one without a reader is refused at once;
// - a block device, directory or socket is refused;
// - "-", /dev/stdout and /dev/fd/1 are standard output, written directly.
// Every write and the final flush are checked; a failure names the path and
// leaves no temporary file behind.
#ifndef QOR_REPLAY_OUTPUT_HPP
#define QOR_REPLAY_OUTPUT_HPP

#include <chrono>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qor_replay {

// An output the rule refuses, found before anything is written (status 2).
class OutputRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class OutputKind { kStandardOutput, kReplace, kInPlace, kFifo };

// Where an output path leads, as found before the run.
struct OutputTarget {
  std::string path;    // as given
  std::string file;    // the file written or replaced: a link's final target
  OutputKind kind = OutputKind::kReplace;
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
};

// Classifies path, checks that its folder exists and may be written in.
// Throws OutputRefused.
OutputTarget CheckOutput(const std::string& path);

// An output with the option that named it, for messages.
struct NamedOutput {
  std::string option;  // "-o", "--svg", "OUT"
  std::string path;
};

// Checks every output path (empty ones are skipped) and that none is one of
// the inputs, no two are the same file and at most one is standard output.
// Throws OutputRefused.
void CheckOutputs(const std::vector<NamedOutput>& outputs, const std::vector<std::string>& inputs);

// One output written by the rule above. Write as often as needed, then
// Finish (flush and close, the temporary file kept) and Commit; or let
// CommitAll commit several so that all or none are replaced. Destroyed
// without Commit, the temporary file is removed.
class OutputFile {
 public:
  OutputFile(const std::string& path, std::ostream& standardOut);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const std::string& data);  // throws std::runtime_error
  void Write(const char* data, size_t size);
  void Finish();                        // throws std::runtime_error
  void Commit();                        // Finish, then rename; throws std::runtime_error
  const std::string& Path() const { return target_.path; }

 private:
  friend void CommitAll(const std::vector<OutputFile*>& files);
  void Flush();
  void Fail(const char* what, int err);
  void Discard();

  OutputTarget target_;
  std::ostream& standardOut_;
  std::string temp_;
  int fd_ = -1;
  int slot_ = -1;  // in the list the signal handler cleans up
  bool finished_ = false;
  std::string buffer_;
};

// Finishes every file, then renames the temporary ones over their targets;
// when a rename fails, the targets already replaced get their old content
// back (kept as hard links until the end). Throws std::runtime_error.
void CommitAll(const std::vector<OutputFile*>& files);

// Ignores SIGPIPE and SIGXFSZ, so that a closed pipe and a file-size limit
// are write errors; makes HUP, INT, TERM, USR1, USR2, ALRM, VTALRM, PROF and
// XCPU remove the temporary files before the process ends with 128 + the
// signal's number.
void RemoveTemporaryFilesOnSignals();

// Writes data to path through an OutputFile.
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
