/*
 * qor_recognition.h - the recognition module: settles, for every tracked face,
 * which registered user it shows, by a vote over the faces of the same
 * tracking identifier in the last QOR_HISTORY_FRAMES frames, and holds the
 * winner while the identifier is present in every consecutive frame.
 *
 * A handle is two allocations made by QOR_Fr_CreateHandle (the handle record
 * and one workspace block holding the current frame, the history and the
 * result) and released by QOR_Fr_DeleteHandle. No other call allocates, and
 * no call keeps a pointer to a caller's record: inputs are copied in, results
 * copied out.
 *
 * Every call but creation returns QOR_OK or the first failing check, in this
 * order: null handle (QOR_ERR_HANDLE; QOR_Fr_DeleteHandle alone reports it as
 * QOR_ERR_VALUE), null pointer argument in argument order (QOR_ERR_VALUE),
 * value out of range (QOR_ERR_VALUE), more faces than the handle's capacity
 * (QOR_ERR_CAPACITY). A failing call changes nothing.
 *
 * Per frame: QOR_Fr_SetDetect, QOR_Fr_Execute, QOR_Fr_GetResult.
 */
#ifndef QOR_RECOGNITION_H
#define QOR_RECOGNITION_H

#include "qor_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One face of one frame. detectIndex is below 0 for a face the tracker kept
 * without a detection in this frame; such an entry never votes. Angles may be
 * QOR_NO_ANGLE, dirConfidence QOR_NO_VALUE. userId is 0 to 499, -1 (a vote
 * like any user), QOR_NOT_RECOGNISED or QOR_NO_VALUE (never a vote).
 * recognitionStatus is kept in the history only and never read from the
 * caller. */
typedef struct FrInfo {
  int32_t detectIndex;
  int32_t trackingId;
  int32_t dirLR;
  int32_t dirUD;
  int32_t dirRoll;
  int32_t dirConfidence;
  int32_t userId;
  int32_t recognitionScore;
  int32_t recognitionStatus;
} FrInfo;

/* Input of one frame: entries must hold at least count faces. */
typedef struct FrInfoList {
  int32_t count;
  FrInfo* entries;
} FrInfoList;

/* Recognition of one face. recognitionStatus is a QOR_STATUS_*; the score is
 * -1 unless the user settled (mean of the votes) or is held. */
typedef struct FrResult {
  int32_t trackingId;
  int32_t recognitionStatus;
  int32_t recognitionScore;
  int32_t userId;
} FrResult;

/* Output: entries must hold the handle's maxFaces results. */
typedef struct FrResultList {
  int32_t count;
  FrResult* entries;
} FrResultList;

typedef struct RecognitionHandleRec* RecognitionHandle;

/* Creates a handle for up to maxFaces (1 to 35) faces per frame. Returns NULL
 * when maxFaces is out of range or memory runs out, leaving nothing
 * allocated. */
RecognitionHandle QOR_Fr_CreateHandle(int32_t maxFaces);
/* Frees the workspace, then the record. A NULL handle gives QOR_ERR_VALUE. */
int32_t QOR_Fr_DeleteHandle(RecognitionHandle handle);
/* Copies this frame's faces; the whole list is validated by
 * QOR_FrIsValidValue before its count is held to maxFaces. */
int32_t QOR_Fr_SetDetect(RecognitionHandle handle, const FrInfoList* list);
/* Enters the frame last set into the history and decides every face of it.
 * Without a new QOR_Fr_SetDetect the same frame is entered again. */
int32_t QOR_Fr_Execute(RecognitionHandle handle);
/* Copies the result of the last QOR_Fr_Execute (count 0 before the first)
 * into out, whose entries must hold maxFaces results; a NULL entries array
 * with results to write is refused with QOR_ERR_VALUE. */
int32_t QOR_Fr_GetResult(RecognitionHandle handle, FrResultList* out);
/* Forgets the history, so every face votes again; settings and the last
 * result are kept. */
int32_t QOR_Fr_Clear(RecognitionHandle handle);
/* Direction window an entry needs to vote, bounds included: each -90 to 90, a
 * maximum not below its minimum; defaults up-down -15..20, left-right
 * -30..30. All four are stored or none. */
int32_t QOR_Fr_SetFaceDirMinMax(RecognitionHandle handle, int32_t udMin, int32_t udMax,
                                int32_t lrMin, int32_t lrMax);
int32_t QOR_Fr_GetFaceDirMinMax(RecognitionHandle handle, int32_t* udMin, int32_t* udMax,
                                int32_t* lrMin, int32_t* lrMax);
/* Least direction confidence an entry needs to vote: 0 to 1000, default 300. */
int32_t QOR_Fr_SetFaceDirThreshold(RecognitionHandle handle, int32_t threshold);
int32_t QOR_Fr_GetFaceDirThreshold(RecognitionHandle handle, int32_t* threshold);
/* Votes collected for one decision: 0 to 20, default 5. */
int32_t QOR_Fr_SetFrameCount(RecognitionHandle handle, int32_t frameCount);
int32_t QOR_Fr_GetFrameCount(RecognitionHandle handle, int32_t* frameCount);
/* Percentage of frameCount the leading user needs to settle: 0 to 100,
 * default 60. */
int32_t QOR_Fr_SetMinRatio(RecognitionHandle handle, int32_t minRatio);
int32_t QOR_Fr_GetMinRatio(RecognitionHandle handle, int32_t* minRatio);

/* 1 when every one of the first count entries is in range, else 0: angles
 * -180 to 179 or QOR_NO_ANGLE, dirConfidence 0 to 1000 or QOR_NO_VALUE,
 * userId 0 to 499, -1, QOR_NOT_RECOGNISED or QOR_NO_VALUE, recognitionScore
 * 0 to 1000, QOR_NOT_RECOGNISED or QOR_NO_VALUE. count, detectIndex,
 * trackingId and recognitionStatus are not tested. A NULL list, or NULL
 * entries with a positive count: 0. */
int32_t QOR_FrIsValidValue(const FrInfoList* list);

#ifdef __cplusplus
} /* extern "C" */
#endif

QOR_STATIC_ASSERT(sizeof(FrInfo) == 36, FrInfo_is_36_bytes);
QOR_STATIC_ASSERT(sizeof(FrResult) == 16, FrResult_is_16_bytes);

#endif /* QOR_RECOGNITION_H */
