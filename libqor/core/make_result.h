// The public result records built at the end of a frame. Neither operation
// checks its arguments or keeps state; the result arrays must hold one entry
// per tracking entry.
#ifndef QOR_CORE_MAKE_RESULT_H
#define QOR_CORE_MAKE_RESULT_H

#include "face_info.h"
#include "qor_property.h"
#include "qor_recognition.h"
#include "qor_result.h"
#include "qor_tracking.h"

namespace qor {

// The property and recognition results of the last Execute, as the modules
// returned them for the first trackingCount face records (one per record, in
// record order); a null list stands for none.
struct StabilisedLists {
  const PeResultList* property;
  const FrResultList* recognition;
};

// One FaceResult per tracking entry, in tracking order: the tracker's six
// fields, then every enabled group of the first face record with the same
// tracking identifier (among the first trackingCount places). Fields of
// disabled groups, and all property fields of an entry without a record,
// keep what the array held. distinctIds promises that no two of the records
// share an identifier, which lets an entry try the place that
// SetTrackingIDToFace gave it before searching.
// With stabilised lists, a record's groups are read as SetPeInfoToFace and
// SetFrInfoToFace would have copied them into it: from the record's result
// where a module returned one, else from the record. So the pipeline writes
// each stabilised word once, into the host's array.
void SetFaceToResult(int32_t trackingCount, const TrackingObject* objects,
                     const FaceRecord* faces, FaceResult* results, const ExecuteFlags* flags,
                     bool distinctIds, const StabilisedLists& stabilised = StabilisedLists{});
// The same for the entries whose bit in `hidden` is clear (lost objects
// beyond the tracker's lost-show count are hidden; bits from trackingCount on
// are not read), packed to the front; nothing is written past the entries
// reported. Returns how many it reported.
int32_t SetShownFaceToResult(int32_t trackingCount, const TrackingObject* objects,
                             const FaceRecord* faces, FaceResult* results,
                             const ExecuteFlags* flags, bool distinctIds, uint64_t hidden,
                             const StabilisedLists& stabilised = StabilisedLists{});

// A field-for-field copy of count tracked bodies; and of those whose bit in
// `hidden` is clear, packed to the front, returning how many.
void SetBodyToResult(int32_t count, const TrackingObject* objects, BodyResult* results);
int32_t SetShownBodyToResult(int32_t count, const TrackingObject* objects, BodyResult* results,
                             uint64_t hidden);

}  // namespace qor

#endif  // QOR_CORE_MAKE_RESULT_H
