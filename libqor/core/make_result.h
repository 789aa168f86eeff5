// The public result records built at the end of a frame. Neither operation
// checks its arguments or keeps state; the result arrays must hold one entry
// per tracking entry.
#ifndef QOR_CORE_MAKE_RESULT_H
#define QOR_CORE_MAKE_RESULT_H

#include "face_info.h"
#include "qor_result.h"
#include "qor_tracking.h"

namespace qor {

// One FaceResult per tracking entry, in tracking order: the tracker's six
// fields, then every enabled group of the first face record with the same
// tracking identifier (among the first trackingCount places). Fields of
// disabled groups, and all property fields of an entry without a record,
// keep what the array held. distinctIds promises that no two of the records
// share an identifier, which lets an entry try the place that
// SetTrackingIDToFace gave it before searching.
void SetFaceToResult(int32_t trackingCount, const TrackingObject* objects,
                     const FaceRecord* faces, FaceResult* results, const ExecuteFlags* flags,
                     bool distinctIds);

// A field-for-field copy of count tracked bodies.
void SetBodyToResult(int32_t count, const TrackingObject* objects, BodyResult* results);

}  // namespace qor

#endif  // QOR_CORE_MAKE_RESULT_H
