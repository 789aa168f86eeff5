// pe_check.cpp - value check of one frame of property input.
#include <stdint.h>

#include "pe_handle.h"
#include "qor_property.h"

namespace qor {

namespace {

constexpr int32_t kPeAngleMin = -180;
constexpr int32_t kPeAngleMax = 179;
constexpr int32_t kPeAgeMin = 0;
constexpr int32_t kPeAgeMax = 75;
constexpr int32_t kPeGenderMin = 0;
constexpr int32_t kPeGenderMax = 1;
constexpr int32_t kPeGazeMin = -90;
constexpr int32_t kPeGazeMax = 90;
constexpr int32_t kPeBlinkMin = 1;
constexpr int32_t kPeBlinkMax = 1000;
constexpr int32_t kPeScoreMin = 0;
constexpr int32_t kPeScoreMax = 100;
constexpr int32_t kPeDegreeMin = -100;
constexpr int32_t kPeDegreeMax = 100;

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// A property word: its range, or no value.
bool PropertyOk(int32_t v, int32_t lo, int32_t hi) { return v == QOR_NO_VALUE || InRange(v, lo, hi); }

// A direction angle: its range, or no angle. -128 is an angle like any other.
bool AngleOk(int32_t v) { return v == QOR_NO_ANGLE || InRange(v, kPeAngleMin, kPeAngleMax); }

bool ConfidenceOk(int32_t v) { return PropertyOk(v, QOR_CONF_MIN, QOR_CONF_MAX); }

bool AnyProperty(const ExecuteFlags& f) {
  return PeFlagOn(f.gender) || PeFlagOn(f.age) || PeFlagOn(f.recognition) ||
         PeFlagOn(f.expression) || PeFlagOn(f.gaze) || PeFlagOn(f.direction) ||
         PeFlagOn(f.blink);
}

bool EntryOk(const PeInfo& e, const ExecuteFlags& f, bool anyProperty) {
  if (anyProperty) {
    if (!AngleOk(e.dirLR) || !AngleOk(e.dirUD) || !AngleOk(e.dirRoll)) return false;
    if (!ConfidenceOk(e.dirConfidence)) return false;
  }
  if (PeFlagOn(f.age)) {
    if (!PropertyOk(e.age, kPeAgeMin, kPeAgeMax) || !ConfidenceOk(e.ageConfidence)) return false;
  }
  if (PeFlagOn(f.gender)) {
    if (!PropertyOk(e.gender, kPeGenderMin, kPeGenderMax) || !ConfidenceOk(e.genderConfidence)) {
      return false;
    }
  }
  if (PeFlagOn(f.gaze)) {
    if (!PropertyOk(e.gazeLR, kPeGazeMin, kPeGazeMax) ||
        !PropertyOk(e.gazeUD, kPeGazeMin, kPeGazeMax)) {
      return false;
    }
  }
  if (PeFlagOn(f.blink)) {
    if (!PropertyOk(e.blinkLeft, kPeBlinkMin, kPeBlinkMax) ||
        !PropertyOk(e.blinkRight, kPeBlinkMin, kPeBlinkMax)) {
      return false;
    }
  }
  if (PeFlagOn(f.expression)) {
    if (!PropertyOk(e.expressionDegree, kPeDegreeMin, kPeDegreeMax)) return false;
    for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) {
      if (!PropertyOk(e.expressionScore[k], kPeScoreMin, kPeScoreMax)) return false;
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
  const bool anyProperty = qor::AnyProperty(*flags);
  for (int32_t i = 0; i < list->count; ++i) {
    if (!qor::EntryOk(list->entries[i], *flags, anyProperty)) return 0;
  }
  return 1;
}

}  // extern "C"
