// Result records: FaceResult from the face tracking objects and face records,
// BodyResult from the body tracking objects.
#include "make_result.h"

#include "qor_flags.h"

namespace qor {

namespace {

// The first record with the identifier, or null. While identifiers are
// distinct, a record at `guess` that carries it is the only one.
const FaceRecord* FindFace(int32_t trackingCount, const FaceRecord* faces, int32_t guess,
                           int32_t trackingId, bool distinctIds) {
  if (distinctIds && guess < trackingCount && faces[guess].trackingId == trackingId) {
    return &faces[guess];
  }
  for (int32_t i = 0; i < trackingCount; ++i) {
    if (faces[i].trackingId == trackingId) return &faces[i];
  }
  return nullptr;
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

int32_t CountShown(int32_t trackingCount, uint64_t hidden) {
  int32_t shown = trackingCount;
  for (; hidden != 0; hidden &= hidden - 1) --shown;
  return shown;
}

void SetFaceToResult(int32_t trackingCount, const TrackingObject* objects,
                     const FaceRecord* faces, FaceResult* results, const ExecuteFlags* flags,
                     bool distinctIds, uint64_t hidden) {
  const bool anyProperty = AnyFaceProperty(flags);
  const FaceGroups g = GroupsOf(flags);
  // The places SetTrackingIDToFace gives the records when it drops no
  // detection: a detected face at its detection index, the kept objects
  // behind all detected faces, in tracking order (hidden ones included).
  // Counted at the first kept object, since a frame in which every object is
  // detected needs no count.
  int32_t keptPlace = -1;
  const auto nextKeptPlace = [&]() {
    if (keptPlace < 0) keptPlace = CountDetected(trackingCount, objects);
    return keptPlace++;
  };
  const auto give = [&](const TrackingObject& o, FaceResult* out) {
    out->detectIndex = o.detectIndex;
    out->trackingId = o.trackingId;
    out->x = o.x;
    out->y = o.y;
    out->size = o.size;
    out->confidence = o.confidence;
    if (!anyProperty) return;
    const int32_t guess = o.detectIndex >= 0 ? o.detectIndex : nextKeptPlace();
    const FaceRecord* r = FindFace(trackingCount, faces, guess, o.trackingId, distinctIds);
    if (r != nullptr) CopyGroups(*r, out, g);
  };
  // Nothing hidden, as in every frame unless a lost-show count is set: no
  // test per entry.
  if (hidden == 0) {
    for (int32_t i = 0; i < trackingCount; ++i) give(objects[i], &results[i]);
    return;
  }
  int32_t shown = 0;
  for (int32_t i = 0; i < trackingCount; ++i) {
    if (((hidden >> i) & 1u) == 0) {
      give(objects[i], &results[shown++]);
    } else if (anyProperty) {
      // Hidden entries are kept objects and hold their places all the same.
      nextKeptPlace();
    }
  }
}

void SetBodyToResult(int32_t count, const TrackingObject* objects, BodyResult* results,
                     uint64_t hidden) {
  int32_t shown = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (hidden != 0 && ((hidden >> i) & 1u) != 0) continue;
    const TrackingObject& o = objects[i];
    results[shown++] = BodyResult{o.detectIndex, o.trackingId, o.x, o.y, o.size, o.confidence};
  }
}

}  // namespace qor
