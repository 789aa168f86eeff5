/*
 * qor_property.h - the property module: frame-to-frame stabilisation of the
 * face properties (direction, age, gender, gaze, blink, expression), each face
 * followed by its tracking identifier over a history of QOR_HISTORY_FRAMES
 * frames.
 *
 * A handle is two allocations made by QOR_Pe_CreateHandle (the handle record
 * and one workspace block holding the current frame, the history, the result
 * and the handle's copy of the flags) and released by QOR_Pe_DeleteHandle. No
 * other call allocates, and no call keeps a pointer to a caller's record:
 * inputs are copied in, results copied out.
 *
 * Every call but creation and the value check (1 valid, 0 invalid) returns
 * QOR_OK or the first failing check, in this order: null handle
 * (QOR_ERR_HANDLE), null pointer argument in argument order (QOR_ERR_VALUE),
 * value out of range (QOR_ERR_VALUE), more faces than the handle's capacity
 * (QOR_ERR_CAPACITY). A failing call changes nothing.
 *
 * Per frame: QOR_Pe_SetDetect, QOR_Pe_Execute, QOR_Pe_GetResult.
 *
 * Age and gender settle once frameCount qualifying samples lie in the history
 * and are then held while the face is present in every following frame. A
 * face whose tracking identifier occurs more than once in one frame can yield
 * more than QOR_HISTORY_FRAMES samples of a property; gathering then stops at
 * QOR_HISTORY_FRAMES samples, taken newest frame first.
 */
#ifndef QOR_PROPERTY_H
#define QOR_PROPERTY_H

#include "qor_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One face of one frame. detectIndex is below 0 for a face the tracker kept
 * without a detection in this frame; such an entry never counts as a sample.
 * Angles may be QOR_NO_ANGLE, the other property words QOR_NO_VALUE.
 * ageStatus and genderStatus are not read from the caller. */
typedef struct PeInfo {
  int32_t detectIndex;
  int32_t trackingId;
  int32_t dirLR;
  int32_t dirUD;
  int32_t dirRoll;
  int32_t dirConfidence;
  int32_t age;
  int32_t ageConfidence;
  int32_t ageStatus;
  int32_t gender;
  int32_t genderConfidence;
  int32_t genderStatus;
  int32_t gazeLR;
  int32_t gazeUD;
  int32_t blinkLeft;
  int32_t blinkRight;
  int32_t expressionScore[QOR_EXPRESSIONS];
  int32_t expressionDegree;
} PeInfo;

/* Input of one frame: entries must hold at least count faces. */
typedef struct PeInfoList {
  int32_t count;
  PeInfo* entries;
} PeInfoList;

/* Stabilised properties of one face. Statuses are QOR_STATUS_*; a confidence
 * is -1 unless a settled age or gender is held (status QOR_STATUS_HELD). Only
 * trackingId and the words of enabled properties are written. */
typedef struct PeResult {
  int32_t trackingId;
  int32_t genderStatus;
  int32_t genderConfidence;
  int32_t gender;
  int32_t ageStatus;
  int32_t ageConfidence;
  int32_t age;
  int32_t expressionStatus;
  int32_t expressionConfidence;
  int32_t expression;
  int32_t gazeStatus;
  int32_t gazeConfidence;
  int32_t gazeUD;
  int32_t gazeLR;
  int32_t dirStatus;
  int32_t dirConfidence;
  int32_t dirLR;
  int32_t dirUD;
  int32_t dirRoll;
  int32_t blinkStatus;
  int32_t blinkLeft;
  int32_t blinkRight;
} PeResult;

/* Output: entries must hold the handle's maxFaces results. */
typedef struct PeResultList {
  int32_t count;
  PeResult* entries;
} PeResultList;

typedef struct PropertyHandleRec* PropertyHandle;

/* Creates a handle for up to maxFaces (1 to 35) faces per frame; copies the
 * flags. Returns NULL when flags is NULL, maxFaces is out of range or memory
 * runs out, leaving nothing allocated. */
PropertyHandle QOR_Pe_CreateHandle(const ExecuteFlags* flags, int32_t maxFaces);
int32_t QOR_Pe_DeleteHandle(PropertyHandle handle);
/* Copies this frame's faces; the list is validated by QOR_PeIsValidValue
 * against the handle's flags, then held to maxFaces. A negative count is kept
 * as given: the frame holds no faces, and the next result reports the same
 * count. */
int32_t QOR_Pe_SetDetect(PropertyHandle handle, const PeInfoList* list);
/* Enters the frame last set into the history and stabilises every face of it.
 * Without a new QOR_Pe_SetDetect the same frame is entered again. */
int32_t QOR_Pe_Execute(PropertyHandle handle);
/* Copies the result of the last QOR_Pe_Execute (count 0 before the first)
 * into out, whose entries must hold maxFaces results; a NULL entries array
 * with results to write is refused with QOR_ERR_VALUE. */
int32_t QOR_Pe_GetResult(PropertyHandle handle, PeResultList* out);
/* Forgets the history; settings and the last result are kept. */
int32_t QOR_Pe_Clear(PropertyHandle handle);
/* Direction window an entry needs to count as a sample, bounds included:
 * each -90 to 90, a maximum not below its minimum; defaults up-down -15..20,
 * left-right -30..30. Checked in argument order. */
int32_t QOR_Pe_SetFaceDirMinMax(PropertyHandle handle, int32_t udMin, int32_t udMax,
                                int32_t lrMin, int32_t lrMax);
int32_t QOR_Pe_GetFaceDirMinMax(PropertyHandle handle, int32_t* udMin, int32_t* udMax,
                                int32_t* lrMin, int32_t* lrMax);
/* Least direction confidence an entry needs to count: 0 to 1000, default 300. */
int32_t QOR_Pe_SetFaceDirThreshold(PropertyHandle handle, int32_t threshold);
int32_t QOR_Pe_GetFaceDirThreshold(PropertyHandle handle, int32_t* threshold);
/* Samples at which age and gender settle: 1 to 20, default 5. */
int32_t QOR_Pe_SetFrameCount(PropertyHandle handle, int32_t frameCount);
int32_t QOR_Pe_GetFrameCount(PropertyHandle handle, int32_t* frameCount);

/* 1 when the words of the first count entries that the enabled flags select
 * are in range, else 0. With any property flag (gender, age, recognition,
 * expression, gaze, direction, blink) on: angles -180 to 179 or QOR_NO_ANGLE,
 * dirConfidence 0 to 1000 or QOR_NO_VALUE. Per flag, each also QOR_NO_VALUE:
 * age 0 to 75; gender 0 or 1; confidences 0 to 1000; gaze -90 to 90; blink
 * 1 to 1000; expression scores 0 to 100, degree -100 to 100. count,
 * detectIndex and trackingId are not tested. A NULL list or flags pointer,
 * or NULL entries with a positive count: 0. */
int32_t QOR_PeIsValidValue(const PeInfoList* list, const ExecuteFlags* flags);

#ifdef __cplusplus
} /* extern "C" */
#endif

QOR_STATIC_ASSERT(sizeof(PeInfo) == 88, PeInfo_is_88_bytes);
QOR_STATIC_ASSERT(sizeof(PeResult) == 88, PeResult_is_88_bytes);

#endif /* QOR_PROPERTY_H */
