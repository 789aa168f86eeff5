// Result records: FaceResult from the face tracking objects and face records,
// BodyResult from the body tracking objects.
#include "make_result.h"

#include <stddef.h>
#include <string.h>

#include "qor_common.h"

namespace qor {

namespace {

// The place of the first record with the identifier, or -1.
int32_t FindFirstFace(int32_t trackingCount, const FaceRecord* faces, int32_t trackingId) {
  for (int32_t i = 0; i < trackingCount; ++i) {
    if (faces[i].trackingId == trackingId) return i;
  }
  return -1;
}

// The same, first trying `guess`: while identifiers are distinct, a record
// there that carries it is the only one.
int32_t FindFace(int32_t trackingCount, const FaceRecord* faces, int32_t guess,
                 int32_t trackingId, bool distinctIds) {
  if (distinctIds && guess < trackingCount && faces[guess].trackingId == trackingId) {
    QOR_ASSERT(FindFirstFace(trackingCount, faces, trackingId) == guess);
    return guess;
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

// The groups of FaceResult that the property module returns, each a run of
// words that PeResult holds in the same order, and the recognition group,
// which FrResult holds the same way: X(flag, first field, words).
#define QOR_PROPERTY_RUNS(X)                                                      \
  X(direction, dirStatus, 5) X(age, ageStatus, 3) X(gender, genderStatus, 3)      \
  X(gaze, gazeStatus, 4) X(blink, blinkStatus, 3) X(expression, expressionStatus, 3)
#define QOR_RECOGNITION_RUNS(X) X(recognition, recognitionStatus, 3)

template <typename Tag>
struct Run;
#define QOR_RUN(flag, first, words)                                        \
  template <>                                                              \
  struct Run<group::flag> {                                                \
    static constexpr size_t result = offsetof(FaceResult, first);          \
    static constexpr size_t bytes = sizeof(int32_t) * (words);             \
  };
QOR_PROPERTY_RUNS(QOR_RUN)
QOR_RECOGNITION_RUNS(QOR_RUN)
#undef QOR_RUN

// Each stabilised field keeps its place within its group's run in both
// records, so a run is one block copy.
#define QOR_SAME_PLACE(Module, first, flag, field)                                      \
  static_assert(offsetof(FaceResult, field) - Run<group::flag>::result ==               \
                        offsetof(Module, field) - offsetof(Module, first) &&            \
                    offsetof(FaceResult, field) - Run<group::flag>::result <            \
                        Run<group::flag>::bytes,                                        \
                #field " keeps its place in its run");
#define QOR_SAME_PLACE_PE(flag, field) QOR_SAME_PLACE(PeResult, flag##_first, flag, field)
#define QOR_SAME_PLACE_FR(flag, field) QOR_SAME_PLACE(FrResult, recognitionStatus, flag, field)
// The first field of each run, by flag, for the checks above.
#define direction_first dirStatus
#define age_first ageStatus
#define gender_first genderStatus
#define gaze_first gazeStatus
#define blink_first blinkStatus
#define expression_first expressionStatus
QOR_PROPERTY_RESULT_FIELDS(QOR_SAME_PLACE_PE)
QOR_RECOGNITION_RESULT_FIELDS(QOR_SAME_PLACE_FR)
#undef direction_first
#undef age_first
#undef gender_first
#undef gaze_first
#undef blink_first
#undef expression_first
#undef QOR_SAME_PLACE_PE
#undef QOR_SAME_PLACE_FR
#undef QOR_SAME_PLACE
#define QOR_COUNT_FIELD(flag, field) +1
#define QOR_COUNT_RUN(flag, first, words) +(words)
static_assert(0 QOR_PROPERTY_RESULT_FIELDS(QOR_COUNT_FIELD) == 0 QOR_PROPERTY_RUNS(QOR_COUNT_RUN),
              "the runs hold every stabilised field");
#undef QOR_COUNT_FIELD
#undef QOR_COUNT_RUN

// The result the module returned for the record at `place`, or null.
template <typename Entry>
const Entry* ResultOf(const Entry* entries, int32_t count, int32_t place, int32_t trackingId,
                      bool distinctIds) {
  if (entries == nullptr) return nullptr;
  const int32_t k = FindResult(count, entries, place, trackingId, distinctIds);
  return k < 0 ? nullptr : &entries[k];
}

// The tracker's six fields, which lead FaceResult in TrackingObject's order.
static_assert(offsetof(FaceResult, detectIndex) == offsetof(TrackingObject, detectIndex) &&
                  offsetof(FaceResult, trackingId) == offsetof(TrackingObject, trackingId) &&
                  offsetof(FaceResult, x) == offsetof(TrackingObject, x) &&
                  offsetof(FaceResult, y) == offsetof(TrackingObject, y) &&
                  offsetof(FaceResult, size) == offsetof(TrackingObject, size) &&
                  offsetof(FaceResult, confidence) == offsetof(TrackingObject, confidence),
              "FaceResult starts with a TrackingObject's fields");

inline void GiveTracked(const TrackingObject& o, FaceResult* out) {
  CopyAlignedWords(out, offsetof(FaceResult, detectIndex), &o, 0, sizeof(TrackingObject));
}

// A body result is a TrackingObject word for word.
static_assert(sizeof(BodyResult) == sizeof(TrackingObject) &&
                  offsetof(BodyResult, detectIndex) == offsetof(TrackingObject, detectIndex) &&
                  offsetof(BodyResult, trackingId) == offsetof(TrackingObject, trackingId) &&
                  offsetof(BodyResult, x) == offsetof(TrackingObject, x) &&
                  offsetof(BodyResult, y) == offsetof(TrackingObject, y) &&
                  offsetof(BodyResult, size) == offsetof(TrackingObject, size) &&
                  offsetof(BodyResult, confidence) == offsetof(TrackingObject, confidence),
              "BodyResult is laid out as TrackingObject");

inline void GiveBody(const TrackingObject& o, BodyResult* out) {
  CopyAlignedWords(out, 0, &o, 0, sizeof(TrackingObject));
}

// The enabled groups of record `r` into `out`: a group the modules returned
// from their result of the record (p from the property module, q from the
// recognition module, or null), as the copies back into the record would
// have left it, any other from the record itself.
[[gnu::always_inline]] inline void GiveGroups(const FaceRecord& r, const PeResult* p,
                                              const FrResult* q, const FaceGroups& g,
                                              FaceResult* out) {
  if (p == nullptr || (q == nullptr && g.recognition)) CopyGroups(r, out, g);
#define QOR_GIVE_RUN(flag, first, words)                                                 \
  if (g.flag) {                                                                         \
    CopyAlignedWords(out, offsetof(FaceResult, first), src, offsetof(Src, first),        \
                     Run<group::flag>::bytes);                                          \
  }
  if (p != nullptr) {
    using Src = PeResult;
    const Src* src = p;
    QOR_PROPERTY_RUNS(QOR_GIVE_RUN)
  }
  if (q != nullptr) {
    using Src = FrResult;
    const Src* src = q;
    QOR_RECOGNITION_RUNS(QOR_GIVE_RUN)
  }
#undef QOR_GIVE_RUN
}

// The result entries of a list, or null for none.
template <typename List>
auto EntriesOf(const List* list) -> decltype(list->entries) {
  return list != nullptr ? list->entries : nullptr;
}

// The face results of both public forms: every entry whose bit in `hidden`
// is clear, packed to the front (with no bit set, entry i at i). A hidden
// entry, a kept object, still holds its place among the kept records. One
// loop for both, so that the code exists once; an entry of a frame without
// hidden entries pays one test of a truth value. Returns the entries given.
int32_t GiveFaces(int32_t trackingCount, const TrackingObject* objects, const FaceRecord* faces,
               FaceResult* results, const ExecuteFlags* flags, bool distinctIds,
               uint64_t hidden, const StabilisedLists& stabilised) {
  const bool anyProperty = AnyFaceProperty(flags);
  const bool anyHidden = hidden != 0;
  const FaceGroups g = GroupsOf(flags);
  const PeResult* pe = EntriesOf(stabilised.property);
  const FrResult* fr = EntriesOf(stabilised.recognition);
  const bool bothLists = distinctIds && pe != nullptr && fr != nullptr;
  // The places SetTrackingIDToFace gives the records when it drops no
  // detection: a detected face at its detection index, the kept objects
  // behind all detected faces, in tracking order. Counted at the first kept
  // object, since a frame in which every object is detected needs no count.
  int32_t keptPlace = -1;
  int32_t shown = 0;
  for (int32_t i = 0; i < trackingCount; ++i) {
    const TrackingObject& o = objects[i];
    if (o.detectIndex < 0 && keptPlace < 0) keptPlace = CountDetected(trackingCount, objects);
    const int32_t guess = o.detectIndex >= 0 ? o.detectIndex : keptPlace++;
    if (anyHidden && IsHidden(hidden, i)) continue;
    FaceResult* out = &results[shown++];
    GiveTracked(o, out);
    if (!anyProperty) continue;
    const int32_t id = o.trackingId;
    // The record at its place and both its results at the same place: while
    // identifiers are distinct each is the first of its identifier (FindFace,
    // FindResult), so the searches would find these.
    if (bothLists && guess < trackingCount && faces[guess].trackingId == id &&
        pe[guess].trackingId == id && fr[guess].trackingId == id) {
      GiveGroups(faces[guess], &pe[guess], &fr[guess], g, out);
      continue;
    }
    const int32_t place = FindFace(trackingCount, faces, guess, id, distinctIds);
    if (place < 0) continue;
    GiveGroups(faces[place], ResultOf(pe, trackingCount, place, id, distinctIds),
               ResultOf(fr, trackingCount, place, id, distinctIds), g, out);
  }
  return shown;
}

}  // namespace

void SetFaceToResult(int32_t trackingCount, const TrackingObject* objects,
                     const FaceRecord* faces, FaceResult* results, const ExecuteFlags* flags,
                     bool distinctIds, const StabilisedLists& stabilised) {
  GiveFaces(trackingCount, objects, faces, results, flags, distinctIds, 0, stabilised);
}

int32_t SetShownFaceToResult(int32_t trackingCount, const TrackingObject* objects,
                             const FaceRecord* faces, FaceResult* results,
                             const ExecuteFlags* flags, bool distinctIds, uint64_t hidden,
                             const StabilisedLists& stabilised) {
  return GiveFaces(trackingCount, objects, faces, results, flags, distinctIds, hidden,
                   stabilised);
}

void SetBodyToResult(int32_t count, const TrackingObject* objects, BodyResult* results) {
  for (int32_t i = 0; i < count; ++i) {
    GiveBody(objects[i], &results[i]);
  }
}

int32_t SetShownBodyToResult(int32_t count, const TrackingObject* objects, BodyResult* results,
                             uint64_t hidden) {
  int32_t shown = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (IsHidden(hidden, i)) continue;
    GiveBody(objects[i], &results[shown++]);
  }
  return shown;
}

}  // namespace qor
