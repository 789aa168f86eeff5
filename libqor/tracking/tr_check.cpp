// QOR_TrIsValidValue: the range check of one frame's tracking input.
#include <stdint.h>

#include "qor_tracking.h"

namespace qor {
namespace {

bool TrInRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// One kind: the count against the frame maximum, then each detection's fields
// in field order. A positive count without an array cannot be read, so it is
// invalid rather than dereferenced.
bool TrKindValid(int32_t count, const TrDetection* detections) {
  if (!TrInRange(count, 0, QOR_MAX_DETECTIONS)) return false;
  if (count > 0 && detections == nullptr) return false;
  for (int32_t i = 0; i < count; ++i) {
    const TrDetection& d = detections[i];
    if (!TrInRange(d.x, QOR_POS_MIN, QOR_POS_MAX)) return false;
    if (!TrInRange(d.y, QOR_POS_MIN, QOR_POS_MAX)) return false;
    if (!TrInRange(d.size, QOR_SIZE_MIN, QOR_SIZE_MAX)) return false;
    if (!TrInRange(d.confidence, QOR_CONF_MIN, QOR_CONF_MAX)) return false;
  }
  return true;
}

}  // namespace
}  // namespace qor

extern "C" {

int32_t QOR_TrIsValidValue(const TrSource* src, const ExecuteFlags* flags) {
  if (src == nullptr || flags == nullptr) return 0;
  if (flags->bodyTracking == 1 && !qor::TrKindValid(src->bodyCount, src->bodies)) return 0;
  if (flags->faceTracking == 1 && !qor::TrKindValid(src->faceCount, src->faces)) return 0;
  return 1;
}

}  // extern "C"
