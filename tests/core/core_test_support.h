// Builders shared by the core tests: flags from a bit mask and frames whose
// values are all valid, so that each case changes only what it is about.
#pragma once

#include <cstring>

#include "qor_types.h"

enum FlagBit : unsigned {
  kBody = 1u << 0,
  kFace = 1u << 1,
  kGender = 1u << 2,
  kAge = 1u << 3,
  kRecognition = 1u << 4,
  kExpression = 1u << 5,
  kGaze = 1u << 6,
  kDirection = 1u << 7,
  kBlink = 1u << 8,
  kAllProperties = kGender | kAge | kRecognition | kExpression | kGaze | kDirection | kBlink,
  kAll = kBody | kFace | kAllProperties,
};

inline ExecuteFlags MakeFlags(unsigned mask) {
  ExecuteFlags f;
  std::memset(&f, 0, sizeof(f));
  f.bodyTracking = (mask & kBody) ? 1 : 0;
  f.faceTracking = (mask & kFace) ? 1 : 0;
  f.gender = (mask & kGender) ? 1 : 0;
  f.age = (mask & kAge) ? 1 : 0;
  f.recognition = (mask & kRecognition) ? 1 : 0;
  f.expression = (mask & kExpression) ? 1 : 0;
  f.gaze = (mask & kGaze) ? 1 : 0;
  f.direction = (mask & kDirection) ? 1 : 0;
  f.blink = (mask & kBlink) ? 1 : 0;
  return f;
}

// A frontal, confidently measured face: it qualifies as a sample and a vote
// under the default settings.
inline FrameFace MakeFace(int32_t x, int32_t y, int32_t userId) {
  FrameFace f;
  f.x = x;
  f.y = y;
  f.size = 100;
  f.confidence = 800;
  f.dirLR = 0;
  f.dirUD = 0;
  f.dirRoll = 0;
  f.dirConfidence = 800;
  f.age = 30;
  f.ageConfidence = 700;
  f.gender = 1;
  f.genderConfidence = 600;
  f.gazeLR = 5;
  f.gazeUD = -5;
  f.blinkLeft = 400;
  f.blinkRight = 500;
  const int32_t scores[QOR_EXPRESSIONS] = {10, 80, 5, 0, 0};
  std::memcpy(f.expressionScore, scores, sizeof(scores));
  f.expressionDegree = 50;
  f.userId = userId;
  f.recognitionScore = 900;
  return f;
}

inline FrameDetection MakeBody(int32_t x, int32_t y) { return FrameDetection{x, y, 200, 700}; }

// A frame with `faces` faces and `bodies` bodies side by side; every
// unused entry is filled with values that no check accepts, so reading past
// a count shows up as a failure.
inline FrameResult MakeFrame(int32_t faces, int32_t bodies) {
  FrameResult frame;
  std::memset(&frame, 0xA5, sizeof(frame));
  frame.faces.faceCount = faces;
  for (int32_t i = 0; i < faces; ++i) frame.faces.face[i] = MakeFace(200 + 230 * i, 300, 10 + i);
  frame.bodies.bodyCount = bodies;
  for (int32_t i = 0; i < bodies; ++i) frame.bodies.body[i] = MakeBody(100 + 230 * i, 2000);
  return frame;
}
