// The public result records built at the end of a frame. Neither operation
// checks its arguments or keeps state; the result arrays must hold one entry
// per tracking entry.
#ifndef QOR_CORE_MAKE_RESULT_H
#define QOR_CORE_MAKE_RESULT_H

#include "face_info.h"
#include "qor_result.h"
#include "qor_tracking.h"
#include "ref_handles.h"

namespace qor_ref {

// One FaceResult per tracking entry that is reported (reported[i]), in
// tracking order and packed to the front: the tracker's six fields, then
// every enabled group of the face record with the same tracking identifier
// (searched among the first trackingCount places). Fields of disabled
// groups, and all property fields of an entry without a record, keep what
// the array held.
void SetFaceToResult(int32_t trackingCount, const TrackingObject* objects,
                     const FaceRecord* faces, FaceResult* results, const ExecuteFlags* flags,
                     const bool* reported);

// A field-for-field copy of the count tracked bodies that are reported,
// packed to the front.
void SetBodyToResult(int32_t count, const TrackingObject* objects, BodyResult* results,
                     const bool* reported);

}  // namespace qor_ref

#endif  // QOR_CORE_MAKE_RESULT_H
