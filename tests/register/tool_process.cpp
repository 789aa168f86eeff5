/*
 * Starts a program as a child, feeds its input, collects its output and reaps it, so that a test
 * can compare transcript and exit status. The constructor connects it through two pipes or one
 * pseudo-terminal. Reading goes through readSome(), which appends to output_; waitFor() and
 * finish() call it in loops under one deadline each. Once running() or finish() has reaped the
 * child, exited_ is set and status_ holds the result, which keeps the destructor from signalling a
 * process ID that is no longer the child's. Problems are reported as non-fatal test failures, so
 * callers must check return values.
 */
#include "tool_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace register_tests {
namespace {

// The result points into `words`, so that vector must stay alive and unchanged until exec. The
// closing null pointer is how exec finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (std::string& w : words) out.push_back(&w[0]);
  out.push_back(nullptr);
  return out;
}

// True when the entry "NAME=value" sets one of the variables in `entries`.
bool setBy(const char* entry, const std::vector<std::string>& entries) {
  const char* eq = std::strchr(entry, '=');
  const std::size_t nameLength = eq != nullptr ? static_cast<std::size_t>(eq - entry) : std::strlen(entry);
  for (const std::string& e : entries) {
    // The '=' must stand right after the name, so that "PATH=/a" is matched by "PATH=/b" (position
    // 4 is '=') but not by "PATHS=x" (position 4 is 'S'). The size check comes first to keep the
    // index in range.
    if (e.size() > nameLength && e[nameLength] == '=' && e.compare(0, nameLength, entry, nameLength) == 0)
      return true;
  }
  return false;
}

// The driver builds' variables come only from the test; a variable the test
// sets replaces the inherited one (getenv would find the first of two).
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // 8 is the length of both prefixes. Only inherited entries are filtered; `extra` is appended
    // whole, so a test can still set such variables itself.
    if (std::strncmp(*e, "OVO_SIM_", 8) != 0 && std::strncmp(*e, "OVO_REC_", 8) != 0 &&
        !setBy(*e, extra)) {
      env.emplace_back(*e);
    }
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// A terminal that hands over whole lines and turns ^C into SIGINT, but
// neither echoes the input nor rewrites line ends, so its transcript is the
// same bytes as through pipes.
termios lineTerminal() {
  termios t{};
  t.c_iflag = 0;
  // With output processing off, "\n" is not expanded to "\r\n", and the missing ECHO flag below
  // keeps typed answers out of the transcript.
  t.c_oflag = 0;
  t.c_cflag = CS8 | CREAD;
  t.c_lflag = ICANON | ISIG;
  // ISIG acts on this character: the byte 3 (^C) becomes SIGINT. ICANON does the same for VEOF,
  // where 4 (^D) marks the end of input.
  t.c_cc[VINTR] = 3;
  t.c_cc[VQUIT] = 28;
  t.c_cc[VERASE] = 127;
  t.c_cc[VKILL] = 21;
  t.c_cc[VEOF] = 4;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

}  // namespace

std::vector<std::string> emulatorPrefix() {
  std::vector<std::string> words;
  // Splits at white space only; quotes have no meaning, so no word can contain a space.
  std::istringstream in(REGISTER_TEST_EMULATOR);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

int promptlyMs() { return emulatorPrefix().empty() ? 1000 : 10000; }

ToolProcess::ToolProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         Terminal terminal, const ChildSetup& setup) {
  // A child that ends early must not take the test down with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // The emulator's words come first, so argp[0] is the emulator when there is one and the tool's
  // path becomes its argument. All strings are built before the fork, which leaves the child
  // little to do but exec. The ignored SIGPIPE set above is inherited through exec as well.
  std::vector<std::string> args = emulatorPrefix();
  args.insert(args.end(), argv.begin(), argv.end());
  std::vector<std::string> envWords = childEnvironment(env);
  std::vector<char*> argp = pointers(args);
  std::vector<char*> envp = pointers(envWords);

  if (terminal == Terminal::PseudoTerminal) {
    termios t = lineTerminal();
    int master = -1;
    // The child gets the terminal as standard input, output and error, so error text lands in
    // output_ here, while with pipes it goes to the test's own stderr. `setup` has no effect in
    // this branch.
    pid_ = forkpty(&master, nullptr, &t, nullptr);
    if (pid_ == 0) {
      execvpe(argp[0], argp.data(), envp.data());
      // _exit skips the exit handlers and stdio buffers copied from the test process. A failed
      // exec shows up as status 127 from finish().
      _exit(127);
    }
    inFd_ = master;
    // A second descriptor lets the input and output sides be closed separately, each once. The
    // terminal itself stays open until both are closed.
    outFd_ = dup(master);
  } else {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      // The pipe ends are copied to descriptors 0 and 1 before the originals are closed. The child
      // must not keep in[1]: holding a write end of its own input, it would never see the end of
      // input.
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      if (setup.closedInput) close(STDIN_FILENO);
      if (setup.fileSizeLimit >= 0) {
        const rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit), static_cast<rlim_t>(setup.fileSizeLimit)};
        // Limits survive exec, so the program starts with this one. 126 tells a refused limit from
        // a failed exec, 127.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      }
      // An ignored signal stays ignored across exec, whereas a handler would be reset, so this
      // setting reaches the program.
      if (setup.ignoreFileSizeSignal) std::signal(SIGXFSZ, SIG_IGN);
      execvpe(argp[0], argp.data(), envp.data());
      _exit(127);
    }
    // The parent drops the child's ends. If it kept out[1], reading outFd_ would never reach the
    // end after the child exits.
    close(in[0]);
    close(out[1]);
    inFd_ = in[1];
    outFd_ = out[0];
  }
  if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
}

// A failed ASSERT can leave a test while the tool still runs, so the child is killed here and then
// waited for, which leaves no zombie behind.
ToolProcess::~ToolProcess() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (inFd_ >= 0) close(inFd_);
  if (outFd_ >= 0) close(outFd_);
}

void ToolProcess::send(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // write() may take only part of the text, so the loop continues from `done`. If the child is
    // gone, the ignored SIGPIPE makes this return an error, which is reported as a failure.
    const ssize_t n = write(inFd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ADD_FAILURE() << "writing the tool's input: " << std::strerror(errno);
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

void ToolProcess::closeInput() {
  if (inFd_ >= 0) close(inFd_);
  // -1 marks the descriptor as closed, so that neither a second call nor the destructor closes a
  // number that may be in use again.
  inFd_ = -1;
}

void ToolProcess::closeOutput() {
  if (outFd_ >= 0) close(outFd_);
  outFd_ = -1;
}

void ToolProcess::signal(int signalNumber) { kill(pid_, signalNumber); }

bool ToolProcess::readSome(int timeoutMs) {
  if (outFd_ < 0) return false;
  pollfd fd{outFd_, POLLIN, 0};
  const int ready = poll(&fd, 1, timeoutMs);
  // A hang-up also makes poll() return 1; the read below then reports the end. Timeout and end
  // therefore look the same to the caller.
  if (ready <= 0) return false;
  char chunk[4096];
  const ssize_t n = read(outFd_, chunk, sizeof chunk);
  // A pseudo-terminal reports EIO once the child side is closed.
  if (n <= 0) return false;
  output_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

bool ToolProcess::waitFor(const std::string& tail) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  for (;;) {
    // Only the end of the output is compared, and it is checked before reading, so text that
    // already matches returns at once. The tail should be the last thing the tool prints before it
    // waits; if more text arrives in the same chunk, there is no match.
    if (output_.size() >= tail.size() &&
        output_.compare(output_.size() - tail.size(), tail.size(), tail) == 0) {
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Each read gets only the time that is left, so a slow trickle of output cannot stretch the
    // wait beyond kWaitMs.
    if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) {
      ADD_FAILURE() << "the tool's output does not end with [" << tail << "]; it is:\n" << output_;
      return false;
    }
  }
}

bool ToolProcess::running() {
  if (exited_) return false;
  // WNOHANG returns 0 while the child lives. The call that first sees the exit also reaps it, so
  // status_ must be kept and waitpid() not repeated.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return !exited_;
}

long ToolProcess::peakResidentKb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The prefix is 7 characters long; stol skips the padding and stops before the unit. Call this
    // while the child runs, because the memory lines are gone once it has exited.
    if (line.compare(0, 7, "VmHWM:\t") == 0) return std::stol(line.substr(7));
  }
  ADD_FAILURE() << "no VmHWM in /proc/" << pid_ << "/status";
  return -1;
}

// Reads to the end first, since a child blocked on a full pipe could not exit, then polls for the
// exit every 5 ms under the same deadline. Input is not closed, so a tool still waiting for an
// answer runs into the time limit.
int ToolProcess::finish() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  auto left = [&] {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now())
                                .count());
  };
  while (left() > 0 && readSome(left())) {
  }
  while (running() && left() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!exited_) {
    ADD_FAILURE() << "the tool did not end in time; its output:\n" << output_;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    exited_ = true;
    return -1;
  }
  // The exit status has a meaning only after a normal exit; death by a signal gives -1.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace register_tests
