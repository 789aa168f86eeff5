// Result records: FaceResult from tracking objects and face records, written
// only for the enabled groups; BodyResult as a plain copy.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core_test_support.h"
#include "make_result.h"

// The library's internal functions and records live in namespace qor.
using namespace qor;

namespace {

// Checks how tracking entries and face records become result records. Outputs are first filled
// with this sentinel, so a word that still holds 77 was not written; the inputs are numbered from
// 100 upwards so that the two cannot be confused. SetFaceToResult takes the first six words from
// the tracking entry and each enabled group from the record found by identifier. The stabilised
// cases run two routes, copying module results into the records first or passing the lists
// directly, and require the same words from both.
constexpr int32_t kSentinel = 77;
// 30 at present, pinned by the size check in the last test. The loops here walk a result word by
// word, so a field added to FaceResult is covered without changing them.
constexpr int32_t kResultWords = static_cast<int32_t>(sizeof(FaceResult) / sizeof(int32_t));

const int32_t* Words(const FaceResult& r) { return reinterpret_cast<const int32_t*>(&r); }

// Overwrites every word of the first n results. It has to run before the call under test, as the
// array is otherwise uninitialised.
void FillResults(FaceResult* results, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t* w = reinterpret_cast<int32_t*>(&results[i]);
    for (int32_t k = 0; k < kResultWords; ++k) w[k] = kSentinel;
  }
}

// Every field distinct: word k of the record holds 100 + k.
FaceRecord NumberedRecord(int32_t trackingId) {
  FaceRecord r;
  int32_t* w = reinterpret_cast<int32_t*>(&r);
  for (int32_t k = 0; k < static_cast<int32_t>(sizeof(r) / sizeof(int32_t)); ++k) w[k] = 100 + k;
  // Set after the numbering loop, which would otherwise replace the identifier and make the lookup
  // miss.
  r.trackingId = trackingId;
  return r;
}

// Its detect index is 3 while the tests using it supply a single record, so the record can be
// found only by identifier 42, not by place.
const TrackingObject kObject = {3, 42, 10, 20, 30, 40};

// Covers words 0 to 5 of the result, which come from the tracking entry whether or not a record
// was found or a property is enabled.
void ExpectTrackerFields(const FaceResult& r, const TrackingObject& o) {
  EXPECT_EQ(r.detectIndex, o.detectIndex);
  EXPECT_EQ(r.trackingId, o.trackingId);
  EXPECT_EQ(r.x, o.x);
  EXPECT_EQ(r.y, o.y);
  EXPECT_EQ(r.size, o.size);
  EXPECT_EQ(r.confidence, o.confidence);
}

// The words of FaceResult that each group owns, in the record's order.
struct GroupCase {
  const char* name;
  unsigned flag;
  // Word indices into FaceResult, with both first and last included.
  int32_t first;
  int32_t last;
};

// The ranges adjoin and together cover words 6 to 29, everything after the tracker fields. A
// change to the layout of FaceResult has to be repeated here.
const GroupCase kGroups[] = {
    {"direction", kDirection, 6, 10}, {"age", kAge, 11, 13},
    {"gender", kGender, 14, 16},       {"gaze", kGaze, 17, 20},
    {"blink", kBlink, 21, 23},         {"expression", kExpression, 24, 26},
    {"recognition", kRecognition, 27, 29},
};

class ResultGroups : public ::testing::TestWithParam<GroupCase> {};

// For gender, words 14 to 16 must have lost the sentinel while 6 to 13 and 17 to 29 still hold it.
// Unlike the validation of input, where any property brings in the direction, a result group here
// is written for its own flag alone.
TEST_P(ResultGroups, OnlyTheEnabledGroupIsWritten) {
  const GroupCase& g = GetParam();
  const FaceRecord faces[1] = {NumberedRecord(kObject.trackingId)};
  FaceResult results[1];
  FillResults(results, 1);
  const ExecuteFlags flags = MakeFlags(kFace | g.flag);
  // The last argument says that identifiers are distinct; the repeated case further down passes
  // false.
  SetFaceToResult(1, &kObject, faces, results, &flags, true);
  ExpectTrackerFields(results[0], kObject);
  for (int32_t k = 6; k < kResultWords; ++k) {
    if (k >= g.first && k <= g.last) {
      EXPECT_NE(Words(results[0])[k], kSentinel) << "word " << k << " not written";
    } else {
      EXPECT_EQ(Words(results[0])[k], kSentinel) << "word " << k << " written";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MakeResult, ResultGroups, ::testing::ValuesIn(kGroups),
                         [](const ::testing::TestParamInfo<GroupCase>& param) {
                           return std::string(param.param.name);
                         });

// Since each word of the record has its own number, two fields swapped in the copy, such as gazeUD
// and gazeLR, would give unequal values here. The group test above would miss that, as it only
// sees whether a word was written.
TEST(MakeResult, EveryFieldComesFromTheRecordFieldOfTheSameName) {
  const FaceRecord r = NumberedRecord(kObject.trackingId);
  FaceResult results[1];
  FillResults(results, 1);
  const ExecuteFlags flags = MakeFlags(kAll);
  SetFaceToResult(1, &kObject, &r, results, &flags, true);
  const FaceResult& o = results[0];
  ExpectTrackerFields(o, kObject);
  EXPECT_EQ(o.dirStatus, r.dirStatus);
  EXPECT_EQ(o.dirConfidence, r.dirConfidence);
  EXPECT_EQ(o.dirLR, r.dirLR);
  EXPECT_EQ(o.dirUD, r.dirUD);
  EXPECT_EQ(o.dirRoll, r.dirRoll);
  EXPECT_EQ(o.ageStatus, r.ageStatus);
  EXPECT_EQ(o.ageConfidence, r.ageConfidence);
  EXPECT_EQ(o.age, r.age);
  EXPECT_EQ(o.genderStatus, r.genderStatus);
  EXPECT_EQ(o.genderConfidence, r.genderConfidence);
  EXPECT_EQ(o.gender, r.gender);
  EXPECT_EQ(o.gazeStatus, r.gazeStatus);
  EXPECT_EQ(o.gazeConfidence, r.gazeConfidence);
  EXPECT_EQ(o.gazeUD, r.gazeUD);
  EXPECT_EQ(o.gazeLR, r.gazeLR);
  EXPECT_EQ(o.blinkStatus, r.blinkStatus);
  EXPECT_EQ(o.blinkLeft, r.blinkLeft);
  EXPECT_EQ(o.blinkRight, r.blinkRight);
  EXPECT_EQ(o.expressionStatus, r.expressionStatus);
  EXPECT_EQ(o.expressionConfidence, r.expressionConfidence);
  EXPECT_EQ(o.expression, r.expression);
  EXPECT_EQ(o.recognitionStatus, r.recognitionStatus);
  EXPECT_EQ(o.recognitionScore, r.recognitionScore);
  EXPECT_EQ(o.userId, r.userId);
}

TEST(MakeResult, PropertyFlagsOffGiveOnlyTheTrackerFields) {
  const FaceRecord faces[1] = {NumberedRecord(kObject.trackingId)};
  FaceResult results[1];
  FillResults(results, 1);
  // kBody is included to show that body tracking adds nothing to a face result.
  ExecuteFlags flags = MakeFlags(kFace | kBody);
  flags.age = 2;  // not 1: off
  SetFaceToResult(1, &kObject, faces, results, &flags, true);
  ExpectTrackerFields(results[0], kObject);
  for (int32_t k = 6; k < kResultWords; ++k) EXPECT_EQ(Words(results[0])[k], kSentinel);
}

// With a count of 0 even the tracker fields stay untouched, so the loop starts at word 0 rather
// than 6.
TEST(MakeResult, ZeroTrackingEntriesWriteNothing) {
  const FaceRecord faces[1] = {NumberedRecord(kObject.trackingId)};
  FaceResult results[1];
  FillResults(results, 1);
  const ExecuteFlags flags = MakeFlags(kAll);
  SetFaceToResult(0, &kObject, faces, results, &flags, true);
  for (int32_t k = 0; k < kResultWords; ++k) EXPECT_EQ(Words(results[0])[k], kSentinel);
}

// Results follow the tracking order; each finds its record by identifier
// among the first trackingCount places only.
TEST(MakeResult, RecordsAreFoundByIdentifierWithinTheTrackingCount) {
  // The first entry is a kept one: it has no detection, hence index -1, and only its identifier 7
  // to go by. The second was detected at place 0, where record 5 lies.
  const TrackingObject objects[2] = {{-1, 7, 1, 2, 3, 4}, {0, 5, 5, 6, 7, 8}};
  FaceRecord faces[3] = {NumberedRecord(5), NumberedRecord(6), NumberedRecord(7)};
  faces[0].age = 31;
  // Marks the record that must not be used: 99 in the first result would mean that the search ran
  // past the count of 2 into the third record.
  faces[2].age = 99;
  FaceResult results[2];
  FillResults(results, 2);
  const ExecuteFlags flags = MakeFlags(kAge);
  SetFaceToResult(2, objects, faces, results, &flags, true);
  ExpectTrackerFields(results[0], objects[0]);
  EXPECT_EQ(results[0].detectIndex, -1);
  // An entry without a record still gets its tracker fields, but its property words are left as
  // the caller had them.
  EXPECT_EQ(results[0].age, kSentinel) << "record 7 lies beyond the tracking count";
  ExpectTrackerFields(results[1], objects[1]);
  EXPECT_EQ(results[1].age, 31);
}

// A detection whose place holds another record (an earlier detection was
// dropped, so the records moved up) is searched for.
TEST(MakeResult, EntryWhosePlaceHoldsAnotherRecordIsSearchedFor) {
  // Detect index 1 points at record 6, but the entry's identifier is 5, which lies at place 0.
  // Trusting the place would give the numbered age of record 6, a value of 100 or more, instead of
  // 31.
  const TrackingObject objects[1] = {{1, 5, 1, 2, 3, 4}};
  FaceRecord faces[2] = {NumberedRecord(5), NumberedRecord(6)};
  faces[0].age = 31;
  FaceResult results[1];
  FillResults(results, 1);
  const ExecuteFlags flags = MakeFlags(kAge);
  SetFaceToResult(1, objects, faces, results, &flags, true);
  EXPECT_EQ(results[0].age, 31);
}

// Once identifiers may repeat (the tracker's counter wrapped), each entry
// takes the first record of its identifier, not the place it was given.
TEST(MakeResult, RepeatedIdentifierTakesTheFirstRecord) {
  // The second entry's own place holds a record with the matching identifier 5 and age 99. With
  // the distinct argument false that match is not enough: the first record with identifier 5 wins,
  // so both entries get 31.
  const TrackingObject objects[2] = {{0, 5, 1, 2, 3, 4}, {1, 5, 5, 6, 7, 8}};
  FaceRecord faces[2] = {NumberedRecord(5), NumberedRecord(5)};
  faces[0].age = 31;
  faces[1].age = 99;
  FaceResult results[2];
  FillResults(results, 2);
  const ExecuteFlags flags = MakeFlags(kAge);
  SetFaceToResult(2, objects, faces, results, &flags, false);
  EXPECT_EQ(results[0].age, 31);
  EXPECT_EQ(results[1].age, 31);
}

TEST(MakeResult, BodiesAreCopiedFieldForField) {
  const TrackingObject objects[2] = {{-1, 3, 1, 2, 3, 4}, {2, 0, 5, 6, 7, 8}};
  // One more element than the count passed, so that a write past the second result can be noticed.
  BodyResult results[3];
  std::memset(results, 0x11, sizeof(results));
  SetBodyToResult(2, objects, results);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(results[i].detectIndex, objects[i].detectIndex);
    EXPECT_EQ(results[i].trackingId, objects[i].trackingId);
    EXPECT_EQ(results[i].x, objects[i].x);
    EXPECT_EQ(results[i].y, objects[i].y);
    EXPECT_EQ(results[i].size, objects[i].size);
    EXPECT_EQ(results[i].confidence, objects[i].confidence);
  }
  // Four untouched 0x11 bytes read as one int32, showing that the third result was not begun.
  EXPECT_EQ(results[2].detectIndex, 0x11111111);
}

// With the modules' result lists, each entry receives what copying the
// results back into the records (SetPeInfoToFace, SetFrInfoToFace) and then
// making the results from the records gives: for every set of groups,
// distinct or repeated identifiers, results out of record order, missing
// results and a kept entry whose record is missing; shown entries alike.
struct StabilisedCase {
  const char* name;
  // Identifiers by place in the record array. The second one is also given to the second tracking
  // entry, so that a detected entry always matches its place.
  int32_t recordIds[4];
  // Identifiers by place in the two module lists. A 9 stands for a result that belongs to none of
  // the entries.
  int32_t peIds[4];
  int32_t frIds[4];
  // Passed on to each lookup. It must be false when an identifier occurs twice among the records,
  // as in repeated_ids.
  bool distinct;
};

// The tracking entries carry 5, the second record's identifier, 7 and 8. In record_missing no
// record has 7, so the third entry finds none; in repeated_ids the records end in 7 and 7, so the
// fourth entry, 8, finds none either.
const StabilisedCase kStabilisedCases[] = {
    {"in_order", {5, 6, 7, 8}, {5, 6, 7, 8}, {5, 6, 7, 8}, true},
    {"out_of_order", {5, 6, 7, 8}, {6, 5, 8, 7}, {8, 7, 6, 5}, true},
    {"missing_results", {5, 6, 7, 8}, {5, 9, 7, 9}, {9, 6, 9, 8}, true},
    {"repeated_ids", {5, 5, 7, 7}, {5, 5, 7, 7}, {7, 5, 7, 5}, false},
    {"record_missing", {5, 6, 9, 8}, {5, 6, 9, 8}, {5, 6, 9, 8}, true},
};

// Takes a byte count so that one function can number three record types. They must consist of
// int32 words only, and the caller sets the identifier afterwards.
void Number(void* record, size_t bytes, int32_t base) {
  int32_t* w = static_cast<int32_t*>(record);
  for (size_t k = 0; k < bytes / sizeof(int32_t); ++k) w[k] = base + static_cast<int32_t>(k);
}

class StabilisedResults : public ::testing::TestWithParam<StabilisedCase> {};

TEST_P(StabilisedResults, EqualCopyingTheResultsBackFirst) {
  const StabilisedCase& c = GetParam();
  // Two detected entries, then two kept ones, each with the identifier of
  // the record at its place (one kept entry has none when a record is
  // missing).
  const TrackingObject objects[4] = {{0, 5, 1, 2, 3, 4}, {1, c.recordIds[1], 5, 6, 7, 8},
                                     {-1, 7, 9, 10, 11, 12}, {-1, 8, 13, 14, 15, 16}};
  FaceRecord records[4];
  PeResult pe[4];
  FrResult fr[4];
  for (int32_t i = 0; i < 4; ++i) {
    // The bases differ by list and by place: records start at 100, 200, 300 and 400, PeResult
    // entries at 1000 and FrResult entries at 5000, also 100 apart. A wrong word in a failure
    // message therefore points to where it was taken from.
    Number(&records[i], sizeof(FaceRecord), 100 * (i + 1));
    records[i].trackingId = c.recordIds[i];
    Number(&pe[i], sizeof(PeResult), 1000 + 100 * i);
    pe[i].trackingId = c.peIds[i];
    Number(&fr[i], sizeof(FrResult), 5000 + 100 * i);
    fr[i].trackingId = c.frIds[i];
  }
  const PeResultList peList = {4, pe};
  const FrResultList frList = {4, fr};
  // The last set has no property, so neither route should add anything from the lists to the
  // tracker fields.
  const unsigned masks[] = {kAll,  kFace | kDirection, kFace | kAge | kDirection,
                            kFace | kRecognition | kDirection,
                            kFace | kGaze | kBlink | kExpression | kDirection, kFace | kBody};
  for (unsigned mask : masks) {
    const ExecuteFlags flags = MakeFlags(mask);
    FaceRecord copied[4];
    // Copied again for each mask, because the two calls below modify the records. The originals
    // must stay unmodified, since the direct route reads them.
    std::memcpy(copied, records, sizeof(records));
    SetPeInfoToFace(4, &peList, copied, &flags, c.distinct);
    SetFrInfoToFace(4, &frList, copied, c.distinct);
    const StabilisedLists lists = {&peList, &frList};
    // 0 takes the plain function and 0x4, with bit 2 alone set, takes the variant with a mask.
    // Both routes get the same mask, so the comparison holds for hidden entries as well as shown
    // ones.
    for (uint64_t hidden : {uint64_t{0}, uint64_t{0x4}}) {
      FaceResult expected[4];
      FaceResult actual[4];
      // Both sides start from the same sentinel, so a word that neither route writes compares
      // equal and a word that only one writes stands out.
      FillResults(expected, 4);
      FillResults(actual, 4);
      if (hidden == 0) {
        SetFaceToResult(4, objects, copied, expected, &flags, c.distinct);
        // Reads the original records and supplies the module results through the lists, where the
        // call above reads records that already contain them.
        SetFaceToResult(4, objects, records, actual, &flags, c.distinct, lists);
      } else {
        SetShownFaceToResult(4, objects, copied, expected, &flags, c.distinct, hidden);
        SetShownFaceToResult(4, objects, records, actual, &flags, c.distinct, hidden, lists);
      }
      for (int32_t i = 0; i < 4; ++i) {
        for (int32_t k = 0; k < kResultWords; ++k) {
          EXPECT_EQ(Words(actual[i])[k], Words(expected[i])[k])
              << "mask " << mask << " hidden " << hidden << " entry " << i << " word " << k;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MakeResult, StabilisedResults, ::testing::ValuesIn(kStabilisedCases),
                         [](const ::testing::TestParamInfo<StabilisedCase>& param) {
                           return std::string(param.param.name);
                         });

// The host reads these records by position: every field keeps its place.
#define EXPECT_WORD(Type, field, index) \
  EXPECT_EQ(offsetof(Type, field), static_cast<size_t>(index) * sizeof(int32_t)) << #field

// The group ranges in kGroups rest on these positions. In the gaze group UD precedes LR, the
// reverse of the input record FrameFace, so the two layouts cannot be copied as a block.
TEST(MakeResult, RecordsKeepTheirFieldOrder) {
  EXPECT_WORD(FaceResult, detectIndex, 0);
  EXPECT_WORD(FaceResult, trackingId, 1);
  EXPECT_WORD(FaceResult, x, 2);
  EXPECT_WORD(FaceResult, y, 3);
  EXPECT_WORD(FaceResult, size, 4);
  EXPECT_WORD(FaceResult, confidence, 5);
  EXPECT_WORD(FaceResult, dirStatus, 6);
  EXPECT_WORD(FaceResult, dirConfidence, 7);
  EXPECT_WORD(FaceResult, dirLR, 8);
  EXPECT_WORD(FaceResult, dirUD, 9);
  EXPECT_WORD(FaceResult, dirRoll, 10);
  EXPECT_WORD(FaceResult, ageStatus, 11);
  EXPECT_WORD(FaceResult, ageConfidence, 12);
  EXPECT_WORD(FaceResult, age, 13);
  EXPECT_WORD(FaceResult, genderStatus, 14);
  EXPECT_WORD(FaceResult, genderConfidence, 15);
  EXPECT_WORD(FaceResult, gender, 16);
  EXPECT_WORD(FaceResult, gazeStatus, 17);
  EXPECT_WORD(FaceResult, gazeConfidence, 18);
  EXPECT_WORD(FaceResult, gazeUD, 19);
  EXPECT_WORD(FaceResult, gazeLR, 20);
  EXPECT_WORD(FaceResult, blinkStatus, 21);
  EXPECT_WORD(FaceResult, blinkLeft, 22);
  EXPECT_WORD(FaceResult, blinkRight, 23);
  EXPECT_WORD(FaceResult, expressionStatus, 24);
  EXPECT_WORD(FaceResult, expressionConfidence, 25);
  EXPECT_WORD(FaceResult, expression, 26);
  EXPECT_WORD(FaceResult, recognitionStatus, 27);
  EXPECT_WORD(FaceResult, recognitionScore, 28);
  EXPECT_WORD(FaceResult, userId, 29);
  // Offsets alone would not reveal a field added after userId; the size does, and it also rules
  // out trailing padding.
  EXPECT_EQ(sizeof(FaceResult), 30 * sizeof(int32_t));

  EXPECT_WORD(BodyResult, detectIndex, 0);
  EXPECT_WORD(BodyResult, trackingId, 1);
  EXPECT_WORD(BodyResult, x, 2);
  EXPECT_WORD(BodyResult, y, 3);
  EXPECT_WORD(BodyResult, size, 4);
  EXPECT_WORD(BodyResult, confidence, 5);
  EXPECT_EQ(sizeof(BodyResult), 6 * sizeof(int32_t));
}

}  // namespace
