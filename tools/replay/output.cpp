/*
 * Builds each output in a temporary file beside its target and renames it into place, and draws a
 * one-line progress bar. The AtomicFile constructor creates the temporary file and enters its path
 * in a table that the signal handler walks. Write fills the file, and Commit flushes it, renames
 * it and frees its table slot; an AtomicFile destroyed before Commit unlinks its file instead. The
 * handler acts only once RemoveTemporaryFilesOnSignals has installed it.
 */
#include "output.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace qor_replay {

namespace {

// The temporary files open now, for the signal handler: fixed storage, so
// that the handler only reads memory and calls unlink.
constexpr int kMaxTemporary = 8;
constexpr size_t kMaxPath = 4096;
char g_temporary[kMaxTemporary][kMaxPath];
std::atomic<bool> g_used[kMaxTemporary];

// Returns the slot taken, or -1 when the path is too long or all slots are in use; the file then
// works as usual but is unknown to the signal handler.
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

void Unregister(int slot) {
  if (slot >= 0) g_used[slot] = false;
}

extern "C" void RemoveAndDie(int sig) {
  for (int i = 0; i < kMaxTemporary; ++i) {
    if (g_used[i]) unlink(g_temporary[i]);
  }
  // With the default action restored, raise ends the process by the signal itself, so the parent
  // sees a death by signal and not an exit status.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  signal(SIGINT, RemoveAndDie);
  signal(SIGTERM, RemoveAndDie);
}

AtomicFile::AtomicFile(const std::string& target, std::ostream& standardOut)
    : target_(target), standardOut_(standardOut) {
  if (target == "-") return;
  std::string pattern = target + ".tmp-XXXXXX";
  const int fd = mkstemp(&pattern[0]);
  if (fd < 0) throw std::runtime_error(target + ": cannot create: " + strerror(errno));
  temp_ = pattern;
  slot_ = Register(temp_);
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    close(fd);
    unlink(temp_.c_str());
    Unregister(slot_);
    throw std::runtime_error(target + ": cannot write: " + strerror(errno));
  }
}

AtomicFile::~AtomicFile() {
  // Commit sets file_ to null and slot_ to -1, so after it this destructor has nothing left to
  // undo.
  if (file_ != nullptr) {
    fclose(file_);
    unlink(temp_.c_str());
  }
  Unregister(slot_);
}

void AtomicFile::Write(const std::string& data) {
  if (file_ == nullptr) {
    standardOut_.write(data.data(), static_cast<std::streamsize>(data.size()));
    return;
  }
  if (fwrite(data.data(), 1, data.size(), file_) != data.size()) {
    throw std::runtime_error(target_ + ": cannot write: " + strerror(errno));
  }
}

void AtomicFile::Commit() {
  if (file_ == nullptr) {
    standardOut_.flush();
    return;
  }
  // The target takes the permissions a newly created file would get.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once.
  umask(mask);
  // mkstemp creates the file as 0600; a mask of 022 turns that into 0644. Flushing before the
  // rename catches a full disk while the old target is still in place.
  const bool ok = fchmod(fileno(file_), 0666 & ~mask) == 0 && fflush(file_) == 0;
  const int err = errno;
  fclose(file_);
  file_ = nullptr;
  const bool renamed = ok && rename(temp_.c_str(), target_.c_str()) == 0;
  // fclose and rename may change errno, so an earlier failure is reported from the saved err.
  const int why = ok ? errno : err;
  if (!renamed) unlink(temp_.c_str());
  Unregister(slot_);
  slot_ = -1;
  if (!renamed) throw std::runtime_error(target_ + ": cannot write: " + strerror(why));
}

void WriteWhole(const std::string& path, const std::string& data, std::ostream& standardOut) {
  AtomicFile f(path, standardOut);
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
  if (elapsed < 1.0 || duration<double>(now - lastDraw_).count() < 0.25) return;
  lastDraw_ = now;
  shown_ = true;
  const double rate = static_cast<double>(done) / elapsed;
  const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
  const int width = 30;
  // For example, 50 of 200 fills 7 of the 30 cells, as 7.5 is cut down.
  const int filled = total_ > 0 ? static_cast<int>(static_cast<double>(width) * static_cast<double>(done) / static_cast<double>(total_)) : 0;
  char line[160];
  snprintf(line, sizeof(line), "\r[%s%s] %llu/%llu %s, %.0f/s, %.0f s left\033[K",
           std::string(static_cast<size_t>(filled), '#').c_str(),
           std::string(static_cast<size_t>(width - filled), ' ').c_str(),
           static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_), unit_,
           rate, left);
  err_ << line << std::flush;
}

void Progress::Finish() {
  if (shown_) err_ << "\r\033[K" << std::flush;
  shown_ = false;
  enabled_ = false;
}

}  // namespace qor_replay
