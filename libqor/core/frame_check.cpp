// QOR_IsValidValue: may a frame handed in by the host be processed?
#include "qor_api.h"
#include "qor_common.h"

namespace qor {

namespace {

bool IsValidBodies(const FrameBodyList* list) {
  if (!InRange(list->bodyCount, 0, QOR_MAX_BODIES)) return false;
  for (int32_t i = 0; i < list->bodyCount; ++i) {
    if (!IsValidDetection(list->body[i])) return false;
  }
  return true;
}

// The checks that the flags bring in for every face: its position under
// faceTracking, its direction under any property group, and each property
// group's own values under its flag.
struct FaceChecks {
  bool position;
  bool direction;
  FaceGroups groups;
};

bool IsValidFace(const FrameFace& f, const FaceChecks& c) {
  return (!c.position || IsValidDetection(f)) && (!c.direction || IsValidReportedDirection(f)) &&
         IsValidEnabledGroups(f, c.groups);
}

}  // namespace

}  // namespace qor

extern "C" {

int32_t QOR_IsValidValue(const FrameResult* frame, const ExecuteFlags* flags) {
  if (frame == nullptr || flags == nullptr) return 0;

  if (qor::FlagOn(flags->bodyTracking) && !qor::IsValidBodies(&frame->bodies)) return 0;

  const FrameFaceList* faces = &frame->faces;
  const qor::FaceGroups groups = qor::GroupsOf(flags);
  const qor::FaceChecks checks = {qor::FlagOn(flags->faceTracking), qor::AnyGroup(groups), groups};
  // Without any face check, faceCount is not held to its range: read no face.
  if (!checks.position && !checks.direction) return 1;
  // The face walk indexes the QOR_MAX_FACES entries by faceCount, so the count
  // is held to its range whenever it runs, with or without faceTracking.
  if (!qor::InRange(faces->faceCount, 0, QOR_MAX_FACES)) return 0;

  // The verdict is one truth value, so each face is judged in every enabled
  // group at once: no order of the checks can change it.
  for (int32_t i = 0; i < faces->faceCount; ++i) {
    if (!qor::IsValidFace(faces->face[i], checks)) return 0;
  }
  return 1;
}

}  // extern "C"
