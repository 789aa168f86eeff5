// Face records: the stabiliser's record of one face across the pipeline, and
// the conversions between a list of them and the frame, the tracking result
// and the property and recognition modules. None checks its arguments or
// returns a value: pointers must be valid, counts within the arrays.
#ifndef QOR_CORE_FACE_INFO_H
#define QOR_CORE_FACE_INFO_H

#include "qor_common.h"
#include "qor_property.h"
#include "qor_recognition.h"
#include "qor_tracking.h"
#include "qor_types.h"

namespace qor {

// What the camera module reported for one face, its tracking identifier and
// the stabilised values the modules returned. Apart from the identity pair
// the fields form seven groups, each belonging to the flag of the same name;
// the conversions touch a group only while its flag is on.
struct FaceRecord {
  int32_t detectIndex;  // place in this frame's face list; negative when kept undetected
  int32_t trackingId;   // -1 while none is attached
  // gender
  int32_t genderStatus;
  int32_t genderConfidence;
  int32_t gender;
  // age
  int32_t ageStatus;
  int32_t ageConfidence;
  int32_t age;
  // recognition
  int32_t recognitionStatus;
  int32_t recognitionScore;
  int32_t userId;
  // expression
  int32_t expressionStatus;
  int32_t expression;
  int32_t expressionScore[QOR_EXPRESSIONS];
  int32_t expressionConfidence;
  // gaze
  int32_t gazeUD;
  int32_t gazeLR;
  int32_t gazeStatus;
  int32_t gazeConfidence;
  // direction
  int32_t dirRoll;
  int32_t dirUD;
  int32_t dirLR;
  int32_t dirStatus;
  int32_t dirConfidence;
  // blink
  int32_t blinkLeft;
  int32_t blinkRight;
  int32_t blinkStatus;
};
static_assert(sizeof(FaceRecord) == 31 * sizeof(int32_t), "FaceRecord is 31 int32");
#define QOR_FACE_WORDS(flag, faceFirst, faceWords, peFirst, peWords) +faceWords
static_assert(2 QOR_PROPERTY_GROUPS(QOR_FACE_WORDS) == 31,
              "the identity pair and the groups cover the face record");
#undef QOR_FACE_WORDS

// Fills places 0..faceCount-1 from the frame's faces (statuses -1, the
// reported values of each enabled group) and clears every further place up
// to usedPlaces - 1: the places from usedPlaces on must be cleared records
// already (the whole list's capacity makes no such assumption).
void SetFaceObject(const FrameFaceList* faceList, FaceRecord* faces, const ExecuteFlags* flags,
                   int32_t usedPlaces);

// Clears places first..capacity-1 as SetFaceObject clears the places after
// its faces.
void ClearFaceList(FaceRecord* faces, const ExecuteFlags* flags, int32_t first, int32_t capacity);

// Attaches tracking identifiers to the detected faces, removes the detected
// faces that have no tracking entry and appends a cleared record for every
// object the tracker keeps undetected. Afterwards the first trackingCount
// places hold one record per tracking entry.
void SetTrackingIDToFace(int32_t trackingCount, int32_t capacity, const TrackingObject* objects,
                         FaceRecord* faces, const ExecuteFlags* flags);

// The modules' inputs from the first count records, whatever the flags.
void SetFaceToPeInfo(int32_t count, const FaceRecord* faces, PeInfoList* peInfo);
void SetFaceToFrInfo(int32_t count, const FaceRecord* faces, FrInfoList* frInfo);

// The modules' results back into the first count records, matched by
// tracking identifier among the first count result entries (the first match);
// a record without a match is left unchanged. Property results go only into
// enabled groups. distinctIds promises that no two of the records share an
// identifier, which lets a record find its own result without a search.
void SetPeInfoToFace(int32_t count, const PeResultList* peResult, FaceRecord* faces,
                     const ExecuteFlags* flags, bool distinctIds);
void SetFrInfoToFace(int32_t count, const FrResultList* frResult, FaceRecord* faces,
                     bool distinctIds);

}  // namespace qor

#endif  // QOR_CORE_FACE_INFO_H
