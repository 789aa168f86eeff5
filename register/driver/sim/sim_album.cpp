/*
 * Turns the simulated module's album and settings into checksummed byte images and back, and keeps
 * them in a ROM file. The album image holds a header, one entry per registered user and data ID
 * pair, and a CRC; the ROM wraps that image behind a fixed header of settings and adds a CRC over
 * the whole. Saving builds the ROM in memory, writes it to a temporary file and renames that into
 * place. Loading checks each layer before decoding the next and assigns the caller's objects only
 * once everything has passed, so a failed load changes nothing.
 */
#include "sim_album.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovo {
namespace sim {
namespace {

constexpr uint8_t kImageMagic[4] = {'O', 'V', 'A', 'L'};
constexpr uint8_t kRomMagic[4] = {'O', 'V', 'R', 'M'};
// readRom accepts exactly this number, so a changed header layout needs a new one, and files
// written before are then refused.
constexpr uint32_t kRomVersion = 1;
constexpr size_t kRomHeaderBytes = 64;
constexpr size_t kMaxRomBytes = kRomHeaderBytes + kMaxImageBytes + kCrcBytes;

// Fixes the byte order as least significant first, whatever the host: 0x01020304 is stored as 04
// 03 02 01.
void putU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t getU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Negative settings keep their bit pattern: -1 is stored as FF FF FF FF and reads back as -1.
void putI32(uint8_t* p, int32_t v) { putU32(p, static_cast<uint32_t>(v)); }
int32_t getI32(const uint8_t* p) { return static_cast<int32_t>(getU32(p)); }

// Stand-in for the face features the module would compute: the same bytes for
// the same (user, data ID) every time, different bytes for different pairs.
void writeFeature(uint8_t userId, uint8_t dataId, uint8_t* out) {
  // The IDs change only the low 16 bits of the seed, so it is never zero; from zero the shifts and
  // XORs below would yield nothing but zeros.
  uint32_t state = 0x9E3779B9u ^ (uint32_t{userId} << 8 | dataId);
  for (size_t i = 0; i < kFeatureBytes; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    out[i] = static_cast<uint8_t>(state >> 24);
  }
}

bool hasData(uint16_t mask, uint8_t dataId) { return ((unsigned{mask} >> dataId) & 1u) != 0; }

bool hasMagic(const uint8_t* p, const uint8_t (&magic)[4]) { return std::memcmp(p, magic, 4) == 0; }

}  // namespace

// The common reflected CRC-32, one bit at a time: "123456789" gives 0xCBF43926. A change here
// makes every stored image and ROM read as damaged.
uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

uint32_t Album::userCount() const {
  uint32_t n = 0;
  for (uint16_t m : masks) n += m != 0 ? 1u : 0u;
  return n;
}

// Counts the same bits that writeAlbumImage turns into entries; readAlbumImage relies on this
// number matching the image's length.
uint32_t Album::entryCount() const {
  uint32_t n = 0;
  for (uint16_t m : masks)
    for (uint8_t d = 0; d < kDataIdCount; ++d) n += hasData(m, d) ? 1u : 0u;
  return n;
}

// The caller's buffer must hold the header, entryCount() entries and the CRC; no size is passed to
// check against. Returns the bytes written, CRC included. With mask 0x0005 for user 0 and 0x0002
// for user 3, the header says 2 users and 3 entries, in the order (0,0), (0,2), (3,1).
size_t writeAlbumImage(const Album& album, uint8_t* out) {
  std::memcpy(out, kImageMagic, 4);
  putU32(out + 4, kImageVersion);
  putU32(out + 8, album.userCount());
  putU32(out + 12, album.entryCount());
  size_t pos = kImageHeaderBytes;
  for (uint8_t u = 0; u < kUserIdCount; ++u) {
    for (uint8_t d = 0; d < kDataIdCount; ++d) {
      if (!hasData(album.masks[u], d)) continue;
      out[pos] = u;
      out[pos + 1] = d;
      writeFeature(u, d, out + pos + 2);
      pos += kEntryBytes;
    }
  }
  putU32(out + pos, crc32(out, pos));
  return pos + kCrcBytes;
}

int32_t readAlbumImage(const uint8_t* image, size_t size, Album& album) {
  // Must come first: the lower bound keeps the header reads inside the buffer and the subtraction
  // of kCrcBytes from wrapping.
  if (size < kImageHeaderBytes + kCrcBytes || size > kMaxImageBytes) return kErrDamagedImage;
  if (!hasMagic(image, kImageMagic) || getU32(image + 4) != kImageVersion) return kErrDamagedImage;
  const size_t body = size - kCrcBytes;
  if (crc32(image, body) != getU32(image + body)) return kErrDamagedImage;
  // The entry count must account for every byte, so a count that overflows
  // or disagrees with the size cannot pass.
  const uint32_t entries = getU32(image + 12);
  if (entries > uint32_t{kUserIdCount} * kDataIdCount ||
      kImageHeaderBytes + size_t{entries} * kEntryBytes != body)
    return kErrDamagedImage;

  Album loaded;
  // Entries may come in any order, but a repeated pair counts as damage. The feature bytes are
  // covered by the CRC and otherwise ignored, since writing an image generates them again.
  for (size_t e = 0; e < entries; ++e) {
    const uint8_t* entry = image + kImageHeaderBytes + e * kEntryBytes;
    const uint8_t u = entry[0];
    const uint8_t d = entry[1];
    if (u >= kUserIdCount || d >= kDataIdCount) return kErrDamagedImage;
    const uint16_t bit = static_cast<uint16_t>(1u << d);
    if ((loaded.masks[u] & bit) != 0) return kErrDamagedImage;
    loaded.masks[u] = static_cast<uint16_t>(loaded.masks[u] | bit);
  }
  if (loaded.userCount() != getU32(image + 8)) return kErrDamagedImage;
  album = loaded;
  return kOk;
}

std::vector<uint8_t> writeRom(const Album& album, const Settings& settings) {
  std::vector<uint8_t> rom(kMaxRomBytes);
  uint8_t* p = rom.data();
  std::memcpy(p, kRomMagic, 4);
  putU32(p + 4, kRomVersion);
  putU32(p + 8, settings.cameraAngle);
  const KVZ_THRESHOLD& t = settings.threshold;
  const int32_t values[] = {t.bodyThreshold, t.handThreshold, t.faceThreshold,
                            t.recognitionThreshold, settings.sizeRange.bodyMinSize,
                            settings.sizeRange.bodyMaxSize, settings.sizeRange.handMinSize,
                            settings.sizeRange.handMaxSize, settings.sizeRange.faceMinSize,
                            settings.sizeRange.faceMaxSize, settings.pose, settings.angle};
  // Twelve values of 4 bytes fill offsets 12 to 59, which leaves pos at 60 for the image size, the
  // header's last field. The order of values must match the fixed offsets in readRom.
  size_t pos = 12;
  for (int32_t v : values) {
    putI32(p + pos, v);
    pos += 4;
  }
  const size_t imageSize = writeAlbumImage(album, p + kRomHeaderBytes);
  putU32(p + pos, static_cast<uint32_t>(imageSize));
  const size_t body = kRomHeaderBytes + imageSize;
  // This CRC covers the header and the whole album image, including the image's own CRC, so it has
  // to be computed after the image size is in place.
  putU32(p + body, crc32(p, body));
  rom.resize(body + kCrcBytes);
  return rom;
}

bool readRom(const std::vector<uint8_t>& rom, Album& album, Settings& settings) {
  if (rom.size() < kRomHeaderBytes + kCrcBytes || rom.size() > kMaxRomBytes) return false;
  const uint8_t* p = rom.data();
  if (!hasMagic(p, kRomMagic) || getU32(p + 4) != kRomVersion) return false;
  const size_t body = rom.size() - kCrcBytes;
  if (crc32(p, body) != getU32(p + body)) return false;
  const uint32_t cameraAngle = getU32(p + 8);
  // The camera angle takes four bytes in the file but one in Settings, so a larger value is
  // refused rather than cut. The stored image size must account for all bytes between header and
  // CRC.
  if (cameraAngle > 0xFFu || kRomHeaderBytes + size_t{getU32(p + 60)} != body) return false;

  Album loadedAlbum;
  if (readAlbumImage(p + kRomHeaderBytes, body - kRomHeaderBytes, loadedAlbum) != kOk) return false;
  Settings s;
  s.cameraAngle = static_cast<uint8_t>(cameraAngle);
  s.threshold = {getI32(p + 12), getI32(p + 16), getI32(p + 20), getI32(p + 24)};
  s.sizeRange = {getI32(p + 28), getI32(p + 32), getI32(p + 36),
                 getI32(p + 40), getI32(p + 44), getI32(p + 48)};
  s.pose = getI32(p + 52);
  s.angle = getI32(p + 56);
  album = loadedAlbum;
  settings = s;
  return true;
}

bool loadRomFile(const std::string& path, Album& album, Settings& settings) {
  // Without blocking: a named pipe with no writer must not hold the driver.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Checks the opened descriptor, not the path, so the file examined is the one read below.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  // One byte more than the largest ROM, so an oversized file reads as damaged.
  std::vector<uint8_t> rom(kMaxRomBytes + 1);
  size_t got = 0;
  bool readError = false;
  while (got < rom.size()) {
    const ssize_t n = read(fd, rom.data() + got, rom.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file and is the normal way out; a negative result discards what was read
    // so far.
    if (n <= 0) {
      readError = n < 0;
      break;
    }
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (readError) return false;
  rom.resize(got);
  return readRom(rom, album, settings);
}

int32_t saveRomFile(const std::string& path, const Album& album, const Settings& settings) {
  // Only a regular file (or none) is the module's to replace: a symbolic
  // link, a device or a named pipe at the path stays as it is.
  struct stat st {};
  // If something exists at the path, it must be a regular file; if lstat fails, only ENOENT,
  // meaning nothing is there yet, lets the save go on.
  if (lstat(path.c_str(), &st) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT) return kErrRomWrite;
  const std::vector<uint8_t> rom = writeRom(album, settings);
  // The temporary file sits beside the target, so the rename stays within one directory and
  // replaces the old ROM in a single step.
  const std::string temp = path + ".tmp." + std::to_string(static_cast<long>(getpid()));
  // O_EXCL: whatever already has that name, a planted link included, is
  // neither followed nor replaced.
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return kErrRomWrite;
  bool ok = true;
  for (size_t done = 0; ok && done < rom.size();) {
    const ssize_t n = write(fd, rom.data() + done, rom.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The calls stand left of && so that both run even after a failed write: the descriptor is
  // always closed. The data is synced before the rename, so the new name does not point to
  // unwritten contents.
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return kErrRomWrite;
  }
  return kOk;
}

}  // namespace sim
}  // namespace ovo
