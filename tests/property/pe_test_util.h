// Builders shared by the property module tests.
#pragma once
#include <cstdint>
#include <vector>

#include "qor_property.h"

inline ExecuteFlags AllPropertiesOn() {
  ExecuteFlags f{};
  f.faceTracking = 1;
  f.gender = 1;
  f.age = 1;
  f.expression = 1;
  f.gaze = 1;
  f.direction = 1;
  f.blink = 1;
  return f;
}

// A detected face looking straight ahead with a confident direction, so it
// qualifies as a sample of every property under the default settings.
inline PeInfo Face(int32_t trackingId) {
  PeInfo e{};
  e.detectIndex = 0;
  e.trackingId = trackingId;
  e.dirLR = 0;
  e.dirUD = 0;
  e.dirRoll = 0;
  e.dirConfidence = 500;
  e.age = 30;
  e.ageConfidence = 500;
  e.ageStatus = 77;  // never read from the caller
  e.gender = 1;
  e.genderConfidence = 500;
  e.genderStatus = 77;
  e.gazeLR = 0;
  e.gazeUD = 0;
  e.blinkLeft = 100;
  e.blinkRight = 100;
  for (int32_t& s : e.expressionScore) s = 0;
  e.expressionScore[2] = 50;
  e.expressionDegree = 10;
  return e;
}

inline PeInfoList ListOf(std::vector<PeInfo>& faces) {
  return PeInfoList{static_cast<int32_t>(faces.size()), faces.data()};
}
