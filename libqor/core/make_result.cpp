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

// The run of group Tag in a result record: the bytes from its first
// stabilised word on, by the field lists of qor_common.h (the property
// module's list for FaceResult and PeResult, the recognition module's for
// FaceResult and FrResult).
template <typename A, typename B>
struct SameGroup {
  static constexpr bool value = false;
};
template <typename A>
struct SameGroup<A, A> {
  static constexpr bool value = true;
};

struct RunPlace {
  size_t first;
  size_t bytes;
};

// The least offset of the group's fields in the list, and their words.
#define QOR_RUN_OF(Name, LIST)                                                    \
  template <typename Tag, typename Record>                                        \
  constexpr RunPlace Name() {                                                     \
    size_t first = sizeof(Record);                                                \
    size_t words = 0;                                                             \
    LIST(QOR_RUN_FIELD)                                                           \
    return RunPlace{first, sizeof(int32_t) * words};                              \
  }
#define QOR_RUN_FIELD(flag, field)                                                \
  if (SameGroup<Tag, group::flag>::value) {                                       \
    if (offsetof(Record, field) < first) first = offsetof(Record, field);         \
    ++words;                                                                      \
  }
QOR_RUN_OF(PropertyRun, QOR_PROPERTY_RESULT_FIELDS)
QOR_RUN_OF(RecognitionRun, QOR_RECOGNITION_RESULT_FIELDS)
#undef QOR_RUN_FIELD
#undef QOR_RUN_OF

// Each stabilised field lies within its group's run and keeps its place in
// it in both records, so a run is one block copy.
#define QOR_SAME_PLACE(Run, Module, flag, field)                                          \
  static_assert(offsetof(FaceResult, field) - Run<group::flag, FaceResult>().first ==     \
                        offsetof(Module, field) - Run<group::flag, Module>().first &&     \
                    offsetof(FaceResult, field) - Run<group::flag, FaceResult>().first <  \
                        Run<group::flag, FaceResult>().bytes,                             \
                #field " keeps its place in its run");
#define QOR_SAME_PLACE_PE(flag, field) QOR_SAME_PLACE(PropertyRun, PeResult, flag, field)
#define QOR_SAME_PLACE_FR(flag, field) QOR_SAME_PLACE(RecognitionRun, FrResult, flag, field)
QOR_PROPERTY_RESULT_FIELDS(QOR_SAME_PLACE_PE)
QOR_RECOGNITION_RESULT_FIELDS(QOR_SAME_PLACE_FR)
#undef QOR_SAME_PLACE_PE
#undef QOR_SAME_PLACE_FR
#undef QOR_SAME_PLACE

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
  // Each run at its first field, in the order of the lists.
#define QOR_GIVE_RUN(Run, flag, field)                                                    \
  if constexpr (offsetof(Src, field) == Run<group::flag, Src>().first) {                 \
    if (g.flag) {                                                                         \
      CopyAlignedWords(out, offsetof(FaceResult, field), src, offsetof(Src, field),       \
                       Run<group::flag, Src>().bytes);                                    \
    }                                                                                     \
  }
#define QOR_GIVE_PE(flag, field) QOR_GIVE_RUN(PropertyRun, flag, field)
#define QOR_GIVE_FR(flag, field) QOR_GIVE_RUN(RecognitionRun, flag, field)
  if (p != nullptr) {
    using Src = PeResult;
    const Src* src = p;
    QOR_PROPERTY_RESULT_FIELDS(QOR_GIVE_PE)
  }
  if (q != nullptr) {
    using Src = FrResult;
    const Src* src = q;
    QOR_RECOGNITION_RESULT_FIELDS(QOR_GIVE_FR)
  }
#undef QOR_GIVE_PE
#undef QOR_GIVE_FR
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
