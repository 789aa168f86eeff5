// Settings entries 10 to 12: the face album between the module, a file on the
// host and the module's ROM. The host file holds the album image exactly as
// the driver delivers it, with nothing added.
//
// Host files are opened without blocking, so a named pipe without its other
// end cannot hold the tool. A save never truncates a regular file: the album
// goes into a temporary file beside it, which replaces the old file only
// once it is complete, so a failed write keeps the previous album.

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "run_state.h"

void HostFile::adopt(int fd) {
  close();
  fd_ = fd;
}

bool HostFile::close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

namespace {

// The longest path a system call takes, without its terminating zero.
constexpr std::size_t kPathLimit = PATH_MAX - 1;

// Opens without waiting for the other end of a named pipe or for a device.
// The descriptor stays non-blocking: a write to a device that is slow to take
// the album waits in writeAll, where an interrupt can end the wait.
int openWithoutBlocking(const std::string& path, int access) {
  return open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}

void printInvalidPath() {
  printSeparator();
  std::cout << "Invalid Path.\n";
  printSeparator();
}

// Asks for paths until `open` gives a descriptor for one. A line longer than
// a path can be, or holding a zero byte, names no file. Even after an
// interrupt the line is still read and tried once more; then the prompt gives
// up. At the end of input it gives up silently.
template <typename Open>
bool openByPathPrompt(RunState& run, const char* prompt, Open open) {
  do {
    std::cout << prompt;
    const LineRead got = readLine(run.path, kPathLimit);
    if (got == LineRead::kEnded) return false;
    if (got == LineRead::kLine && run.path.find('\0') == std::string::npos) run.file.adopt(open(run.path));
    if (!run.file.isOpen()) printInvalidPath();
  } while (!run.file.isOpen() && flag.load() == 1);
  return run.file.isOpen();
}

// Where entry 10 writes. A device is written in place. A regular file (or a
// new one) is written through `temporary`, in the same directory, which is
// then renamed over `target`, the file itself when the path is a symbolic
// link, so the link stays.
struct SavePlan {
  std::string target;     // empty: the descriptor is the device itself
  std::string temporary;
  mode_t mode = 0;        // permission bits the new file gets
  // Owner and group the new file keeps; -1 leaves the creator's.
  uid_t owner = static_cast<uid_t>(-1);
  gid_t group = static_cast<gid_t>(-1);
  bool made = false;      // `target` was made empty for this save
};

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The directory with every symbolic link resolved, so the temporary file's
// name stays short whatever way the path took.
bool resolve(const std::string& path, std::string& resolved) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return false;
  resolved = buffer;
  return true;
}

int createTemporary(const std::string& directory, SavePlan& plan) {
  plan.temporary = directory + (directory == "/" ? "" : "/") + ".m7x220580_album.XXXXXX";
  // mkostemp creates the file with O_CREAT | O_EXCL: never an existing one.
  const int fd = mkostemp(&plan.temporary[0], O_CLOEXEC);
  if (fd < 0) plan.temporary.clear();
  return fd;
}

// A descriptor to write the album to, or -1 when the path cannot take it.
int openForSave(const std::string& path, SavePlan& plan) {
  plan = SavePlan{};
  // Opened without creating or truncating: only to learn what is there and
  // whether this user may write it.
  int fd = openWithoutBlocking(path, O_WRONLY);
  struct stat link {};
  if (fd < 0 && errno == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // A link to a file not made yet: the file is made where the link points,
    // as an open for writing makes it, then replaced like any other; a failed
    // save removes it again.
    fd = openWithoutBlocking(path, O_WRONLY | O_CREAT);
    if (fd < 0) return -1;
    plan.made = true;
  }
  if (fd >= 0) {
    struct stat st {};
    const bool known = fstat(fd, &st) == 0;
    if (known && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) return fd;
    close(fd);
    // A named pipe, a socket: nothing to keep an album in.
    std::string file;
    if (!known || !S_ISREG(st.st_mode) || !resolve(path, file)) return -1;
    plan.target = file;
    plan.mode = st.st_mode & 07777;
    plan.owner = st.st_uid;
    plan.group = st.st_gid;
    const int temporary = createTemporary(directoryOf(file), plan);
    if (temporary < 0 && plan.made) unlink(file.c_str());
    return temporary;
  }
  if (errno != ENOENT) return -1;
  // A new file gets the permission bits of any file created here.
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string directory;
  if (name.empty() || !resolve(directoryOf(path), directory)) return -1;
  plan.target = directory + (directory == "/" ? "" : "/") + name;
  const mode_t mask = umask(0);
  umask(mask);
  plan.mode = static_cast<mode_t>(0666 & ~mask);
  return createTemporary(directory, plan);
}

// False when a write fails, or when an interrupt comes while a device that is
// not ready holds the album up.
bool writeAll(int fd, const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && waitForRoom(fd)) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void saveAlbumToHost(RunState& run) {
  const int32_t status =
      run.driver.saveAlbumToHost(kAlbumTransferTimeoutMs, run.album.data(), run.albumSize);
  if (status != 0) {
    printFailure("Failed to Save Album Data with error code : ", status);
    return;
  }
  // The size comes from the driver, which the board may replace with its own
  // build: a size the buffer cannot hold would write bytes it does not own.
  if (run.albumSize < 0 || static_cast<std::size_t>(run.albumSize) > run.album.size()) {
    std::cout << "Invalid Album Size Received.\n";
    return;
  }
  SavePlan plan;
  if (!openByPathPrompt(run, "Input File Path for save Album : ",
                        [&plan](const std::string& path) { return openForSave(path, plan); })) {
    return;
  }
  bool written = writeAll(run.file.fd(), run.album.data(), static_cast<std::size_t>(run.albumSize));
  if (!plan.target.empty()) {
    // The old file's owner and group, so a save by root leaves a user's
    // album that user's; then its permission bits, which a change of owner
    // may clear.
    if (fchown(run.file.fd(), plan.owner, plan.group) != 0) {
      // Not this user's to give away: the file stays the creator's.
    }
    written = written && fchmod(run.file.fd(), plan.mode) == 0 && fsync(run.file.fd()) == 0;
  }
  written = run.file.close() && written;
  if (!plan.target.empty()) {
    written = written && std::rename(plan.temporary.c_str(), plan.target.c_str()) == 0;
    if (!written) unlink(plan.temporary.c_str());
    if (!written && plan.made) unlink(plan.target.c_str());
  }
  if (!written) {
    std::cout << "Failed to write album file.\n";
    return;
  }
  std::cout << "Save Album Data successfully.\n";
}

void loadAlbumFromHost(RunState& run) {
  // Opened for reading and writing so that only a writable file is taken;
  // its content is not changed.
  if (!openByPathPrompt(run, "Input File Path from load Album : ", [](const std::string& path) {
        return openWithoutBlocking(path, O_RDWR);
      })) {
    return;
  }
  const int fd = run.file.fd();
  // A named pipe or a terminal has no length: lseek fails with -1.
  const off_t length = lseek(fd, 0, SEEK_END);
  bool complete = length >= 0 && lseek(fd, 0, SEEK_SET) == 0;
  if (length > static_cast<off_t>(kAlbumBufferBytes)) {
    run.file.close();
    std::cout << "Album file is too large.\n";
    return;
  }
  // The length is at most the buffer size here.
  const std::size_t wanted = complete ? static_cast<std::size_t>(length) : 0;
  std::size_t got = 0;
  while (complete && got < wanted) {
    const ssize_t n = read(fd, run.album.data() + got, wanted - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  complete = complete && got == wanted;
  run.file.close();
  if (!complete) {
    std::cout << "Failed to read album file.\n";
    return;
  }
  run.albumSize = static_cast<int32_t>(length);
  const int32_t status =
      run.driver.loadAlbumFromHost(kAlbumTransferTimeoutMs, run.album.data(), run.albumSize);
  if (status != 0) {
    printFailure("Failed to load album data with error code : ", status);
    return;
  }
  std::cout << "Load album data successfully.\n";
}

void saveAlbumToROM(RunState& run) {
  const int32_t status = run.driver.saveAlbumToROM(kTimeoutMs);
  if (status != 0) {
    printFailure("Failed to aave album to ROM memory with error code : ", status);
    return;
  }
  std::cout << "Save album to ROM memory successfully.\n";
}
