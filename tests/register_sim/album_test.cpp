// The album rules of the simulated module: adding, replacing, deleting, the
// user-ID and data-ID ranges and the data-ID masks.
#include <cstring>

#include "sim_test_support.h"

namespace {

using simtest::kT;
using simtest::users;

class SimAlbum : public simtest::SimTest {
 protected:
  ovo::M7X220580 m_{1, KVZ_UART_BAUD_RATE_115200};

  // The int casts make a failure message show numbers, since a streamed uint8_t prints as a
  // character.
  void add(uint8_t u, uint8_t d) { ASSERT_EQ(m_.addUser(kT, u, d, image_), 0) << int(u) << ":" << int(d); }
};

TEST_F(SimAlbum, FreshModuleIsEmptyAndReportsItsVersion) {
  KVZ_VERSION v{};
  ASSERT_EQ(m_.getVersion(kT, v), 0);
  // Compares exactly the 12 characters of the name and so assumes nothing about a terminating
  // zero.
  EXPECT_EQ(std::memcmp(v.versionText, "KVZM7X220580", 12), 0);
  EXPECT_EQ(v.major, 1);
  EXPECT_EQ(v.minor, 0);
  EXPECT_EQ(v.release, 3);
  const uint32_t revision = v.revision;  // packed: no reference to the member
  EXPECT_EQ(revision, 20261222u);

  // Both vectors start non-empty and with different lengths, so the call has to clear each of them
  // itself.
  std::vector<uint8_t> ids{7, 7}, masks{1};
  ASSERT_EQ(m_.getRegisteredUsersInfo(kT, ids, masks), 0);
  EXPECT_TRUE(ids.empty());
  EXPECT_TRUE(masks.empty());
}

TEST_F(SimAlbum, AddsAndReplacesListingUsersAscendingWithTheirMasks) {
  add(3, 0);
  add(3, 2);
  add(1, 7);
  add(3, 2);  // replacing keeps one registration
  add(0, 0);
  std::vector<uint8_t> ids{9, 9, 9, 9}, masks{9, 9, 9, 9, 9};  // replaced, not appended to
  ASSERT_EQ(m_.getRegisteredUsersInfo(kT, ids, masks), 0);
  EXPECT_EQ(ids, simtest::bytes({0, 1, 3}));
  // User 3 holds data IDs 0 and 2, so 0x01 | 0x04 = 0x05, and user 1 holds 7, so 0x80. A second
  // registration of 3:2 cannot show in a mask, which has one bit per data ID.
  EXPECT_EQ(masks, simtest::bytes({0x01, 0x80, 0x05}));
}

TEST_F(SimAlbum, DataIdsEightAndNineRegisterButDoNotShowInTheByteMask) {
  add(5, 9);
  add(6, 8);
  add(6, 1);
  const simtest::Users u = users(m_);
  EXPECT_EQ(u.ids, simtest::bytes({5, 6}));
  // User 5 holds only data ID 9 and is still listed, with mask 0x00. A zero mask therefore does
  // not mean that the user has no data. User 6 shows just bit 1.
  EXPECT_EQ(u.masks, simtest::bytes({0x00, 0x02}));
  // The result 0, where an unregistered data ID would give -2, proves that 9 was stored. It was
  // the user's last one, so user 5 disappears.
  EXPECT_EQ(m_.deleteUserData(kT, 5, 9), 0);
  EXPECT_TRUE(users(m_).ids == simtest::bytes({6}));
}

TEST_F(SimAlbum, DeletingTheLastDataIdRemovesTheUser) {
  add(2, 0);
  add(2, 4);
  ASSERT_EQ(m_.deleteUserData(kT, 2, 0), 0);
  // Data ID 4 is left, hence 1 << 4 = 0x10.
  EXPECT_EQ(users(m_).masks, simtest::bytes({0x10}));
  ASSERT_EQ(m_.deleteUserData(kT, 2, 4), 0);
  EXPECT_TRUE(users(m_).ids.empty());
}

TEST_F(SimAlbum, DeleteUserAndDeleteAll) {
  add(1, 0);
  add(1, 3);
  add(4, 0);
  // One call removes both data IDs of user 1 and leaves user 4 alone.
  ASSERT_EQ(m_.deleteUser(kT, 1), 0);
  EXPECT_EQ(users(m_).ids, simtest::bytes({4}));
  add(8, 2);
  ASSERT_EQ(m_.deleteUserAll(kT), 0);
  EXPECT_TRUE(users(m_).ids.empty());
  EXPECT_EQ(m_.deleteUserAll(kT), 0);  // an empty album is no error
}

TEST_F(SimAlbum, HoldsUserIdsZeroToNinetyNine) {
  for (int u = 0; u < 100; ++u) add(static_cast<uint8_t>(u), static_cast<uint8_t>(u % 10));
  const simtest::Users u = users(m_);
  ASSERT_EQ(u.ids.size(), 100u);
  for (size_t i = 0; i < 100; ++i) {
    EXPECT_EQ(u.ids[i], i);
    // User 37 has data ID 7 and mask 0x80, while user 38 has data ID 8 and mask 0.
    EXPECT_EQ(u.masks[i], i % 10 < 8 ? 1u << (i % 10) : 0u);
  }
  EXPECT_EQ(m_.addUser(kT, 100, 0, image_), -1);
  EXPECT_EQ(users(m_).ids.size(), 100u);
}

// Refused calls, each on the album {3: data 0 and 2}, which they leave as it is.
struct Refusal {
  const char* what;
  // A plain function pointer is enough because the lambdas capture nothing. The image comes in as
  // a parameter, since a table outside the fixture cannot reach image_.
  int32_t (*call)(ovo::M7X220580&, KVZ_IMAGE&);
  int32_t code;
};

// The code tells the two kinds of refusal apart: -1 for an ID outside users 0 to 99 or data 0 to
// 9, and -2 for IDs in range that are not registered. Deleting data 0 of user 100 gives -1,
// although that user is not registered either.
const Refusal kRefusals[] = {
    {"add user 100", [](ovo::M7X220580& m, KVZ_IMAGE& i) { return m.addUser(kT, 100, 0, i); }, -1},
    {"add user 255", [](ovo::M7X220580& m, KVZ_IMAGE& i) { return m.addUser(kT, 255, 0, i); }, -1},
    {"add data 10", [](ovo::M7X220580& m, KVZ_IMAGE& i) { return m.addUser(kT, 3, 10, i); }, -1},
    {"delete user 100", [](ovo::M7X220580& m, KVZ_IMAGE&) { return m.deleteUser(kT, 100); }, -1},
    {"delete unregistered user", [](ovo::M7X220580& m, KVZ_IMAGE&) { return m.deleteUser(kT, 4); }, -2},
    {"delete data 10", [](ovo::M7X220580& m, KVZ_IMAGE&) { return m.deleteUserData(kT, 3, 10); }, -1},
    {"delete data of user 100", [](ovo::M7X220580& m, KVZ_IMAGE&) { return m.deleteUserData(kT, 100, 0); }, -1},
    {"delete unregistered data", [](ovo::M7X220580& m, KVZ_IMAGE&) { return m.deleteUserData(kT, 3, 1); }, -2},
    {"delete data of unregistered user",
     [](ovo::M7X220580& m, KVZ_IMAGE&) { return m.deleteUserData(kT, 0, 0); }, -2},
};

TEST_F(SimAlbum, RefusedCallsReturnTheirCodeAndChangeNothing) {
  add(3, 0);
  add(3, 2);
  // The cases share one module, so the album is compared after each call; 0x05 stands for data IDs
  // 0 and 2.
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.call(m_, image_), r.code);
    const simtest::Users u = users(m_);
    EXPECT_EQ(u.ids, simtest::bytes({3}));
    EXPECT_EQ(u.masks, simtest::bytes({0x05}));
  }
}

}  // namespace
