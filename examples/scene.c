/*
 * scene.c - a host program for libqor in plain C.
 *
 * It feeds a short synthetic scene through one stabilisation context with
 * every flag on and prints, frame by frame, the tracked faces with their
 * identifiers, their age, gender and recognised user with the status of
 * each, and the tracked bodies. The scene:
 *
 *   face A (user 7)  frames 0-13, drifting right; then gone, kept while lost
 *   face B (user 12) enters in frame 2; turns away in frames 9-11, when the
 *                    camera reports no age or gender and "not recognised"
 *   face C (user 3)  frames 4-8; kept while lost in 9-11, dropped in 12
 *   face D (unregistered, -1) enters in frame 12
 *   one body         every frame, walking right
 *
 * The exit status is 0 when every library call succeeded, 1 otherwise.
 */
#include <stdint.h>
#include <stdio.h>

#include "qor.h"

#define SCENE_FRAMES 16

/* What the camera module reports for one face in one frame. */
typedef struct SceneFace {
  int32_t x;
  int32_t y;
  int32_t size;
  int32_t dirLR;
  int32_t age;    /* QOR_NO_VALUE while the face is turned away */
  int32_t gender; /* likewise */
  int32_t userId; /* QOR_NOT_RECOGNISED while the face is turned away */
  int32_t score;
} SceneFace;

/* Adds the face to the list. Every word it does not set stays as
 * QOR_ClearFrameFace leaves it: 0 for the direction, QOR_NO_VALUE from age
 * on. */
static void put_face(FrameFaceList* list, const SceneFace* s) {
  FrameFace* f = &list->face[list->faceCount++];
  QOR_ClearFrameFace(f);
  f->x = s->x;
  f->y = s->y;
  f->size = s->size;
  f->confidence = 800;
  f->dirLR = s->dirLR;
  f->dirConfidence = 700;
  f->age = s->age;
  f->gender = s->gender;
  if (s->age != QOR_NO_VALUE) {
    f->ageConfidence = 600;
    f->genderConfidence = 650;
  }
  f->gazeLR = 5;
  f->gazeUD = -3;
  f->blinkLeft = 200;
  f->blinkRight = 220;
  f->expressionScore[0] = 10;
  f->expressionScore[1] = 60;
  f->expressionScore[2] = 5;
  f->expressionScore[3] = 0;
  f->expressionScore[4] = 0;
  f->expressionDegree = 40;
  f->userId = s->userId;
  f->recognitionScore = s->score;
}

/* The camera module's report of frame `n`. */
static void make_frame(int32_t n, FrameResult* frame) {
  QOR_ClearFrameResult(frame);
  if (n <= 13) {
    SceneFace a = {200, 240, 120, 0, 30, 1, 7, 800};
    a.x += 6 * n;
    a.age += n % 2 * 3; /* 30, 33, 30, ... */
    a.score += 10 * (n % 3);
    put_face(&frame->faces, &a);
  }
  if (n >= 2) {
    SceneFace b = {600, 260, 110, -5, 45, 0, 12, 750};
    if (n >= 9 && n <= 11) { /* turned away: outside the direction window */
      b.dirLR = 55;
      b.age = QOR_NO_VALUE;
      b.gender = QOR_NO_VALUE;
      b.userId = QOR_NOT_RECOGNISED;
      b.score = QOR_NOT_RECOGNISED;
    }
    put_face(&frame->faces, &b);
  }
  if (n >= 4 && n <= 8) {
    SceneFace c = {1000, 300, 100, 10, 61, 0, 3, 900};
    put_face(&frame->faces, &c);
  }
  if (n >= 12) {
    SceneFace d = {1300, 320, 90, -12, 22, 1, -1, 500};
    put_face(&frame->faces, &d);
  }
  frame->bodies.bodyCount = 1;
  frame->bodies.body[0].x = 400 + 10 * n;
  frame->bodies.body[0].y = 500;
  frame->bodies.body[0].size = 300;
  frame->bodies.body[0].confidence = 900;
}

static const char* status_name(int32_t status) {
  switch (status) {
    case QOR_STATUS_NONE: return "none";
    case QOR_STATUS_COLLECTING: return "collecting";
    case QOR_STATUS_SETTLED: return "settled";
    case QOR_STATUS_HELD: return "held";
    default: return "?";
  }
}

static void print_detection(int32_t detectIndex) {
  if (detectIndex >= 0) {
    printf("detection %d", detectIndex);
  } else {
    printf("lost");
  }
}

static void print_face(const FaceResult* f) {
  printf("  face %d (", f->trackingId);
  print_detection(f->detectIndex);
  printf(") at %d,%d size %d: age %d %s, gender %d %s, user %d %s\n", f->x, f->y, f->size,
         f->age, status_name(f->ageStatus), f->gender, status_name(f->genderStatus), f->userId,
         status_name(f->recognitionStatus));
}

static void print_body(const BodyResult* b) {
  printf("  body %d (", b->trackingId);
  print_detection(b->detectIndex);
  printf(") at %d,%d size %d\n", b->x, b->y, b->size);
}

/* Reports a failed call; returns 1 when `rc` is a failure. */
static int failed(const char* call, int32_t rc) {
  if (rc == QOR_OK) return 0;
  fprintf(stderr, "%s failed with %d\n", call, rc);
  return 1;
}

int main(void) {
  static const ExecuteFlags everything = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  static FrameResult frame;
  static FaceResult faces[QOR_MAX_FACES];
  static BodyResult bodies[QOR_MAX_BODIES];
  int32_t major = 0;
  int32_t minor = 0;
  int32_t n;
  int errors = 0;
  QorHandle handle;

  if (failed("QOR_GetVersion", QOR_GetVersion(&major, &minor))) return 1;
  printf("libqor %d.%d\n", major, minor);

  handle = QOR_CreateHandle(&everything);
  if (handle == NULL) {
    fprintf(stderr, "QOR_CreateHandle failed\n");
    return 1;
  }

  for (n = 0; n < SCENE_FRAMES && errors == 0; ++n) {
    int32_t faceCount = 0;
    int32_t bodyCount = 0;
    int32_t i;
    make_frame(n, &frame);
    errors += failed("QOR_SetFrameResult", QOR_SetFrameResult(handle, &frame));
    errors += failed("QOR_Execute", QOR_Execute(handle));
    errors += failed("QOR_GetFaces", QOR_GetFaces(handle, &faceCount, faces));
    errors += failed("QOR_GetBodies", QOR_GetBodies(handle, &bodyCount, bodies));
    if (errors != 0) break;
    printf("frame %d: %d faces, %d bodies\n", n, faceCount, bodyCount);
    for (i = 0; i < faceCount; ++i) print_face(&faces[i]);
    for (i = 0; i < bodyCount; ++i) print_body(&bodies[i]);
  }

  QOR_DeleteHandle(handle);
  return errors == 0 ? 0 : 1;
}
