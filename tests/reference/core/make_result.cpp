// Result records: FaceResult from the face tracking objects and face records,
// BodyResult from the body tracking objects.
#include "make_result.h"

#include "qor_flags.h"
#include "ref_handles.h"

namespace qor_ref {

namespace {

// Linear scan in which the first record with the identifier wins, so a duplicate further on is
// never reached. The bound is the number of tracked objects, so faces must hold at least that many
// records.
const FaceRecord* FindFace(int32_t trackingCount, const FaceRecord* faces, int32_t trackingId) {
  for (int32_t i = 0; i < trackingCount; ++i) {
    if (faces[i].trackingId == trackingId) return &faces[i];
  }
  return nullptr;
}

// Each group is copied whole, status included, or not at all. A group whose flag is off keeps
// whatever the caller's record already held, since nothing here resets it.
void CopyGroups(const FaceRecord& r, FaceResult* out, const ExecuteFlags* flags) {
  if (FlagOn(flags->direction)) {
    out->dirStatus = r.dirStatus;
    out->dirConfidence = r.dirConfidence;
    out->dirLR = r.dirLR;
    out->dirUD = r.dirUD;
    out->dirRoll = r.dirRoll;
  }
  if (FlagOn(flags->age)) {
    out->ageStatus = r.ageStatus;
    out->ageConfidence = r.ageConfidence;
    out->age = r.age;
  }
  if (FlagOn(flags->gender)) {
    out->genderStatus = r.genderStatus;
    out->genderConfidence = r.genderConfidence;
    out->gender = r.gender;
  }
  if (FlagOn(flags->gaze)) {
    out->gazeStatus = r.gazeStatus;
    out->gazeConfidence = r.gazeConfidence;
    out->gazeUD = r.gazeUD;
    out->gazeLR = r.gazeLR;
  }
  if (FlagOn(flags->blink)) {
    out->blinkStatus = r.blinkStatus;
    out->blinkLeft = r.blinkLeft;
    out->blinkRight = r.blinkRight;
  }
  if (FlagOn(flags->expression)) {
    out->expressionStatus = r.expressionStatus;
    out->expressionConfidence = r.expressionConfidence;
    out->expression = r.expression;
  }
  if (FlagOn(flags->recognition)) {
    out->recognitionStatus = r.recognitionStatus;
    out->recognitionScore = r.recognitionScore;
    out->userId = r.userId;
  }
}

}  // namespace

void SetFaceToResult(int32_t trackingCount, const TrackingObject* objects,
                     const FaceRecord* faces, FaceResult* results, const ExecuteFlags* flags,
                     const bool* reported) {
  const bool anyProperty = AnyFaceProperty(flags);
  int32_t k = 0;
  for (int32_t i = 0; i < trackingCount; ++i) {
    if (!reported[i]) continue;
    const TrackingObject& o = objects[i];
    FaceResult* out = &results[k++];
    out->detectIndex = o.detectIndex;
    out->trackingId = o.trackingId;
    out->x = o.x;
    out->y = o.y;
    out->size = o.size;
    out->confidence = o.confidence;
    if (!anyProperty) continue;
    const FaceRecord* r = FindFace(trackingCount, faces, o.trackingId);
    if (r != nullptr) CopyGroups(*r, out, flags);
  }
}

void SetBodyToResult(int32_t count, const TrackingObject* objects, BodyResult* results,
                     const bool* reported) {
  int32_t k = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!reported[i]) continue;
    const TrackingObject& o = objects[i];
    results[k++] = BodyResult{o.detectIndex, o.trackingId, o.x, o.y, o.size, o.confidence};
  }
}

}  // namespace qor_ref
