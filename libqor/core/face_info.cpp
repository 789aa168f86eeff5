// Face records: filling the face list from a frame, attaching tracking
// identifiers, and the conversions to and from the property and recognition
// modules.
#include "face_info.h"

#include <cstddef>

#include "qor_common.h"

namespace qor {

namespace {

// The record every cleared place equals in its identity pair and in the
// groups it clears: no value, no angle, status none.
constexpr FaceRecord kClearedFace = {
    QOR_NONE,                                                                  // identity
    QOR_NONE,
    QOR_STATUS_NONE, QOR_NO_VALUE, QOR_NO_VALUE,                               // gender
    QOR_STATUS_NONE, QOR_NO_VALUE, QOR_NO_VALUE,                               // age
    QOR_STATUS_NONE, QOR_NO_VALUE, QOR_NO_VALUE,                               // recognition
    QOR_STATUS_NONE, QOR_NO_VALUE,                                             // expression
    {QOR_NO_VALUE, QOR_NO_VALUE, QOR_NO_VALUE, QOR_NO_VALUE, QOR_NO_VALUE},
    QOR_NO_VALUE,
    QOR_NO_VALUE, QOR_NO_VALUE, QOR_STATUS_NONE, QOR_NO_VALUE,                 // gaze
    QOR_NO_ANGLE, QOR_NO_ANGLE, QOR_NO_ANGLE, QOR_STATUS_NONE, QOR_NO_VALUE,   // direction
    QOR_NO_VALUE, QOR_NO_VALUE, QOR_STATUS_NONE,                               // blink
};

// Copies the identity pair and every enabled group.
void CopyFace(const FaceRecord* src, FaceRecord* dst, const FaceGroups& g) {
  dst->detectIndex = src->detectIndex;
  dst->trackingId = src->trackingId;
// Each group a few words moved inline (their alignment stated), not a call.
#define QOR_COPY_GROUP(flag, faceFirst, faceWords, peFirst, peWords)                    \
  if (g.flag) {                                                                         \
    CopyAlignedWords(dst, offsetof(FaceRecord, faceFirst), src, offsetof(FaceRecord, faceFirst), \
                     sizeof(int32_t) * (faceWords));                                    \
  }
  QOR_PROPERTY_GROUPS(QOR_COPY_GROUP)
#undef QOR_COPY_GROUP
}

// Every group of the record whose flag is on takes its clear value; the
// identity pair is always cleared.
void ClearFace(FaceRecord* faces, int32_t place, const FaceGroups& g) {
  CopyFace(&kClearedFace, &faces[place], g);
}

// The reported values of face `f` in every enabled group, statuses preset to
// none. dirStatus and blinkStatus are preset too, so that no place carries a
// status over from an earlier frame. Each group reads its words before it
// writes any: the compiler cannot tell the frame from the record, and would
// otherwise keep every load behind the store before it, word by word. The
// groups come as bits (GroupBitsOf), which the loop keeps in one register.
void FillFace(const FrameFace& f, FaceRecord* r, uint32_t bits) {
  if ((bits & QOR_GROUP_BIT(gender)) != 0) {
    const int32_t gender = f.gender;
    const int32_t confidence = f.genderConfidence;
    r->genderStatus = QOR_STATUS_NONE;
    r->genderConfidence = confidence;
    r->gender = gender;
  }
  if ((bits & QOR_GROUP_BIT(age)) != 0) {
    const int32_t age = f.age;
    const int32_t confidence = f.ageConfidence;
    r->ageStatus = QOR_STATUS_NONE;
    r->ageConfidence = confidence;
    r->age = age;
  }
  if ((bits & QOR_GROUP_BIT(recognition)) != 0) {
    const int32_t userId = f.userId;
    const int32_t score = f.recognitionScore;
    r->recognitionStatus = QOR_STATUS_NONE;
    r->recognitionScore = score;
    r->userId = userId;
  }
  if ((bits & QOR_GROUP_BIT(expression)) != 0) {
    CopyAlignedWords(r, offsetof(FaceRecord, expressionScore), &f,
                     offsetof(FrameFace, expressionScore), sizeof(r->expressionScore));
    r->expressionStatus = QOR_STATUS_NONE;
    r->expression = QOR_NONE;
    r->expressionConfidence = QOR_NONE;
  }
  if ((bits & QOR_GROUP_BIT(gaze)) != 0) {
    const int32_t lr = f.gazeLR;
    const int32_t ud = f.gazeUD;
    // The camera module gives no gaze confidence; the direction's stands in.
    const int32_t confidence = f.dirConfidence;
    r->gazeUD = ud;
    r->gazeLR = lr;
    r->gazeStatus = QOR_STATUS_NONE;
    r->gazeConfidence = confidence;
  }
  if ((bits & QOR_GROUP_BIT(direction)) != 0) {
    const int32_t lr = f.dirLR;
    const int32_t ud = f.dirUD;
    const int32_t roll = f.dirRoll;
    const int32_t confidence = f.dirConfidence;
    r->dirRoll = roll;
    r->dirUD = ud;
    r->dirLR = lr;
    r->dirStatus = QOR_STATUS_NONE;
    r->dirConfidence = confidence;
  }
  if ((bits & QOR_GROUP_BIT(blink)) != 0) {
    const int32_t left = f.blinkLeft;
    const int32_t right = f.blinkRight;
    r->blinkLeft = left;
    r->blinkRight = right;
    r->blinkStatus = QOR_STATUS_NONE;
  }
}

// Index of the first tracking entry for detection `detectIndex`, or -1.
int32_t FindDetection(int32_t trackingCount, const TrackingObject* objects,
                      int32_t detectIndex) {
  for (int32_t i = 0; i < trackingCount; ++i) {
    if (objects[i].detectIndex == detectIndex) return i;
  }
  return -1;
}

// The first tracking entry of every detection index below `mapped`, or -1.
// A short tracking list maps nothing (mapped 0) and is searched directly:
// setting up the map would cost more than the few comparisons of a search.
constexpr int32_t kFewTracked = 4;

struct DetectionMap {
  int32_t mapped;
  int32_t entry[QOR_MAX_FACES];
};

void MapDetections(int32_t trackingCount, const TrackingObject* objects, DetectionMap* map) {
  if (trackingCount <= kFewTracked) {
    map->mapped = 0;
    return;
  }
  map->mapped = QOR_MAX_FACES;
  for (int32_t d = 0; d < QOR_MAX_FACES; ++d) map->entry[d] = -1;
  // Backwards, so that the first entry of a detection index is the one left.
  for (int32_t i = trackingCount - 1; i >= 0; --i) {
    const int32_t d = objects[i].detectIndex;
    if (d >= 0 && d < QOR_MAX_FACES) map->entry[d] = i;
  }
}

int32_t LookUpDetection(const DetectionMap& map, int32_t trackingCount,
                        const TrackingObject* objects, int32_t detectIndex) {
  // A frame's detections are numbered below QOR_MAX_FACES; any other index,
  // and every index of a short list, is searched for.
  if (detectIndex < map.mapped) return map.entry[detectIndex];
  return FindDetection(trackingCount, objects, detectIndex);
}

// Removes the detected face at `place`: the detected faces behind it move
// one place forward and the place the last of them left is cleared.
void RemoveFace(FaceRecord* faces, int32_t place, int32_t capacity, const FaceGroups& g) {
  ClearFace(faces, place, g);
  int32_t next = place + 1;
  while (next < capacity && faces[next].detectIndex >= 0) {
    CopyFace(&faces[next], &faces[next - 1], g);
    ++next;
  }
  if (next - 1 > place) ClearFace(faces, next - 1, g);
}

// The identity pair and the direction, which both modules take whatever the
// flags: every property and the vote select their samples by the direction.
template <typename Entry>
void CopyIdentityAndDirection(const FaceRecord& r, Entry* e) {
  e->detectIndex = r.detectIndex;
  e->trackingId = r.trackingId;
  e->dirLR = r.dirLR;
  e->dirUD = r.dirUD;
  e->dirRoll = r.dirRoll;
  e->dirConfidence = r.dirConfidence;
}

}  // namespace

void SetFaceObject(const FrameFaceList* faceList, FaceRecord* faces, const ExecuteFlags* flags,
                   int32_t usedPlaces) {
  const FaceGroups g = GroupsOf(flags);
  const uint32_t bits = GroupBitsOf(g);
  const int32_t count = faceList->faceCount;
  for (int32_t j = 0; j < count; ++j) {
    faces[j].detectIndex = j;
    faces[j].trackingId = QOR_NONE;
    FillFace(faceList->face[j], &faces[j], bits);
  }
  for (int32_t p = count; p < usedPlaces; ++p) ClearFace(faces, p, g);
}

void ClearFaceList(FaceRecord* faces, const ExecuteFlags* flags, int32_t first, int32_t capacity) {
  const FaceGroups g = GroupsOf(flags);
  for (int32_t p = first; p < capacity; ++p) ClearFace(faces, p, g);
}

void SetTrackingIDToFace(int32_t trackingCount, int32_t capacity, const TrackingObject* objects,
                         FaceRecord* faces, const ExecuteFlags* flags) {
  DetectionMap map;
  MapDetections(trackingCount, objects, &map);
  int32_t p = 0;
  for (;;) {
    // The detected records up to the first one without a tracking entry.
    FaceRecord* r = &faces[p];
    for (; p < capacity && r->detectIndex >= 0; ++p, ++r) {
      const int32_t entry = LookUpDetection(map, trackingCount, objects, r->detectIndex);
      if (entry < 0) break;
      r->trackingId = objects[entry].trackingId;
    }
    if (p >= capacity || r->detectIndex < 0) break;
    // The tracker's list was full and dropped this detection. Stay at p:
    // the face that moved into it is matched next. The stabiliser's tracker
    // fills its list only under a match limit (QOR_SetTrMatchLimit);
    // without one, every detection has its tracking entry.
    RemoveFace(faces, p, capacity, GroupsOf(flags));
  }
  // Objects kept while undetected follow as cleared records, so that the
  // modules can carry a held value over the frames in which they are missing.
  // The groups are read at the first of them: most frames have none.
  FaceGroups g = {};
  bool groupsRead = false;
  for (int32_t i = 0; i < trackingCount && p < capacity; ++i) {
    if (objects[i].detectIndex >= 0) continue;
    if (!groupsRead) {
      g = GroupsOf(flags);
      groupsRead = true;
    }
    ClearFace(faces, p, g);
    faces[p].detectIndex = objects[i].detectIndex;
    faces[p].trackingId = objects[i].trackingId;
    ++p;
  }
}

void SetFaceToPeInfo(int32_t count, const FaceRecord* faces, PeInfoList* peInfo) {
  peInfo->count = count;
  for (int32_t i = 0; i < count; ++i) {
    const FaceRecord& r = faces[i];
    PeInfo& e = peInfo->entries[i];
    CopyIdentityAndDirection(r, &e);
    e.age = r.age;
    e.ageConfidence = r.ageConfidence;
    e.gender = r.gender;
    e.genderConfidence = r.genderConfidence;
    e.gazeLR = r.gazeLR;
    e.gazeUD = r.gazeUD;
    e.blinkLeft = r.blinkLeft;
    e.blinkRight = r.blinkRight;
    for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) e.expressionScore[k] = r.expressionScore[k];
    // The record keeps no expression degree; its expression confidence
    // stands in (-1 for a detected face, no value for a kept one).
    e.expressionDegree = r.expressionConfidence;
  }
}

void SetFaceToFrInfo(int32_t count, const FaceRecord* faces, FrInfoList* frInfo) {
  frInfo->count = count;
  for (int32_t i = 0; i < count; ++i) {
    const FaceRecord& r = faces[i];
    FrInfo& e = frInfo->entries[i];
    CopyIdentityAndDirection(r, &e);
    e.userId = r.userId;
    e.recognitionScore = r.recognitionScore;
  }
}

}  // namespace qor
