#include "console.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <limits>
#include <streambuf>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

std::atomic<int32_t> flag{1};
std::atomic<bool> isCinWaitState{false};

namespace {

static_assert(std::atomic<int32_t>::is_always_lock_free, "flag is shared with the signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "isCinWaitState is shared with the signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "the wake pipe is shared with the signal handler");

constexpr std::size_t kSeparatorWidth = 61;
constexpr std::size_t kInputChunk = 4096;

// Set by the handler when it interrupts takeSelectedInput. The handler also
// writes a byte into the wake pipe at every interrupt, so a poll that starts
// after the signal still sees it: no window in which it could be missed.
std::atomic<bool> abandonRequest{false};
std::atomic<int> wakeReadFd{-1};
std::atomic<int> wakeWriteFd{-1};

void drainWakePipe() {
  const int fd = wakeReadFd.load();
  if (fd < 0) return;
  char scratch[64];
  while (read(fd, scratch, sizeof scratch) > 0) {
  }
}

// Standard input read straight from its file descriptor, so that a waiting
// read can be abandoned, which a blocking std::cin cannot do without losing
// buffered answers. Every wait is a poll on standard input and the wake pipe.
class InputBuffer : public std::streambuf {
 public:
  bool ended() const { return ended_; }

  // No answer can come any more: what is buffered is dropped as well.
  void end() {
    ended_ = true;
    setg(chunk_, chunk_, chunk_);
    flag.store(0);
  }

  LineRead readLine(std::string& line, std::size_t limit) {
    line.clear();
    bool any = false;
    bool tooLong = false;
    for (;;) {
      // Dropping the rest of an over-long line gives up after an interrupt:
      // the line may never end.
      discarding_ = tooLong;
      if (tooLong && flag.load() != 1) break;
      if (gptr() == egptr() && traits_type::eq_int_type(underflow(), traits_type::eof())) break;
      char* begin = gptr();
      const std::size_t available = static_cast<std::size_t>(egptr() - begin);
      char* lineEnd = static_cast<char*>(std::memchr(begin, '\n', available));
      const std::size_t length = lineEnd != nullptr ? static_cast<std::size_t>(lineEnd - begin) : available;
      any = true;
      if (!tooLong && length > limit - line.size()) {
        tooLong = true;
        line.clear();
      }
      if (!tooLong) line.append(begin, length);
      setg(eback(), lineEnd != nullptr ? lineEnd + 1 : egptr(), egptr());
      if (lineEnd != nullptr) break;
    }
    discarding_ = false;
    if (tooLong) return LineRead::kTooLong;
    return any ? LineRead::kLine : LineRead::kEnded;
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (ended_) return traits_type::eof();
    for (;;) {
      if (!waitForInput()) return traits_type::eof();
      const ssize_t n = read(STDIN_FILENO, chunk_, sizeof chunk_);
      if (n > 0) {
        setg(chunk_, chunk_, chunk_ + n);
        return traits_type::to_int_type(*gptr());
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // End of input (or an unreadable descriptor): nothing can come any more.
      end();
      return traits_type::eof();
    }
  }

 private:
  // An interrupt abandons the read of takeSelectedInput and the discarding of
  // an over-long line; the other reads wait on.
  bool interrupted() const {
    if (isCinWaitState.load()) return abandonRequest.load();
    return discarding_ && flag.load() != 1;
  }

  // False when an interrupt gave the read up before input came.
  bool waitForInput() const {
    for (;;) {
      drainWakePipe();
      if (interrupted()) return false;
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeReadFd.load(), POLLIN, 0}};
      const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
      const int ready = poll(fds, count, -1);
      if (ready < 0 && errno != EINTR) return true;  // let read() report the descriptor's state
      if (ready > 0 && fds[0].revents != 0) return !interrupted();
    }
  }

  char chunk_[kInputChunk];
  bool ended_ = false;
  bool discarding_ = false;
};

InputBuffer& inputBuffer() {
  static InputBuffer buffer;
  return buffer;
}

std::istream& input() {
  static std::istream stream(&inputBuffer());
  return stream;
}

// Output is flushed before every read. Output that can no longer be written
// (a closed pipe) ends the run like the end of input.
void flushBeforeRead() {
  std::cout << std::flush;
  if (!std::cout) inputBuffer().end();
}

void printBanner(uint32_t low, uint32_t high) {
  printSeparator();
  std::cout << "Invalid choice. Please select from " << low << " to " << high << ".\n";
  printSeparator();
}

}  // namespace

void sig_handler(int signalNumber) {
  if (signalNumber != SIGINT && signalNumber != SIGTERM) return;
  const int savedErrno = errno;
  static const char kExit[] = "exit\n";
  ssize_t written = write(STDOUT_FILENO, kExit, sizeof kExit - 1);
  static_cast<void>(written);
  flag.store(0);
  if (isCinWaitState.load()) abandonRequest.store(true);
  const int fd = wakeWriteFd.load();
  if (fd >= 0) {
    written = write(fd, "x", 1);
    static_cast<void>(written);
  }
  errno = savedErrno;
}

void openStandardDescriptors() {
  // The lowest free descriptor is taken, so each open fills the gap checked.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = open("/dev/null", O_RDWR);
      if (opened >= 0 && opened != fd) close(opened);
    }
  }
}

void installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = sig_handler;
  sigemptyset(&action.sa_mask);
  // Restarting keeps output writes whole; every read of standard input and
  // every wait for a device to take the album is a poll(), which an
  // interrupt always ends, and no open blocks.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);

  int fds[2];
  if (pipe(fds) == 0) {
    for (int fd : fds) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    wakeReadFd.store(fds[0]);
    wakeWriteFd.store(fds[1]);
  }
}

bool takeSelectedInput(const std::string& prompt, uint32_t& value, uint32_t low, uint32_t high) {
  // Forget an interrupt that hit an earlier prompt; one that comes from here
  // on is seen either through isCinWaitState or through flag.
  drainWakePipe();
  abandonRequest.store(false);
  isCinWaitState.store(true);

  std::istream& in = input();
  bool answered = false;
  for (;;) {
    std::cout << prompt;
    flushBeforeRead();
    uint32_t number = 0;
    in >> number;
    const bool gotNumber = !in.fail();
    in.clear();
    if (!abandonRequest.load()) {
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      in.clear();
    }
    if (abandonRequest.load()) break;
    if (!gotNumber && inputBuffer().ended()) break;
    if (gotNumber && low <= number && number <= high) {
      value = number;
      answered = true;
      break;
    }
    printBanner(low, high);
    if (flag.load() != 1) break;
  }
  isCinWaitState.store(false);
  return answered;
}

LineRead readLine(std::string& line, std::size_t limit) {
  flushBeforeRead();
  return inputBuffer().readLine(line, limit);
}

void discardOneCharacter() {
  flushBeforeRead();
  std::istream& in = input();
  in.get();
  in.clear();
}

bool waitForRoom(int fd) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeReadFd.load(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    const int ready = poll(fds, count, -1);
    if (ready < 0 && errno == EINTR) continue;  // the handler's byte follows
    if (ready < 0) return true;                 // let write() report the descriptor's state
    if (count == 2 && fds[1].revents != 0) {
      drainWakePipe();
      return false;
    }
    if (fds[0].revents != 0) return true;
  }
}

void printSeparator() { std::cout << std::string(kSeparatorWidth, '*') << '\n'; }

void printTitleBlock(const char* title) {
  printSeparator();
  printSeparator();
  std::cout << title << '\n';
  printSeparator();
  printSeparator();
}

void printMenu(const char* title, std::initializer_list<const char*> items) {
  printTitleBlock(title);
  for (const char* item : items) std::cout << item << '\n';
  printSeparator();
}

void printFailure(const char* text, int32_t status) { std::cout << text << status << '\n'; }

void printClearScreen() {
  // Clear the screen, then put the cursor in the top left corner.
  static const char kClear[] = "\x1b[2J\x1b[1;1H";
  std::cout.write(kClear, sizeof kClear - 1);
}
