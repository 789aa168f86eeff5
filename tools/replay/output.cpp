/*
 * Turns an output path into a checked target, writes to it, and puts finished files in place by
 * renaming. CheckOutput classifies the path, the OutputFile constructor opens a descriptor to suit
 * that class, and then Write, Finish and CommitAll run in that order. Write errors go through
 * Fail, which discards the temporary file before it throws. Names of temporary files and backups
 * also sit in a global slot table, which the signal handler reads. Progress is independent of all
 * this and draws on its own stream.
 */
#include "output.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor_replay {

namespace {

// The temporary files and backups that exist now, for the signal handler:
// fixed storage, so that the handler only reads memory and calls unlink.
constexpr int kMaxTemporary = 16;
constexpr size_t kMaxPath = 4096;
char g_temporary[kMaxTemporary][kMaxPath];
std::atomic<bool> g_used[kMaxTemporary];

// Claims a free slot with a compare-and-swap and copies the path with its final zero. Returns -1
// when the path does not fit or all 16 slots are taken; the file is then still written, but a
// signal does not remove it.
int Register(const std::string& path) {
  if (path.size() >= kMaxPath) return -1;
  for (int i = 0; i < kMaxTemporary; ++i) {
    bool expected = false;
    if (g_used[i].compare_exchange_strong(expected, true)) {
      memcpy(g_temporary[i], path.c_str(), path.size() + 1);
      return i;
    }
  }
  return -1;
}

// Accepts the -1 of a failed or absent registration, so callers need no test of their own.
void Unregister(int slot) {
  if (slot >= 0) g_used[slot] = false;
}

extern "C" void RemoveAndDie(int sig) {
  for (int i = 0; i < kMaxTemporary; ++i) {
    if (g_used[i]) unlink(g_temporary[i]);
  }
  // XCPU would dump core by default; the others end the process as the
  // signal does, which a shell reports as 128 + its number.
  if (sig == SIGXCPU) _exit(128 + sig);
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

// Compares the spelling only. CheckOutput asks this before it follows links, because /dev/stdout
// may itself be a link.
bool IsStandardOutput(const std::string& path) {
  return path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

// "out/a.svg" gives "out", "/a.svg" gives "/", and a bare "a.svg" gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a chain of symbolic links ends at (itself when it is none); the
// end may not exist yet.
std::string FollowLinks(const std::string& path) {
  std::string p = path;
  // The limit of 40 hops ends a cycle of links, which would otherwise loop for ever.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[PATH_MAX];
    const ssize_t n = readlink(p.c_str(), buf, sizeof(buf) - 1);
    if (n <= 0) return p;
    std::string link(buf, static_cast<size_t>(n));
    // A relative link counts from the folder that holds the link, not from the working directory:
    // "out/a" pointing to "b/c" becomes "out/b/c".
    if (link[0] != '/') {
      const size_t slash = p.rfind('/');
      link = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + link;
    }
    p = link;
  }
  throw OutputRefused(path + ": too many levels of symbolic links");
}

void CheckFolder(const std::string& path, const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) {
    throw OutputRefused(path + ": the folder " + folder + " does not exist");
  }
  if (!S_ISDIR(st.st_mode)) throw OutputRefused(path + ": " + folder + " is not a folder");
  // Creating the temporary file and renaming it both change the folder's entries, which takes
  // write and search permission on the folder.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    throw OutputRefused(path + ": cannot write in the folder " + folder + ": " + strerror(errno));
  }
}

// The path a file not made yet will have, its folder's links resolved.
std::string FuturePath(const std::string& file) {
  char buf[PATH_MAX];
  const std::string folder = FolderOf(file);
  // realpath is asked about the folder because the file itself is not there yet. If that fails,
  // the path is compared as it stands.
  if (realpath(folder.c_str(), buf) == nullptr) return file;
  const size_t slash = file.rfind('/');
  return std::string(buf) + "/" + (slash == std::string::npos ? file : file.substr(slash + 1));
}

// Existing files are compared by device and inode, so two hard links to one file count as the
// same. Files not made yet have no inode and are compared by resolved path.
bool SameFile(const OutputTarget& a, const OutputTarget& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.dev == b.dev && a.ino == b.ino;
  return FuturePath(a.file) == FuturePath(b.file);
}

// 0 when all was written, else the errno of the failure.
int WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    // write may take only part of the data, so the loop goes on from where it stopped. A signal
    // that interrupts it before any byte is written just repeats the call.
    const ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a write that accepts nothing would repeat for ever.
    if (w == 0) return EIO;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

constexpr size_t kBufferBytes = 1 << 16;

}  // namespace

OutputTarget CheckOutput(const std::string& path) {
  OutputTarget t;
  t.path = path;
  if (path.empty()) throw OutputRefused("an output path is empty");
  if (IsStandardOutput(path)) {
    t.kind = OutputKind::kStandardOutput;
    return t;
  }
  t.file = FollowLinks(path);
  struct stat st;
  if (lstat(t.file.c_str(), &st) != 0) {
    // Only a missing file is acceptable here; the kind then stays kReplace and exists stays false.
    // Other errors, such as an unreadable folder on the way, refuse the path.
    if (errno != ENOENT) throw OutputRefused(path + ": " + strerror(errno));
    CheckFolder(path, FolderOf(t.file));
    return t;
  }
  t.exists = true;
  t.dev = st.st_dev;
  t.ino = st.st_ino;
  if (S_ISREG(st.st_mode)) {
    // The folder's permissions are what count, since the old file is replaced by a rename and not
    // opened for writing.
    CheckFolder(path, FolderOf(t.file));
  } else if (S_ISCHR(st.st_mode)) {
    t.kind = OutputKind::kInPlace;
    if (access(t.file.c_str(), W_OK) != 0) throw OutputRefused(path + ": cannot write: " + strerror(errno));
  } else if (S_ISFIFO(st.st_mode)) {
    t.kind = OutputKind::kFifo;
  } else if (S_ISDIR(st.st_mode)) {
    throw OutputRefused(path + ": is a folder, not a file");
  } else if (S_ISBLK(st.st_mode)) {
    throw OutputRefused(path + ": is a block device; not written");
  } else {
    throw OutputRefused(path + ": is a socket; not written");
  }
  return t;
}

void CheckOutputs(const std::vector<NamedOutput>& outputs, const std::vector<std::string>& inputs) {
  std::vector<std::pair<const NamedOutput*, OutputTarget>> seen;
  for (const NamedOutput& o : outputs) {
    if (o.path.empty()) continue;
    const OutputTarget t = CheckOutput(o.path);
    // Each new target is compared with all earlier ones, so every pair is checked once.
    for (const auto& s : seen) {
      const std::string both = s.first->option + " " + s.first->path + " and " + o.option + " " + o.path;
      if (t.kind == OutputKind::kStandardOutput && s.second.kind == OutputKind::kStandardOutput) {
        throw OutputRefused(both + " both write to standard output");
      }
      // A device may well take two outputs (/dev/null); a file cannot.
      if (t.kind != OutputKind::kStandardOutput && t.kind != OutputKind::kInPlace &&
          s.second.kind == t.kind && SameFile(s.second, t)) {
        throw OutputRefused(both + " are the same file");
      }
    }
    for (const std::string& in : inputs) {
      struct stat st;
      // Standard output and files not made yet have exists false, so they cannot match an input.
      // Devices are let through, as one may be read and written in the same run.
      if (in.empty() || in == "-" || !t.exists || t.kind == OutputKind::kInPlace) continue;
      // stat follows links, so an input reached through a symbolic link is recognised too.
      if (stat(in.c_str(), &st) == 0 && st.st_dev == t.dev && st.st_ino == t.ino) {
        throw OutputRefused(o.option + " " + o.path + ": is the input " + in + "; not written");
      }
    }
    seen.emplace_back(&o, t);
  }
}

void RemoveTemporaryFilesOnSignals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = RemoveAndDie;
  sigemptyset(&sa.sa_mask);
  // All handled signals are blocked while the handler runs, so a second one cannot interrupt the
  // cleaning up.
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU}) {
    sigaddset(&sa.sa_mask, sig);
  }
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU}) {
    sigaction(sig, &sa, nullptr);
  }
}

OutputFile::OutputFile(const std::string& path, std::ostream& standardOut)
    : target_(CheckOutput(path)), standardOut_(standardOut) {
  const std::string& file = target_.file;
  switch (target_.kind) {
    case OutputKind::kStandardOutput:
      return;
    case OutputKind::kInPlace:
      // There is no O_CREAT, as the device was found to exist. O_NOCTTY keeps a terminal opened
      // here from becoming the controlling one.
      fd_ = open(file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) throw std::runtime_error(path + ": cannot open: " + strerror(errno));
      return;
    case OutputKind::kFifo: {
      // Without a reader the open would wait for ever: it fails at once.
      fd_ = open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0 && errno == ENXIO) throw std::runtime_error(path + ": a named pipe without a reader");
      if (fd_ < 0) throw std::runtime_error(path + ": cannot open: " + strerror(errno));
      const int flags = fcntl(fd_, F_GETFL);
      // Blocking mode comes back after the open. Otherwise a full pipe would give EAGAIN, which
      // WriteAll reports as a failure instead of waiting for the reader.
      if (flags >= 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
      return;
    }
    case OutputKind::kReplace:
      break;
  }
  std::string pattern = file + ".tmp-XXXXXX";
  // mkostemp puts the chosen name into pattern itself. The file lies beside its target because
  // rename works only within one file system.
  fd_ = mkostemp(&pattern[0], O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(path + ": cannot create a file beside it: " + strerror(errno));
  temp_ = pattern;
  slot_ = Register(temp_);
  // The new file keeps the old one's permission bits and, where the user
  // may give them, its owner and group; a new one gets what the umask gives.
  struct stat st;
  if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // The owner is set before the mode, since changing it may clear the set-user-ID and
    // set-group-ID bits. The second attempt leaves the owner alone (-1) and sets only the group.
    if (fchown(fd_, st.st_uid, st.st_gid) != 0 && fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0) {
      // Not allowed: the file becomes the user's, as any file it writes.
    }
    // Fail must do the cleaning here, because a destructor does not run for an object whose
    // constructor throws.
    if (fchmod(fd_, st.st_mode & 07777) != 0) Fail("cannot set the permissions of", errno);
  } else {
    // The umask can only be read by setting it, so it is put back at once. With a umask of 022 the
    // file gets 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_, 0666 & ~mask) != 0) Fail("cannot set the permissions of", errno);
  }
}

OutputFile::~OutputFile() { Discard(); }

// May be called repeatedly, as each member is reset once dealt with. The file is unlinked before
// its slot is freed, so a signal in between still finds it listed. After a commit temp_ is empty
// and nothing is removed.
void OutputFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  Unregister(slot_);
  slot_ = -1;
}

// Takes the error as a value, because close and unlink in Discard may overwrite errno.
void OutputFile::Fail(const char* what, int err) {
  Discard();
  const std::string name = target_.kind == OutputKind::kStandardOutput ? "standard output" : target_.path;
  throw std::runtime_error(name + ": " + what + ": " + strerror(err));
}

void OutputFile::Write(const std::string& data) { Write(data.data(), data.size()); }

void OutputFile::Write(const char* data, size_t size) {
  if (finished_) throw std::logic_error("write after finish");
  if (target_.kind == OutputKind::kStandardOutput) {
    // Streams do not promise to set errno. Clearing it first keeps an old error out of the
    // message, and EIO stands in when none was set.
    errno = 0;
    standardOut_.write(data, static_cast<std::streamsize>(size));
    if (!standardOut_) Fail("cannot write", errno != 0 ? errno : EIO);
    return;
  }
  // With 60000 bytes buffered, another 10000 would pass 65536, so the buffer is written first. A
  // block of 65536 or more then finds the buffer empty and goes out directly, still in order.
  if (buffer_.size() + size > kBufferBytes) Flush();
  if (size >= kBufferBytes) {
    const int err = WriteAll(fd_, data, size);
    if (err != 0) Fail("cannot write", err);
    return;
  }
  buffer_.append(data, size);
}

void OutputFile::Flush() {
  const int err = WriteAll(fd_, buffer_.data(), buffer_.size());
  // The buffer is emptied before the error is thrown, so the same bytes are not written twice.
  buffer_.clear();
  if (err != 0) Fail("cannot write", err);
}

void OutputFile::Finish() {
  // CommitAll calls Finish again on files the caller has already finished; that second call does
  // nothing.
  if (finished_) return;
  finished_ = true;
  if (target_.kind == OutputKind::kStandardOutput) {
    errno = 0;
    standardOut_.flush();
    if (!standardOut_) Fail("cannot write", errno != 0 ? errno : EIO);
    return;
  }
  Flush();
  const int fd = fd_;
  // The descriptor is forgotten before close, so that Discard does not close it again when close
  // reports an error.
  fd_ = -1;
  if (close(fd) != 0) Fail("cannot write", errno);
}

void OutputFile::Commit() { CommitAll({this}); }

namespace {

struct Replaced {
  OutputFile* file;
  std::string target;
  std::string backup;  // empty: there was no file before
  int slot;
};

// The files already renamed get their old content back.
void Restore(const std::vector<Replaced>& done) {
  for (auto r = done.rbegin(); r != done.rend(); ++r) {
    // A target without a backup did not exist before, so undoing its rename means removing it.
    if (!r->backup.empty()) {
      rename(r->backup.c_str(), r->target.c_str());
    } else {
      unlink(r->target.c_str());
    }
    Unregister(r->slot);
  }
}

// A second name for the old file, so that it can come back.
std::string Backup(const std::string& file) {
  for (int n = 0; n < 100; ++n) {
    std::string name = file + ".old-" + std::to_string(getpid()) + "-" + std::to_string(n);
    // link does not overwrite, so a taken name gives EEXIST and the next number is tried:
    // "a.svg.old-1234-0", then "a.svg.old-1234-1". An empty result means failure, with the reason
    // in errno.
    if (link(file.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) break;
  }
  return std::string();
}

}  // namespace

void CommitAll(const std::vector<OutputFile*>& files) {
  // All files are flushed and closed before the first rename, so a full disk shows up while every
  // target is still untouched.
  for (OutputFile* f : files) f->Finish();
  size_t replacing = 0;
  for (OutputFile* f : files) replacing += f->target_.kind == OutputKind::kReplace ? 1 : 0;
  std::vector<Replaced> done;
  for (OutputFile* f : files) {
    if (f->target_.kind != OutputKind::kReplace) continue;
    const std::string& target = f->target_.file;
    Replaced r{f, target, std::string(), -1};
    struct stat st;
    // With several files, each old one is kept until all are in place.
    if (replacing > 1 && lstat(target.c_str(), &st) == 0) {
      r.backup = Backup(target);
      if (r.backup.empty()) {
        // Saved first, as the renames and unlinks in Restore may change errno.
        const int err = errno;
        Restore(done);
        f->Fail("cannot keep the old file while replacing it", err);
      }
      r.slot = Register(r.backup);
    }
    if (rename(f->temp_.c_str(), target.c_str()) != 0) {
      const int err = errno;
      if (!r.backup.empty()) unlink(r.backup.c_str());
      Unregister(r.slot);
      Restore(done);
      f->Fail("cannot write", err);
    }
    // After the rename the temporary name no longer exists. Clearing the slot and temp_ stops the
    // destructor from trying to remove it.
    Unregister(f->slot_);
    f->slot_ = -1;
    f->temp_.clear();
    done.push_back(r);
  }
  // Every target is in place now, so the old contents are given up.
  for (const Replaced& r : done) {
    if (!r.backup.empty()) unlink(r.backup.c_str());
    Unregister(r.slot);
  }
}

// If Write or Commit throws, the destructor of f clears up.
void WriteWhole(const std::string& path, const std::string& data, std::ostream& standardOut) {
  OutputFile f(path, standardOut);
  f.Write(data);
  f.Commit();
}

Progress::Progress(std::ostream& err, bool enabled, uint64_t total, const char* unit,
                   Clock::time_point start)
    : err_(err), enabled_(enabled), total_(total), unit_(unit), start_(start), lastDraw_(start) {}

void Progress::Draw(uint64_t done, Clock::time_point now) {
  if (!enabled_) return;
  using std::chrono::duration;
  const double elapsed = duration<double>(now - start_).count();
  // Nothing is drawn in the first second, and then at most four times a second.
  if (elapsed < 1.0 || duration<double>(now - lastDraw_).count() < 0.25) return;
  lastDraw_ = now;
  shown_ = true;
  const double rate = static_cast<double>(done) / elapsed;
  const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
  const int width = 30;
  // The bar has 30 places: 150 done of 600 gives 7.5, cut to 7. Both the bar and the time left
  // need done to be no greater than total_.
  const int filled = total_ > 0 ? static_cast<int>(static_cast<double>(width) * static_cast<double>(done) / static_cast<double>(total_)) : 0;
  char line[160];
  snprintf(line, sizeof(line), "\r[%s%s] %llu/%llu %s, %.0f/s, %.0f s left\033[K",
           std::string(static_cast<size_t>(filled), '#').c_str(),
           std::string(static_cast<size_t>(width - filled), ' ').c_str(),
           static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_), unit_,
           rate, left);
  err_ << line << std::flush;
}

// Erases the line only if one was drawn, and silences later calls to Draw. The destructor calls it
// again without effect.
void Progress::Finish() {
  if (shown_) err_ << "\r\033[K" << std::flush;
  shown_ = false;
  enabled_ = false;
}

}  // namespace qor_replay
