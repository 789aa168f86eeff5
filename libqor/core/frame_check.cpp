// QOR_IsValidValue: may a frame handed in by the host be processed?
#include "qor_api.h"
#include "qor_common.h"

namespace qor {

namespace {

// The word tests of the frame check, each true when the word fails, so
// that every test of a valid frame is a branch not taken. A range is one
// unsigned comparison (InRange).
inline bool Outside(int32_t v, int32_t lo, int32_t hi) { return !InRange(v, lo, hi); }

// A property that may hold no value is compared with the marker only where
// its range fails. The empty asm statement keeps that comparison on a branch
// of its own: without it the compiler folds it into the range test as a
// conditional compare (an IT block on Thumb-2), which costs every real
// value two more instructions to spare the marker one.
inline bool OutsideNorNoValue(int32_t v, int32_t lo, int32_t hi) {
  if (InRange(v, lo, hi)) return false;
  __asm__("");
  return v != QOR_NO_VALUE;
}

// x and y share a range 0 to 2^k - 1: a negative word has its sign bit set,
// a word above the range a bit at k or higher, so their OR lies in the
// range exactly when both words do, and one comparison judges the pair.
static_assert(QOR_POS_MIN == 0 && ((QOR_POS_MAX + 1) & QOR_POS_MAX) == 0,
              "the position range is 0 to a power of two less one");

template <typename Detection>
inline bool BadDetection(const Detection& d) {
  return Outside(d.x | d.y, QOR_POS_MIN, QOR_POS_MAX) ||
         Outside(d.size, QOR_SIZE_MIN, QOR_SIZE_MAX) ||
         Outside(d.confidence, QOR_CONF_MIN, QOR_CONF_MAX);
}

inline bool BadDirection(const FrameFace& f) {
  return Outside(f.dirLR, QOR_ANGLE_MIN, QOR_ANGLE_MAX) ||
         Outside(f.dirUD, QOR_ANGLE_MIN, QOR_ANGLE_MAX) ||
         Outside(f.dirRoll, QOR_ANGLE_MIN, QOR_ANGLE_MAX) ||
         Outside(f.dirConfidence, QOR_CONF_MIN, QOR_CONF_MAX);
}

// userId: 0 to 499 or -1 (one range, -1 to 499), or -127 and -128 (a
// second range, -128 to -127); recognitionScore: 0 to 1000, or the same two.
static_assert(QOR_NONE + 1 == QOR_USER_ID_MIN && QOR_NO_VALUE + 1 == QOR_NOT_RECOGNISED,
              "the accepted users and markers form two ranges");

inline bool BadRecognition(const FrameFace& f) {
  return (Outside(f.userId, QOR_NONE, QOR_USER_ID_MAX) &&
          Outside(f.userId, QOR_NO_VALUE, QOR_NOT_RECOGNISED)) ||
         (Outside(f.recognitionScore, QOR_CONF_MIN, QOR_CONF_MAX) &&
          Outside(f.recognitionScore, QOR_NO_VALUE, QOR_NOT_RECOGNISED));
}

// The degree first, then the five scores.
inline bool BadExpression(const FrameFace& f) {
  if (OutsideNorNoValue(f.expressionDegree, QOR_EXPRESSION_DEGREE_MIN,
                        QOR_EXPRESSION_DEGREE_MAX)) {
    return true;
  }
  // Unrolled: the loop's own count and branch would cost as much as a test.
#pragma GCC unroll 5
  for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) {
    if (OutsideNorNoValue(f.expressionScore[k], QOR_EXPRESSION_SCORE_MIN,
                          QOR_EXPRESSION_SCORE_MAX)) {
      return true;
    }
  }
  return false;
}

// The checks that the flags bring in for every face: its position under
// faceTracking, its direction under any property group, and each property
// group's own values under its flag.
struct FaceChecks {
  bool position;
  bool direction;
  FaceGroups groups;
};

// The verdict of the value rules of qor_common.h (IsValidDetection,
// IsValidEnabledGroups) and of the direction the camera module reports
// (three angles and their confidence, always real values), word by word.
// Each test returns at once, so that the compiler keeps no truth value
// across them.
inline bool BadFace(const FrameFace& f, const FaceChecks& c) {
  const FaceGroups& g = c.groups;
  if (c.position && BadDetection(f)) return true;
  if (c.direction && BadDirection(f)) return true;
  if (g.age) {
    if (OutsideNorNoValue(f.age, QOR_AGE_MIN, QOR_AGE_MAX)) return true;
    if (OutsideNorNoValue(f.ageConfidence, QOR_CONF_MIN, QOR_CONF_MAX)) return true;
  }
  if (g.gender) {
    if (OutsideNorNoValue(f.gender, QOR_GENDER_MIN, QOR_GENDER_MAX)) return true;
    if (OutsideNorNoValue(f.genderConfidence, QOR_CONF_MIN, QOR_CONF_MAX)) return true;
  }
  if (g.gaze) {
    if (OutsideNorNoValue(f.gazeLR, QOR_GAZE_MIN, QOR_GAZE_MAX)) return true;
    if (OutsideNorNoValue(f.gazeUD, QOR_GAZE_MIN, QOR_GAZE_MAX)) return true;
  }
  if (g.blink) {
    if (OutsideNorNoValue(f.blinkLeft, QOR_BLINK_MIN, QOR_BLINK_MAX)) return true;
    if (OutsideNorNoValue(f.blinkRight, QOR_BLINK_MIN, QOR_BLINK_MAX)) return true;
  }
  if (g.expression && BadExpression(f)) return true;
  if (g.recognition && BadRecognition(f)) return true;
  return false;
}

bool IsValidBodies(const FrameBodyList* list) {
  if (!InRange(list->bodyCount, 0, QOR_MAX_BODIES)) return false;
  const FrameDetection* const end = list->body + list->bodyCount;
  for (const FrameDetection* body = list->body; body < end; ++body) {
    if (BadDetection(*body)) return false;
  }
  return true;
}

}  // namespace

}  // namespace qor

extern "C" {

int32_t QOR_IsValidValue(const FrameResult* frame, const ExecuteFlags* flags) {
  if (frame == nullptr || flags == nullptr) return 0;

  if (qor::FlagOn(flags->bodyTracking) && !qor::IsValidBodies(&frame->bodies)) return 0;

  const FrameFaceList* faces = &frame->faces;
  const qor::FaceGroups groups = qor::GroupsOf(flags);
  const qor::FaceChecks checks = {qor::FlagOn(flags->faceTracking), qor::AnyFaceProperty(flags),
                                  groups};
  // Without any face check, faceCount is not held to its range: read no face.
  if (!checks.position && !checks.direction) return 1;
  // The face walk indexes the QOR_MAX_FACES entries by faceCount, so the count
  // is held to its range whenever it runs, with or without faceTracking.
  if (!qor::InRange(faces->faceCount, 0, QOR_MAX_FACES)) return 0;

  // The verdict is one truth value, so each face is judged in every enabled
  // group at once: no order of the checks can change it. The walk stops at
  // the first face that fails; the verdict is read from where it stopped.
  const FrameFace* face = faces->face;
  const FrameFace* const end = face + faces->faceCount;
  while (face < end && !qor::BadFace(*face, checks)) ++face;
  return face == end ? 1 : 0;
}

}  // extern "C"
