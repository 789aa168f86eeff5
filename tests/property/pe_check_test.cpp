// Value check of property input: ranges per enabled flag.
#include <gtest/gtest.h>

#include <vector>

#include "pe_test_util.h"
#include "qor_property.h"

namespace {

// Hands small face lists to QOR_PeIsValidValue and compares its verdict, 1 for accepted and 0 for
// refused. The table drives one test body that switches on one flag and overwrites one word, so a
// failing row names both. The tests after it cover what a row cannot express: the score array,
// flag words other than 1, the entry count and null pointers. No handle or history is involved, so
// no test depends on another.
struct CheckCase {
  const char* name;
  int32_t ExecuteFlags::*flag;  // the only flag switched on (value 1)
  // A member pointer, so that one test body can write whichever scalar word the row names.
  int32_t PeInfo::*word;
  int32_t value;
  int32_t expected;
};

// Limits come in pairs, the last accepted value beside the first refused one, as 75 and 76 for
// age. The "ignored" rows put a refused value under a flag that does not select its word and
// expect 1. Ranges differ in small ways: blink starts at 1, not 0, and -256 passes as a roll angle
// but not as a confidence.
const CheckCase kCases[] = {
    {"age_75", &ExecuteFlags::age, &PeInfo::age, 75, 1},
    {"age_76", &ExecuteFlags::age, &PeInfo::age, 76, 0},
    {"age_0", &ExecuteFlags::age, &PeInfo::age, 0, 1},
    {"age_minus1", &ExecuteFlags::age, &PeInfo::age, -1, 0},
    {"age_none", &ExecuteFlags::age, &PeInfo::age, -128, 1},
    {"age_ignored_by_gender", &ExecuteFlags::gender, &PeInfo::age, 76, 1},
    {"ageConf_1000", &ExecuteFlags::age, &PeInfo::ageConfidence, 1000, 1},
    {"ageConf_1001", &ExecuteFlags::age, &PeInfo::ageConfidence, 1001, 0},
    {"ageConf_none", &ExecuteFlags::age, &PeInfo::ageConfidence, -128, 1},
    {"gender_1", &ExecuteFlags::gender, &PeInfo::gender, 1, 1},
    {"gender_2", &ExecuteFlags::gender, &PeInfo::gender, 2, 0},
    {"gender_minus1", &ExecuteFlags::gender, &PeInfo::gender, -1, 0},
    {"gender_none", &ExecuteFlags::gender, &PeInfo::gender, -128, 1},
    {"gender_2_ignored_by_age", &ExecuteFlags::age, &PeInfo::gender, 2, 1},
    {"genderConf_minus1", &ExecuteFlags::gender, &PeInfo::genderConfidence, -1, 0},
    {"genderConf_none", &ExecuteFlags::gender, &PeInfo::genderConfidence, -128, 1},
    {"gazeLR_90", &ExecuteFlags::gaze, &PeInfo::gazeLR, 90, 1},
    {"gazeLR_91", &ExecuteFlags::gaze, &PeInfo::gazeLR, 91, 0},
    {"gazeUD_minus90", &ExecuteFlags::gaze, &PeInfo::gazeUD, -90, 1},
    {"gazeUD_minus91", &ExecuteFlags::gaze, &PeInfo::gazeUD, -91, 0},
    {"gazeUD_none", &ExecuteFlags::gaze, &PeInfo::gazeUD, -128, 1},
    {"gaze_ignored_by_blink", &ExecuteFlags::blink, &PeInfo::gazeLR, 91, 1},
    {"blinkLeft_0", &ExecuteFlags::blink, &PeInfo::blinkLeft, 0, 0},
    {"blinkLeft_1", &ExecuteFlags::blink, &PeInfo::blinkLeft, 1, 1},
    {"blinkRight_1000", &ExecuteFlags::blink, &PeInfo::blinkRight, 1000, 1},
    {"blinkRight_1001", &ExecuteFlags::blink, &PeInfo::blinkRight, 1001, 0},
    {"blinkRight_none", &ExecuteFlags::blink, &PeInfo::blinkRight, -128, 1},
    {"degree_minus100", &ExecuteFlags::expression, &PeInfo::expressionDegree, -100, 1},
    {"degree_minus101", &ExecuteFlags::expression, &PeInfo::expressionDegree, -101, 0},
    {"degree_101", &ExecuteFlags::expression, &PeInfo::expressionDegree, 101, 0},
    {"degree_none", &ExecuteFlags::expression, &PeInfo::expressionDegree, -128, 1},
    {"degree_ignored_by_gaze", &ExecuteFlags::gaze, &PeInfo::expressionDegree, 101, 1},
    {"dirLR_179", &ExecuteFlags::direction, &PeInfo::dirLR, 179, 1},
    {"dirLR_180", &ExecuteFlags::direction, &PeInfo::dirLR, 180, 0},
    {"dirUD_minus180", &ExecuteFlags::direction, &PeInfo::dirUD, -180, 1},
    {"dirUD_minus181", &ExecuteFlags::direction, &PeInfo::dirUD, -181, 0},
    {"dirRoll_no_angle", &ExecuteFlags::direction, &PeInfo::dirRoll, -256, 1},
    {"dirRoll_minus255", &ExecuteFlags::direction, &PeInfo::dirRoll, -255, 0},
    // -128 is an ordinary angle inside -180..179.
    {"dirLR_minus128", &ExecuteFlags::direction, &PeInfo::dirLR, -128, 1},
    {"dirConf_none", &ExecuteFlags::direction, &PeInfo::dirConfidence, -128, 1},
    {"dirConf_minus1", &ExecuteFlags::direction, &PeInfo::dirConfidence, -1, 0},
    {"dirConf_1001", &ExecuteFlags::direction, &PeInfo::dirConfidence, 1001, 0},
    {"dirConf_no_angle_is_not_a_confidence", &ExecuteFlags::direction, &PeInfo::dirConfidence,
     -256, 0},
    // Any property flag, recognition included, brings in the direction words.
    {"dir_tested_by_age", &ExecuteFlags::age, &PeInfo::dirLR, 180, 0},
    {"dir_tested_by_recognition", &ExecuteFlags::recognition, &PeInfo::dirUD, 180, 0},
    {"dir_tested_by_blink", &ExecuteFlags::blink, &PeInfo::dirConfidence, 1001, 0},
    // Tracking flags select no property word.
    {"dir_ignored_by_faceTracking", &ExecuteFlags::faceTracking, &PeInfo::dirLR, 180, 1},
    {"age_ignored_by_bodyTracking", &ExecuteFlags::bodyTracking, &PeInfo::age, 999, 1},
    // detectIndex and trackingId are never tested.
    {"trackingId_any", &ExecuteFlags::age, &PeInfo::trackingId, -5000, 1},
    {"detectIndex_any", &ExecuteFlags::age, &PeInfo::detectIndex, 9999, 1},
};

class PeCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PeCheck, JudgesTheWordsItsFlagSelects) {
  const CheckCase& c = GetParam();
  ExecuteFlags flags{};
  // The other flags must stay zero from the initialiser, since a second enabled flag could refuse
  // the list for a word the row does not mean to test.
  flags.*c.flag = 1;
  // The bad entry comes second, so every entry below count is tested.
  std::vector<PeInfo> faces{Face(1), Face(2)};
  // Entry 0 stays as Face built it, so the verdict rests on entry 1. For age_76 a check that
  // stopped after the first entry would answer 1 instead of 0.
  faces[1].*c.word = c.value;
  PeInfoList list = ListOf(faces);
  EXPECT_EQ(QOR_PeIsValidValue(&list, &flags), c.expected);
}

// The row name becomes part of the test name, so names in the table must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Words, PeCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& i) {
                           return std::string(i.param.name);
                         });

// The scores are array elements, which an int32_t PeInfo member pointer cannot address, so they
// are looped over here and not listed in the table.
TEST(PeCheckScalars, EachExpressionScoreIsTested) {
  ExecuteFlags flags{};
  flags.expression = 1;
  for (int k = 0; k < QOR_EXPRESSIONS; ++k) {
    // One step outside each end of 0..100.
    for (int32_t bad : {101, -1}) {
      // Built anew for each bad value, so that score k is the only wrong one.
      std::vector<PeInfo> faces{Face(1)};
      faces[0].expressionScore[k] = bad;
      PeInfoList list = ListOf(faces);
      EXPECT_EQ(QOR_PeIsValidValue(&list, &flags), 0) << "score " << k << " = " << bad;
    }
    std::vector<PeInfo> faces{Face(1)};
    faces[0].expressionScore[k] = 100;
    // The neighbour holds -128, which must pass beside a score at the upper limit. The modulus
    // sends the last k to score 0 and keeps the write inside the array.
    faces[0].expressionScore[(k + 1) % QOR_EXPRESSIONS] = -128;
    PeInfoList list = ListOf(faces);
    EXPECT_EQ(QOR_PeIsValidValue(&list, &flags), 1) << "score " << k;
  }
}

TEST(PeCheckScalars, AFlagCountsOnlyWhenItIsExactlyOne) {
  std::vector<PeInfo> faces{Face(1)};
  faces[0].age = 76;
  PeInfoList list = ListOf(faces);
  // 2 and -1 count as true in C, so a check for non-zero would refuse age 76 here; only the word 1
  // may switch it on.
  for (int32_t word : {0, 2, -1}) {
    ExecuteFlags flags{};
    flags.age = word;
    EXPECT_EQ(QOR_PeIsValidValue(&list, &flags), 1) << "flag word " << word;
  }
}

TEST(PeCheckScalars, EveryListPassesWithAllPropertiesOff) {
  // Each word written below is out of range and would be refused if its own flag were 1.
  PeInfo bad = Face(1);
  bad.dirLR = 999;
  bad.dirConfidence = -5;
  bad.age = 999;
  bad.gender = 9;
  bad.gazeLR = 999;
  bad.blinkLeft = 0;
  bad.expressionDegree = 999;
  std::vector<PeInfo> faces{bad};
  PeInfoList list = ListOf(faces);
  // Filled by position: the first four words are 1 and the seven after them 0. The expected 1
  // holds only while none of those four is a property flag, so reordering ExecuteFlags affects
  // this line.
  ExecuteFlags flags{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(QOR_PeIsValidValue(&list, &flags), 1);
}

TEST(PeCheckScalars, EntriesAtAndBeyondTheCountAreIgnored) {
  ExecuteFlags flags = AllPropertiesOn();
  std::vector<PeInfo> faces{Face(1), Face(2)};
  faces[1].age = 76;
  // Built by hand because the count must be smaller than the array: the bad age at index 1 lies
  // just beyond it.
  PeInfoList list{1, faces.data()};
  EXPECT_EQ(QOR_PeIsValidValue(&list, &flags), 1);
  // The same array with the bad entry now below the count, which shows that the count alone made
  // the difference.
  list.count = 2;
  EXPECT_EQ(QOR_PeIsValidValue(&list, &flags), 0);
  list.count = -4;  // a negative count tests nothing
  EXPECT_EQ(QOR_PeIsValidValue(&list, &flags), 1);
}

TEST(PeCheckScalars, NullPointersAreInvalid) {
  ExecuteFlags flags = AllPropertiesOn();
  std::vector<PeInfo> faces{Face(1)};
  PeInfoList list = ListOf(faces);
  EXPECT_EQ(QOR_PeIsValidValue(nullptr, &flags), 0);
  EXPECT_EQ(QOR_PeIsValidValue(&list, nullptr), 0);
  EXPECT_EQ(QOR_PeIsValidValue(nullptr, nullptr), 0);
}

// A list that claims faces without an array is refused instead of being read
// through NULL, whatever the flags; a list without faces needs no array.
TEST(PeCheckScalars, NullEntriesAreInvalidOnlyWithAPositiveCount) {
  const ExecuteFlags on = AllPropertiesOn();
  const ExecuteFlags off{};
  // With all flags off no value would be tested, yet the missing array must still be refused, so
  // that check cannot hang on the flags.
  for (const ExecuteFlags& flags : {on, off}) {
    PeInfoList list{1, nullptr};
    EXPECT_EQ(QOR_PeIsValidValue(&list, &flags), 0);
    list.count = QOR_MAX_FACES;
    EXPECT_EQ(QOR_PeIsValidValue(&list, &flags), 0);
    list.count = 0;
    EXPECT_EQ(QOR_PeIsValidValue(&list, &flags), 1);
    list.count = -1;
    EXPECT_EQ(QOR_PeIsValidValue(&list, &flags), 1);
  }
}

}  // namespace
