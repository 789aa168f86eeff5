// Runs a built program as a child process: its standard input and output on
// pipes (or on a pseudo-terminal), every wait bounded so a test cannot hang.
#ifndef REGISTER_TESTS_TOOL_PROCESS_H
#define REGISTER_TESTS_TOOL_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace register_tests {

// How long any single wait may take; generous, since the cross build runs the
// tool under an emulator.
constexpr int kWaitMs = 60000;

// What the child gets beyond its pipes (used with Terminal::Pipes).
struct ChildSetup {
  bool closedInput = false;           // standard input closed instead of a pipe
  long fileSizeLimit = -1;            // RLIMIT_FSIZE in bytes; -1 leaves it
  bool ignoreFileSizeSignal = false;  // SIGXFSZ ignored, so writes fail with EFBIG
};

class ToolProcess {
 public:
  enum class Terminal { Pipes, PseudoTerminal };

  // Starts argv (prefixed with the cross emulator when there is one) with
  // the environment of the test, minus OVO_SIM_* and OVO_REC_*, plus `env`
  // ("NAME=value", replacing an inherited variable of that name).
  ToolProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              Terminal terminal = Terminal::Pipes, const ChildSetup& setup = {});
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  void send(const std::string& text);
  void closeInput();
  void closeOutput();  // the read end of the output pipe: writes fail from now
  void signal(int signalNumber);
  pid_t pid() const { return pid_; }

  // Reads until the output so far ends with `tail`; false on timeout or end.
  bool waitFor(const std::string& tail);
  // True while the child has not exited.
  bool running();
  // Reads the output to its end and reaps the child; returns its exit status,
  // or -1 when it was killed by a signal or did not end in time.
  int finish();

  const std::string& output() const { return output_; }
  // The running child's peak resident memory since it started its program
  // (the emulator's, which holds the program's), in kilobytes.
  long peakResidentKb() const;

 private:
  bool readSome(int timeoutMs);  // false at end of output or timeout

  pid_t pid_ = -1;
  int inFd_ = -1;
  int outFd_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string output_;
};

// The cross emulator's words, empty for a native build.
std::vector<std::string> emulatorPrefix();

// How long "at once" may take: a second, ten under the emulator.
int promptlyMs();

}  // namespace register_tests

#endif  // REGISTER_TESTS_TOOL_PROCESS_H
