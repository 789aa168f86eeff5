// QOR_TrIsValidValue: the range check of one frame's tracking input.
#include <stdint.h>

#include "qor_common.h"
#include "qor_tracking.h"

namespace qor {
namespace {

// One kind: the count against the frame maximum, then each detection. A
// positive count without an array cannot be read, so it is invalid rather
// than dereferenced.
bool TrKindValid(int32_t count, const TrDetection* detections) {
  if (!InRange(count, 0, QOR_MAX_DETECTIONS)) return false;
  if (count > 0 && detections == nullptr) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (BadDetection(detections[i])) return false;
  }
  return true;
}

}  // namespace
}  // namespace qor

extern "C" {

int32_t QOR_TrIsValidValue(const TrSource* src, const ExecuteFlags* flags) {
  if (src == nullptr || flags == nullptr) return 0;
  if (qor::FlagOn(flags->bodyTracking) && !qor::TrKindValid(src->bodyCount, src->bodies)) {
    return 0;
  }
  if (qor::FlagOn(flags->faceTracking) && !qor::TrKindValid(src->faceCount, src->faces)) {
    return 0;
  }
  return 1;
}

}  // extern "C"
