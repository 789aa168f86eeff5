// QOR_IsValidValue: the validation table group by group, its asymmetric
// bounds, and which groups each flag brings in.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "core_test_support.h"
#include "qor_api.h"

namespace {

// Exercises QOR_IsValidValue from two sides. A table of named cases each applies one edit to a
// frame of two valid faces and two valid bodies, then compares the verdict under a chosen flag
// mask. Sweeps then write probe values into single int32 words by index and compare the verdict
// with Accepts, a plain restatement of the range rules. The sweeps depend on the field positions
// that the last test pins, so a moved field must be changed in both places. Frames are built
// afresh for each case, so no state passes between them.
struct ValidationCase {
  const char* name;
  // Mask of FlagBit values handed to MakeFlags. A group whose bit is missing must not influence
  // the verdict, which is what the "ignored" cases rely on.
  unsigned flags;
  // Plain function pointer, so the table's lambdas must capture nothing. It changes the frame in
  // place after MakeFrame has made it valid.
  void (*edit)(FrameResult&);
  // 1 when the frame must be accepted, 0 when it must be rejected, compared directly with the
  // return value.
  int32_t expected;
};

// No bounds check: the index must stay below QOR_MAX_FACES. An edit meant to be seen must also
// stay below faceCount, which is 2 unless the case changes it.
FrameFace& Face(FrameResult& f, int i) { return f.faces.face[i]; }
FrameDetection& Body(FrameResult& f, int i) { return f.bodies.body[i]; }

// Each edit starts from a frame that passes under its flags, so a 0 can be put down to the edit
// alone. Pairs such as body size 19 and 20, or 8192 and 8193, fix both sides of an inclusive
// bound. The names become test names, so they must be unique and hold only letters, digits and
// underscores.
const ValidationCase kCases[] = {
    // All flags off: nothing is looked at, whatever the counts.
    {"all_off_counts_ignored", 0u,
     [](FrameResult& f) { f.bodies.bodyCount = 99; f.faces.faceCount = -5; }, 1},

    // Step 1: bodies.
    {"body_count_36", kBody, [](FrameResult& f) { f.bodies.bodyCount = 36; }, 0},
    {"body_count_negative", kBody, [](FrameResult& f) { f.bodies.bodyCount = -1; }, 0},
    {"body_count_0_bodies_unread", kBody, [](FrameResult& f) { f.bodies.bodyCount = 0; }, 1},
    {"body_count_35", kBody,
     [](FrameResult& f) {
       // Raising the count alone would not do: MakeFrame filled two bodies and left the rest as
       // 0xA5 bytes, which are negative as int32 and fail the ranges. All 35 are therefore
       // rewritten, the last with x = 10 * 34 = 340.
       f.bodies.bodyCount = QOR_MAX_BODIES;
       for (int i = 0; i < QOR_MAX_BODIES; ++i) Body(f, i) = MakeBody(10 * i, 10);
     }, 1},
    {"body_x_8191", kBody, [](FrameResult& f) { Body(f, 1).x = 8191; }, 1},
    {"body_x_8192", kBody, [](FrameResult& f) { Body(f, 1).x = 8192; }, 0},
    {"body_y_negative", kBody, [](FrameResult& f) { Body(f, 0).y = -1; }, 0},
    {"body_size_19", kBody, [](FrameResult& f) { Body(f, 0).size = 19; }, 0},
    {"body_size_20", kBody, [](FrameResult& f) { Body(f, 0).size = 20; }, 1},
    {"body_size_8192", kBody, [](FrameResult& f) { Body(f, 0).size = 8192; }, 1},
    {"body_size_8193", kBody, [](FrameResult& f) { Body(f, 0).size = 8193; }, 0},
    {"body_confidence_1001", kBody, [](FrameResult& f) { Body(f, 1).confidence = 1001; }, 0},
    {"body_off_bad_body_ignored", kFace, [](FrameResult& f) { Body(f, 0).size = 0; }, 1},

    // Step 2: face positions.
    {"face_count_36", kFace, [](FrameResult& f) { f.faces.faceCount = 36; }, 0},
    {"face_size_19", kFace, [](FrameResult& f) { Face(f, 0).size = 19; }, 0},
    {"face_x_8192", kFace, [](FrameResult& f) { Face(f, 1).x = 8192; }, 0},
    {"face_size_8192_x_8191", kFace,
     [](FrameResult& f) { Face(f, 0).size = 8192; Face(f, 0).x = 8191; }, 1},
    {"face_confidence_negative", kFace, [](FrameResult& f) { Face(f, 1).confidence = -1; }, 0},
    {"face_tracking_only_properties_ignored", kFace,
     [](FrameResult& f) { Face(f, 0).dirLR = 999; Face(f, 0).age = 999; }, 1},

    // Step 3: direction, under any face property.
    {"dir_lr_180", kDirection, [](FrameResult& f) { Face(f, 0).dirLR = 180; }, 0},
    {"dir_lr_minus_180", kDirection, [](FrameResult& f) { Face(f, 0).dirLR = -180; }, 1},
    {"dir_lr_minus_181", kDirection, [](FrameResult& f) { Face(f, 0).dirLR = -181; }, 0},
    {"dir_ud_180", kDirection, [](FrameResult& f) { Face(f, 1).dirUD = 180; }, 0},
    {"dir_roll_179", kDirection, [](FrameResult& f) { Face(f, 1).dirRoll = 179; }, 1},
    {"dir_roll_180", kDirection, [](FrameResult& f) { Face(f, 1).dirRoll = 180; }, 0},
    {"dir_confidence_no_value", kDirection,
     [](FrameResult& f) { Face(f, 0).dirConfidence = QOR_NO_VALUE; }, 0},
    {"dir_confidence_1000", kDirection, [](FrameResult& f) { Face(f, 0).dirConfidence = 1000; }, 1},
    {"dir_confidence_1001", kDirection, [](FrameResult& f) { Face(f, 0).dirConfidence = 1001; }, 0},
    {"age_only_direction_checked", kAge, [](FrameResult& f) { Face(f, 1).dirLR = 180; }, 0},
    {"age_only_positions_unchecked", kAge,
     [](FrameResult& f) { Face(f, 0).size = 0; Face(f, 0).x = -1; }, 1},

    // Step 4: age.
    {"age_75", kAge, [](FrameResult& f) { Face(f, 0).age = 75; }, 1},
    {"age_76", kAge, [](FrameResult& f) { Face(f, 0).age = 76; }, 0},
    {"age_minus_1", kAge, [](FrameResult& f) { Face(f, 0).age = -1; }, 0},
    {"age_no_value_confidence_real", kAge, [](FrameResult& f) { Face(f, 0).age = QOR_NO_VALUE; }, 1},
    {"age_confidence_1001", kAge, [](FrameResult& f) { Face(f, 1).ageConfidence = 1001; }, 0},
    {"age_off_bad_age_ignored", kGender, [](FrameResult& f) { Face(f, 0).age = 76; }, 1},
    // Each later group is gated by its own flag only, not by any property.
    {"other_groups_off_bad_values_ignored", kAge,
     [](FrameResult& f) {
       // Each of these seven values is rejected under its own flag, for example blinkLeft 0 lies
       // below the minimum of 1. With the age flag alone the frame must still pass, since only
       // direction and age are read.
       Face(f, 0).gender = 2;
       Face(f, 0).gazeLR = 91;
       Face(f, 0).blinkLeft = 0;
       Face(f, 0).expressionDegree = 101;
       Face(f, 0).expressionScore[1] = 101;
       Face(f, 0).userId = 500;
       Face(f, 0).recognitionScore = -1;
     }, 1},

    // Step 5: gender.
    {"gender_2", kGender, [](FrameResult& f) { Face(f, 0).gender = 2; }, 0},
    {"gender_2_flag_off", kAge, [](FrameResult& f) { Face(f, 0).gender = 2; }, 1},
    {"gender_no_value", kGender, [](FrameResult& f) { Face(f, 0).gender = QOR_NO_VALUE; }, 1},
    {"gender_confidence_no_value", kGender,
     [](FrameResult& f) { Face(f, 0).genderConfidence = QOR_NO_VALUE; }, 1},
    {"gender_confidence_negative", kGender, [](FrameResult& f) { Face(f, 1).genderConfidence = -1; }, 0},

    // Step 6: gaze.
    {"gaze_lr_91", kGaze, [](FrameResult& f) { Face(f, 0).gazeLR = 91; }, 0},
    {"gaze_lr_minus_90", kGaze, [](FrameResult& f) { Face(f, 0).gazeLR = -90; }, 1},
    {"gaze_ud_minus_91", kGaze, [](FrameResult& f) { Face(f, 1).gazeUD = -91; }, 0},
    {"gaze_ud_no_value", kGaze, [](FrameResult& f) { Face(f, 1).gazeUD = QOR_NO_VALUE; }, 1},

    // Step 7: blink.
    {"blink_left_0", kBlink, [](FrameResult& f) { Face(f, 0).blinkLeft = 0; }, 0},
    {"blink_left_1", kBlink, [](FrameResult& f) { Face(f, 0).blinkLeft = 1; }, 1},
    {"blink_left_no_value", kBlink, [](FrameResult& f) { Face(f, 0).blinkLeft = QOR_NO_VALUE; }, 1},
    {"blink_right_1001", kBlink, [](FrameResult& f) { Face(f, 1).blinkRight = 1001; }, 0},

    // Step 8: expression.
    {"expression_degree_101", kExpression, [](FrameResult& f) { Face(f, 0).expressionDegree = 101; }, 0},
    {"expression_degree_minus_100", kExpression,
     [](FrameResult& f) { Face(f, 0).expressionDegree = -100; }, 1},
    {"expression_score_101_last_face", kExpression,
     [](FrameResult& f) { Face(f, 1).expressionScore[4] = 101; }, 0},
    {"expression_score_negative", kExpression,
     [](FrameResult& f) { Face(f, 0).expressionScore[0] = -1; }, 0},
    {"expression_score_no_value", kExpression,
     [](FrameResult& f) { Face(f, 0).expressionScore[2] = QOR_NO_VALUE; }, 1},

    // Step 9: recognition.
    {"user_minus_1", kRecognition, [](FrameResult& f) { Face(f, 0).userId = -1; }, 1},
    {"user_not_recognised", kRecognition,
     [](FrameResult& f) { Face(f, 0).userId = QOR_NOT_RECOGNISED; }, 1},
    {"user_no_value", kRecognition, [](FrameResult& f) { Face(f, 0).userId = QOR_NO_VALUE; }, 1},
    {"user_499", kRecognition, [](FrameResult& f) { Face(f, 0).userId = 499; }, 1},
    {"user_500", kRecognition, [](FrameResult& f) { Face(f, 0).userId = 500; }, 0},
    {"user_minus_2", kRecognition, [](FrameResult& f) { Face(f, 0).userId = -2; }, 0},
    {"score_minus_1", kRecognition, [](FrameResult& f) { Face(f, 1).recognitionScore = -1; }, 0},
    {"score_not_recognised", kRecognition,
     [](FrameResult& f) { Face(f, 1).recognitionScore = QOR_NOT_RECOGNISED; }, 1},
    {"score_1001", kRecognition, [](FrameResult& f) { Face(f, 1).recognitionScore = 1001; }, 0},

    // The property walks run over faceCount even with faceTracking off, and
    // then hold it to 0..35 themselves.
    {"no_tracking_gaze_second_face", kGaze, [](FrameResult& f) { Face(f, 1).gazeLR = 91; }, 0},
    {"no_tracking_face_count_36", kAge, [](FrameResult& f) { f.faces.faceCount = 36; }, 0},
    {"no_tracking_face_count_huge", kRecognition,
     [](FrameResult& f) { f.faces.faceCount = 100000; }, 0},
    {"no_tracking_face_count_negative", kBlink, [](FrameResult& f) { f.faces.faceCount = -1; }, 0},
    {"no_tracking_face_count_35", kAllProperties,
     [](FrameResult& f) {
       // The largest accepted count. The faces beyond the first two need valid contents for the
       // property walks, and the last gets x, y and userId 34, within every range. faceTracking
       // stays off here, so the walks themselves must accept 35.
       f.faces.faceCount = QOR_MAX_FACES;
       for (int i = 0; i < QOR_MAX_FACES; ++i) Face(f, i) = MakeFace(i, i, i);
     }, 1},
};

class ValidationTable : public ::testing::TestWithParam<ValidationCase> {};

// Runs one table row: build, edit, judge, then confirm that the input is unchanged.
TEST_P(ValidationTable, JudgesFrame) {
  const ValidationCase& c = GetParam();
  // Two of each, so that an edit to index 1 lies inside the count and shows whether the walk goes
  // past the first entry.
  FrameResult frame = MakeFrame(2, 2);
  c.edit(frame);
  ExecuteFlags flags = MakeFlags(c.flags);
  // Taken after the edit, so the comparison below covers only what the call itself does to the
  // frame.
  const FrameResult before = frame;
  EXPECT_EQ(QOR_IsValidValue(&frame, &flags), c.expected);
  EXPECT_EQ(std::memcmp(&before, &frame, sizeof(frame)), 0) << "validation wrote to the frame";
}

INSTANTIATE_TEST_SUITE_P(Frame, ValidationTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ValidationCase>& param) {
                           // Becomes the suffix of the test name, as in
                           // Frame/ValidationTable.JudgesFrame/body_count_36, so a failure names
                           // its row.
                           return std::string(param.param.name);
                         });

// Either pointer being null must give 0 rather than a crash. The other argument is valid each
// time, so the null alone decides the verdict.
TEST(Validation, NullPointersAreInvalid) {
  FrameResult frame = MakeFrame(1, 1);
  ExecuteFlags flags = MakeFlags(kAll);
  EXPECT_EQ(QOR_IsValidValue(nullptr, &flags), 0);
  EXPECT_EQ(QOR_IsValidValue(&frame, nullptr), 0);
}

// A flag is on only when it equals 1. Both counts are 36, which would be rejected under any
// tracking or property flag that counted as on, so a test for non-zero in place of equality with 1
// would turn this result into 0.
TEST(Validation, FlagsHoldingOtherThanOneAreOff) {
  FrameResult frame = MakeFrame(2, 2);
  frame.bodies.bodyCount = 36;
  frame.faces.faceCount = 36;
  ExecuteFlags flags = MakeFlags(0);
  flags.bodyTracking = 2;
  flags.faceTracking = -1;
  flags.age = 2;
  flags.direction = 2;
  EXPECT_EQ(QOR_IsValidValue(&frame, &flags), 1);
}

// Uses both arrays to their last entry. MakeFrame places the last face at x = 200 + 230 * 34 =
// 8020 and the last body at 100 + 230 * 34 = 7920, both under the limit of 8191. A wider spacing
// there could push the last entries out of range and fail this test.
TEST(Validation, FullFrameWithEveryFlagIsValid) {
  FrameResult frame = MakeFrame(QOR_MAX_FACES, QOR_MAX_BODIES);
  ExecuteFlags flags = MakeFlags(kAll);
  EXPECT_EQ(QOR_IsValidValue(&frame, &flags), 1);
}

// Every word the check reads, set in turn to each value near a bound of any
// range (and the markers, and the extremes of int32) in the second of two
// faces or bodies, under each flag alone and all of them: the verdict is the
// table's, read literally, word by word.
struct WordRule {
  // Both bounds are inclusive: the direction range is written -180 to 179, so 180 is out.
  int32_t lo;
  int32_t hi;
  bool noValue;  // -128 accepted
  bool user;     // -1 and -127 accepted too
  bool score;    // -127 accepted too
};

// Tries the range first, then the markers the word allows. For userId (0..499, noValue, user) -1,
// -127 and -128 pass while -2 fails; for recognitionScore (0..1000, noValue, score) -127 and -128
// pass while -1 fails. A direction of -128 passes simply because it lies inside -180..179,
// although its rule has no marker.
bool Accepts(const WordRule& r, int32_t v) {
  if (v >= r.lo && v <= r.hi) return true;
  if (r.noValue && v == QOR_NO_VALUE) return true;
  if (r.user && (v == QOR_NONE || v == QOR_NOT_RECOGNISED)) return true;
  return r.score && v == QOR_NOT_RECOGNISED;
}

struct FaceWord {
  size_t word;    // index of the int32 in FrameFace
  unsigned flag;  // the flag that brings the word in (any property: the direction)
  WordRule rule;
};

// One row for each of the 24 words of FrameFace, in field order; words 16 to 20 are the five
// expression scores. Inserting or moving a field means renumbering these rows along with the
// offset test below.
const FaceWord kFaceWords[] = {
    {0, kFace, {0, 8191, false, false, false}},     {1, kFace, {0, 8191, false, false, false}},
    {2, kFace, {20, 8192, false, false, false}},    {3, kFace, {0, 1000, false, false, false}},
    {4, kDirection, {-180, 179, false, false, false}},
    {5, kDirection, {-180, 179, false, false, false}},
    {6, kDirection, {-180, 179, false, false, false}},
    {7, kDirection, {0, 1000, false, false, false}}, {8, kAge, {0, 75, true, false, false}},
    {9, kAge, {0, 1000, true, false, false}},        {10, kGender, {0, 1, true, false, false}},
    {11, kGender, {0, 1000, true, false, false}},    {12, kGaze, {-90, 90, true, false, false}},
    {13, kGaze, {-90, 90, true, false, false}},      {14, kBlink, {1, 1000, true, false, false}},
    {15, kBlink, {1, 1000, true, false, false}},     {16, kExpression, {0, 100, true, false, false}},
    {17, kExpression, {0, 100, true, false, false}}, {18, kExpression, {0, 100, true, false, false}},
    {19, kExpression, {0, 100, true, false, false}}, {20, kExpression, {0, 100, true, false, false}},
    {21, kExpression, {-100, 100, true, false, false}},
    {22, kRecognition, {0, 499, true, true, false}},
    {23, kRecognition, {0, 1000, true, false, true}},
};

// Holds, for each rule in this file, the value just outside and the value on each bound, such as
// 75 and 76 for age or -181 and -180 for direction. The markers -127 and -128 have their
// neighbours too. Large powers of two would expose a comparison made on a narrowed value: 65536
// becomes 0 in 16 bits. A new bound needs its own neighbours added here.
const int32_t kProbes[] = {INT32_MIN, INT32_MIN + 1, -8193, -8192, -1001, -1000, -256, -182,
                           -181, -180, -179, -129, -128, -127, -126, -102, -101, -100, -99,
                           -92, -91, -90, -89, -2, -1, 0, 1, 2, 19, 20, 21, 74, 75, 76, 89,
                           90, 91, 99, 100, 101, 128, 178, 179, 180, 181, 255, 256, 498, 499,
                           500, 501, 999, 1000, 1001, 1024, 8190, 8191, 8192, 8193, 16383,
                           16384, 65536, INT32_MAX - 1, INT32_MAX};

// Treats the record as a run of int32 words, which holds only while FrameFace has no other field
// types and no padding. The index is not checked; the table's largest is 23.
int32_t* FaceWordAt(FrameFace& f, size_t word) {
  return reinterpret_cast<int32_t*>(&f) + word;
}

TEST(Validation, EveryFaceWordAtEveryBound) {
  // Each flag alone shows which words it brings in, and kAll shows that the groups do not disturb
  // one another.
  const unsigned masks[] = {kFace, kDirection, kAge, kGender, kGaze, kBlink,
                            kExpression, kRecognition, kAll};
  for (unsigned mask : masks) {
    const ExecuteFlags flags = MakeFlags(mask);
    for (const FaceWord& w : kFaceWords) {
      // The direction is read under any property flag.
      const unsigned gate = w.flag == kDirection ? (kAllProperties & mask) : (w.flag & mask);
      for (int32_t v : kProbes) {
        // Rebuilt for every probe, so a rejected value from the previous round cannot decide this
        // one. The value goes into the second face, which is reached only if the walk covers the
        // whole count.
        FrameResult frame = MakeFrame(2, 2);
        *FaceWordAt(frame.faces.face[1], w.word) = v;
        // A word whose gate is closed may hold anything. Under kAge, x = -1 expects 1 because
        // positions are not read, while dirLR = 180 expects 0 because any property opens the
        // direction group.
        const int32_t expected = gate == 0 || Accepts(w.rule, v) ? 1 : 0;
        EXPECT_EQ(QOR_IsValidValue(&frame, &flags), expected)
            << "mask " << mask << " word " << w.word << " value " << v;
      }
    }
  }
}

TEST(Validation, EveryBodyWordAtEveryBound) {
  // In the order x, y, size, confidence, the word order of FrameDetection. No marker is accepted
  // for a body, so -128 must fail in each of the four.
  const WordRule rules[] = {{0, 8191, false, false, false},
                            {0, 8191, false, false, false},
                            {20, 8192, false, false, false},
                            {0, 1000, false, false, false}};
  const ExecuteFlags flags = MakeFlags(kBody);
  for (size_t word = 0; word < 4; ++word) {
    for (int32_t v : kProbes) {
      FrameResult frame = MakeFrame(2, 2);
      // Written to the second body, leaving the first valid, so the walk has to reach index 1 to
      // reject a bad value.
      reinterpret_cast<int32_t*>(&frame.bodies.body[1])[word] = v;
      EXPECT_EQ(QOR_IsValidValue(&frame, &flags), Accepts(rules[word], v) ? 1 : 0)
          << "word " << word << " value " << v;
    }
  }
}

// x and y are judged as a pair: one of them out of range fails the pair,
// whatever the other holds.
TEST(Validation, PositionPairFailsOnEitherWord) {
  const ExecuteFlags flags = MakeFlags(kFace | kBody);
  // Chosen so that judging x and y through some combined value would go wrong: 4096 and 4096 are
  // each in range although their sum is 8192, and 8191 with -8192 must fail although one half is
  // at its limit.
  const int32_t pairs[][2] = {{8191, 8191}, {0, 8192}, {8192, 0}, {-1, 0}, {4096, 4096},
                              {8191, -8192}, {INT32_MIN, 0}, {16384, 1}};
  for (const auto& p : pairs) {
    FrameResult frame = MakeFrame(2, 2);
    frame.faces.face[1].x = p[0];
    frame.faces.face[1].y = p[1];
    // The body receives the pair the other way round, so each value is tried as x in one record
    // and as y in the other. The range is the same for both words and both records, so a single
    // expected verdict serves.
    frame.bodies.body[0].x = p[1];
    frame.bodies.body[0].y = p[0];
    const bool ok = p[0] >= 0 && p[0] <= 8191 && p[1] >= 0 && p[1] <= 8191;
    EXPECT_EQ(QOR_IsValidValue(&frame, &flags), ok ? 1 : 0) << p[0] << ", " << p[1];
  }
}

// The host fills these records by position: every field keeps its place.
#define EXPECT_WORD(Type, field, index) \
  EXPECT_EQ(offsetof(Type, field), static_cast<size_t>(index) * sizeof(int32_t)) << #field

// Also guards the sweeps above, which address fields by these numbers. Each index counts int32
// words from the start of the record.
TEST(Validation, InputRecordsKeepTheirFieldOrder) {
  EXPECT_WORD(FrameFace, x, 0);
  EXPECT_WORD(FrameFace, y, 1);
  EXPECT_WORD(FrameFace, size, 2);
  EXPECT_WORD(FrameFace, confidence, 3);
  EXPECT_WORD(FrameFace, dirLR, 4);
  EXPECT_WORD(FrameFace, dirUD, 5);
  EXPECT_WORD(FrameFace, dirRoll, 6);
  EXPECT_WORD(FrameFace, dirConfidence, 7);
  EXPECT_WORD(FrameFace, age, 8);
  EXPECT_WORD(FrameFace, ageConfidence, 9);
  EXPECT_WORD(FrameFace, gender, 10);
  EXPECT_WORD(FrameFace, genderConfidence, 11);
  EXPECT_WORD(FrameFace, gazeLR, 12);
  EXPECT_WORD(FrameFace, gazeUD, 13);
  EXPECT_WORD(FrameFace, blinkLeft, 14);
  EXPECT_WORD(FrameFace, blinkRight, 15);
  EXPECT_WORD(FrameFace, expressionScore, 16);
  // The five scores fill words 16 to 20, so this position also depends on QOR_EXPRESSIONS.
  EXPECT_WORD(FrameFace, expressionDegree, 21);
  EXPECT_WORD(FrameFace, userId, 22);
  EXPECT_WORD(FrameFace, recognitionScore, 23);

  EXPECT_WORD(FrameDetection, x, 0);
  EXPECT_WORD(FrameDetection, y, 1);
  EXPECT_WORD(FrameDetection, size, 2);
  EXPECT_WORD(FrameDetection, confidence, 3);

  // bodyCount, 35 bodies, faceCount, 35 faces.
  EXPECT_WORD(FrameResult, bodies.bodyCount, 0);
  EXPECT_WORD(FrameResult, bodies.body, 1);
  // Each body takes four words after the count, so with 35 bodies faceCount is word 1 + 4 * 35 =
  // 141 and the first face starts at word 142.
  EXPECT_WORD(FrameResult, faces.faceCount, 1 + 4 * QOR_MAX_BODIES);
  EXPECT_WORD(FrameResult, faces.face, 2 + 4 * QOR_MAX_BODIES);

  // Two reserved words come first, so the flags proper start at word 2.
  EXPECT_WORD(ExecuteFlags, reserved1, 0);
  EXPECT_WORD(ExecuteFlags, reserved2, 1);
  EXPECT_WORD(ExecuteFlags, bodyTracking, 2);
  EXPECT_WORD(ExecuteFlags, faceTracking, 3);
  EXPECT_WORD(ExecuteFlags, gender, 4);
  EXPECT_WORD(ExecuteFlags, age, 5);
  EXPECT_WORD(ExecuteFlags, recognition, 6);
  EXPECT_WORD(ExecuteFlags, expression, 7);
  EXPECT_WORD(ExecuteFlags, gaze, 8);
  EXPECT_WORD(ExecuteFlags, direction, 9);
  EXPECT_WORD(ExecuteFlags, blink, 10);
}

}  // namespace
