/*
 * A host program in C99 that uses the whole public interface of libqor. It is
 * linked by the C compiler driver with libqor.a and -lm only, so the link
 * fails if the library needs the C++ runtime, and it fails if any public
 * function lacks C linkage (every one is referenced below).
 *
 * At run time it checks a first frame through the public API and through the
 * tracking module alone, and the frame record helpers; the exit status is the
 * number of failed checks.
 */
#include <stdio.h>
#include <string.h>

#include "qor.h"

static int failures = 0;

#define CHECK(cond)                                                 \
  do {                                                              \
    if (!(cond)) {                                                  \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                   \
    }                                                               \
  } while (0)

/* Every public function, by address: an unresolved or C++-mangled name
 * cannot link. */
typedef void (*AnyFunction)(void);
#define FN(f) ((AnyFunction)(f))
static const AnyFunction every_function[] = {
    FN(QOR_GetVersion), FN(QOR_CreateHandle), FN(QOR_DeleteHandle), FN(QOR_SetFrameResult),
    FN(QOR_ClearFrameResults), FN(QOR_Execute), FN(QOR_GetFaces), FN(QOR_GetBodies),
    FN(QOR_SetTrRetryCount), FN(QOR_GetTrRetryCount), FN(QOR_SetTrSteadinessParam),
    FN(QOR_GetTrSteadinessParam), FN(QOR_SetTrMatchLimit), FN(QOR_GetTrMatchLimit),
    FN(QOR_SetTrLostShowCount), FN(QOR_GetTrLostShowCount), FN(QOR_SetTrNewBeforeLost),
    FN(QOR_GetTrNewBeforeLost),
    FN(QOR_SetPeThresholdUse), FN(QOR_GetPeThresholdUse),
    FN(QOR_SetPeAngleUse), FN(QOR_GetPeAngleUse), FN(QOR_SetPeCompleteFrameCount),
    FN(QOR_GetPeCompleteFrameCount), FN(QOR_SetFrThresholdUse), FN(QOR_GetFrThresholdUse),
    FN(QOR_SetFrAngleUse), FN(QOR_GetFrAngleUse), FN(QOR_SetFrCompleteFrameCount),
    FN(QOR_GetFrCompleteFrameCount), FN(QOR_SetFrMinRatio), FN(QOR_GetFrMinRatio),
    FN(QOR_IsValidValue),
    FN(QOR_Tr_CreateHandle), FN(QOR_Tr_DeleteHandle), FN(QOR_Tr_SetDetect),
    FN(QOR_Tr_Execute), FN(QOR_Tr_GetResult), FN(QOR_Tr_Clear), FN(QOR_Tr_SetRetryCount),
    FN(QOR_Tr_GetRetryCount), FN(QOR_Tr_SetStedinessParam), FN(QOR_Tr_GetStedinessParam),
    FN(QOR_Tr_SetMatchLimit), FN(QOR_Tr_GetMatchLimit), FN(QOR_Tr_SetLostShowCount),
    FN(QOR_Tr_GetLostShowCount), FN(QOR_Tr_SetNewBeforeLost), FN(QOR_Tr_GetNewBeforeLost),
    FN(QOR_TrIsValidValue),
    FN(QOR_Pe_CreateHandle), FN(QOR_Pe_DeleteHandle), FN(QOR_Pe_SetDetect),
    FN(QOR_Pe_Execute), FN(QOR_Pe_GetResult), FN(QOR_Pe_Clear), FN(QOR_Pe_SetFaceDirMinMax),
    FN(QOR_Pe_GetFaceDirMinMax), FN(QOR_Pe_SetFaceDirThreshold),
    FN(QOR_Pe_GetFaceDirThreshold), FN(QOR_Pe_SetFrameCount), FN(QOR_Pe_GetFrameCount),
    FN(QOR_PeIsValidValue),
    FN(QOR_Fr_CreateHandle), FN(QOR_Fr_DeleteHandle), FN(QOR_Fr_SetDetect),
    FN(QOR_Fr_Execute), FN(QOR_Fr_GetResult), FN(QOR_Fr_Clear), FN(QOR_Fr_SetFaceDirMinMax),
    FN(QOR_Fr_GetFaceDirMinMax), FN(QOR_Fr_SetFaceDirThreshold),
    FN(QOR_Fr_GetFaceDirThreshold), FN(QOR_Fr_SetFrameCount), FN(QOR_Fr_GetFrameCount),
    FN(QOR_Fr_SetMinRatio), FN(QOR_Fr_GetMinRatio), FN(QOR_FrIsValidValue)};

/* A face turned to the camera, with every property reported. */
static void frontal_face(FrameFace* f, int32_t x) {
  memset(f, 0, sizeof(*f));
  f->x = x;
  f->y = 200;
  f->size = 100;
  f->confidence = 800;
  f->dirConfidence = 700;
  f->age = 40;
  f->ageConfidence = 500;
  f->gender = 1;
  f->genderConfidence = 500;
  f->blinkLeft = 100;
  f->blinkRight = 100;
  f->userId = 5;
  f->recognitionScore = 800;
}

/* Three faces in the first frame get identifiers 0, 1, 2 and start
 * collecting their age, gender and user. */
static void check_public_api(void) {
  static const ExecuteFlags all = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  static FrameResult frame;
  static FaceResult faces[QOR_MAX_FACES];
  static BodyResult bodies[QOR_MAX_BODIES];
  int32_t count = -1;
  int32_t i;
  QorHandle h = QOR_CreateHandle(&all);
  CHECK(h != NULL);
  if (h == NULL) return;
  memset(&frame, 0, sizeof(frame));
  frame.faces.faceCount = 3;
  for (i = 0; i < 3; ++i) frontal_face(&frame.faces.face[i], 100 + 300 * i);
  frame.bodies.bodyCount = 1;
  frame.bodies.body[0].x = 50;
  frame.bodies.body[0].y = 60;
  frame.bodies.body[0].size = 200;
  frame.bodies.body[0].confidence = 900;

  CHECK(QOR_IsValidValue(&frame, &all) == 1);
  CHECK(QOR_SetFrameResult(h, &frame) == QOR_OK);
  CHECK(QOR_Execute(h) == QOR_OK);
  CHECK(QOR_GetFaces(h, &count, faces) == QOR_OK);
  CHECK(count == 3);
  for (i = 0; i < 3 && i < count; ++i) {
    CHECK(faces[i].trackingId == i);
    CHECK(faces[i].detectIndex == i);
    CHECK(faces[i].ageStatus == QOR_STATUS_COLLECTING);
    CHECK(faces[i].age == 40);
    CHECK(faces[i].genderStatus == QOR_STATUS_COLLECTING);
    CHECK(faces[i].recognitionStatus == QOR_STATUS_COLLECTING);
    CHECK(faces[i].userId == 5);
  }
  CHECK(QOR_GetBodies(h, &count, bodies) == QOR_OK);
  CHECK(count == 1);
  CHECK(bodies[0].trackingId == 0);
  CHECK(bodies[0].x == 50);

  CHECK(QOR_SetTrRetryCount(h, 301) == QOR_ERR_VALUE);
  CHECK(QOR_SetTrRetryCount(NULL, 3) == QOR_ERR_HANDLE);
  QOR_DeleteHandle(h);
}

/* The frame record helpers of qor_types.h in C: the initialiser and
 * QOR_ClearFrameFace give the same face, and a cleared frame of one face
 * with only its detection filled is accepted under every flag. */
static void check_frame_helpers(void) {
  static const ExecuteFlags all = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  static FrameResult frame;
  const FrameFace declared = QOR_FRAME_FACE_INIT;
  FrameFace cleared;
  memset(&cleared, 0x5A, sizeof(cleared));
  QOR_ClearFrameFace(&cleared);
  CHECK(memcmp(&declared, &cleared, sizeof(cleared)) == 0);
  CHECK(declared.dirConfidence == 0);
  CHECK(declared.age == QOR_NO_VALUE);
  CHECK(declared.expressionScore[4] == QOR_NO_VALUE);
  CHECK(declared.recognitionScore == QOR_NO_VALUE);

  memset(&frame, 0x5A, sizeof(frame));
  QOR_ClearFrameResult(&frame);
  CHECK(frame.bodies.bodyCount == 0 && frame.faces.faceCount == 0);
  CHECK(QOR_IsValidValue(&frame, &all) == 1);
  frame.faces.faceCount = 1;
  frame.faces.face[0].x = 100;
  frame.faces.face[0].y = 100;
  frame.faces.face[0].size = 80;
  frame.faces.face[0].confidence = 700;
  CHECK(QOR_IsValidValue(&frame, &all) == 1);
}

/* The tracking module on its own: a face that moves by less than the dead
 * band keeps its identifier and its reported position. */
static void check_tracking_module(void) {
  static const ExecuteFlags faces_only = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  TrDetection in[1];
  TrackingObject out[QOR_MAX_FACES];
  TrSource src;
  TrResult result;
  TrackingHandle t = QOR_Tr_CreateHandle(&faces_only, QOR_MAX_FACES, QOR_MAX_FACES);
  CHECK(t != NULL);
  if (t == NULL) return;
  src.faceCount = 1;
  src.faces = in;
  src.bodyCount = 0;
  src.bodies = NULL;
  result.count = -1;
  result.entries = out;

  in[0].x = 300;
  in[0].y = 300;
  in[0].size = 100;
  in[0].confidence = 600;
  CHECK(QOR_Tr_SetDetect(t, &src) == QOR_OK);
  CHECK(QOR_Tr_Execute(t) == QOR_OK);
  in[0].x = 310; /* 10 percent of the size: inside the default band of 30 */
  CHECK(QOR_Tr_SetDetect(t, &src) == QOR_OK);
  CHECK(QOR_Tr_Execute(t) == QOR_OK);
  CHECK(QOR_Tr_GetResult(t, &result, NULL) == QOR_OK);
  CHECK(result.count == 1);
  CHECK(out[0].trackingId == 0);
  CHECK(out[0].x == 300);
  CHECK(out[0].confidence == 600);
  CHECK(QOR_Tr_DeleteHandle(t) == QOR_OK);
}

int main(void) {
  size_t i;
  for (i = 0; i < sizeof(every_function) / sizeof(every_function[0]); ++i) {
    CHECK(every_function[i] != NULL);
  }
  check_public_api();
  check_frame_helpers();
  check_tracking_module();
  if (failures == 0) printf("c_host: all checks passed\n");
  return failures;
}
