// The simulated module's memory: its face album, its settings, the album
// image it exchanges with the host and the ROM file it persists both in.
#ifndef OVO_SIM_ALBUM_H
#define OVO_SIM_ALBUM_H

#include <ovo/M7X220580.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ovo {
namespace sim {

// Driver status codes of the simulated module.
//   0  success
//  -1  invalid argument: user ID above 99, data ID above 9, null buffer,
//      negative size, a baud rate that is not one of the six
//  -2  not found: deleting a user or data ID that is not registered
//  -4  damaged album image: wrong size, magic, version or CRC, an ID out of
//      range, a repeated (user, data ID) pair or a wrong user count
//  -5  the ROM file could not be written
// There is no album-full code: user IDs 0 to 99 already bound the album to
// its capacity of 100 users.
enum Status : int32_t {
  kOk = 0,
  kErrArgument = -1,
  kErrNotFound = -2,
  kErrDamagedImage = -4,
  kErrRomWrite = -5
};

constexpr uint8_t kUserIdCount = 100;  // user IDs 0 to 99
constexpr uint8_t kDataIdCount = 10;   // data IDs 0 to 9 per user

// Album image layout (all integers little-endian):
//   header:  magic "OVAL", format version (u32), user count (u32),
//            entry count (u32)
//   entries: per registered (user, data ID), ascending: user ID (u8),
//            data ID (u8), face-feature block of kFeatureBytes
//   trailer: CRC-32 (IEEE) over everything before it
// With 100 users x 10 data IDs this is 802020 bytes, below the host's
// 816040-byte album buffer.
constexpr uint32_t kImageVersion = 1;
constexpr size_t kImageHeaderBytes = 16;
constexpr size_t kFeatureBytes = 800;
constexpr size_t kEntryBytes = 2 + kFeatureBytes;
constexpr size_t kCrcBytes = 4;
constexpr size_t kMaxImageBytes =
    kImageHeaderBytes + size_t{kUserIdCount} * kDataIdCount * kEntryBytes + kCrcBytes;
constexpr size_t kHostAlbumLimit = 816040;
static_assert(kMaxImageBytes <= kHostAlbumLimit, "a full album fits the host's album buffer");

uint32_t crc32(const uint8_t* data, size_t size);

// Registered data IDs per user: bit n of masks[u] set = data ID n of user u.
// A user is registered while at least one of its bits is set.
struct Album {
  std::array<uint16_t, kUserIdCount> masks{};

  uint32_t userCount() const;
  uint32_t entryCount() const;
};

// The writable settings, held exactly as they were set.
struct Settings {
  uint8_t cameraAngle = 0;
  KVZ_THRESHOLD threshold{500, 500, 500, 500};
  KVZ_SIZERANGE sizeRange{40, 1000, 40, 1000, 40, 1000};
  int32_t pose = 1;
  int32_t angle = 0;
};

// Writes the album image into out (at most kMaxImageBytes) and returns its size.
size_t writeAlbumImage(const Album& album, uint8_t* out);

// Parses an album image; on any damage returns kErrDamagedImage and leaves
// album untouched.
int32_t readAlbumImage(const uint8_t* image, size_t size, Album& album);

// The ROM file: magic "OVRM", version (u32), the settings (camera-angle code
// as u32, then the threshold, the size range, pose and angle as i32), the
// album image length (u32) and the album image, then a CRC-32 over all of it.
std::vector<uint8_t> writeRom(const Album& album, const Settings& settings);

// Parses a ROM file's bytes; false (and nothing changed) when it is damaged.
bool readRom(const std::vector<uint8_t>& rom, Album& album, Settings& settings);

// Loads the ROM file at path; false when missing, unreadable, not a regular
// file or damaged.
bool loadRomFile(const std::string& path, Album& album, Settings& settings);

// Replaces the ROM file at path: writes a temporary file beside it and renames
// it over the old one, so a reader sees either the old or the new file whole
// and a failed write keeps the old one. kErrRomWrite, with nothing changed,
// when the path holds something other than a regular file or the temporary
// file's name is taken.
int32_t saveRomFile(const std::string& path, const Album& album, const Settings& settings);

}  // namespace sim
}  // namespace ovo

#endif  // OVO_SIM_ALBUM_H
