// Face records: filling the list from a frame, attaching tracking
// identifiers, and the conversions to and from the property and recognition
// modules.
#include <gtest/gtest.h>

#include <cstddef>

#include "core_test_support.h"
#include "face_info.h"

// The library's internal functions and records live in namespace qor.
using namespace qor;

namespace {

// Runs the face record functions on plain arrays. SetFaceObject fills a list from a frame,
// SetTrackingIDToFace then matches that list against tracking objects, and the conversion calls
// carry records to and from the property and recognition modules. Fill puts one marker value in
// each word beforehand, so a field that still holds it was not written by the call under test.
// ExpectCleared and ExpectReported describe a record without and with frame data, while kNumbered
// shows which source field a converted field came from.
constexpr int32_t kSentinel = 77;
// Treats a record as a flat run of int32_t words. The last field, blinkStatus, is expected at word
// 30, which gives 31 words.
constexpr int32_t kWords = static_cast<int32_t>(sizeof(FaceRecord) / sizeof(int32_t));

// Writes through an int32_t pointer instead of naming fields, so a field added to the record later
// is marked too, provided it is also made of int32_t words.
void Fill(FaceRecord* faces, int32_t n, int32_t value) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t* w = reinterpret_cast<int32_t*>(&faces[i]);
    for (int32_t k = 0; k < kWords; ++k) w[k] = value;
  }
}

// Leaves detectIndex and trackingId to the caller, because a cleared record may still carry the
// identifier of a kept object. The three angles have their own empty value, QOR_NO_ANGLE, while
// the other measured fields use QOR_NO_VALUE.
void ExpectCleared(const FaceRecord& r) {
  EXPECT_EQ(r.genderStatus, QOR_STATUS_NONE);
  EXPECT_EQ(r.genderConfidence, QOR_NO_VALUE);
  EXPECT_EQ(r.gender, QOR_NO_VALUE);
  EXPECT_EQ(r.ageStatus, QOR_STATUS_NONE);
  EXPECT_EQ(r.ageConfidence, QOR_NO_VALUE);
  EXPECT_EQ(r.age, QOR_NO_VALUE);
  EXPECT_EQ(r.recognitionStatus, QOR_STATUS_NONE);
  EXPECT_EQ(r.recognitionScore, QOR_NO_VALUE);
  EXPECT_EQ(r.userId, QOR_NO_VALUE);
  EXPECT_EQ(r.expressionStatus, QOR_STATUS_NONE);
  EXPECT_EQ(r.expression, QOR_NO_VALUE);
  for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) EXPECT_EQ(r.expressionScore[k], QOR_NO_VALUE);
  EXPECT_EQ(r.expressionConfidence, QOR_NO_VALUE);
  EXPECT_EQ(r.gazeUD, QOR_NO_VALUE);
  EXPECT_EQ(r.gazeLR, QOR_NO_VALUE);
  EXPECT_EQ(r.gazeStatus, QOR_STATUS_NONE);
  EXPECT_EQ(r.gazeConfidence, QOR_NO_VALUE);
  EXPECT_EQ(r.dirRoll, QOR_NO_ANGLE);
  EXPECT_EQ(r.dirUD, QOR_NO_ANGLE);
  EXPECT_EQ(r.dirLR, QOR_NO_ANGLE);
  EXPECT_EQ(r.dirStatus, QOR_STATUS_NONE);
  EXPECT_EQ(r.dirConfidence, QOR_NO_VALUE);
  EXPECT_EQ(r.blinkLeft, QOR_NO_VALUE);
  EXPECT_EQ(r.blinkRight, QOR_NO_VALUE);
  EXPECT_EQ(r.blinkStatus, QOR_STATUS_NONE);
}

// Expects the frame's values with every status still QOR_STATUS_NONE, since no module has judged
// them yet. The identity fields are again left to the caller, as they depend on matching and not
// on the frame's measurements.
void ExpectReported(const FaceRecord& r, const FrameFace& f) {
  EXPECT_EQ(r.genderStatus, QOR_STATUS_NONE);
  EXPECT_EQ(r.genderConfidence, f.genderConfidence);
  EXPECT_EQ(r.gender, f.gender);
  EXPECT_EQ(r.ageStatus, QOR_STATUS_NONE);
  EXPECT_EQ(r.ageConfidence, f.ageConfidence);
  EXPECT_EQ(r.age, f.age);
  EXPECT_EQ(r.recognitionStatus, QOR_STATUS_NONE);
  EXPECT_EQ(r.recognitionScore, f.recognitionScore);
  EXPECT_EQ(r.userId, f.userId);
  EXPECT_EQ(r.expressionStatus, QOR_STATUS_NONE);
  // A reported face has QOR_NONE here, where a cleared record has QOR_NO_VALUE. The frame supplies
  // scores per expression but no chosen one, and its expressionDegree is not carried over.
  EXPECT_EQ(r.expression, QOR_NONE);
  for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) EXPECT_EQ(r.expressionScore[k], f.expressionScore[k]);
  EXPECT_EQ(r.expressionConfidence, QOR_NONE);
  EXPECT_EQ(r.gazeUD, f.gazeUD);
  EXPECT_EQ(r.gazeLR, f.gazeLR);
  EXPECT_EQ(r.gazeStatus, QOR_STATUS_NONE);
  EXPECT_EQ(r.gazeConfidence, f.dirConfidence);  // gaze borrows the direction's confidence
  EXPECT_EQ(r.dirRoll, f.dirRoll);
  EXPECT_EQ(r.dirUD, f.dirUD);
  EXPECT_EQ(r.dirLR, f.dirLR);
  EXPECT_EQ(r.dirStatus, QOR_STATUS_NONE);
  EXPECT_EQ(r.dirConfidence, f.dirConfidence);
  EXPECT_EQ(r.blinkLeft, f.blinkLeft);
  EXPECT_EQ(r.blinkRight, f.blinkRight);
  EXPECT_EQ(r.blinkStatus, QOR_STATUS_NONE);
}

// A frame of three faces with distinct values.
FrameResult ThreeFaces() {
  // MakeFrame gives its faces the same properties apart from userId, so the loop spreads them out.
  // Face 1 gets age 21, direction confidence 401 and user 101, and a record filled from the wrong
  // face then fails ExpectReported.
  FrameResult frame = MakeFrame(3, 0);
  for (int32_t i = 0; i < 3; ++i) {
    FrameFace& f = frame.faces.face[i];
    f.dirLR = 1 + i;
    f.dirUD = 2 + i;
    f.dirRoll = 3 + i;
    f.dirConfidence = 400 + i;
    f.age = 20 + i;
    f.ageConfidence = 500 + i;
    f.gender = i % 2;
    f.gazeLR = -10 - i;
    f.blinkRight = 600 + i;
    f.expressionScore[3] = 40 + i;
    f.userId = 100 + i;
  }
  return frame;
}

// Holds a list at full capacity with the marker in every place, so each case can tell a cleared
// place from one that was never touched.
class FaceList : public ::testing::Test {
 protected:
  void SetUp() override { Fill(faces, QOR_MAX_FACES, kSentinel); }
  FaceRecord faces[QOR_MAX_FACES];
  const ExecuteFlags all = MakeFlags(kAll);
};

TEST_F(FaceList, FrameFacesFillTheFrontAndTheRestIsCleared) {
  const FrameResult frame = ThreeFaces();
  SetFaceObject(&frame.faces, faces, &all, QOR_MAX_FACES);
  for (int32_t j = 0; j < 3; ++j) {
    EXPECT_EQ(faces[j].detectIndex, j);
    EXPECT_EQ(faces[j].trackingId, QOR_NONE);
    ExpectReported(faces[j], frame.faces.face[j]);
  }
  // The places behind the last face must be cleared and not skipped, or values from an earlier
  // frame would remain in the list.
  for (int32_t p = 3; p < QOR_MAX_FACES; ++p) {
    EXPECT_EQ(faces[p].detectIndex, QOR_NONE);
    EXPECT_EQ(faces[p].trackingId, QOR_NONE);
    ExpectCleared(faces[p]);
  }
}

TEST_F(FaceList, PropertyFlagsOffTouchOnlyTheIdentity) {
  const FrameResult frame = ThreeFaces();
  const ExecuteFlags tracking = MakeFlags(kFace | kBody);
  SetFaceObject(&frame.faces, faces, &tracking, QOR_MAX_FACES);
  for (int32_t p = 0; p < QOR_MAX_FACES; ++p) {
    EXPECT_EQ(faces[p].detectIndex, p < 3 ? p : QOR_NONE);
    EXPECT_EQ(faces[p].trackingId, QOR_NONE);
    const int32_t* w = reinterpret_cast<const int32_t*>(&faces[p]);
    // Words 0 and 1 are detectIndex and trackingId, which are written whatever the flags, so the
    // comparison starts at word 2.
    for (int32_t k = 2; k < kWords; ++k) EXPECT_EQ(w[k], kSentinel) << "place " << p << " word " << k;
  }
}

// Flags gate the clearing as well as the copying. Place 4 lies behind the three faces: its age
// becomes QOR_NO_VALUE because age is on, but its dirLR keeps the marker because direction is off.
TEST_F(FaceList, OnlyTheEnabledGroupIsWritten) {
  const FrameResult frame = ThreeFaces();
  const ExecuteFlags age = MakeFlags(kAge);
  SetFaceObject(&frame.faces, faces, &age, QOR_MAX_FACES);
  EXPECT_EQ(faces[1].age, 21);
  EXPECT_EQ(faces[1].ageConfidence, 501);
  EXPECT_EQ(faces[1].ageStatus, QOR_STATUS_NONE);
  EXPECT_EQ(faces[4].age, QOR_NO_VALUE);
  EXPECT_EQ(faces[1].gender, kSentinel);
  EXPECT_EQ(faces[1].dirLR, kSentinel);
  EXPECT_EQ(faces[4].dirLR, kSentinel);
  EXPECT_EQ(faces[1].userId, kSentinel);
}

// Tracking entries for detections 0 and 2 only, then an object kept while
// undetected with identifier 9.
TEST_F(FaceList, FaceWithoutTrackingEntryIsRemovedAndKeptObjectAppended) {
  const FrameResult frame = ThreeFaces();
  SetFaceObject(&frame.faces, faces, &all, QOR_MAX_FACES);
  // Each entry starts with its detection index and its identifier. Detection 2 is listed before
  // detection 0, so pairing by position in the array would hand out the wrong identifiers.
  const TrackingObject objects[3] = {
      {2, 5, 0, 0, 100, 800}, {0, 4, 0, 0, 100, 800}, {-1, 9, 0, 0, 100, 800}};
  SetTrackingIDToFace(3, QOR_MAX_FACES, objects, faces, &all);

  // The list keeps the order of the detections, not that of the tracking entries: detection 0
  // stays in front with identifier 4.
  EXPECT_EQ(faces[0].detectIndex, 0);
  EXPECT_EQ(faces[0].trackingId, 4);
  ExpectReported(faces[0], frame.faces.face[0]);
  // Detection 1 has no entry and is dropped, so the record of detection 2 moves up one place and
  // must bring its properties along.
  EXPECT_EQ(faces[1].detectIndex, 2);
  EXPECT_EQ(faces[1].trackingId, 5);
  ExpectReported(faces[1], frame.faces.face[2]);
  // The kept object follows the remaining faces. It has no detection in this frame, hence the
  // negative index and the cleared properties.
  EXPECT_EQ(faces[2].detectIndex, -1);
  EXPECT_EQ(faces[2].trackingId, 9);
  ExpectCleared(faces[2]);
  // No copy of face 2 is left behind the kept object.
  EXPECT_EQ(faces[3].detectIndex, QOR_NONE);
  EXPECT_EQ(faces[3].trackingId, QOR_NONE);
  ExpectCleared(faces[3]);
}

// Here the removed face is the last one, so no later record moves into its place. The place has to
// be cleared explicitly, or face 2 would still appear there.
TEST_F(FaceList, LastFaceWithoutTrackingEntryLeavesAClearedPlace) {
  const FrameResult frame = ThreeFaces();
  SetFaceObject(&frame.faces, faces, &all, QOR_MAX_FACES);
  const TrackingObject objects[2] = {{0, 1, 0, 0, 100, 800}, {1, 2, 0, 0, 100, 800}};
  SetTrackingIDToFace(2, QOR_MAX_FACES, objects, faces, &all);
  EXPECT_EQ(faces[0].trackingId, 1);
  EXPECT_EQ(faces[1].trackingId, 2);
  ExpectReported(faces[1], frame.faces.face[1]);
  EXPECT_EQ(faces[2].detectIndex, QOR_NONE);
  ExpectCleared(faces[2]);
}

// Faces 0 and 1 are both dropped and face 2 moves up two places. After a removal the same place
// must be looked at again, because stepping on would miss the record that has just moved into it.
TEST_F(FaceList, SeveralRemovalsInARow) {
  const FrameResult frame = ThreeFaces();
  SetFaceObject(&frame.faces, faces, &all, QOR_MAX_FACES);
  const TrackingObject objects[1] = {{2, 8, 0, 0, 100, 800}};
  SetTrackingIDToFace(1, QOR_MAX_FACES, objects, faces, &all);
  EXPECT_EQ(faces[0].detectIndex, 2);
  EXPECT_EQ(faces[0].trackingId, 8);
  ExpectReported(faces[0], frame.faces.face[2]);
  EXPECT_EQ(faces[1].detectIndex, QOR_NONE);
  EXPECT_EQ(faces[2].detectIndex, QOR_NONE);
}

// With no faces in the frame the whole list comes from appending, and the kept objects appear in
// the order of their entries.
TEST_F(FaceList, OnlyKeptObjectsGiveOneClearedRecordEach) {
  const FrameResult frame = MakeFrame(0, 0);
  SetFaceObject(&frame.faces, faces, &all, QOR_MAX_FACES);
  const TrackingObject objects[2] = {{-1, 3, 0, 0, 100, 800}, {-1, 6, 0, 0, 100, 800}};
  SetTrackingIDToFace(2, QOR_MAX_FACES, objects, faces, &all);
  EXPECT_EQ(faces[0].trackingId, 3);
  EXPECT_EQ(faces[1].trackingId, 6);
  EXPECT_LT(faces[0].detectIndex, 0);
  EXPECT_LT(faces[1].detectIndex, 0);
  ExpectCleared(faces[0]);
  ExpectCleared(faces[1]);
  EXPECT_EQ(faces[2].trackingId, QOR_NONE);
}

TEST_F(FaceList, AppendingStopsWhenTheListIsFull) {
  const FrameResult frame = MakeFrame(1, 0);
  // The capacity passed is 2 although the array is larger, so a write to place 2 is harmless here
  // and can be detected by its marker.
  SetFaceObject(&frame.faces, faces, &all, 2);
  const TrackingObject objects[3] = {
      {0, 0, 0, 0, 100, 800}, {-1, 1, 0, 0, 100, 800}, {-1, 2, 0, 0, 100, 800}};
  SetTrackingIDToFace(3, 2, objects, faces, &all);
  // One detected face and the first kept object fill both places, and the object with identifier 2
  // is left out.
  EXPECT_EQ(faces[0].trackingId, 0);
  EXPECT_EQ(faces[1].trackingId, 1);
  EXPECT_EQ(faces[2].detectIndex, kSentinel) << "wrote past the capacity";
}

// A record numbered beyond any frame's detections still finds its entry.
TEST_F(FaceList, DetectionIndexBeyondAFrameIsSearchedFor) {
  const FrameResult frame = MakeFrame(1, 0);
  SetFaceObject(&frame.faces, faces, &all, QOR_MAX_FACES);
  // The index is set by hand because SetFaceObject numbers records from 0. The entry for detection
  // 0 with identifier 3 is a decoy: only a real match on the index gives 6.
  faces[0].detectIndex = QOR_MAX_FACES + 5;
  const TrackingObject objects[2] = {{0, 3, 0, 0, 100, 800}, {QOR_MAX_FACES + 5, 6, 0, 0, 100, 800}};
  SetTrackingIDToFace(2, QOR_MAX_FACES, objects, faces, &all);
  EXPECT_EQ(faces[0].detectIndex, QOR_MAX_FACES + 5);
  EXPECT_EQ(faces[0].trackingId, 6);
}

// Word k of the record holds k + 1, so each field shows where it came from.
const FaceRecord kNumbered = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                              {14, 15, 16, 17, 18},
                              19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

TEST(FaceConversions, PropertyInputTakesEveryFieldWhateverTheFlags) {
  const FaceRecord r[1] = {kNumbered};
  PeInfo entries[2];
  // Sets every word to 0x11111111, a value that kNumbered does not contain, so fields the
  // conversion leaves alone can be recognised.
  std::memset(entries, 0x11, sizeof(entries));
  PeInfoList list = {0, entries};
  SetFaceToPeInfo(1, r, &list);
  // The count started at 0, so the conversion must set it as well as filling the entries.
  EXPECT_EQ(list.count, 1);
  const PeInfo& e = entries[0];
  EXPECT_EQ(e.detectIndex, 1);
  EXPECT_EQ(e.trackingId, 2);
  // A value is its word number plus one: dirLR is word 25 and reads 26. The record stores roll,
  // up-down and left-right in that order, so swapped angles would show.
  EXPECT_EQ(e.dirLR, 26);
  EXPECT_EQ(e.dirUD, 25);
  EXPECT_EQ(e.dirRoll, 24);
  EXPECT_EQ(e.dirConfidence, 28);
  EXPECT_EQ(e.age, 8);
  EXPECT_EQ(e.ageConfidence, 7);
  EXPECT_EQ(e.gender, 5);
  EXPECT_EQ(e.genderConfidence, 4);
  EXPECT_EQ(e.gazeLR, 21);
  EXPECT_EQ(e.gazeUD, 20);
  EXPECT_EQ(e.blinkLeft, 29);
  EXPECT_EQ(e.blinkRight, 30);
  // The scores begin at word 13, so score k reads 14 + k and the five run from 14 to 18.
  for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) EXPECT_EQ(e.expressionScore[k], 14 + k);
  EXPECT_EQ(e.expressionDegree, 19);  // the record's expressionConfidence
  EXPECT_EQ(e.ageStatus, 0x11111111) << "the module sets the statuses itself";
  EXPECT_EQ(e.genderStatus, 0x11111111);
  // Only one record was passed, so the second entry must stay untouched.
  EXPECT_EQ(entries[1].detectIndex, 0x11111111);
}

// Uses the same numbering as the property case. The status keeps its 0x11 bytes, because the
// conversion hands over only the user and score from the recognition group.
TEST(FaceConversions, RecognitionInputTakesIdentityDirectionAndUser) {
  const FaceRecord r[1] = {kNumbered};
  FrInfo entries[1];
  std::memset(entries, 0x11, sizeof(entries));
  FrInfoList list = {0, entries};
  SetFaceToFrInfo(1, r, &list);
  EXPECT_EQ(list.count, 1);
  const FrInfo& e = entries[0];
  EXPECT_EQ(e.detectIndex, 1);
  EXPECT_EQ(e.trackingId, 2);
  EXPECT_EQ(e.dirLR, 26);
  EXPECT_EQ(e.dirUD, 25);
  EXPECT_EQ(e.dirRoll, 24);
  EXPECT_EQ(e.dirConfidence, 28);
  EXPECT_EQ(e.userId, 11);
  EXPECT_EQ(e.recognitionScore, 10);
  EXPECT_EQ(e.recognitionStatus, 0x11111111);
}

// Gives each word the value 1000 * id + k, so both the entry and the field can be read from a
// number: word 3 of identifier 5 holds 5003. trackingId is overwritten afterwards because the
// lookup compares it with the record's identifier.
PeResult MakePeResult(int32_t id) {
  PeResult e;
  int32_t* w = reinterpret_cast<int32_t*>(&e);
  for (int32_t k = 0; k < static_cast<int32_t>(sizeof(e) / sizeof(int32_t)); ++k) w[k] = 1000 * id + k;
  e.trackingId = id;
  return e;
}

TEST(FaceConversions, PropertyResultsGoBackByIdentifierIntoEnabledGroups) {
  FaceRecord faces[3];
  Fill(faces, 3, kSentinel);
  faces[0].trackingId = 5;
  faces[1].trackingId = 4;
  faces[2].trackingId = 9;  // no result entry among the first three
  // Identifiers 4 and 5 stand in the opposite order to the records, so copying by position would
  // fail. Identifier 9 is the fourth entry, out of reach of a search limited to the three faces
  // passed.
  PeResult entries[4] = {MakePeResult(4), MakePeResult(5), MakePeResult(6), MakePeResult(9)};
  const PeResultList results = {4, entries};
  const ExecuteFlags flags = MakeFlags(kAge | kDirection | kGaze | kExpression);
  SetPeInfoToFace(3, &results, faces, &flags, true);

  // Record 0 has identifier 5, which belongs to the second entry.
  const PeResult& e = entries[1];
  EXPECT_EQ(faces[0].ageStatus, e.ageStatus);
  EXPECT_EQ(faces[0].age, e.age);
  EXPECT_EQ(faces[0].ageConfidence, e.ageConfidence);
  EXPECT_EQ(faces[0].dirLR, e.dirLR);
  EXPECT_EQ(faces[0].dirUD, e.dirUD);
  EXPECT_EQ(faces[0].dirRoll, e.dirRoll);
  EXPECT_EQ(faces[0].dirStatus, e.dirStatus);
  EXPECT_EQ(faces[0].dirConfidence, e.dirConfidence);
  EXPECT_EQ(faces[0].gazeStatus, e.gazeStatus);
  EXPECT_EQ(faces[0].gazeConfidence, e.gazeConfidence);
  EXPECT_EQ(faces[0].gazeLR, e.gazeLR);
  EXPECT_EQ(faces[0].gazeUD, e.gazeUD);
  EXPECT_EQ(faces[0].expressionStatus, e.expressionStatus);
  EXPECT_EQ(faces[0].expression, e.expression);
  EXPECT_EQ(faces[0].expressionConfidence, e.expressionConfidence);
  EXPECT_EQ(faces[0].expressionScore[0], kSentinel) << "scores are not written back";
  EXPECT_EQ(faces[0].gender, kSentinel) << "gender is off";
  EXPECT_EQ(faces[0].blinkLeft, kSentinel) << "blink is off";
  EXPECT_EQ(faces[0].userId, kSentinel);
  EXPECT_EQ(faces[1].age, entries[0].age);

  const int32_t* w = reinterpret_cast<const int32_t*>(&faces[2]);
  for (int32_t k = 0; k < kWords; ++k) {
    // Word 1 is the trackingId that was set by hand to 9, so it alone may differ from the marker.
    if (k != 1) {
      EXPECT_EQ(w[k], kSentinel) << "unmatched record changed at word " << k;
    }
  }
}

// Covers the two groups the previous case leaves off, and checks that age and direction stay
// untouched in turn.
TEST(FaceConversions, GenderAndBlinkGoBackUnderTheirFlags) {
  FaceRecord faces[1];
  Fill(faces, 1, kSentinel);
  faces[0].trackingId = 2;
  PeResult entries[1] = {MakePeResult(2)};
  const PeResultList results = {1, entries};
  const ExecuteFlags flags = MakeFlags(kGender | kBlink);
  SetPeInfoToFace(1, &results, faces, &flags, true);
  EXPECT_EQ(faces[0].genderStatus, entries[0].genderStatus);
  EXPECT_EQ(faces[0].gender, entries[0].gender);
  EXPECT_EQ(faces[0].genderConfidence, entries[0].genderConfidence);
  EXPECT_EQ(faces[0].blinkLeft, entries[0].blinkLeft);
  EXPECT_EQ(faces[0].blinkRight, entries[0].blinkRight);
  EXPECT_EQ(faces[0].blinkStatus, entries[0].blinkStatus);
  EXPECT_EQ(faces[0].age, kSentinel);
  EXPECT_EQ(faces[0].dirLR, kSentinel);
}

TEST(FaceConversions, RecognitionResultsGoBackByIdentifierWhateverTheFlags) {
  FaceRecord faces[2];
  Fill(faces, 2, kSentinel);
  faces[0].trackingId = 3;
  faces[1].trackingId = 8;  // its entry lies beyond the first two: not searched
  // An entry holds identifier, status, score and user, in that order. Record 0 therefore finds its
  // result in the second entry: status 2, score 700, user 12.
  FrResult entries[3] = {{1, 0, -1, 4}, {3, 2, 700, 12}, {8, 1, 1, 1}};
  const FrResultList results = {3, entries};
  SetFrInfoToFace(2, &results, faces, true);
  EXPECT_EQ(faces[0].recognitionStatus, 2);
  EXPECT_EQ(faces[0].recognitionScore, 700);
  EXPECT_EQ(faces[0].userId, 12);
  EXPECT_EQ(faces[1].recognitionStatus, kSentinel);
  EXPECT_EQ(faces[1].userId, kSentinel);
}

// Once identifiers may repeat (the tracker's counter wrapped), each record
// takes the first result of its identifier, not the one at its own index.
TEST(FaceConversions, RepeatedIdentifierTakesTheFirstResult) {
  FaceRecord faces[2];
  Fill(faces, 2, kSentinel);
  faces[0].trackingId = 5;
  faces[1].trackingId = 5;
  PeResult peEntries[2] = {MakePeResult(5), MakePeResult(5)};
  // The two entries are otherwise identical, so the changed age is what reveals which of them was
  // used.
  peEntries[1].age = -2;
  const PeResultList peResults = {2, peEntries};
  const ExecuteFlags age = MakeFlags(kAge);
  // Passes false as the last argument, where the cases with distinct identifiers pass true.
  SetPeInfoToFace(2, &peResults, faces, &age, false);
  EXPECT_EQ(faces[0].age, peEntries[0].age);
  EXPECT_EQ(faces[1].age, peEntries[0].age);
  FrResult frEntries[2] = {{5, 1, 600, 4}, {5, 0, -1, 9}};
  const FrResultList frResults = {2, frEntries};
  SetFrInfoToFace(2, &frResults, faces, false);
  // Record 1 is the telling one: its own index would give status 0, score -1 and user 9, while the
  // first match gives 1, 600 and 4.
  EXPECT_EQ(faces[1].recognitionStatus, 1);
  EXPECT_EQ(faces[1].recognitionScore, 600);
  EXPECT_EQ(faces[1].userId, 4);
}

// The record's order is what its groups are read and cleared by.
#define EXPECT_WORD(field, index) \
  EXPECT_EQ(offsetof(FaceRecord, field), static_cast<size_t>(index) * sizeof(int32_t)) << #field

// Moving a field breaks more than this case: kNumbered is initialised by position, and other cases
// address words 0 to 2 by number. expressionScore takes five words from 13, which is why the next
// field is at 18.
TEST(FaceConversions, RecordKeepsItsFieldOrder) {
  EXPECT_WORD(detectIndex, 0);
  EXPECT_WORD(trackingId, 1);
  EXPECT_WORD(genderStatus, 2);
  EXPECT_WORD(genderConfidence, 3);
  EXPECT_WORD(gender, 4);
  EXPECT_WORD(ageStatus, 5);
  EXPECT_WORD(ageConfidence, 6);
  EXPECT_WORD(age, 7);
  EXPECT_WORD(recognitionStatus, 8);
  EXPECT_WORD(recognitionScore, 9);
  EXPECT_WORD(userId, 10);
  EXPECT_WORD(expressionStatus, 11);
  EXPECT_WORD(expression, 12);
  EXPECT_WORD(expressionScore, 13);
  EXPECT_WORD(expressionConfidence, 18);
  EXPECT_WORD(gazeUD, 19);
  EXPECT_WORD(gazeLR, 20);
  EXPECT_WORD(gazeStatus, 21);
  EXPECT_WORD(gazeConfidence, 22);
  EXPECT_WORD(dirRoll, 23);
  EXPECT_WORD(dirUD, 24);
  EXPECT_WORD(dirLR, 25);
  EXPECT_WORD(dirStatus, 26);
  EXPECT_WORD(dirConfidence, 27);
  EXPECT_WORD(blinkLeft, 28);
  EXPECT_WORD(blinkRight, 29);
  EXPECT_WORD(blinkStatus, 30);
}

}  // namespace
