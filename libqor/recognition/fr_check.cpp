// fr_check.cpp - the input check of the recognition module.
#include <stdint.h>

#include "qor_recognition.h"

namespace qor {

namespace {

constexpr int32_t kFrAngleMin = -180;
constexpr int32_t kFrAngleMax = 179;
constexpr int32_t kFrUserIdMin = 0;
constexpr int32_t kFrUserIdMax = 499;

// lo <= v <= hi (with lo <= hi) in one unsigned comparison: below lo, v - lo
// wraps to a value above hi - lo.
bool InRange(int32_t v, int32_t lo, int32_t hi) {
  return static_cast<uint32_t>(v) - static_cast<uint32_t>(lo) <=
         static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
}

bool IsValidAngle(int32_t v) { return InRange(v, kFrAngleMin, kFrAngleMax) || v == QOR_NO_ANGLE; }

bool IsValidDirection(const FrInfo& e) {
  return IsValidAngle(e.dirLR) && IsValidAngle(e.dirUD) && IsValidAngle(e.dirRoll) &&
         (InRange(e.dirConfidence, QOR_CONF_MIN, QOR_CONF_MAX) || e.dirConfidence == QOR_NO_VALUE);
}

// -1 is a user like any other for the vote; -127 and -128 never vote.
bool IsValidRecognition(const FrInfo& e) {
  const bool user = InRange(e.userId, kFrUserIdMin, kFrUserIdMax) || e.userId == QOR_NONE ||
                    e.userId == QOR_NOT_RECOGNISED || e.userId == QOR_NO_VALUE;
  const bool score = InRange(e.recognitionScore, QOR_CONF_MIN, QOR_CONF_MAX) ||
                     e.recognitionScore == QOR_NOT_RECOGNISED ||
                     e.recognitionScore == QOR_NO_VALUE;
  return user && score;
}

}  // namespace

}  // namespace qor

extern "C" {

int32_t QOR_FrIsValidValue(const FrInfoList* list) {
  if (list == nullptr) return 0;
  // Entries that would be read but are not there make the list unusable.
  if (list->count > 0 && list->entries == nullptr) return 0;
  // The verdict is one truth value, so each entry is judged whole in one
  // pass: no order of the checks can change it.
  for (int32_t i = 0; i < list->count; ++i) {
    const FrInfo& e = list->entries[i];
    if (!qor::IsValidDirection(e) || !qor::IsValidRecognition(e)) return 0;
  }
  return 1;
}

}  // extern "C"
