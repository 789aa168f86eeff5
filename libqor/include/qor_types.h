/*
 * qor_types.h - records, return codes, status values and special values
 * shared by every part of libqor.
 *
 * Every record is a plain aggregate of int32_t fields; the host owns every
 * record it passes in, and the library copies what it needs during a call.
 * The header compiles as C99 and as C++.
 */
#ifndef QOR_TYPES_H
#define QOR_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Capacities: bodies and faces per frame, and frames of history kept by the
 * property and recognition modules. */
#define QOR_MAX_BODIES 35
#define QOR_MAX_FACES 35
#define QOR_MAX_DETECTIONS 35 /* largest capacity any module handle accepts */
#define QOR_HISTORY_FRAMES 20

/* Return codes. Checks run in this order and the first failure is returned:
 * handle, pointer arguments in argument order, values, capacity. */
#define QOR_OK 0
#define QOR_ERR_VALUE (-3)
#define QOR_ERR_HANDLE (-7)
#define QOR_ERR_CAPACITY (-8)

/* Status of a stabilised property or recognition result. */
#define QOR_STATUS_NONE (-1)
#define QOR_STATUS_COLLECTING 0
#define QOR_STATUS_SETTLED 1
#define QOR_STATUS_HELD 2

/* Special field values. */
#define QOR_NO_VALUE (-128)         /* the module delivered no estimate */
#define QOR_NOT_RECOGNISED (-127)   /* userId/recognitionScore: never a vote */
#define QOR_NONE (-1)               /* no index, identifier, score or result */
#define QOR_NO_ANGLE (-256)         /* face record without a direction */
#define QOR_TALLY_EMPTY (-999)      /* recognition vote tally: unused slot */

/* Accepted ranges of the detection fields. */
#define QOR_POS_MIN 0
#define QOR_POS_MAX 8191
#define QOR_SIZE_MIN 20
#define QOR_SIZE_MAX 8192
#define QOR_CONF_MIN 0
#define QOR_CONF_MAX 1000

/* Accepted ranges of the face properties; the properties from age on also
 * accept QOR_NO_VALUE, userId also QOR_NONE and QOR_NOT_RECOGNISED, and
 * recognitionScore (0 to QOR_CONF_MAX) also QOR_NOT_RECOGNISED. */
#define QOR_ANGLE_MIN (-180) /* dirLR, dirUD, dirRoll */
#define QOR_ANGLE_MAX 179
#define QOR_AGE_MIN 0
#define QOR_AGE_MAX 75
#define QOR_GENDER_MIN 0
#define QOR_GENDER_MAX 1
#define QOR_GAZE_MIN (-90)
#define QOR_GAZE_MAX 90
#define QOR_BLINK_MIN 1
#define QOR_BLINK_MAX 1000
#define QOR_EXPRESSION_SCORE_MIN 0
#define QOR_EXPRESSION_SCORE_MAX 100
#define QOR_EXPRESSION_DEGREE_MIN (-100)
#define QOR_EXPRESSION_DEGREE_MAX 100
#define QOR_USER_ID_MIN 0
#define QOR_USER_ID_MAX 499

/* One detected body. */
typedef struct FrameDetection {
  int32_t x;
  int32_t y;
  int32_t size;
  int32_t confidence;
} FrameDetection;

#define QOR_EXPRESSIONS 5

/* One detected face: the detection fields, then its estimated properties.
 * Fields from age on may hold QOR_NO_VALUE. */
typedef struct FrameFace {
  int32_t x;
  int32_t y;
  int32_t size;
  int32_t confidence;
  int32_t dirLR;
  int32_t dirUD;
  int32_t dirRoll;
  int32_t dirConfidence;
  int32_t age;
  int32_t ageConfidence;
  int32_t gender;
  int32_t genderConfidence;
  int32_t gazeLR;
  int32_t gazeUD;
  int32_t blinkLeft;
  int32_t blinkRight;
  int32_t expressionScore[QOR_EXPRESSIONS];
  int32_t expressionDegree;
  int32_t userId;
  int32_t recognitionScore;
} FrameFace;

typedef struct FrameBodyList {
  int32_t bodyCount;
  FrameDetection body[QOR_MAX_BODIES];
} FrameBodyList;

typedef struct FrameFaceList {
  int32_t faceCount;
  FrameFace face[QOR_MAX_FACES];
} FrameFaceList;

/* One frame of camera-module results. */
typedef struct FrameResult {
  FrameBodyList bodies;
  FrameFaceList faces;
} FrameResult;

/* On/off switches. A flag is on exactly when it holds 1. */
typedef struct ExecuteFlags {
  int32_t reserved1;
  int32_t reserved2;
  int32_t bodyTracking;
  int32_t faceTracking;
  int32_t gender;
  int32_t age;
  int32_t recognition;
  int32_t expression;
  int32_t gaze;
  int32_t direction;
  int32_t blink;
} ExecuteFlags;

#define QOR_FLAG_COUNT 11

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The host relies on these layouts byte for byte. */
#ifdef __cplusplus
#define QOR_STATIC_ASSERT(cond, msg) static_assert(cond, #msg)
#else
#define QOR_STATIC_ASSERT(cond, msg) typedef char qor_static_assert_##msg[(cond) ? 1 : -1]
#endif

QOR_STATIC_ASSERT(sizeof(FrameDetection) == 16, FrameDetection_is_16_bytes);
QOR_STATIC_ASSERT(sizeof(FrameFace) == 96, FrameFace_is_96_bytes);
QOR_STATIC_ASSERT(sizeof(ExecuteFlags) == 44, ExecuteFlags_is_44_bytes);
QOR_STATIC_ASSERT(sizeof(FrameResult) == 3928, FrameResult_is_3928_bytes);

/* Input records as the camera module reports "nothing". A face property the
 * host does not fill must hold QOR_NO_VALUE, not 0: zero is a real age,
 * gender, gaze and score, and would be stabilised as one. The frame check
 * takes the direction words as real values (QOR_NO_VALUE is refused there), so
 * they start at 0 with dirConfidence 0, below the default direction threshold
 * (300) of the property and recognition sample selection. These helpers are
 * header-only: they add no symbol to the library.
 *
 * QOR_FRAME_FACE_INIT initialises one FrameFace in a declaration:
 *     FrameFace face = QOR_FRAME_FACE_INIT;
 * position, size, confidence, the direction angles and dirConfidence 0,
 * every word from age on (the five expression scores included) QOR_NO_VALUE. */
#define QOR_FRAME_FACE_INIT                                                      \
  {                                                                              \
    0, 0, 0, 0,                    /* x, y, size, confidence */                  \
    0, 0, 0, 0,                    /* dirLR, dirUD, dirRoll, dirConfidence */    \
    QOR_NO_VALUE, QOR_NO_VALUE,    /* age, ageConfidence */                      \
    QOR_NO_VALUE, QOR_NO_VALUE,    /* gender, genderConfidence */                \
    QOR_NO_VALUE, QOR_NO_VALUE,    /* gazeLR, gazeUD */                          \
    QOR_NO_VALUE, QOR_NO_VALUE,    /* blinkLeft, blinkRight */                   \
    {QOR_NO_VALUE, QOR_NO_VALUE, QOR_NO_VALUE, QOR_NO_VALUE, QOR_NO_VALUE},      \
    QOR_NO_VALUE,                  /* expressionDegree */                        \
    QOR_NO_VALUE, QOR_NO_VALUE     /* userId, recognitionScore */                \
  }

/* Sets *face to QOR_FRAME_FACE_INIT. A NULL face is ignored. */
static inline void QOR_ClearFrameFace(FrameFace* face) {
  const FrameFace cleared = QOR_FRAME_FACE_INIT;
  if (face) *face = cleared;
}

/* Empties a frame record: both counts 0, every body entry 0, every face entry
 * as QOR_ClearFrameFace leaves it. A NULL frame is ignored. (The record only;
 * QOR_ClearFrameResults of qor_api.h forgets a handle's history.) */
static inline void QOR_ClearFrameResult(FrameResult* frame) {
  const FrameDetection noBody = {0, 0, 0, 0};
  int i;
  if (!frame) return;
  frame->bodies.bodyCount = 0;
  for (i = 0; i < QOR_MAX_BODIES; ++i) frame->bodies.body[i] = noBody;
  frame->faces.faceCount = 0;
  for (i = 0; i < QOR_MAX_FACES; ++i) QOR_ClearFrameFace(&frame->faces.face[i]);
}

#endif /* QOR_TYPES_H */
