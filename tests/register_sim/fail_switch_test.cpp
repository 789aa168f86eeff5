// The failure switch OVO_SIM_FAIL: every-call and N-th-call rules, their
// codes, no effect of a failed call, and malformed entries ignored.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "sim_test_support.h"

namespace {

using simtest::kAlbumBufferBytes;
using simtest::kT;
using simtest::users;

class SimFailSwitch : public simtest::SimTest {
 protected:
  // The last argument makes setenv overwrite, so each call replaces the whole rule list instead of
  // adding to it.
  void fail(const char* rules) { setenv("OVO_SIM_FAIL", rules, 1); }
};

// One succeeding call per method, on a module holding user 1 with data ID 0.
struct MethodCall {
  const char* name;
  std::function<int32_t(ovo::M7X220580&)> call;
};

// The table's lambdas capture nothing, so the image, the buffer and its size have to be globals.
// An image of zero size with no pixels is enough for addUser to return 0 in these tests.
KVZ_IMAGE g_image{0, 0, nullptr};
// Shared by the save and load entries of the table. A save there comes from a module freshly
// loaded from the ROM, so it puts the same one-user album back and a later load still finds a
// valid image.
uint8_t g_buffer[kAlbumBufferBytes];
// Read when the load entry runs, not when the table is built, so that entry needs an earlier
// saveAlbumToHost to have set it.
int32_t g_imageSize = 0;  // of the album image in g_buffer

// The names double as rule names in OVO_SIM_FAIL, so they must match the driver's method names
// exactly. Order does not matter, because each entry is called on a module of its own.
const MethodCall kMethods[] = {
    {"getVersion", [](ovo::M7X220580& m) { KVZ_VERSION v; return m.getVersion(kT, v); }},
    {"getRegisteredUsersInfo",
     [](ovo::M7X220580& m) { std::vector<uint8_t> a, b; return m.getRegisteredUsersInfo(kT, a, b); }},
    {"addUser", [](ovo::M7X220580& m) { return m.addUser(kT, 2, 0, g_image); }},
    {"deleteUser", [](ovo::M7X220580& m) { return m.deleteUser(kT, 1); }},
    {"deleteUserData", [](ovo::M7X220580& m) { return m.deleteUserData(kT, 1, 0); }},
    {"deleteUserAll", [](ovo::M7X220580& m) { return m.deleteUserAll(kT); }},
    {"getCameraAngle", [](ovo::M7X220580& m) { uint8_t c; return m.getCameraAngle(kT, c); }},
    {"setCameraAngle", [](ovo::M7X220580& m) { return m.setCameraAngle(kT, 1); }},
    {"getThreshold", [](ovo::M7X220580& m) { KVZ_THRESHOLD t; return m.getThreshold(kT, t); }},
    {"setThreshold", [](ovo::M7X220580& m) { return m.setThreshold(kT, {1, 1, 1, 1}); }},
    {"getSizeRange", [](ovo::M7X220580& m) { KVZ_SIZERANGE s; return m.getSizeRange(kT, s); }},
    {"setSizeRange", [](ovo::M7X220580& m) { return m.setSizeRange(kT, {20, 20, 20, 20, 20, 20}); }},
    {"getFaceDetectionAngle",
     [](ovo::M7X220580& m) { int32_t p, a; return m.getFaceDetectionAngle(kT, p, a); }},
    {"setFaceDetectionAngle", [](ovo::M7X220580& m) { return m.setFaceDetectionAngle(kT, 0, 1); }},
    {"setBaudRate", [](ovo::M7X220580& m) { return m.setBaudRate(kT, KVZ_UART_BAUD_RATE_9600); }},
    {"saveAlbumToHost", [](ovo::M7X220580& m) { int32_t n; return m.saveAlbumToHost(kT, g_buffer, n); }},
    {"loadAlbumFromHost", [](ovo::M7X220580& m) { return m.loadAlbumFromHost(kT, g_buffer, g_imageSize); }},
    {"saveAlbumToROM", [](ovo::M7X220580& m) { return m.saveAlbumToROM(kT); }},
};

TEST_F(SimFailSwitch, EveryCallRuleFailsThatMethodOnly) {
  // Every module below starts from this ROM, so the deletes find user 1.
  setenv("OVO_SIM_ROM", tempFile("module.rom").c_str(), 1);
  {
    // Prepares the ROM and the album image before this test sets its first rule, as each of these
    // calls has to succeed.
    ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_115200);
    ASSERT_EQ(m.addUser(kT, 1, 0, g_image), 0);
    ASSERT_EQ(m.saveAlbumToROM(kT), 0);
    ASSERT_EQ(m.saveAlbumToHost(kT, g_buffer, g_imageSize), 0);
  }
  // Tries each of the 18 rules against all 18 methods. This also covers names that begin alike: a
  // rule for deleteUser must not touch deleteUserData or deleteUserAll.
  for (const MethodCall& target : kMethods) {
    SCOPED_TRACE(target.name);
    fail((std::string(target.name) + "=-33").c_str());
    for (const MethodCall& other : kMethods) {
      // A new driver for each call keeps the entries independent. Otherwise deleteUserAll would
      // leave nothing for the later deletes to find.
      ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_115200);
      // Comparing addresses tells whether both loops stand on the same table entry.
      const int32_t expected = &other == &target ? -33 : 0;
      EXPECT_EQ(other.call(m), expected) << other.name;
      if (&other == &target) {
        // A rule without a call number must go on failing after its first hit.
        EXPECT_EQ(other.call(m), expected) << "second call of " << other.name;
      }
    }
  }
}

TEST_F(SimFailSwitch, FailedCallsHaveNoEffect) {
  const std::string path = tempFile("module.rom");
  setenv("OVO_SIM_ROM", path.c_str(), 1);
  // Several rules are joined by commas. The 7 shows that a positive code is returned as it stands
  // too.
  fail("addUser=7,setThreshold=-9,setCameraAngle=-10,saveAlbumToROM=-12,saveAlbumToHost=-14,"
       "setFaceDetectionAngle=-15,setSizeRange=-16");
  ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_115200);
  EXPECT_EQ(m.addUser(kT, 1, 0, g_image), 7);
  EXPECT_TRUE(users(m).ids.empty());

  // The values passed to the failing setters differ from the defaults, so a setter that stored its
  // argument before failing would show up in the following read.
  EXPECT_EQ(m.setThreshold(kT, {1, 2, 3, 4}), -9);
  KVZ_THRESHOLD t{};
  ASSERT_EQ(m.getThreshold(kT, t), 0);
  EXPECT_EQ(t.bodyThreshold, 500);
  EXPECT_EQ(m.setCameraAngle(kT, 2), -10);
  uint8_t camera = 9;
  ASSERT_EQ(m.getCameraAngle(kT, camera), 0);
  EXPECT_EQ(camera, 0);
  EXPECT_EQ(m.setFaceDetectionAngle(kT, 2, 1), -15);
  // The starting values differ from the expected 1 and 0, so the read must really have written
  // both.
  int32_t pose = 0, angle = 9;
  ASSERT_EQ(m.getFaceDetectionAngle(kT, pose, angle), 0);
  EXPECT_EQ(pose, 1);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(m.setSizeRange(kT, {20, 20, 20, 20, 20, 20}), -16);
  KVZ_SIZERANGE s{};
  ASSERT_EQ(m.getSizeRange(kT, s), 0);
  EXPECT_EQ(s.bodyMinSize, 40);

  int32_t size = 123;
  EXPECT_EQ(m.saveAlbumToHost(kT, g_buffer, size), -14);
  EXPECT_EQ(size, 123);
  EXPECT_EQ(m.saveAlbumToROM(kT), -12);
  // access returns 0 for an existing file, so any other result means that the failed save created
  // none.
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(SimFailSwitch, FailedReadsLeaveTheirOutArgumentsAlone) {
  fail("getRegisteredUsersInfo=-13,getVersion=-1,getThreshold=-2");
  ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_115200);
  // Gives the module something to report: a successful listing would replace the 9 and 8 below
  // with user 1 and mask 0x01.
  ASSERT_EQ(m.addUser(kT, 1, 0, g_image), 0);
  std::vector<uint8_t> ids{9}, masks{8};
  EXPECT_EQ(m.getRegisteredUsersInfo(kT, ids, masks), -13);
  EXPECT_EQ(ids, simtest::bytes({9}));
  EXPECT_EQ(masks, simtest::bytes({8}));
  KVZ_VERSION v{};
  EXPECT_EQ(m.getVersion(kT, v), -1);
  EXPECT_EQ(v.versionText[0], 0);
  // Neither a zeroed record nor the defaults of 500 would match the 7 checked below.
  KVZ_THRESHOLD t{7, 7, 7, 7};
  EXPECT_EQ(m.getThreshold(kT, t), -2);
  EXPECT_EQ(t.faceThreshold, 7);
}

TEST_F(SimFailSwitch, FailedLoadAndDeleteAllKeepTheAlbum) {
  ovo::M7X220580 source(1, KVZ_UART_BAUD_RATE_115200);
  int32_t size = 0;
  // Runs before the rules are set. Loading this empty image would wipe the album, so user 4 still
  // being there at the end proves that the failed load did nothing.
  ASSERT_EQ(source.saveAlbumToHost(kT, g_buffer, size), 0);  // empty album image
  fail("deleteUserAll=-8,loadAlbumFromHost=-11");
  ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_115200);
  ASSERT_EQ(m.addUser(kT, 4, 4, g_image), 0);
  EXPECT_EQ(m.deleteUserAll(kT), -8);
  EXPECT_EQ(m.loadAlbumFromHost(kT, g_buffer, size), -11);
  EXPECT_EQ(users(m).ids, simtest::bytes({4}));
}

// Runs calls in a forked child, where the call counts start from 1 whatever
// this process called before, and returns the codes the child got.
std::vector<int32_t> inFreshProcess(const std::function<std::vector<int32_t>()>& calls) {
  int fds[2];
  // The empty result matches no expected list of codes, so the caller's comparison fails.
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const std::vector<int32_t> codes = calls();
    const ssize_t n = write(fds[1], codes.data(), codes.size() * sizeof(int32_t));
    // _exit ends the child here without running exit handlers or flushing buffers copied from the
    // parent, and keeps it from carrying on with the test run. Status 0 means that all codes were
    // written.
    _exit(n == static_cast<ssize_t>(codes.size() * sizeof(int32_t)) ? 0 : 1);
  }
  // The parent must close its own write end before reading. While that stays open the pipe never
  // reports its end, and the loop below would wait forever.
  close(fds[1]);
  std::vector<int32_t> codes;
  // Codes are taken one int32_t at a time until the pipe ends or gives less than a whole one.
  int32_t code = 0;
  while (read(fds[0], &code, sizeof code) == static_cast<ssize_t>(sizeof code)) codes.push_back(code);
  close(fds[0]);
  int status = 0;
  // Collects the child after the pipe is drained, so a child that crashed or wrote too little
  // fails the check below.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return codes;
}

TEST_F(SimFailSwitch, NthCallRuleFailsOnlyThatCallOfTheProcess) {
  // Call numbers start at 1 and are counted for each method separately: getThreshold#1 hits the
  // first getThreshold, although four setBaudRate calls come before it. 2147483647 is the largest
  // int32_t.
  fail("setBaudRate#2=-9,setBaudRate#4=2147483647,getThreshold#1=-3");
  const std::vector<int32_t> codes = inFreshProcess([] {
    std::vector<int32_t> got;
    ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_115200);
    for (KVZ_UART_BAUD_RATE_T rate : {KVZ_UART_BAUD_RATE_9600, KVZ_UART_BAUD_RATE_38400,
                                      KVZ_UART_BAUD_RATE_115200, KVZ_UART_BAUD_RATE_230400})
      got.push_back(m.setBaudRate(kT, rate));
    KVZ_THRESHOLD t{};
    got.push_back(m.getThreshold(kT, t));
    got.push_back(m.getThreshold(kT, t));
    // A second driver object goes on counting: its first call is the fifth.
    ovo::M7X220580 second(1, KVZ_UART_BAUD_RATE_115200);
    got.push_back(second.setBaudRate(kT, KVZ_UART_BAUD_RATE_460800));
    return got;
  });
  // The first four codes come from setBaudRate calls 1 to 4, then -3 and 0 from getThreshold. The
  // last 0 is setBaudRate call 5 on the second object; had counting started again there, it would
  // be call 1 and could not tell the difference, but call 2 would fail.
  EXPECT_EQ(codes, (std::vector<int32_t>{0, -9, 0, 2147483647, -3, 0, 0}));
}

// Each malformed entry is ignored; the well-formed one after it still works.
class SimFailSwitchMalformed : public SimFailSwitch, public ::testing::WithParamInterface<const char*> {};

TEST_P(SimFailSwitchMalformed, IsIgnored) {
  // The valid rule comes last, so it takes effect only if reading goes on past the malformed
  // entry.
  fail((std::string(GetParam()) + ",getCameraAngle=-6").c_str());
  ovo::M7X220580 m(1, KVZ_UART_BAUD_RATE_115200);
  KVZ_THRESHOLD t{};
  EXPECT_EQ(m.getThreshold(kT, t), 0);
  EXPECT_EQ(t.bodyThreshold, 500);
  uint8_t c = 0;
  EXPECT_EQ(m.getCameraAngle(kT, c), -6);
}

// Between them the values require a code that is a non-zero int32_t with no plus sign, space or
// trailing text, a call number from 1 up, and a method name matched with its case and without
// trimming. 2147483648 is one above the largest int32_t.
INSTANTIATE_TEST_SUITE_P(SimMalformedEntries, SimFailSwitchMalformed,
                         ::testing::Values("getThreshold", "getThreshold=", "getThreshold=0",
                                           "getThreshold=abc", "getThreshold=-1x", "getThreshold= -1",
                                           "getThreshold=+1", "getThreshold=2147483648",
                                           "getThreshold#0=-1", "getThreshold#=-1", "getThreshold#x=-1",
                                           "getThreshold#-1=-1", " getThreshold=-1", "getthreshold=-1",
                                           "noSuchMethod=-1", "=-1", ""));

}  // namespace
