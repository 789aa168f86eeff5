// The input check of the recognition module.
#include <gtest/gtest.h>

#include <cstdint>

#include "fr_test_support.h"
#include "qor_recognition.h"

namespace {

using fr_test::Face;

// Pins down which face lists QOR_FrIsValidValue accepts (1) and refuses (0). A table pairs a field
// and value with the expected verdict, and Put writes that value into one entry of an otherwise
// acceptable list, so the verdict depends on that value alone. Plain tests then cover the list
// itself: null pointers, the count and the entries it covers.
enum Field { kDirLR, kDirUD, kDirRoll, kDirConfidence, kUserId, kScore, kDetectIndex, kTrackingId };

struct ValueCase {
  Field field;
  int32_t value;
  // Compared directly with the return value, so it must be exactly 1 or 0.
  int32_t valid;
};

// There is no default branch: a new Field without a case here would leave the entry unchanged, and
// its rows would judge the untouched face.
void Put(FrInfo* f, Field field, int32_t value) {
  switch (field) {
    case kDirLR: f->dirLR = value; break;
    case kDirUD: f->dirUD = value; break;
    case kDirRoll: f->dirRoll = value; break;
    case kDirConfidence: f->dirConfidence = value; break;
    case kUserId: f->userId = value; break;
    case kScore: f->recognitionScore = value; break;
    case kDetectIndex: f->detectIndex = value; break;
    case kTrackingId: f->trackingId = value; break;
  }
}

class FrValueCheck : public ::testing::TestWithParam<ValueCase> {};

// The value is judged in the last of three entries, so the whole list is
// scanned, not just its head.
TEST_P(FrValueCheck, JudgesEachFieldAtAndBeyondItsBounds) {
  const ValueCase& c = GetParam();
  FrInfo faces[3] = {Face(1, 1, 1), Face(2, 2, 2), Face(3, 3, 3)};
  Put(&faces[2], c.field, c.value);
  FrInfoList list{3, faces};
  EXPECT_EQ(c.valid, QOR_FrIsValidValue(&list));
}

// Rows sit on both sides of each limit. Some accepted values stand apart from the range: an angle
// of -256 passes while -255 and -257 fail, and a user passes at 0 to 499, -1, -127 and -128 but
// not at -2 or -129.
const ValueCase kValueCases[] = {
    {kDirLR, -180, 1},  {kDirLR, 179, 1},   {kDirLR, -256, 1},  {kDirLR, 180, 0},
    {kDirLR, -181, 0},  {kDirLR, -255, 0},  {kDirLR, -257, 0},
    {kDirUD, -180, 1},  {kDirUD, 179, 1},   {kDirUD, -256, 1},  {kDirUD, 180, 0},
    {kDirUD, -181, 0},  {kDirUD, -255, 0},
    {kDirRoll, -180, 1}, {kDirRoll, 179, 1}, {kDirRoll, -256, 1}, {kDirRoll, 180, 0},
    {kDirRoll, -181, 0}, {kDirRoll, -255, 0},
    {kDirConfidence, 0, 1}, {kDirConfidence, 1000, 1}, {kDirConfidence, -128, 1},
    {kDirConfidence, -1, 0}, {kDirConfidence, 1001, 0}, {kDirConfidence, -127, 0},
    {kUserId, 0, 1},    {kUserId, 499, 1},  {kUserId, -1, 1},   {kUserId, -127, 1},
    {kUserId, -128, 1}, {kUserId, 500, 0},  {kUserId, -2, 0},   {kUserId, -126, 0},
    {kUserId, -129, 0}, {kUserId, -999, 0},
    {kScore, 0, 1},     {kScore, 1000, 1},  {kScore, -127, 1},  {kScore, -128, 1},
    {kScore, -1, 0},    {kScore, 1001, 0},  {kScore, -126, 0},  {kScore, -129, 0},
    {kDetectIndex, -1000, 1}, {kDetectIndex, 1000000, 1},
    {kTrackingId, INT32_MIN, 1}, {kTrackingId, INT32_MAX, 1},
};
INSTANTIATE_TEST_SUITE_P(Fields, FrValueCheck, ::testing::ValuesIn(kValueCases));

TEST(FrValueCheckList, NullListIsInvalid) { EXPECT_EQ(0, QOR_FrIsValidValue(nullptr)); }

TEST(FrValueCheckList, CountIsNotJudgedAndEntriesBeyondItAreNotRead) {
  // User 1000 is above the limit of 499, so a scan that ran past count 1 would return 0.
  FrInfo faces[2] = {Face(1, 1, 1), Face(2, 1000, 1)};  // second entry out of range
  FrInfoList one{1, faces};
  EXPECT_EQ(1, QOR_FrIsValidValue(&one));
  FrInfoList none{0, nullptr};
  EXPECT_EQ(1, QOR_FrIsValidValue(&none));
  // The array is present here and null in the next case; a count below one needs no entries either
  // way.
  FrInfoList negative{-3, faces};
  EXPECT_EQ(1, QOR_FrIsValidValue(&negative));
  FrInfoList negativeEmpty{-1, nullptr};
  EXPECT_EQ(1, QOR_FrIsValidValue(&negativeEmpty));
}

TEST(FrValueCheckList, MissingEntriesForAPositiveCountAreInvalid) {
  FrInfoList list{2, nullptr};
  EXPECT_EQ(0, QOR_FrIsValidValue(&list));
}

TEST(FrValueCheckList, StatusWordIsNotJudged) {
  FrInfo face = Face(1, 1, 1);
  face.recognitionStatus = 12345;
  FrInfoList list{1, &face};
  EXPECT_EQ(1, QOR_FrIsValidValue(&list));
}

}  // namespace
