// QOR_TrIsValidValue: counts and fields of the enabled kinds, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tr_test_support.h"

namespace {

// The stated counts are kept apart from the detections, so a row can claim 36 or -1 entries while
// the arrays behind it stay the same size. The last field is the exact return value expected, 1 or
// 0.
struct CheckCase {
  const char* name;
  bool face;
  bool body;
  int32_t faceCount;
  TrDetection faceDet;
  int32_t bodyCount;
  TrDetection bodyDet;
  int32_t valid;
};

// GoogleTest finds this by argument lookup and shows the row's name in messages in place of a byte
// dump.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// Field order is x, y, size, confidence.
constexpr TrDetection kOk{100, 100, 40, 500};

// Accepted ranges pinned here: counts 0 to 35, x and y 0 to 8191, size 20 to 8192, confidence 0 to
// 1000. A refused row breaks one value only, so its name tells which check went missing.
const CheckCase kCheckCases[] = {
    {"all_in_range", true, true, 1, kOk, 1, kOk, 1},
    {"empty_lists", true, true, 0, kOk, 0, kOk, 1},
    {"count_35", true, true, 35, kOk, 35, kOk, 1},
    {"face_count_36", true, true, 36, kOk, 1, kOk, 0},
    {"face_count_negative", true, true, -1, kOk, 1, kOk, 0},
    {"body_count_36", true, true, 1, kOk, 36, kOk, 0},
    {"lowest_values", true, true, 1, {0, 0, 20, 0}, 1, {0, 0, 20, 0}, 1},
    {"highest_values", true, true, 1, {8191, 8191, 8192, 1000}, 1, {8191, 8191, 8192, 1000}, 1},
    {"face_x_8192", true, true, 1, {8192, 0, 20, 0}, 1, kOk, 0},
    {"face_x_negative", true, true, 1, {-1, 0, 20, 0}, 1, kOk, 0},
    {"face_y_8192", true, true, 1, {0, 8192, 20, 0}, 1, kOk, 0},
    {"face_y_negative", true, true, 1, {0, -1, 20, 0}, 1, kOk, 0},
    {"face_size_19", true, true, 1, {0, 0, 19, 0}, 1, kOk, 0},
    {"face_size_8193", true, true, 1, {0, 0, 8193, 0}, 1, kOk, 0},
    {"face_conf_negative", true, true, 1, {0, 0, 20, -1}, 1, kOk, 0},
    {"face_conf_1001", true, true, 1, {0, 0, 20, 1001}, 1, kOk, 0},
    {"body_x_8192", true, true, 1, kOk, 1, {8192, 0, 20, 0}, 0},
    {"body_size_19", true, true, 1, kOk, 1, {0, 0, 19, 0}, 0},
    {"body_conf_1001", true, true, 1, kOk, 1, {0, 0, 20, 1001}, 0},
    // Off kinds are not looked at.
    {"face_off_bad_face", false, true, 99, {-5, -5, 0, -5}, 1, kOk, 1},
    {"body_off_bad_body", true, false, 1, kOk, -3, {9000, 0, 0, 0}, 1},
    {"both_off", false, false, 36, {-5, -5, 0, -5}, 36, {-5, -5, 0, -5}, 1},
};

class TrackingCheckCases : public ::testing::TestWithParam<CheckCase> {};

TEST_P(TrackingCheckCases, JudgeOnlyTheEnabledKinds) {
  const CheckCase& c = GetParam();
  // Every entry carries the case's detection, so a bad value is seen whether
  // it sits first or last.
  std::vector<TrDetection> faces(35, c.faceDet);
  std::vector<TrDetection> bodies(35, c.bodyDet);
  // The arrays hold 35 entries even when the count says 36, so an enabled count must be refused
  // before the entries are walked; reading entry 36 would run past the vector.
  TrSource src{c.faceCount, faces.data(), c.bodyCount, bodies.data()};
  const ExecuteFlags f = TrFlags(c.face, c.body);
  EXPECT_EQ(c.valid, QOR_TrIsValidValue(&src, &f));
}

INSTANTIATE_TEST_SUITE_P(Tracking, TrackingCheckCases, ::testing::ValuesIn(kCheckCases),
                         TrCaseName());

TEST(TrackingCheck, BadValueOnLastEntryIsFound) {
  std::vector<TrDetection> faces(35, kOk);
  // Only index 34 is bad, so a walk that stops one entry early would miss it.
  faces[34].confidence = 1001;
  TrSource src{35, faces.data(), 0, nullptr};
  const ExecuteFlags f = TrFlags(true, false);
  EXPECT_EQ(0, QOR_TrIsValidValue(&src, &f));
  src.faceCount = 34;  // entries beyond the count are ignored
  EXPECT_EQ(1, QOR_TrIsValidValue(&src, &f));
}

TEST(TrackingCheck, FlagOnOnlyWhenExactlyOne) {
  std::vector<TrDetection> bad(1, TrDetection{-1, 0, 0, 0});
  TrSource src{1, bad.data(), 1, bad.data()};
  // The entry has x = -1 and size 0, so a result of 1 shows that the kind was skipped. Testing the
  // flag for non-zero would look at it for 2 and -1 and return 0.
  for (int32_t value : {0, 2, -1}) {
    ExecuteFlags f{};
    f.faceTracking = value;
    f.bodyTracking = value;
    EXPECT_EQ(1, QOR_TrIsValidValue(&src, &f)) << value;
  }
}

TEST(TrackingCheck, NullArgumentsAreInvalid) {
  std::vector<TrDetection> faces(1, kOk);
  TrSource src{1, faces.data(), 0, nullptr};
  const ExecuteFlags f = TrFlags(true, true);
  EXPECT_EQ(0, QOR_TrIsValidValue(nullptr, &f));
  EXPECT_EQ(0, QOR_TrIsValidValue(&src, nullptr));
  EXPECT_EQ(0, QOR_TrIsValidValue(nullptr, nullptr));
  // An empty enabled list needs no array.
  EXPECT_EQ(1, QOR_TrIsValidValue(&src, &f));
  // A positive count without an array cannot be read: invalid, not a crash.
  TrSource noArray{2, nullptr, 0, nullptr};
  EXPECT_EQ(0, QOR_TrIsValidValue(&noArray, &f));
  // The empty face list passes without an array, which leaves the missing body array as the one
  // reason for 0.
  TrSource noBodies{0, nullptr, 1, nullptr};
  EXPECT_EQ(0, QOR_TrIsValidValue(&noBodies, &f));
}

}  // namespace
