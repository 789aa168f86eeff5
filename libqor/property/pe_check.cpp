// pe_check.cpp - value check of one frame of property input.
#include <stdint.h>

#include "pe_handle.h"
#include "qor_property.h"

namespace qor {

namespace {

// Decides whether one frame of property input may enter a handle. QOR_PeIsValidValue passes the
// entries one by one to EntryOk, which skips property groups whose flag is off, and the first bad
// word refuses the whole list. PeSetDetect asks this before it copies anything, so a refused frame
// leaves the previous input in place.
bool ConfidenceOk(int32_t v) { return InRangeOrNoValue(v, QOR_CONF_MIN, QOR_CONF_MAX); }

bool EntryOk(const PeInfo& e, const ExecuteFlags& f, bool anyProperty) {
  // Direction is not tied to its own flag here, because PeInWindow picks the samples of every
  // property by these angles and this confidence.
  if (anyProperty) {
    if (!InAngleRangeOrNoAngle(e.dirLR) || !InAngleRangeOrNoAngle(e.dirUD) ||
        !InAngleRangeOrNoAngle(e.dirRoll)) {
      return false;
    }
    if (!ConfidenceOk(e.dirConfidence)) return false;
  }
  if (FlagOn(f.age)) {
    if (!InRangeOrNoValue(e.age, QOR_AGE_MIN, QOR_AGE_MAX) || !ConfidenceOk(e.ageConfidence)) {
      return false;
    }
  }
  if (FlagOn(f.gender)) {
    if (!InRangeOrNoValue(e.gender, QOR_GENDER_MIN, QOR_GENDER_MAX) ||
        !ConfidenceOk(e.genderConfidence)) {
      return false;
    }
  }
  if (FlagOn(f.gaze)) {
    if (!InRangeOrNoValue(e.gazeLR, QOR_GAZE_MIN, QOR_GAZE_MAX) ||
        !InRangeOrNoValue(e.gazeUD, QOR_GAZE_MIN, QOR_GAZE_MAX)) {
      return false;
    }
  }
  // The range starts at 1, so a blinkLeft of 0 is refused, but goes unnoticed while the flag is
  // off.
  if (FlagOn(f.blink)) {
    if (!InRangeOrNoValue(e.blinkLeft, QOR_BLINK_MIN, QOR_BLINK_MAX) ||
        !InRangeOrNoValue(e.blinkRight, QOR_BLINK_MIN, QOR_BLINK_MAX)) {
      return false;
    }
  }
  if (FlagOn(f.expression)) {
    if (!InRangeOrNoValue(e.expressionDegree, QOR_EXPRESSION_DEGREE_MIN,
                          QOR_EXPRESSION_DEGREE_MAX)) {
      return false;
    }
    for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) {
      if (!InRangeOrNoValue(e.expressionScore[k], QOR_EXPRESSION_SCORE_MIN,
                            QOR_EXPRESSION_SCORE_MAX)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

}  // namespace qor

extern "C" {

int32_t QOR_PeIsValidValue(const PeInfoList* list, const ExecuteFlags* flags) {
  if (list == nullptr || flags == nullptr) return 0;
  // Entries are read below; a list claiming faces without an array is refused
  // rather than read through NULL.
  if (list->count > 0 && list->entries == nullptr) return 0;
  const bool anyProperty = qor::AnyFaceProperty(flags);
  // Capacity is not judged here: with maxFaces 10, a list of 12 good entries gives 1, and
  // PeTakeDetect then returns QOR_ERR_CAPACITY.
  for (int32_t i = 0; i < list->count; ++i) {
    if (!qor::EntryOk(list->entries[i], *flags, anyProperty)) return 0;
  }
  return 1;
}

}  // extern "C"
