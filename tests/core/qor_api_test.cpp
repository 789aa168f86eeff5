// The public API end to end: argument checks of all 32 functions, settings,
// the frame pipeline through tracking, property and recognition
// stabilisation, the allocation guarantees, and the frame record helpers.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "core_test_support.h"
#include "qor.h"

namespace {

// Put into outputs before a call to tell an unwritten value from a real one. It differs from every
// value the tests expect a call to report.
constexpr int32_t kUnset = 12345;

// Gives each test its own handle. A test calls Create first and then Run once per frame; the
// counts and arrays hold what the latest Collect read, so expected values must be checked before
// the next Run replaces them.
class Api : public ::testing::Test {
 protected:
  void Create(unsigned mask) {
    const ExecuteFlags flags = MakeFlags(mask);
    handle = QOR_CreateHandle(&flags);
    // A failed ASSERT leaves only this helper, not the test that called it. The same holds for the
    // checks in Run and Collect.
    ASSERT_NE(handle, nullptr);
  }
  // Also runs for tests that never create a handle. The member is then still null, which
  // QOR_DeleteHandle accepts.
  void TearDown() override { QOR_DeleteHandle(handle); }

  // One frame through the pipeline; the faces and bodies it yields.
  void Run(const FrameResult& frame) {
    // Submitting only stores the frame; tracking and stabilisation happen in Execute, and the
    // getters report the result of that. A test that needs something between these steps makes the
    // calls itself and finishes with Collect.
    ASSERT_EQ(QOR_SetFrameResult(handle, &frame), QOR_OK);
    ASSERT_EQ(QOR_Execute(handle), QOR_OK);
    Collect();
  }
  void Collect() {
    // The pattern makes unwritten fields recognisable: a field of a group that is off reads
    // 0x5A5A5A5A afterwards. It also wipes the previous frame, so an old value cannot pass for a
    // new one.
    std::memset(faces, 0x5A, sizeof(faces));
    std::memset(bodies, 0x5A, sizeof(bodies));
    ASSERT_EQ(QOR_GetFaces(handle, &faceCount, faces), QOR_OK);
    ASSERT_EQ(QOR_GetBodies(handle, &bodyCount, bodies), QOR_OK);
  }

  QorHandle handle = nullptr;
  FaceResult faces[QOR_MAX_FACES];
  BodyResult bodies[QOR_MAX_BODIES];
  int32_t faceCount = kUnset;
  int32_t bodyCount = kUnset;
};

// ---- argument checks -------------------------------------------------------

struct CallCase {
  const char* name;
  // A plain function pointer, which a lambda converts to only if it captures nothing. That is why
  // the outputs used by the tables are globals and not members of the test class.
  int32_t (*call)(QorHandle handle);
};

int32_t g_a, g_b, g_c, g_d;
FaceResult g_faces[QOR_MAX_FACES];
BodyResult g_bodies[QOR_MAX_BODIES];
// A frame with one face and one body that is valid in itself, so in the null-handle table the
// handle is the only reason for a refusal.
FrameResult g_frame = MakeFrame(1, 1);

// Every function that takes a handle, called with valid other arguments and
// with every pointer NULL: a NULL handle is reported before anything else.
const CallCase kNullHandle[] = {
    {"SetFrameResult", [](QorHandle h) { return QOR_SetFrameResult(h, &g_frame); }},
    {"SetFrameResultNullFrame", [](QorHandle h) { return QOR_SetFrameResult(h, nullptr); }},
    {"ClearFrameResults", [](QorHandle h) { return QOR_ClearFrameResults(h); }},
    {"Execute", [](QorHandle h) { return QOR_Execute(h); }},
    {"GetFaces", [](QorHandle h) { return QOR_GetFaces(h, &g_a, g_faces); }},
    {"GetFacesNulls", [](QorHandle h) { return QOR_GetFaces(h, nullptr, nullptr); }},
    {"GetBodies", [](QorHandle h) { return QOR_GetBodies(h, &g_a, g_bodies); }},
    {"GetBodiesNulls", [](QorHandle h) { return QOR_GetBodies(h, nullptr, nullptr); }},
    {"SetTrRetryCount", [](QorHandle h) { return QOR_SetTrRetryCount(h, 2); }},
    {"GetTrRetryCount", [](QorHandle h) { return QOR_GetTrRetryCount(h, nullptr); }},
    {"SetTrSteadinessParam", [](QorHandle h) { return QOR_SetTrSteadinessParam(h, 30, 30); }},
    {"GetTrSteadinessParam",
     [](QorHandle h) { return QOR_GetTrSteadinessParam(h, nullptr, nullptr); }},
    {"SetTrMatchLimit", [](QorHandle h) { return QOR_SetTrMatchLimit(h, -1, -1); }},
    {"GetTrMatchLimit", [](QorHandle h) { return QOR_GetTrMatchLimit(h, nullptr, nullptr); }},
    {"SetTrLostShowCount", [](QorHandle h) { return QOR_SetTrLostShowCount(h, -2); }},
    {"GetTrLostShowCount", [](QorHandle h) { return QOR_GetTrLostShowCount(h, nullptr); }},
    {"SetTrNewBeforeLost", [](QorHandle h) { return QOR_SetTrNewBeforeLost(h, 2); }},
    {"GetTrNewBeforeLost", [](QorHandle h) { return QOR_GetTrNewBeforeLost(h, nullptr); }},
    {"SetPeThresholdUse", [](QorHandle h) { return QOR_SetPeThresholdUse(h, 300); }},
    {"GetPeThresholdUse", [](QorHandle h) { return QOR_GetPeThresholdUse(h, nullptr); }},
    {"SetPeAngleUse", [](QorHandle h) { return QOR_SetPeAngleUse(h, -15, 20, -30, 30); }},
    {"GetPeAngleUse",
     [](QorHandle h) { return QOR_GetPeAngleUse(h, nullptr, nullptr, nullptr, nullptr); }},
    {"SetPeCompleteFrameCount", [](QorHandle h) { return QOR_SetPeCompleteFrameCount(h, 5); }},
    {"GetPeCompleteFrameCount",
     [](QorHandle h) { return QOR_GetPeCompleteFrameCount(h, nullptr); }},
    {"SetFrThresholdUse", [](QorHandle h) { return QOR_SetFrThresholdUse(h, 300); }},
    {"GetFrThresholdUse", [](QorHandle h) { return QOR_GetFrThresholdUse(h, nullptr); }},
    {"SetFrAngleUse", [](QorHandle h) { return QOR_SetFrAngleUse(h, -15, 20, -30, 30); }},
    {"GetFrAngleUse",
     [](QorHandle h) { return QOR_GetFrAngleUse(h, nullptr, nullptr, nullptr, nullptr); }},
    {"SetFrCompleteFrameCount", [](QorHandle h) { return QOR_SetFrCompleteFrameCount(h, 5); }},
    {"GetFrCompleteFrameCount",
     [](QorHandle h) { return QOR_GetFrCompleteFrameCount(h, nullptr); }},
    {"SetFrMinRatio", [](QorHandle h) { return QOR_SetFrMinRatio(h, 60); }},
    {"GetFrMinRatio", [](QorHandle h) { return QOR_GetFrMinRatio(h, nullptr); }},
};

// Each pointer argument NULL in turn on a valid handle; the outputs that are
// given must stay unwritten.
const CallCase kNullPointer[] = {
    {"SetFrameResult", [](QorHandle h) { return QOR_SetFrameResult(h, nullptr); }},
    {"GetFacesCount", [](QorHandle h) { return QOR_GetFaces(h, nullptr, g_faces); }},
    {"GetFacesArray", [](QorHandle h) { return QOR_GetFaces(h, &g_a, nullptr); }},
    {"GetBodiesCount", [](QorHandle h) { return QOR_GetBodies(h, nullptr, g_bodies); }},
    {"GetBodiesArray", [](QorHandle h) { return QOR_GetBodies(h, &g_a, nullptr); }},
    {"GetTrRetryCount", [](QorHandle h) { return QOR_GetTrRetryCount(h, nullptr); }},
    {"GetTrSteadinessPosition",
     [](QorHandle h) { return QOR_GetTrSteadinessParam(h, nullptr, &g_b); }},
    {"GetTrSteadinessSize", [](QorHandle h) { return QOR_GetTrSteadinessParam(h, &g_a, nullptr); }},
    {"GetTrMatchLimitPosition", [](QorHandle h) { return QOR_GetTrMatchLimit(h, nullptr, &g_b); }},
    {"GetTrMatchLimitSize", [](QorHandle h) { return QOR_GetTrMatchLimit(h, &g_a, nullptr); }},
    {"GetTrLostShowCount", [](QorHandle h) { return QOR_GetTrLostShowCount(h, nullptr); }},
    {"GetTrNewBeforeLost", [](QorHandle h) { return QOR_GetTrNewBeforeLost(h, nullptr); }},
    {"GetPeThresholdUse", [](QorHandle h) { return QOR_GetPeThresholdUse(h, nullptr); }},
    {"GetPeAngleUdMin", [](QorHandle h) { return QOR_GetPeAngleUse(h, nullptr, &g_b, &g_c, &g_d); }},
    {"GetPeAngleUdMax", [](QorHandle h) { return QOR_GetPeAngleUse(h, &g_a, nullptr, &g_c, &g_d); }},
    {"GetPeAngleLrMin", [](QorHandle h) { return QOR_GetPeAngleUse(h, &g_a, &g_b, nullptr, &g_d); }},
    {"GetPeAngleLrMax", [](QorHandle h) { return QOR_GetPeAngleUse(h, &g_a, &g_b, &g_c, nullptr); }},
    {"GetPeCompleteFrameCount",
     [](QorHandle h) { return QOR_GetPeCompleteFrameCount(h, nullptr); }},
    {"GetFrThresholdUse", [](QorHandle h) { return QOR_GetFrThresholdUse(h, nullptr); }},
    {"GetFrAngleUdMin", [](QorHandle h) { return QOR_GetFrAngleUse(h, nullptr, &g_b, &g_c, &g_d); }},
    {"GetFrAngleUdMax", [](QorHandle h) { return QOR_GetFrAngleUse(h, &g_a, nullptr, &g_c, &g_d); }},
    {"GetFrAngleLrMin", [](QorHandle h) { return QOR_GetFrAngleUse(h, &g_a, &g_b, nullptr, &g_d); }},
    {"GetFrAngleLrMax", [](QorHandle h) { return QOR_GetFrAngleUse(h, &g_a, &g_b, &g_c, nullptr); }},
    {"GetFrCompleteFrameCount",
     [](QorHandle h) { return QOR_GetFrCompleteFrameCount(h, nullptr); }},
    {"GetFrMinRatio", [](QorHandle h) { return QOR_GetFrMinRatio(h, nullptr); }},
};

// Called before each table row, so that a write made by one row is not blamed on the next.
void ResetOutputs() {
  g_a = g_b = g_c = g_d = kUnset;
  std::memset(g_faces, 0x5A, sizeof(g_faces));
  std::memset(g_bodies, 0x5A, sizeof(g_bodies));
}

// Needs no handle of its own, since every row is called with null. Rows that pass null pointers as
// well must still give the handle error and not the value error, which fixes the order of the two
// checks.
TEST_F(Api, NullHandleIsReportedFirstByEveryFunction) {
  for (const CallCase& c : kNullHandle) {
    ResetOutputs();
    EXPECT_EQ(c.call(nullptr), QOR_ERR_HANDLE) << c.name;
    // Among the scalar outputs only g_a is passed in this table, so it is the only one to check.
    EXPECT_EQ(g_a, kUnset) << c.name;
  }
  QOR_DeleteHandle(nullptr);  // does nothing
}

TEST_F(Api, NullPointerIsRefusedAndNothingIsWritten) {
  Create(kAll);
  // Gives the getters two faces and two bodies to report. With nothing tracked, the arrays would
  // stay unwritten even if a getter copied before checking its pointers.
  Run(MakeFrame(2, 2));
  for (const CallCase& c : kNullPointer) {
    ResetOutputs();
    EXPECT_EQ(c.call(handle), QOR_ERR_VALUE) << c.name;
    EXPECT_EQ(g_a, kUnset) << c.name;
    EXPECT_EQ(g_b, kUnset) << c.name;
    EXPECT_EQ(g_c, kUnset) << c.name;
    EXPECT_EQ(g_d, kUnset) << c.name;
    // The first entry is enough to look at, because a copy of the tracked objects would begin
    // there.
    EXPECT_EQ(g_faces[0].trackingId, 0x5A5A5A5A) << c.name;
    EXPECT_EQ(g_bodies[0].trackingId, 0x5A5A5A5A) << c.name;
  }
}

TEST(ApiVersion, ReportsOneZeroAndRefusesNullPointers) {
  int32_t major = kUnset;
  int32_t minor = kUnset;
  // The refused calls come first, while both variables are still unset; after a successful call an
  // unwanted write of the same number could not be seen.
  EXPECT_EQ(QOR_GetVersion(nullptr, &minor), QOR_ERR_VALUE);
  EXPECT_EQ(QOR_GetVersion(&major, nullptr), QOR_ERR_VALUE);
  EXPECT_EQ(major, kUnset);
  EXPECT_EQ(minor, kUnset);
  EXPECT_EQ(QOR_GetVersion(&major, &minor), QOR_OK);
  EXPECT_EQ(major, QOR_VERSION_MAJOR);
  EXPECT_EQ(minor, QOR_VERSION_MINOR);
  // The checks above only compare the function with the macros. The literals make a change of the
  // macros themselves fail here.
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
}

TEST(ApiCreate, NullFlagsGiveNoHandle) { EXPECT_EQ(QOR_CreateHandle(nullptr), nullptr); }

// ---- settings ----------------------------------------------------------------

// What one getter reports, in argument order; words it has no argument for
// stay kUnset.
struct Values {
  int32_t v[4];
  // Compares all four words, including the unused ones. These are equal because both sides leave
  // them at kUnset, so a getter that fills a word it has no argument for would be noticed.
  bool operator==(const Values& o) const { return std::memcmp(v, o.v, sizeof(v)) == 0; }
};

// GoogleTest uses this operator to print both sides of a failed comparison; without it they would
// appear as raw bytes.
std::ostream& operator<<(std::ostream& os, const Values& x) {
  return os << "{" << x.v[0] << ", " << x.v[1] << ", " << x.v[2] << ", " << x.v[3] << "}";
}

// Left-out arguments become kUnset, so V(2) is {2, 12345, 12345, 12345}, which is exactly what One
// leaves after reading a single value of 2.
Values V(int32_t a, int32_t b = kUnset, int32_t c = kUnset, int32_t d = kUnset) {
  return Values{{a, b, c, d}};
}

using Getter = Values (*)(QorHandle h);

// The API function is a template argument, so each instance is an ordinary function of type Getter
// and fits into the tables next to the hand-written ones.
template <int32_t (*get)(QorHandle, int32_t*)>
Values One(QorHandle h) {
  Values r = V(kUnset);
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
  // void. After a failure the words stay unset and the caller's comparison fails too.
  EXPECT_EQ(get(h, &r.v[0]), QOR_OK);
  return r;
}

Values TrSteadiness(QorHandle h) {
  Values r = V(kUnset);
  EXPECT_EQ(QOR_GetTrSteadinessParam(h, &r.v[0], &r.v[1]), QOR_OK);
  return r;
}

// The four words keep the argument order of the API: up-down minimum and maximum, then left-right
// minimum and maximum. The default of {-15, 20, -30, 30} therefore means -15 to 20 up-down and -30
// to 30 left-right.
template <int32_t (*get)(QorHandle, int32_t*, int32_t*, int32_t*, int32_t*)>
Values Angle(QorHandle h) {
  Values r = V(kUnset);
  EXPECT_EQ(get(h, &r.v[0], &r.v[1], &r.v[2], &r.v[3]), QOR_OK);
  return r;
}

Values TrMatchLimit(QorHandle h) {
  Values r = V(kUnset);
  EXPECT_EQ(QOR_GetTrMatchLimit(h, &r.v[0], &r.v[1]), QOR_OK);
  return r;
}

const Getter kTrRetry = One<QOR_GetTrRetryCount>;
const Getter kTrLostShow = One<QOR_GetTrLostShowCount>;
const Getter kTrNewFirst = One<QOR_GetTrNewBeforeLost>;
const Getter kPeThreshold = One<QOR_GetPeThresholdUse>;
const Getter kPeAngle = Angle<QOR_GetPeAngleUse>;
const Getter kPeFrames = One<QOR_GetPeCompleteFrameCount>;
const Getter kFrThreshold = One<QOR_GetFrThresholdUse>;
const Getter kFrAngle = Angle<QOR_GetFrAngleUse>;
const Getter kFrFrames = One<QOR_GetFrCompleteFrameCount>;
const Getter kFrRatio = One<QOR_GetFrMinRatio>;

// Each getter with its default, and a setting whose values differ from those
// of every other row. The property and recognition modules share their
// threshold and angle bounds, so only distinct values, all set before any is
// read back, show a setting sent to the wrong module or its arguments passed
// in the wrong order.
struct SettingRow {
  const char* name;
  Getter get;
  Values defaults;
  int32_t (*set)(QorHandle h);
  // What the getter must report once every row has been set. Keep it different from all other rows
  // when adding one, or a mix-up between two settings can go unseen.
  Values distinct;
};

const SettingRow kSettingRows[] = {
    {"tr_retry", kTrRetry, V(2), [](QorHandle h) { return QOR_SetTrRetryCount(h, 9); }, V(9)},
    {"tr_steadiness", TrSteadiness, V(30, 30),
     [](QorHandle h) { return QOR_SetTrSteadinessParam(h, 11, 12); }, V(11, 12)},
    {"tr_match_limit", TrMatchLimit, V(-1, -1),
     [](QorHandle h) { return QOR_SetTrMatchLimit(h, 13, 14); }, V(13, 14)},
    {"tr_lost_show", kTrLostShow, V(-1), [](QorHandle h) { return QOR_SetTrLostShowCount(h, 4); },
     V(4)},
    {"tr_new_before_lost", kTrNewFirst, V(0),
     [](QorHandle h) { return QOR_SetTrNewBeforeLost(h, 1); }, V(1)},
    {"pe_threshold", kPeThreshold, V(300), [](QorHandle h) { return QOR_SetPeThresholdUse(h, 301); },
     V(301)},
    {"pe_angle", kPeAngle, V(-15, 20, -30, 30),
     [](QorHandle h) { return QOR_SetPeAngleUse(h, -11, 12, -13, 14); }, V(-11, 12, -13, 14)},
    {"pe_frames", kPeFrames, V(5), [](QorHandle h) { return QOR_SetPeCompleteFrameCount(h, 7); },
     V(7)},
    {"fr_threshold", kFrThreshold, V(300), [](QorHandle h) { return QOR_SetFrThresholdUse(h, 302); },
     V(302)},
    {"fr_angle", kFrAngle, V(-15, 20, -30, 30),
     [](QorHandle h) { return QOR_SetFrAngleUse(h, -21, 22, -23, 24); }, V(-21, 22, -23, 24)},
    {"fr_frames", kFrFrames, V(5), [](QorHandle h) { return QOR_SetFrCompleteFrameCount(h, 8); },
     V(8)},
    {"fr_ratio", kFrRatio, V(60), [](QorHandle h) { return QOR_SetFrMinRatio(h, 61); }, V(61)},
};

// The three passes must stay separate. If the recognition threshold of 302 went to the property
// module, a read directly after each set could miss it; read at the end, pe_threshold shows 302
// instead of 301.
TEST_F(Api, SettingsStartAtTheModuleDefaultsAndReachTheirOwnModule) {
  Create(kAll);
  for (const SettingRow& r : kSettingRows) EXPECT_EQ(r.get(handle), r.defaults) << r.name;
  for (const SettingRow& r : kSettingRows) ASSERT_EQ(r.set(handle), QOR_OK) << r.name;
  for (const SettingRow& r : kSettingRows) EXPECT_EQ(r.get(handle), r.distinct) << r.name;
}

struct SettingCase {
  const char* name;
  int32_t (*set)(QorHandle h);
  // For a refused setting the row's stored values are the defaults, so each row checks the
  // returned code and also that a refusal changes nothing.
  int32_t expected;
  Getter get;     // the stored values afterwards
  Values stored;
};

const SettingCase kSettings[] = {
    {"retry_300", [](QorHandle h) { return QOR_SetTrRetryCount(h, 300); }, QOR_OK, kTrRetry,
     V(300)},
    {"retry_301", [](QorHandle h) { return QOR_SetTrRetryCount(h, 301); }, QOR_ERR_VALUE,
     kTrRetry, V(2)},
    {"steadiness_size_101", [](QorHandle h) { return QOR_SetTrSteadinessParam(h, 50, 101); },
     QOR_ERR_VALUE, TrSteadiness, V(30, 30)},
    {"match_limit_size_10001", [](QorHandle h) { return QOR_SetTrMatchLimit(h, 50, 10001); },
     QOR_ERR_VALUE, TrMatchLimit, V(-1, -1)},
    {"lost_show_minus_2", [](QorHandle h) { return QOR_SetTrLostShowCount(h, -2); },
     QOR_ERR_VALUE, kTrLostShow, V(-1)},
    {"lost_show_0", [](QorHandle h) { return QOR_SetTrLostShowCount(h, 0); }, QOR_OK, kTrLostShow,
     V(0)},
    {"lost_show_300", [](QorHandle h) { return QOR_SetTrLostShowCount(h, 300); }, QOR_OK,
     kTrLostShow, V(300)},
    {"lost_show_301", [](QorHandle h) { return QOR_SetTrLostShowCount(h, 301); }, QOR_ERR_VALUE,
     kTrLostShow, V(-1)},
    {"new_before_lost_1", [](QorHandle h) { return QOR_SetTrNewBeforeLost(h, 1); }, QOR_OK,
     kTrNewFirst, V(1)},
    {"new_before_lost_2", [](QorHandle h) { return QOR_SetTrNewBeforeLost(h, 2); }, QOR_ERR_VALUE,
     kTrNewFirst, V(0)},
    {"new_before_lost_minus_1", [](QorHandle h) { return QOR_SetTrNewBeforeLost(h, -1); },
     QOR_ERR_VALUE, kTrNewFirst, V(0)},
    {"pe_threshold_1001", [](QorHandle h) { return QOR_SetPeThresholdUse(h, 1001); }, QOR_ERR_VALUE,
     kPeThreshold, V(300)},
    {"pe_threshold_0", [](QorHandle h) { return QOR_SetPeThresholdUse(h, 0); }, QOR_OK,
     kPeThreshold, V(0)},
    {"pe_angle_max_below_min", [](QorHandle h) { return QOR_SetPeAngleUse(h, 10, 5, -30, 30); },
     QOR_ERR_VALUE, kPeAngle, V(-15, 20, -30, 30)},
    {"pe_frames_0", [](QorHandle h) { return QOR_SetPeCompleteFrameCount(h, 0); }, QOR_ERR_VALUE,
     kPeFrames, V(5)},
    {"pe_frames_20", [](QorHandle h) { return QOR_SetPeCompleteFrameCount(h, 20); }, QOR_OK,
     kPeFrames, V(20)},
    {"fr_threshold_minus_1", [](QorHandle h) { return QOR_SetFrThresholdUse(h, -1); },
     QOR_ERR_VALUE, kFrThreshold, V(300)},
    {"fr_angle_91", [](QorHandle h) { return QOR_SetFrAngleUse(h, -15, 20, -30, 91); },
     QOR_ERR_VALUE, kFrAngle, V(-15, 20, -30, 30)},
    {"fr_angle_equal_bounds", [](QorHandle h) { return QOR_SetFrAngleUse(h, 7, 7, -90, 90); },
     QOR_OK, kFrAngle, V(7, 7, -90, 90)},
    {"fr_frames_0", [](QorHandle h) { return QOR_SetFrCompleteFrameCount(h, 0); }, QOR_OK,
     kFrFrames, V(0)},
    {"fr_frames_21", [](QorHandle h) { return QOR_SetFrCompleteFrameCount(h, 21); },
     QOR_ERR_VALUE, kFrFrames, V(5)},
    {"fr_ratio_100", [](QorHandle h) { return QOR_SetFrMinRatio(h, 100); }, QOR_OK, kFrRatio,
     V(100)},
    {"fr_ratio_101", [](QorHandle h) { return QOR_SetFrMinRatio(h, 101); }, QOR_ERR_VALUE,
     kFrRatio, V(60)},
};

TEST_F(Api, SettingsUseTheModuleBounds) {
  for (const SettingCase& c : kSettings) {
    const ExecuteFlags flags = MakeFlags(kAll);
    // Each row gets a new handle. On a shared one, a value accepted by an earlier row would
    // remain, and a later refusal would no longer leave the default.
    QorHandle h = QOR_CreateHandle(&flags);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(c.set(h), c.expected) << c.name;
    EXPECT_EQ(c.get(h), c.stored) << c.name;
    QOR_DeleteHandle(h);
  }
}

// ---- frames ------------------------------------------------------------------

TEST_F(Api, ExecuteBeforeAnyFrameWorksOnAnEmptyFrame) {
  Create(kAll);
  // Run is not used because no frame may be submitted. Collect then has to replace the unset
  // counts with zeros.
  ASSERT_EQ(QOR_Execute(handle), QOR_OK);
  Collect();
  EXPECT_EQ(faceCount, 0);
  EXPECT_EQ(bodyCount, 0);
}

TEST_F(Api, RefusedFrameLeavesTheLastAcceptedOneInPlace) {
  Create(kFace);
  const FrameResult accepted = MakeFrame(1, 0);
  ASSERT_EQ(QOR_SetFrameResult(handle, &accepted), QOR_OK);
  FrameResult refused = MakeFrame(2, 0);
  // The bad size is in the second face, so the first one passes its check before the refusal.
  // Copying while checking would already have disturbed the stored frame; the count of 1 after
  // Execute shows that it did not.
  refused.faces.face[1].size = 19;
  EXPECT_EQ(QOR_SetFrameResult(handle, &refused), QOR_ERR_VALUE);
  ASSERT_EQ(QOR_Execute(handle), QOR_OK);
  Collect();
  ASSERT_EQ(faceCount, 1);
  EXPECT_EQ(faces[0].x, accepted.faces.face[0].x);
}

// A count out of range is refused under each flag that walks its list,
// whatever else the flags hold, and nothing of the frame is taken over.
TEST(ApiRefusal, CountOutOfRangeIsRefusedUnderEachFlagThatWalksItsList) {
  struct Case {
    const char* name;
    unsigned flags;
    int32_t faceCount;
    int32_t bodyCount;
  };
  const Case cases[] = {
      {"faces_36_under_face_tracking", kFace, QOR_MAX_FACES + 1, 1},
      {"faces_minus_1_under_face_tracking", kFace, -1, 1},
      {"faces_36_under_age_alone", kAge, QOR_MAX_FACES + 1, 1},
      {"bodies_36_under_body_tracking", kBody, 1, QOR_MAX_BODIES + 1},
      {"bodies_minus_1_under_body_tracking", kBody, 1, -1},
  };
  for (const Case& c : cases) {
    const ExecuteFlags flags = MakeFlags(c.flags);
    QorHandle h = QOR_CreateHandle(&flags);
    ASSERT_NE(h, nullptr) << c.name;
    const FrameResult accepted = MakeFrame(1, 1);
    ASSERT_EQ(QOR_SetFrameResult(h, &accepted), QOR_OK) << c.name;
    FrameResult refused = MakeFrame(2, 2);
    refused.faces.faceCount = c.faceCount;
    refused.bodies.bodyCount = c.bodyCount;
    EXPECT_EQ(QOR_SetFrameResult(h, &refused), QOR_ERR_VALUE) << c.name;
    ASSERT_EQ(QOR_Execute(h), QOR_OK) << c.name;
    int32_t faceCount = -1;
    int32_t bodyCount = -1;
    FaceResult faces[QOR_MAX_FACES];
    BodyResult bodies[QOR_MAX_BODIES];
    ASSERT_EQ(QOR_GetFaces(h, &faceCount, faces), QOR_OK) << c.name;
    ASSERT_EQ(QOR_GetBodies(h, &bodyCount, bodies), QOR_OK) << c.name;
    EXPECT_EQ(faceCount, (c.flags & kBody) ? 0 : 1) << c.name;
    EXPECT_EQ(bodyCount, (c.flags & kBody) ? 1 : 0) << c.name;
    QOR_DeleteHandle(h);
  }
}

TEST_F(Api, FrameIsCopiedSoTheHostMayReuseItsRecord) {
  Create(kFace);
  FrameResult frame = MakeFrame(2, 0);
  ASSERT_EQ(QOR_SetFrameResult(handle, &frame), QOR_OK);
  // Changed between submission and Execute. If the handle had kept only a pointer to the record,
  // it would now see no faces.
  frame.faces.faceCount = 0;
  ASSERT_EQ(QOR_Execute(handle), QOR_OK);
  Collect();
  EXPECT_EQ(faceCount, 2);
}

// Run itself asserts that the frame is accepted, despite a face of size 0 and a body count of 99.
// Input is checked only for what is enabled: with face tracking on, even a size of 19 is refused.
TEST_F(Api, AllFlagsOffTakesAnyFrameAndTracksNothing) {
  Create(0u);
  FrameResult frame = MakeFrame(2, 2);
  frame.faces.face[0].size = 0;
  frame.bodies.bodyCount = 99;
  Run(frame);
  EXPECT_EQ(faceCount, 0);
  EXPECT_EQ(bodyCount, 0);
}

TEST_F(Api, BodyTrackingOnlyGivesBodiesAndNoFaces) {
  Create(kBody);
  // The frame contains three faces as well, so the face count of 0 comes from the flag and not
  // from missing input.
  Run(MakeFrame(3, 2));
  EXPECT_EQ(faceCount, 0);
  ASSERT_EQ(bodyCount, 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(bodies[i].trackingId, i);
    EXPECT_EQ(bodies[i].detectIndex, i);
    // MakeFrame places its bodies 230 apart starting at 100, so these two are at 100 and 330.
    EXPECT_EQ(bodies[i].x, 100 + 230 * i);
    EXPECT_EQ(bodies[i].size, 200);
  }
}

// Three faces that qualify as samples and votes, and a fourth turned too far
// to the side.
FrameResult ThreeQualifyingOneTurned() {
  FrameResult frame = MakeFrame(4, 0);
  // Outside the default left-right range of -30 to 30, which the property and recognition modules
  // both start with, so neither takes this face into account.
  frame.faces.face[3].dirLR = 45;
  return frame;
}

TEST_F(Api, FirstFrameWithEveryFlagCollectsEveryGroupAndTurnedFaceHasNone) {
  Create(kAll);
  const FrameResult frame = ThreeQualifyingOneTurned();
  Run(frame);
  ASSERT_EQ(faceCount, 4);
  for (int32_t i = 0; i < 3; ++i) {
    const FaceResult& r = faces[i];
    EXPECT_EQ(r.trackingId, i);
    EXPECT_EQ(r.detectIndex, i);
    EXPECT_EQ(r.x, frame.faces.face[i].x);
    EXPECT_EQ(r.ageStatus, QOR_STATUS_COLLECTING);
    EXPECT_EQ(r.age, 30);
    EXPECT_EQ(r.genderStatus, QOR_STATUS_COLLECTING);
    EXPECT_EQ(r.gender, 1);
    EXPECT_EQ(r.recognitionStatus, QOR_STATUS_COLLECTING);
    EXPECT_EQ(r.userId, 10 + i);
    EXPECT_EQ(r.recognitionScore, -1);
    EXPECT_EQ(r.dirStatus, QOR_STATUS_COLLECTING);
    EXPECT_EQ(r.gazeStatus, QOR_STATUS_COLLECTING);
    EXPECT_EQ(r.blinkStatus, QOR_STATUS_COLLECTING);
    EXPECT_EQ(r.expressionStatus, QOR_STATUS_COLLECTING);
    EXPECT_EQ(r.expression, 1);
  }
  const FaceResult& turned = faces[3];
  EXPECT_EQ(turned.trackingId, 3);
  EXPECT_EQ(turned.ageStatus, QOR_STATUS_NONE);
  EXPECT_EQ(turned.genderStatus, QOR_STATUS_NONE);
  EXPECT_EQ(turned.recognitionStatus, QOR_STATUS_NONE);
  EXPECT_EQ(turned.userId, -1);
  EXPECT_EQ(bodyCount, 0);
}

// The recognition input must be made before the property results are written
// back: the property module reports its direction with confidence -1, which
// the recognition module refuses. With the order swapped Execute fails, or
// the vote never starts.
TEST_F(Api, RecognitionVotesOnTheReportedDirection) {
  Create(kRecognition);
  const FrameResult frame = MakeFrame(1, 0);
  for (int32_t n = 1; n <= 3; ++n) {
    Run(frame);
    ASSERT_EQ(faceCount, 1);
    EXPECT_EQ(faces[0].userId, 10) << "frame " << n;
    // Settles on the third frame although the window is 5 frames long. At the default ratio of 60,
    // the votes needed are 5 * 60 / 100 = 3, and three equal ones are in by then.
    EXPECT_EQ(faces[0].recognitionStatus, n < 3 ? QOR_STATUS_COLLECTING : QOR_STATUS_SETTLED)
        << "frame " << n;
  }
  EXPECT_EQ(faces[0].recognitionScore, 900);
  // The working flags turned direction on for the vote, so it is reported.
  EXPECT_EQ(faces[0].dirStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(faces[0].dirConfidence, -1);
}

TEST_F(Api, FaceKeptWhileUndetectedCarriesItsHeldUser) {
  Create(kAll);
  const FrameResult seen = MakeFrame(1, 0);
  // Three equal votes are needed before the user is settled; a vote that is still open would leave
  // nothing to hold in the empty frame.
  for (int32_t n = 0; n < 3; ++n) Run(seen);
  ASSERT_EQ(faces[0].recognitionStatus, QOR_STATUS_SETTLED);

  const FrameResult empty = MakeFrame(0, 0);
  Run(empty);
  ASSERT_EQ(faceCount, 1);
  const FaceResult& kept = faces[0];
  // A negative index marks a face without a detection in the current frame. Callers must test for
  // it before using the index on their own frame.
  EXPECT_LT(kept.detectIndex, 0);
  EXPECT_EQ(kept.trackingId, 0);
  // Position and size are those of the last detection, because the empty frame brings no new ones.
  EXPECT_EQ(kept.x, seen.faces.face[0].x);
  EXPECT_EQ(kept.size, seen.faces.face[0].size);
  EXPECT_EQ(kept.recognitionStatus, QOR_STATUS_HELD);
  EXPECT_EQ(kept.userId, 10);
  EXPECT_EQ(kept.recognitionScore, 900);
  EXPECT_EQ(kept.dirStatus, QOR_STATUS_COLLECTING) << "older samples still in the window";
}

// The match limit reaches the tracker and survives a clear: after it, a far
// body still gets a new identifier while the old one is kept lost.
TEST_F(Api, MatchLimitReachesTheTrackerAndSurvivesClear) {
  Create(kAll);
  ASSERT_EQ(QOR_SetTrMatchLimit(handle, 50, 60), QOR_OK);
  // Sits between setting and reading, so the getter reports what survived the clear. The two
  // frames after it then show that the tracker really applies the limit and does not just store
  // it.
  ASSERT_EQ(QOR_ClearFrameResults(handle), QOR_OK);
  int32_t a = kUnset, b = kUnset;
  ASSERT_EQ(QOR_GetTrMatchLimit(handle, &a, &b), QOR_OK);
  EXPECT_EQ(a, 50);
  EXPECT_EQ(b, 60);
  Run(MakeFrame(0, 1));
  FrameResult far = MakeFrame(0, 1);
  // The body jumps from 100 to 5000, far beyond the position limit of 50. It is therefore not
  // matched: the old body stays at 100 with identifier 0, and the new one gets identifier 1.
  far.bodies.body[0].x = 5000;
  Run(far);
  ASSERT_EQ(bodyCount, 2);
  EXPECT_EQ(bodies[0].trackingId, 0);
  EXPECT_EQ(bodies[0].x, 100);
  EXPECT_EQ(bodies[1].trackingId, 1);
  EXPECT_EQ(bodies[1].x, 5000);
}

// A frame of the faces and bodies of MakeFrame(3, 3) that `keep` selects
// (bit i: face i and body i), in their order.
FrameResult Some(unsigned keep) {
  const FrameResult all = MakeFrame(3, 3);
  FrameResult f = MakeFrame(0, 0);
  for (int32_t i = 0; i < 3; ++i) {
    if ((keep & (1u << i)) == 0) continue;
    f.faces.face[f.faces.faceCount++] = all.faces.face[i];
    f.bodies.body[f.bodies.bodyCount++] = all.bodies.body[i];
  }
  return f;
}

// Lost-show count 1, retry 5: face and body 0 missing for two frames are
// hidden, 1 missing for one frame is shown. The results keep the list order
// (the matched one, the one lost within the count), the counts say how
// many, nothing is written past them, and both settings survive a clear.
TEST_F(Api, HiddenLostObjectsAreLeftOutOfFacesAndBodies) {
  Create(kAll);
  ASSERT_EQ(QOR_SetTrRetryCount(handle, 5), QOR_OK);
  ASSERT_EQ(QOR_SetTrLostShowCount(handle, 1), QOR_OK);
  ASSERT_EQ(QOR_SetTrNewBeforeLost(handle, 1), QOR_OK);
  ASSERT_EQ(QOR_ClearFrameResults(handle), QOR_OK);
  int32_t show = kUnset, first = kUnset;
  ASSERT_EQ(QOR_GetTrLostShowCount(handle, &show), QOR_OK);
  ASSERT_EQ(QOR_GetTrNewBeforeLost(handle, &first), QOR_OK);
  EXPECT_EQ(show, 1);
  EXPECT_EQ(first, 1);
  Run(Some(7));
  Run(Some(6));
  Run(Some(4));
  ASSERT_EQ(faceCount, 2);
  ASSERT_EQ(bodyCount, 2);
  const FrameResult all = MakeFrame(3, 3);
  EXPECT_EQ(faces[0].trackingId, 2);
  EXPECT_EQ(faces[0].detectIndex, 0);
  EXPECT_EQ(faces[1].trackingId, 1);
  EXPECT_EQ(faces[1].detectIndex, -1);
  EXPECT_EQ(faces[1].x, all.faces.face[1].x);
  EXPECT_EQ(faces[1].recognitionStatus, QOR_STATUS_COLLECTING) << "its vote goes on";
  EXPECT_EQ(faces[2].trackingId, 0x5A5A5A5A) << "nothing past the count";
  EXPECT_EQ(bodies[0].trackingId, 2);
  EXPECT_EQ(bodies[1].trackingId, 1);
  EXPECT_EQ(bodies[1].detectIndex, -1);
  EXPECT_EQ(bodies[2].trackingId, 0x5A5A5A5A);
  // Back within the retry count, face and body 0 keep their identifiers.
  Run(Some(7));
  ASSERT_EQ(faceCount, 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(faces[i].detectIndex, faces[i].trackingId);
    EXPECT_EQ(bodies[i].detectIndex, bodies[i].trackingId);
  }
}

// A settled and held face hidden while lost goes on being stabilised: on its
// return it reports exactly what it reports with every lost object shown,
// its held age, gender and recognised user included.
TEST_F(Api, FaceHiddenWhileLostReturnsWithItsHeldValues) {
  const ExecuteFlags flags = MakeFlags(kAll);
  QorHandle shown = QOR_CreateHandle(&flags);
  QorHandle hidden = QOR_CreateHandle(&flags);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(hidden, nullptr);
  for (QorHandle h : {shown, hidden}) {
    ASSERT_EQ(QOR_SetTrRetryCount(h, 10), QOR_OK);
    ASSERT_EQ(QOR_SetPeCompleteFrameCount(h, 2), QOR_OK);
    ASSERT_EQ(QOR_SetFrCompleteFrameCount(h, 2), QOR_OK);
  }
  ASSERT_EQ(QOR_SetTrLostShowCount(hidden, 0), QOR_OK);
  const FrameResult seen = MakeFrame(1, 0);
  const FrameResult empty = MakeFrame(0, 0);
  const FrameResult* frames[] = {&seen, &seen, &seen, &seen, &empty, &empty,
                                 &empty, &empty, &empty, &seen};
  FaceResult a[QOR_MAX_FACES];
  FaceResult b[QOR_MAX_FACES];
  int32_t countA = kUnset;
  int32_t countB = kUnset;
  for (size_t n = 0; n < sizeof(frames) / sizeof(frames[0]); ++n) {
    for (QorHandle h : {shown, hidden}) {
      ASSERT_EQ(QOR_SetFrameResult(h, frames[n]), QOR_OK);
      ASSERT_EQ(QOR_Execute(h), QOR_OK);
    }
    std::memset(a, 0x5A, sizeof(a));
    std::memset(b, 0x5A, sizeof(b));
    ASSERT_EQ(QOR_GetFaces(shown, &countA, a), QOR_OK);
    ASSERT_EQ(QOR_GetFaces(hidden, &countB, b), QOR_OK);
    ASSERT_EQ(countA, 1) << "frame " << n;
    EXPECT_EQ(countB, frames[n] == &seen ? 1 : 0) << "frame " << n;
  }
  EXPECT_EQ(std::memcmp(&a[0], &b[0], sizeof(FaceResult)), 0);
  EXPECT_EQ(b[0].trackingId, 0);
  EXPECT_EQ(b[0].ageStatus, QOR_STATUS_HELD);
  EXPECT_EQ(b[0].age, 30);
  EXPECT_EQ(b[0].genderStatus, QOR_STATUS_HELD);
  EXPECT_EQ(b[0].recognitionStatus, QOR_STATUS_HELD);
  EXPECT_EQ(b[0].userId, 10);
  QOR_DeleteHandle(shown);
  QOR_DeleteHandle(hidden);
}

TEST_F(Api, ClearRestartsIdentifiersAndStabilisation) {
  Create(kAll);
  // With one frame enough to settle, the status tells a new face from a known one: settled on its
  // first frame, held on later ones.
  ASSERT_EQ(QOR_SetPeCompleteFrameCount(handle, 1), QOR_OK);
  Run(MakeFrame(2, 1));
  EXPECT_EQ(faces[0].ageStatus, QOR_STATUS_SETTLED);
  Run(MakeFrame(3, 2));
  ASSERT_EQ(faceCount, 3);
  EXPECT_EQ(faces[0].ageStatus, QOR_STATUS_HELD);
  EXPECT_EQ(faces[2].trackingId, 2);

  ASSERT_EQ(QOR_ClearFrameResults(handle), QOR_OK);
  // Collects without Execute, since the clear itself must empty the results.
  Collect();
  EXPECT_EQ(faceCount, 0);
  EXPECT_EQ(bodyCount, 0);

  // Without the clear, the two missing faces would be kept and the
  // remaining one matched; now it is the first of a fresh sequence.
  FrameResult after = MakeFrame(1, 1);
  // Face and body are moved far from their earlier places, so a position left over from before the
  // clear would be visible.
  after.faces.face[0].x = 5000;
  after.bodies.body[0].x = 5000;
  Run(after);
  ASSERT_EQ(faceCount, 1);
  EXPECT_EQ(faces[0].trackingId, 0);
  EXPECT_EQ(faces[0].detectIndex, 0);
  EXPECT_EQ(faces[0].ageStatus, QOR_STATUS_SETTLED) << "settles afresh, not held";
  ASSERT_EQ(bodyCount, 1);
  EXPECT_EQ(bodies[0].trackingId, 0);
}

// Clear forgets what was tracked but keeps the last accepted frame: an
// Execute straight after it works on that frame as the first of a fresh
// sequence.
TEST_F(Api, ClearKeepsTheLastAcceptedFrame) {
  Create(kAll);
  ASSERT_EQ(QOR_SetPeCompleteFrameCount(handle, 1), QOR_OK);
  Run(MakeFrame(3, 1));
  FrameResult last = MakeFrame(2, 1);
  // Shifting everything by 1000 makes this frame distinguishable from the first one when the
  // positions are compared after the clear. The two shifted faces are still matched: otherwise
  // they would be new entries and the count would be above 3.
  last.faces.face[0].x += 1000;
  last.faces.face[1].x += 1000;
  last.bodies.body[0].x += 1000;
  Run(last);
  ASSERT_EQ(faceCount, 3) << "the third face is kept while lost";

  ASSERT_EQ(QOR_ClearFrameResults(handle), QOR_OK);
  // No frame is submitted after the clear, so the two faces found here can only come from the
  // stored one. The third face, tracked but not part of that frame, is gone.
  ASSERT_EQ(QOR_Execute(handle), QOR_OK);
  Collect();
  ASSERT_EQ(faceCount, 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(faces[i].trackingId, i);
    EXPECT_EQ(faces[i].detectIndex, i);
    EXPECT_EQ(faces[i].x, last.faces.face[i].x);
    EXPECT_EQ(faces[i].ageStatus, QOR_STATUS_SETTLED) << "settles afresh, not held";
  }
  ASSERT_EQ(bodyCount, 1);
  EXPECT_EQ(bodies[0].trackingId, 0);
  EXPECT_EQ(bodies[0].x, last.bodies.body[0].x);
}

TEST_F(Api, PropertyFlagTurnsOnTrackingAndDirection) {
  // Create is not used because its flags are local to it, and this test must look at the caller's
  // record after the handle is made. Storing the handle in the member lets TearDown delete it.
  ExecuteFlags flags = MakeFlags(kAge);
  handle = QOR_CreateHandle(&flags);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(flags.faceTracking, 0) << "the caller's record is not changed";
  Run(MakeFrame(2, 0));
  ASSERT_EQ(faceCount, 2);
  EXPECT_EQ(faces[1].trackingId, 1);
  EXPECT_EQ(faces[1].ageStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(faces[1].dirStatus, QOR_STATUS_COLLECTING);
  // The fill pattern from Collect is still there. Groups brought in by a flag are reported, and
  // the others are left unwritten.
  EXPECT_EQ(faces[1].genderStatus, 0x5A5A5A5A) << "gender stays off";
}

// Every property but direction itself brings in face tracking and the
// direction group: a face of size 19 is then refused, and the faces come out
// tracked with their direction stabilised.
TEST_F(Api, EachFacePropertyAloneTurnsOnTrackingAndDirection) {
  const struct {
    const char* name;
    unsigned flag;
  } kProperties[] = {{"gender", kGender},         {"age", kAge},   {"recognition", kRecognition},
                     {"expression", kExpression}, {"gaze", kGaze}, {"blink", kBlink}};
  for (const auto& c : kProperties) {
    const ExecuteFlags flags = MakeFlags(c.flag);
    QorHandle h = QOR_CreateHandle(&flags);
    ASSERT_NE(h, nullptr) << c.name;
    FrameResult frame = MakeFrame(2, 0);
    // Shows that face tracking is on: with all flags off, a face of any size is accepted. The size
    // is then set to 100 so the same frame can go through.
    frame.faces.face[1].size = 19;
    EXPECT_EQ(QOR_SetFrameResult(h, &frame), QOR_ERR_VALUE) << c.name;
    frame.faces.face[1].size = 100;
    ASSERT_EQ(QOR_SetFrameResult(h, &frame), QOR_OK) << c.name;
    ASSERT_EQ(QOR_Execute(h), QOR_OK) << c.name;
    int32_t n = kUnset;
    FaceResult out[QOR_MAX_FACES];
    std::memset(out, 0x5A, sizeof(out));
    ASSERT_EQ(QOR_GetFaces(h, &n, out), QOR_OK) << c.name;
    EXPECT_EQ(n, 2) << c.name;
    EXPECT_EQ(out[1].trackingId, 1) << c.name;
    EXPECT_EQ(out[1].dirStatus, QOR_STATUS_COLLECTING) << c.name;
    // After a single sample the stabilised direction is that sample, so it equals the input.
    EXPECT_EQ(out[1].dirLR, frame.faces.face[1].dirLR) << c.name;
    QOR_DeleteHandle(h);
  }
}

TEST_F(Api, FullFramesOfFacesAndBodiesAreTrackedWholeAndSettle) {
  Create(kAll);
  const FrameResult frame = MakeFrame(QOR_MAX_FACES, QOR_MAX_BODIES);
  for (int32_t n = 0; n < 3; ++n) Run(frame);
  ASSERT_EQ(faceCount, QOR_MAX_FACES);
  ASSERT_EQ(bodyCount, QOR_MAX_BODIES);
  for (int32_t i = 0; i < QOR_MAX_FACES; ++i) {
    EXPECT_EQ(faces[i].detectIndex, faces[i].trackingId);
    EXPECT_EQ(faces[i].userId, 10 + faces[i].detectIndex);
    EXPECT_EQ(faces[i].recognitionStatus, QOR_STATUS_SETTLED);
  }
}

// ---- handles side by side ---------------------------------------------------

// Everything a handle hands out after one frame.
struct Output {
  // Holds only 32-bit integers, so there is no padding and two outputs can be compared byte by
  // byte.
  int32_t faceCount;
  int32_t bodyCount;
  FaceResult faces[QOR_MAX_FACES];
  BodyResult bodies[QOR_MAX_BODIES];
};

// Two handles with different flags, settings and frames. Frame n of handle
// `which`: the scene moves, faces come and go, one frame is refused and one
// handle is cleared once, so that every kind of state differs between them.
QorHandle SideHandle(int which) {
  // Without blink, the second handle must leave the blink words at their fill pattern. Flags
  // leaking over from the first handle would overwrite them.
  const ExecuteFlags flags = MakeFlags(which == 0 ? kAll : kAll & ~kBlink);
  QorHandle h = QOR_CreateHandle(&flags);
  EXPECT_NE(h, nullptr);
  if (which == 0) {
    // The settings are chosen so that mixing up the handles changes the outcome: the first settles
    // its properties after one frame and the second keeps the default of 5, while the second votes
    // over 2 frames and the first over 5.
    EXPECT_EQ(QOR_SetPeCompleteFrameCount(h, 1), QOR_OK);
    EXPECT_EQ(QOR_SetTrRetryCount(h, 0), QOR_OK);
  } else {
    EXPECT_EQ(QOR_SetFrCompleteFrameCount(h, 2), QOR_OK);
    EXPECT_EQ(QOR_SetTrSteadinessParam(h, 0, 0), QOR_OK);
  }
  return h;
}

FrameResult SideFrame(int which, int32_t n) {
  // The first handle cycles through 1, 2 and 3 faces, the second through 4, 3, 2 and 1. Neither
  // ever has zero, so each frame has something to compare, and faces keep disappearing and
  // returning.
  FrameResult frame = which == 0 ? MakeFrame(1 + n % 3, n % 2) : MakeFrame(4 - n % 4, 2);
  for (int32_t i = 0; i < frame.faces.faceCount; ++i) {
    FrameFace& f = frame.faces.face[i];
    f.x += which == 0 ? 40 * n : 500 - 25 * n;
    // The remainder lies between 0 and 40, so the angle stays within -20 to 20 and inside the
    // default limits. For frame 2, face 1 of the second handle it is (14 + 11 + 5) % 41 - 20 = 10.
    f.dirLR = (n * 7 + i * 11 + which * 5) % 41 - 20;
    f.age = 20 + n + which * 30;
    f.gender = (n + i + which) % 2;
    // The user changes from frame to frame, so the votes disagree. The handles draw from separate
    // sets, 0 to 2 and 100 to 102, which makes a vote in the wrong handle visible.
    f.userId = which * 100 + (n + i) % 3;
  }
  if (which == 1 && n == 3) frame.faces.face[0].size = 19;  // refused
  return frame;
}

void SubmitSide(QorHandle h, int which, int32_t n) {
  const FrameResult frame = SideFrame(which, n);
  // After the refusal the second handle still holds frame 2, and its next Execute works on that
  // frame again.
  EXPECT_EQ(QOR_SetFrameResult(h, &frame), which == 1 && n == 3 ? QOR_ERR_VALUE : QOR_OK);
  // The clear comes after frame 5 has been submitted and before it is executed, so that frame
  // becomes the first of a new sequence.
  if (which == 0 && n == 5) {
    EXPECT_EQ(QOR_ClearFrameResults(h), QOR_OK);
  }
}

void CollectSide(QorHandle h, Output* out) {
  // The later comparison covers whole arrays, including entries past the count and fields of
  // groups that are off. Without the same fill on both sides, those bytes would differ by chance.
  std::memset(out, 0x5A, sizeof(*out));
  EXPECT_EQ(QOR_GetFaces(h, &out->faceCount, out->faces), QOR_OK);
  EXPECT_EQ(QOR_GetBodies(h, &out->bodyCount, out->bodies), QOR_OK);
}

// All state lives in the handle: calls on two handles, interleaved one by
// one, give each exactly what it gives when used alone.
TEST(ApiHandles, SideBySideEachGivesWhatItGivesAlone) {
  constexpr int32_t kFrames = 9;
  // Frames of the first handle come first, then those of the second: frame 4 of the second is at 1
  // * 9 + 4 = 13.
  std::vector<Output> alone(2 * kFrames);
  for (int which = 0; which < 2; ++which) {
    QorHandle h = SideHandle(which);
    ASSERT_NE(h, nullptr);
    for (int32_t n = 0; n < kFrames; ++n) {
      SubmitSide(h, which, n);
      ASSERT_EQ(QOR_Execute(h), QOR_OK);
      CollectSide(h, &alone[static_cast<size_t>(which * kFrames + n)]);
    }
    QOR_DeleteHandle(h);
  }

  QorHandle both[2] = {SideHandle(0), SideHandle(1)};
  ASSERT_NE(both[0], nullptr);
  ASSERT_NE(both[1], nullptr);
  Output out[2];
  for (int32_t n = 0; n < kFrames; ++n) {
    // Each stage is done for both handles before the next one begins. Working data shared between
    // handles would be overwritten by the second before the first uses it, and the result would no
    // longer match the run alone.
    for (int which = 0; which < 2; ++which) SubmitSide(both[which], which, n);
    for (int which = 0; which < 2; ++which) ASSERT_EQ(QOR_Execute(both[which]), QOR_OK);
    for (int which = 0; which < 2; ++which) CollectSide(both[which], &out[which]);
    for (int which = 0; which < 2; ++which) {
      const Output& expected = alone[static_cast<size_t>(which * kFrames + n)];
      // Keeps the comparison from passing merely because both outputs are empty.
      EXPECT_GT(expected.faceCount, 0) << "handle " << which << ", frame " << n;
      EXPECT_EQ(std::memcmp(&out[which], &expected, sizeof(Output)), 0)
          << "handle " << which << ", frame " << n;
    }
  }
  QOR_DeleteHandle(both[0]);
  QOR_DeleteHandle(both[1]);
}

// ---- allocation --------------------------------------------------------------

// ---- frame record helpers of qor_types.h ---------------------------------

// The 24 words of a FrameFace: the detection and the direction (8 words) 0,
// every word from age on "no value".
void ExpectClearedFace(const FrameFace& face, const char* what) {
  int32_t words[sizeof(FrameFace) / sizeof(int32_t)];
  std::memcpy(words, &face, sizeof(words));
  for (size_t i = 0; i < sizeof(words) / sizeof(words[0]); ++i) {
    EXPECT_EQ(words[i], i < 8 ? 0 : QOR_NO_VALUE) << what << ", word " << i;
  }
}

TEST(FrameHelpers, ClearFrameFaceAndTheInitialiserGiveTheSameFace) {
  const FrameFace declared = QOR_FRAME_FACE_INIT;
  ExpectClearedFace(declared, "QOR_FRAME_FACE_INIT");
  FrameFace cleared;
  std::memset(&cleared, 0x5A, sizeof(cleared));
  QOR_ClearFrameFace(&cleared);
  ExpectClearedFace(cleared, "QOR_ClearFrameFace");
  QOR_ClearFrameFace(nullptr);  // ignored
}

TEST(FrameHelpers, ClearFrameResultEmptiesEveryEntry) {
  FrameResult frame;
  std::memset(&frame, 0xA5, sizeof(frame));
  QOR_ClearFrameResult(&frame);
  EXPECT_EQ(frame.bodies.bodyCount, 0);
  EXPECT_EQ(frame.faces.faceCount, 0);
  for (const FrameDetection& body : frame.bodies.body) {
    EXPECT_EQ(body.x | body.y | body.size | body.confidence, 0);
  }
  for (const FrameFace& face : frame.faces.face) ExpectClearedFace(face, "QOR_ClearFrameResult");
  QOR_ClearFrameResult(nullptr);  // ignored
}

// A host that fills only what it has - position, size and confidence - on a
// cleared face gets a frame that every flag accepts and in which nothing is
// taken for an estimate: no age, gender, gaze, blink or vote, over more
// frames than the history holds. Once the host adds a confident direction,
// the direction is collected, and so is the expression: the pipeline does not
// carry the frame's expressionDegree, so every qualifying face votes for the
// code of its five scores, 0 when none is given (it never settles).
TEST_F(Api, ClearedFaceWithOnlyItsDetectionIsAcceptedAndSettlesNothing) {
  const struct {
    int32_t dirConfidence;
    int32_t dirStatus;
    int32_t expressionStatus;
  } cases[] = {{0, QOR_STATUS_NONE, QOR_STATUS_NONE},
               {800, QOR_STATUS_COLLECTING, QOR_STATUS_COLLECTING}};
  for (const auto& c : cases) {
    Create(kAll);
    FrameResult frame;
    QOR_ClearFrameResult(&frame);
    frame.faces.faceCount = 2;
    for (int32_t i = 0; i < 2; ++i) {
      FrameFace& face = frame.faces.face[i];
      QOR_ClearFrameFace(&face);
      face.x = 300 + 400 * i;
      face.y = 200;
      face.size = 100;
      face.confidence = 800;
      face.dirConfidence = c.dirConfidence;
    }
    for (int32_t n = 0; n < QOR_HISTORY_FRAMES + 5; ++n) {
      Run(frame);
      ASSERT_EQ(faceCount, 2);
      for (int32_t i = 0; i < 2; ++i) {
        const FaceResult& r = faces[i];
        const std::string where = "dirConfidence " + std::to_string(c.dirConfidence) +
                                  ", frame " + std::to_string(n) + ", face " + std::to_string(i);
        EXPECT_EQ(r.trackingId, i) << where;
        EXPECT_EQ(r.dirStatus, c.dirStatus) << where;
        EXPECT_EQ(r.expressionStatus, c.expressionStatus) << where;
        EXPECT_EQ(r.expression, 0) << where;
        for (int32_t status :
             {r.ageStatus, r.genderStatus, r.gazeStatus, r.blinkStatus, r.recognitionStatus}) {
          EXPECT_EQ(status, QOR_STATUS_NONE) << where;
        }
        EXPECT_EQ(r.userId, QOR_NONE) << where;
      }
    }
    QOR_DeleteHandle(handle);
    handle = nullptr;
  }
}

TEST_F(Api, FramesAllocateNothing) {
  Create(kAll);
  const FrameResult frames[2] = {MakeFrame(QOR_MAX_FACES, QOR_MAX_BODIES), MakeFrame(2, 1)};
  // Opened after the handle and both frames exist, so only the work done per frame is counted.
  AllocScope scope;
  for (int32_t n = 0; n < 6; ++n) {
    // Alternates between full and small frames. Storage that shrinks and grows with the number of
    // objects would allocate again on each return to the full frame, which a constant load would
    // not reveal.
    ASSERT_EQ(QOR_SetFrameResult(handle, &frames[n % 2]), QOR_OK);
    ASSERT_EQ(QOR_Execute(handle), QOR_OK);
    ASSERT_EQ(QOR_GetFaces(handle, &faceCount, faces), QOR_OK);
    ASSERT_EQ(QOR_GetBodies(handle, &bodyCount, bodies), QOR_OK);
  }
  ASSERT_EQ(QOR_ClearFrameResults(handle), QOR_OK);
  EXPECT_EQ(scope.allocations(), 0);
  EXPECT_EQ(scope.frees(), 0);
}

TEST(ApiAllocation, DeleteFreesEverythingCreateTook) {
  const ExecuteFlags flags = MakeFlags(kAll);
  AllocScope scope;
  QorHandle h = QOR_CreateHandle(&flags);
  ASSERT_NE(h, nullptr);
  // Read before the handle is deleted and compared with the number of frees at the end, so every
  // block taken must be given back exactly once.
  const int64_t taken = scope.allocations();
  // The handle's two blocks and two for each of the three module handles.
  EXPECT_EQ(taken, 8);
  // The frame-to-frame tables of the fast paths keep one handle's heap
  // within this budget (qor_api.h gives the figures).
  EXPECT_LE(scope.bytes(), 163000);
  QOR_DeleteHandle(h);
  EXPECT_EQ(scope.frees(), taken);
}

TEST(ApiAllocation, FailureAtEveryStepOfCreationLeaksNothing) {
  const ExecuteFlags flags = MakeFlags(kAll);
  int64_t step = 0;
  for (;; ++step) {
    AllocScope scope;
    // Lets the given number of allocations succeed and fails the next one. At step 3 the fourth
    // fails: 4 allocations are counted, 3 of them succeeded, and 3 frees must follow.
    alloc_count::fail_after(step);
    QorHandle h = QOR_CreateHandle(&flags);
    // Switched off straight after creation, so that later allocations, such as those of the test
    // library when it reports a failure, are not affected.
    alloc_count::fail_after(-1);
    if (h != nullptr) {
      // The first step at which creation succeeds equals the number of blocks it needs, because
      // the failure was set one allocation beyond the last.
      EXPECT_EQ(scope.allocations(), step) << "allocations of a full creation";
      QOR_DeleteHandle(h);
      EXPECT_EQ(scope.frees(), scope.allocations());
      break;
    }
    // The failed call returned nothing to free; every other block came back.
    EXPECT_EQ(scope.allocations(), step + 1) << "step " << step;
    EXPECT_EQ(scope.frees(), step) << "step " << step;
    // Stops the loop if creation fails for a reason other than the planned one, in which case
    // raising the step would never end it.
    ASSERT_LT(step, 100) << "creation never succeeds";
  }
  // Has to agree with the 8 allocations in the previous test; change both when a module takes more
  // or fewer blocks.
  EXPECT_EQ(step, 8);
}

}  // namespace
