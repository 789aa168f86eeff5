// QOR_IsValidValue: may a frame handed in by the host be processed?
#include "qor_api.h"
#include "qor_common.h"

namespace qor {

namespace {

// The direction as the camera module reports it: three angles and their
// confidence, always real values.
inline bool BadDirection(const FrameFace& f) {
  return Outside(f.dirLR, QOR_ANGLE_MIN, QOR_ANGLE_MAX) ||
         Outside(f.dirUD, QOR_ANGLE_MIN, QOR_ANGLE_MAX) ||
         Outside(f.dirRoll, QOR_ANGLE_MIN, QOR_ANGLE_MAX) ||
         Outside(f.dirConfidence, QOR_CONF_MIN, QOR_CONF_MAX);
}

// The checks that the flags bring in for every face: its position under
// faceTracking, its direction under any property group, and each property
// group's own values under its flag.
struct FaceChecks {
  bool position;
  bool direction;
  FaceGroups groups;
};

// The verdict of the value rules of qor_common.h (BadDetection, the groups'
// BadGroupValues) and of the reported direction, word by word. Each test
// returns at once, so that the compiler keeps no truth value across them.
inline bool BadFace(const FrameFace& f, const FaceChecks& c) {
  const FaceGroups& g = c.groups;
  if (c.position && BadDetection(f)) return true;
  if (c.direction && BadDirection(f)) return true;
  if (g.age && BadGroupValues(f, group::age())) return true;
  if (g.gender && BadGroupValues(f, group::gender())) return true;
  if (g.gaze && BadGroupValues(f, group::gaze())) return true;
  if (g.blink && BadGroupValues(f, group::blink())) return true;
  if (g.expression && BadGroupValues(f, group::expression())) return true;
  if (g.recognition && BadGroupValues(f, group::recognition())) return true;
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
