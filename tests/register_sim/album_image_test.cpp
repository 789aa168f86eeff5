// The album image moved between the module and the host: round trip, size
// bound and the refusal of damaged images.
#include <functional>

#include "sim_test_support.h"

namespace {

using simtest::kAlbumBufferBytes;
using simtest::kT;
using simtest::users;

// The image layout, written here independently of the driver: "OVAL",
// version, user count, entry count (u32 little-endian each), per entry user
// ID, data ID and an 800-byte feature block, then a CRC-32 of all before it.
constexpr size_t kHeader = 16;
// One byte of user ID, one of data ID and 800 of features. Entry i therefore starts at kHeader + i
// * kEntry, which is 16, 818 and 1620 for the first three. Its data ID is one byte further on and
// its features begin two bytes further on.
constexpr size_t kEntry = 802;

// Bitwise reflected CRC-32 over the first n bytes: the register starts as all ones and is
// complemented at the end. n must not exceed v.size(), since the index is not checked.
uint32_t crc32(const std::vector<uint8_t>& v, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= v[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

uint32_t getU32(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | (uint32_t{v[at + 1]} << 8) | (uint32_t{v[at + 2]} << 16) | (uint32_t{v[at + 3]} << 24);
}

void putU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

// Rewrites the last four bytes with the CRC of everything before them, so v needs at least four
// bytes. A damage case that calls this passes the checksum, which leaves the altered field itself
// as the only reason for a refusal.
void resealCrc(std::vector<uint8_t>& v) { putU32(v, v.size() - 4, crc32(v, v.size() - 4)); }

class SimAlbumImage : public simtest::SimTest {
 protected:
  ovo::M7X220580 source_{1, KVZ_UART_BAUD_RATE_115200};
  ovo::M7X220580 target_{1, KVZ_UART_BAUD_RATE_115200};

  // The ASSERT leaves only this helper, so a failed add is reported but the calling test goes on.
  void add(ovo::M7X220580& m, uint8_t u, uint8_t d) { ASSERT_EQ(m.addUser(kT, u, d, image_), 0); }
};

TEST_F(SimAlbumImage, LayoutAndCrcOfASmallAlbum) {
  // User 7 goes in before user 1, so the ascending order checked below cannot come from the order
  // of the calls.
  add(source_, 7, 2);
  add(source_, 7, 9);
  add(source_, 1, 0);
  const std::vector<uint8_t> img = simtest::albumImage(source_);
  // 16 + 3 * 802 + 4 = 2426 bytes.
  ASSERT_EQ(img.size(), kHeader + 3 * kEntry + 4);
  EXPECT_EQ(std::string(img.begin(), img.begin() + 4), "OVAL");
  EXPECT_EQ(getU32(img, 4), 1u);
  EXPECT_EQ(getU32(img, 8), 2u);   // users
  EXPECT_EQ(getU32(img, 12), 3u);  // entries
  EXPECT_EQ(img[kHeader], 1);      // ascending (user, data ID)
  EXPECT_EQ(img[kHeader + 1], 0);
  EXPECT_EQ(img[kHeader + kEntry], 7);
  EXPECT_EQ(img[kHeader + kEntry + 1], 2);
  EXPECT_EQ(img[kHeader + 2 * kEntry + 1], 9);
  EXPECT_EQ(getU32(img, img.size() - 4), crc32(img, img.size() - 4));
  // Feature blocks depend on the pair: those of (7, 2) and (7, 9) differ.
  EXPECT_FALSE(std::equal(img.begin() + kHeader + kEntry + 2, img.begin() + kHeader + 2 * kEntry,
                          img.begin() + kHeader + 2 * kEntry + 2));
}

TEST_F(SimAlbumImage, RoundTripReplacesTheTargetAlbum) {
  add(source_, 0, 0);
  add(source_, 0, 8);
  add(source_, 42, 3);
  add(source_, 99, 9);
  add(target_, 5, 5);  // replaced, not merged
  const std::vector<uint8_t> img = simtest::albumImage(source_);
  ASSERT_EQ(target_.loadAlbumFromHost(kT, img.data(), static_cast<int32_t>(img.size())), 0);
  EXPECT_EQ(users(target_).ids, simtest::bytes({0, 42, 99}));
  // The byte mask has no bit for data IDs above 7: user 0 with 0 and 8 shows 0x01, user 42 with 3
  // shows 0x08, and user 99 with only 9 shows 0x00. Only the comparison of whole images can prove
  // that the high IDs arrived.
  EXPECT_EQ(users(target_).masks, simtest::bytes({0x01, 0x08, 0x00}));
  EXPECT_EQ(simtest::albumImage(target_), img);  // data IDs 8 and 9 came across too
}

TEST_F(SimAlbumImage, EmptyAlbumRoundTripEmptiesTheTarget) {
  add(target_, 5, 5);
  const std::vector<uint8_t> img = simtest::albumImage(source_);
  // With no entries the CRC follows the header directly, giving 20 bytes.
  ASSERT_EQ(img.size(), kHeader + 4);
  ASSERT_EQ(target_.loadAlbumFromHost(kT, img.data(), static_cast<int32_t>(img.size())), 0);
  EXPECT_TRUE(users(target_).ids.empty());
}

TEST_F(SimAlbumImage, FullAlbumFitsTheHostBufferAndLoads) {
  // The largest album has 100 * 10 = 1000 entries, so its image takes 16 + 802000 + 4 = 802020
  // bytes.
  for (int u = 0; u < 100; ++u)
    for (int d = 0; d < 10; ++d) add(source_, static_cast<uint8_t>(u), static_cast<uint8_t>(d));
  const std::vector<uint8_t> img = simtest::albumImage(source_);
  EXPECT_LE(img.size(), kAlbumBufferBytes);
  ASSERT_EQ(target_.loadAlbumFromHost(kT, img.data(), static_cast<int32_t>(img.size())), 0);
  EXPECT_EQ(simtest::albumImage(target_), img);
}

TEST_F(SimAlbumImage, NullBufferOrNegativeSizeIsAnInvalidArgument) {
  const std::vector<uint8_t> img = simtest::albumImage(source_);
  // An arbitrary value that shows the refused save does not write its size argument.
  int32_t size = 77;
  EXPECT_EQ(source_.saveAlbumToHost(kT, nullptr, size), -1);
  EXPECT_EQ(size, 77);
  // 20 is the size of a valid empty image, so the null pointer is what gets refused here.
  EXPECT_EQ(target_.loadAlbumFromHost(kT, nullptr, 20), -1);
  EXPECT_EQ(target_.loadAlbumFromHost(kT, img.data(), -1), -1);
}

// Each case damages the image of the album {1: data 0, 7: data 2 and 9}; the
// target keeps its own album {5: data 5}.
struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
};

// Offsets refer to the 2426-byte image with its entries at 16 (1:0), 818 (7:2) and 1620 (7:9).
// Cases without resealCrc leave a stale checksum or a wrong length. The resealed ones carry a
// matching checksum, so they need a check of their own: "repeated pair" turns 7:9 into a second
// 7:2, and "entry count wrapping" uses a count whose product with the entry size does not fit 32
// bits.
const Damage kDamages[] = {
    {"flipped header byte", [](auto& v) { v[9] ^= 0x01; }},
    {"flipped feature byte", [](auto& v) { v[kHeader + kEntry + 400] ^= 0x80; }},
    {"flipped CRC byte", [](auto& v) { v.back() ^= 0x10; }},
    {"last byte cut", [](auto& v) { v.pop_back(); }},
    {"one entry cut", [](auto& v) { v.resize(v.size() - kEntry); }},
    {"cut to the header", [](auto& v) { v.resize(kHeader); }},
    {"empty", [](auto& v) { v.clear(); }},
    {"bad magic", [](auto& v) { v[0] = 'X'; resealCrc(v); }},
    {"bad version", [](auto& v) { putU32(v, 4, 2); resealCrc(v); }},
    {"user count too low", [](auto& v) { putU32(v, 8, 1); resealCrc(v); }},
    {"entry count too high", [](auto& v) { putU32(v, 12, 4); resealCrc(v); }},
    {"entry count wrapping", [](auto& v) { putU32(v, 12, 0xFFFFFFFFu); resealCrc(v); }},
    {"user ID 100", [](auto& v) { v[kHeader + 2 * kEntry] = 100; resealCrc(v); }},
    {"data ID 10", [](auto& v) { v[kHeader + 2 * kEntry + 1] = 10; resealCrc(v); }},
    {"repeated pair", [](auto& v) { v[kHeader + 2 * kEntry + 1] = 2; resealCrc(v); }},
    {"extra bytes", [](auto& v) { v.insert(v.end() - 4, 3, 0); resealCrc(v); }},
    {"oversize", [](auto& v) { v.resize(816041); }},
};

TEST_F(SimAlbumImage, DamagedImagesAreRefusedAndTheAlbumKept) {
  add(source_, 1, 0);
  add(source_, 7, 2);
  add(source_, 7, 9);
  add(target_, 5, 5);
  const std::vector<uint8_t> good = simtest::albumImage(source_);
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> bad = good;
    d.apply(bad);
    // The same target serves all cases, so the album is checked after each one, where a change can
    // be traced to its case. clear() keeps the vector's storage, so the "empty" case tests size 0
    // rather than a null buffer and expects -4, not -1.
    EXPECT_EQ(target_.loadAlbumFromHost(kT, bad.data(), static_cast<int32_t>(bad.size())), -4);
    EXPECT_EQ(users(target_).ids, simtest::bytes({5}));
    // Data ID 5 is bit 5, hence 0x20.
    EXPECT_EQ(users(target_).masks, simtest::bytes({0x20}));
  }
}

}  // namespace
