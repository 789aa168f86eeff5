// QOR_IsValidValue: may a frame handed in by the host be processed?
#include "qor_api.h"
#include "qor_flags.h"

namespace qor {

namespace {

bool IsValidDetection(int32_t x, int32_t y, int32_t size, int32_t confidence) {
  return InRange(x, QOR_POS_MIN, QOR_POS_MAX) && InRange(y, QOR_POS_MIN, QOR_POS_MAX) &&
         InRange(size, QOR_SIZE_MIN, QOR_SIZE_MAX) &&
         InRange(confidence, QOR_CONF_MIN, QOR_CONF_MAX);
}

bool IsValidBodies(const FrameBodyList* list) {
  if (!InRange(list->bodyCount, 0, QOR_MAX_BODIES)) return false;
  for (int32_t i = 0; i < list->bodyCount; ++i) {
    const FrameDetection& b = list->body[i];
    if (!IsValidDetection(b.x, b.y, b.size, b.confidence)) return false;
  }
  return true;
}

// One group of face checks, judged for one face.
bool IsValidFacePosition(const FrameFace& f) {
  return IsValidDetection(f.x, f.y, f.size, f.confidence);
}

bool IsValidDirection(const FrameFace& f) {
  return InRange(f.dirLR, QOR_ANGLE_MIN, QOR_ANGLE_MAX) && InRange(f.dirUD, QOR_ANGLE_MIN, QOR_ANGLE_MAX) &&
         InRange(f.dirRoll, QOR_ANGLE_MIN, QOR_ANGLE_MAX) &&
         InRange(f.dirConfidence, QOR_CONF_MIN, QOR_CONF_MAX);
}

bool IsValidAge(const FrameFace& f) {
  return InRangeOrNoValue(f.age, QOR_AGE_MIN, QOR_AGE_MAX) &&
         InRangeOrNoValue(f.ageConfidence, QOR_CONF_MIN, QOR_CONF_MAX);
}

bool IsValidGender(const FrameFace& f) {
  return InRangeOrNoValue(f.gender, QOR_GENDER_MIN, QOR_GENDER_MAX) &&
         InRangeOrNoValue(f.genderConfidence, QOR_CONF_MIN, QOR_CONF_MAX);
}

bool IsValidGaze(const FrameFace& f) {
  return InRangeOrNoValue(f.gazeLR, QOR_GAZE_MIN, QOR_GAZE_MAX) &&
         InRangeOrNoValue(f.gazeUD, QOR_GAZE_MIN, QOR_GAZE_MAX);
}

bool IsValidBlink(const FrameFace& f) {
  return InRangeOrNoValue(f.blinkLeft, QOR_BLINK_MIN, QOR_BLINK_MAX) &&
         InRangeOrNoValue(f.blinkRight, QOR_BLINK_MIN, QOR_BLINK_MAX);
}

bool IsValidExpression(const FrameFace& f) {
  if (!InRangeOrNoValue(f.expressionDegree, QOR_EXPRESSION_DEGREE_MIN, QOR_EXPRESSION_DEGREE_MAX)) {
    return false;
  }
  for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) {
    if (!InRangeOrNoValue(f.expressionScore[k], QOR_EXPRESSION_SCORE_MIN, QOR_EXPRESSION_SCORE_MAX)) {
      return false;
    }
  }
  return true;
}

bool IsValidRecognition(const FrameFace& f) {
  return IsValidUserId(f.userId) && IsValidRecognitionScore(f.recognitionScore);
}

// The groups of face checks that the flags bring in.
struct FaceChecks {
  bool position;
  bool direction;
  bool age;
  bool gender;
  bool gaze;
  bool blink;
  bool expression;
  bool recognition;
};

bool IsValidFace(const FrameFace& f, const FaceChecks& c) {
  return (!c.position || IsValidFacePosition(f)) && (!c.direction || IsValidDirection(f)) &&
         (!c.age || IsValidAge(f)) && (!c.gender || IsValidGender(f)) &&
         (!c.gaze || IsValidGaze(f)) && (!c.blink || IsValidBlink(f)) &&
         (!c.expression || IsValidExpression(f)) && (!c.recognition || IsValidRecognition(f));
}

}  // namespace

}  // namespace qor

extern "C" {

int32_t QOR_IsValidValue(const FrameResult* frame, const ExecuteFlags* flags) {
  if (frame == nullptr || flags == nullptr) return 0;

  if (qor::FlagOn(flags->bodyTracking) && !qor::IsValidBodies(&frame->bodies)) return 0;

  const FrameFaceList* faces = &frame->faces;
  const bool anyProperty = qor::AnyFaceProperty(flags);
  // The face walk below indexes the QOR_MAX_FACES entries by faceCount, so the count is
  // held to its range whenever it runs, with or without faceTracking.
  if ((qor::FlagOn(flags->faceTracking) || anyProperty) &&
      !qor::InRange(faces->faceCount, 0, QOR_MAX_FACES)) {
    return 0;
  }

  // The verdict is one truth value, so each face is judged in every enabled
  // group at once: no order of the checks can change it.
  const qor::FaceChecks checks = {qor::FlagOn(flags->faceTracking), anyProperty,
                                  qor::FlagOn(flags->age),          qor::FlagOn(flags->gender),
                                  qor::FlagOn(flags->gaze),         qor::FlagOn(flags->blink),
                                  qor::FlagOn(flags->expression),   qor::FlagOn(flags->recognition)};
  // Without any face group the count was not held to its range: read no face.
  if (!checks.position && !anyProperty) return 1;
  for (int32_t i = 0; i < faces->faceCount; ++i) {
    if (!qor::IsValidFace(faces->face[i], checks)) return 0;
  }
  return 1;
}

}  // extern "C"
