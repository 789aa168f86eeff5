// Result records: FaceResult from the face tracking objects and face records,
// BodyResult from the body tracking objects.
#include "make_result.h"

#include "qor_common.h"

namespace qor {

namespace {

// The first record with the identifier, or null.
const FaceRecord* FindFirstFace(int32_t trackingCount, const FaceRecord* faces,
                                int32_t trackingId) {
  for (int32_t i = 0; i < trackingCount; ++i) {
    if (faces[i].trackingId == trackingId) return &faces[i];
  }
  return nullptr;
}

// The same, first trying `guess`: while identifiers are distinct, a record
// there that carries it is the only one.
const FaceRecord* FindFace(int32_t trackingCount, const FaceRecord* faces, int32_t guess,
                           int32_t trackingId, bool distinctIds) {
  if (distinctIds && guess < trackingCount && faces[guess].trackingId == trackingId) {
    QOR_ASSERT(FindFirstFace(trackingCount, faces, trackingId) == &faces[guess]);
    return &faces[guess];
  }
  return FindFirstFace(trackingCount, faces, trackingId);
}

int32_t CountDetected(int32_t trackingCount, const TrackingObject* objects) {
  int32_t detected = 0;
  for (int32_t i = 0; i < trackingCount; ++i) detected += objects[i].detectIndex >= 0 ? 1 : 0;
  return detected;
}

void CopyGroups(const FaceRecord& r, FaceResult* out, const FaceGroups& g) {
#define QOR_GIVE_RESULT(flag, field) \
  if (g.flag) out->field = r.field;
  QOR_PROPERTY_RESULT_FIELDS(QOR_GIVE_RESULT)
  QOR_RECOGNITION_RESULT_FIELDS(QOR_GIVE_RESULT)
#undef QOR_GIVE_RESULT
}

}  // namespace

void SetFaceToResult(int32_t trackingCount, const TrackingObject* objects,
                     const FaceRecord* faces, FaceResult* results, const ExecuteFlags* flags,
                     bool distinctIds) {
  const bool anyProperty = AnyFaceProperty(flags);
  const FaceGroups g = GroupsOf(flags);
  // The places SetTrackingIDToFace gives the records when it drops no
  // detection: a detected face at its detection index, the kept objects
  // behind all detected faces, in tracking order. Counted at the first kept
  // object, since a frame in which every object is detected needs no count.
  int32_t keptPlace = -1;
  for (int32_t i = 0; i < trackingCount; ++i) {
    const TrackingObject& o = objects[i];
    FaceResult* out = &results[i];
    out->detectIndex = o.detectIndex;
    out->trackingId = o.trackingId;
    out->x = o.x;
    out->y = o.y;
    out->size = o.size;
    out->confidence = o.confidence;
    if (!anyProperty) continue;
    if (o.detectIndex < 0 && keptPlace < 0) keptPlace = CountDetected(trackingCount, objects);
    const int32_t guess = o.detectIndex >= 0 ? o.detectIndex : keptPlace++;
    const FaceRecord* r = FindFace(trackingCount, faces, guess, o.trackingId, distinctIds);
    if (r != nullptr) CopyGroups(*r, out, g);
  }
}

// SetFaceToResult with the hidden entries left out. A loop of its own, so
// that the loop of every frame without hidden entries stays as lean as it
// was; a hidden entry, a kept object, still holds its place among the kept
// records.
void SetShownFaceToResult(int32_t trackingCount, const TrackingObject* objects,
                          const FaceRecord* faces, FaceResult* results, const ExecuteFlags* flags,
                          bool distinctIds, uint64_t hidden) {
  const bool anyProperty = AnyFaceProperty(flags);
  const FaceGroups g = GroupsOf(flags);
  int32_t keptPlace = -1;
  int32_t shown = 0;
  for (int32_t i = 0; i < trackingCount; ++i) {
    const TrackingObject& o = objects[i];
    if (o.detectIndex < 0 && keptPlace < 0) keptPlace = CountDetected(trackingCount, objects);
    const int32_t guess = o.detectIndex >= 0 ? o.detectIndex : keptPlace++;
    if (((hidden >> i) & 1u) != 0) continue;
    FaceResult* out = &results[shown++];
    out->detectIndex = o.detectIndex;
    out->trackingId = o.trackingId;
    out->x = o.x;
    out->y = o.y;
    out->size = o.size;
    out->confidence = o.confidence;
    if (!anyProperty) continue;
    const FaceRecord* r = FindFace(trackingCount, faces, guess, o.trackingId, distinctIds);
    if (r != nullptr) CopyGroups(*r, out, g);
  }
}

int32_t CountShown(int32_t trackingCount, uint64_t hidden) {
  int32_t shown = 0;
  for (int32_t i = 0; i < trackingCount; ++i) shown += ((hidden >> i) & 1u) == 0 ? 1 : 0;
  return shown;
}

void SetBodyToResult(int32_t count, const TrackingObject* objects, BodyResult* results) {
  for (int32_t i = 0; i < count; ++i) {
    const TrackingObject& o = objects[i];
    results[i] = BodyResult{o.detectIndex, o.trackingId, o.x, o.y, o.size, o.confidence};
  }
}

void SetShownBodyToResult(int32_t count, const TrackingObject* objects, BodyResult* results,
                          uint64_t hidden) {
  int32_t shown = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (((hidden >> i) & 1u) != 0) continue;
    const TrackingObject& o = objects[i];
    results[shown++] = BodyResult{o.detectIndex, o.trackingId, o.x, o.y, o.size, o.confidence};
  }
}

}  // namespace qor
