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

// Index of the first of the first count result entries with the identifier,
// or -1.
template <typename Result>
int32_t FindFirstResult(int32_t count, const Result* entries, int32_t trackingId) {
  for (int32_t k = 0; k < count; ++k) {
    if (entries[k].trackingId == trackingId) return k;
  }
  return -1;
}

// The same for the record at place `own`, trying that place first. Each
// module returns one result per input entry in input order, so the result
// of record i sits at i; while no two records share an identifier
// (distinctIds) it is also the first one.
template <typename Result>
int32_t FindResult(int32_t count, const Result* entries, int32_t own, int32_t trackingId,
                   bool distinctIds) {
  if (distinctIds && entries[own].trackingId == trackingId) {
    QOR_ASSERT(FindFirstResult(count, entries, trackingId) == own);
    return own;
  }
  return FindFirstResult(count, entries, trackingId);
}

// The modules' results back into the first count records, matched by
// tracking identifier among the first count result entries (the first match);
// a record without a match is left unchanged. Property results go only into
// enabled groups. distinctIds promises that no two of the records share an
// identifier, which lets a record find its own result without a search.
// The frame pipeline does not copy the results back: the result records
// take them from the modules' lists directly (SetFaceToResult), which gives
// the same words.
inline void SetPeInfoToFace(int32_t count, const PeResultList* peResult, FaceRecord* faces,
                            const ExecuteFlags* flags, bool distinctIds) {
  const FaceGroups g = GroupsOf(flags);
  for (int32_t i = 0; i < count; ++i) {
    FaceRecord& r = faces[i];
    const int32_t k = FindResult(count, peResult->entries, i, r.trackingId, distinctIds);
    if (k < 0) continue;
    const PeResult& e = peResult->entries[k];
#define QOR_COPY_RESULT(flag, field) \
  if (g.flag) r.field = e.field;
    QOR_PROPERTY_RESULT_FIELDS(QOR_COPY_RESULT)
#undef QOR_COPY_RESULT
  }
}

inline void SetFrInfoToFace(int32_t count, const FrResultList* frResult, FaceRecord* faces,
                            bool distinctIds) {
  for (int32_t i = 0; i < count; ++i) {
    FaceRecord& r = faces[i];
    const int32_t k = FindResult(count, frResult->entries, i, r.trackingId, distinctIds);
    if (k < 0) continue;
    const FrResult& e = frResult->entries[k];
#define QOR_COPY_RESULT(flag, field) r.field = e.field;
    QOR_RECOGNITION_RESULT_FIELDS(QOR_COPY_RESULT)
#undef QOR_COPY_RESULT
  }
}

}  // namespace qor

#endif  // QOR_CORE_FACE_INFO_H
