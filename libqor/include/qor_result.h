/*
 * qor_result.h - the records in which libqor hands its stabilised output to
 * the host: one FaceResult per tracked face, one BodyResult per tracked body.
 *
 * The host owns both arrays and gives room for QOR_MAX_FACES faces and
 * QOR_MAX_BODIES bodies. Fields of a property group whose flag is off are
 * not written and keep what the host's array held. The header compiles as
 * C99 and as C++.
 */
#ifndef QOR_RESULT_H
#define QOR_RESULT_H

#include "qor_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One tracked face. The first six fields come from the tracker (position and
 * size as steadied by it; detectIndex negative for a face kept while not
 * detected in this frame); the rest are the stabilised property groups, each
 * written only when its flag is on. Statuses take the QOR_STATUS_* values. */
typedef struct FaceResult {
  int32_t detectIndex;
  int32_t trackingId;
  int32_t x;
  int32_t y;
  int32_t size;
  int32_t confidence;
  /* direction */
  int32_t dirStatus;
  int32_t dirConfidence;
  int32_t dirLR;
  int32_t dirUD;
  int32_t dirRoll;
  /* age */
  int32_t ageStatus;
  int32_t ageConfidence;
  int32_t age;
  /* gender */
  int32_t genderStatus;
  int32_t genderConfidence;
  int32_t gender;
  /* gaze */
  int32_t gazeStatus;
  int32_t gazeConfidence;
  int32_t gazeUD;
  int32_t gazeLR;
  /* blink */
  int32_t blinkStatus;
  int32_t blinkLeft;
  int32_t blinkRight;
  /* expression */
  int32_t expressionStatus;
  int32_t expressionConfidence;
  int32_t expression;
  /* recognition */
  int32_t recognitionStatus;
  int32_t recognitionScore;
  int32_t userId;
} FaceResult;

/* One tracked body; detectIndex is negative for a body kept while not
 * detected in this frame. */
typedef struct BodyResult {
  int32_t detectIndex;
  int32_t trackingId;
  int32_t x;
  int32_t y;
  int32_t size;
  int32_t confidence;
} BodyResult;

#ifdef __cplusplus
} /* extern "C" */
#endif

QOR_STATIC_ASSERT(sizeof(FaceResult) == 120, FaceResult_is_120_bytes);
QOR_STATIC_ASSERT(sizeof(BodyResult) == 24, BodyResult_is_24_bytes);

#endif /* QOR_RESULT_H */
