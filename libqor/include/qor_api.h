/*
 * qor_api.h - the public interface of libqor: one stabilisation context per
 * QorHandle, fed one camera-module frame at a time.
 *
 * Resources: QOR_CreateHandle makes every allocation the handle will ever
 * need - its own two blocks (the handle record and one workspace block) and
 * the tracking, property and recognition module handles (two blocks each) -
 * and QOR_DeleteHandle frees them all: with every flag on, eight blocks of
 * 155,288 bytes in all on 32-bit ARM (156,060 on x86-64). No other call
 * allocates, and no call keeps a pointer to a caller's record: the frame is
 * copied in, results are copied out. The library has no global state and
 * takes no locks; calls on one handle must be serialised by the host,
 * separate handles are independent.
 *
 * Stack: no call needs more than 1,024 bytes of the library's own stack on
 * 32-bit ARM at -O2; the deepest, QOR_Execute, takes 912, plus what the C
 * library's memcpy, memset and sqrtf take below it (bench/footprint.txt
 * lists every call).
 *
 * Codes: every call that takes a handle returns QOR_OK or the first failing
 * check, in this order: null handle (QOR_ERR_HANDLE), null pointer argument in
 * argument order (QOR_ERR_VALUE), value out of range (QOR_ERR_VALUE). A call
 * that fails changes nothing.
 *
 * Per frame: QOR_SetFrameResult, QOR_Execute, then QOR_GetFaces and
 * QOR_GetBodies. The header compiles as C99 and as C++.
 */
#ifndef QOR_API_H
#define QOR_API_H

#include "qor_result.h"
#include "qor_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QOR_VERSION_MAJOR 1
#define QOR_VERSION_MINOR 0

typedef struct QorHandleRec* QorHandle;

/* Writes the library version. QOR_ERR_VALUE, writing nothing, when either
 * pointer is NULL. */
int32_t QOR_GetVersion(int32_t* major, int32_t* minor);

/* Creates a context. Its working flags are the caller's, with direction and
 * faceTracking turned on whenever any of gender, age, recognition,
 * expression, gaze or blink is on (every property follows faces by tracking
 * identifier and selects its samples by the face direction); they are fixed
 * for the handle's life. Returns NULL for a NULL pointer or when memory runs
 * out, leaving nothing allocated. */
QorHandle QOR_CreateHandle(const ExecuteFlags* flags);

/* Frees everything the handle holds. A NULL handle is ignored. */
void QOR_DeleteHandle(QorHandle handle);

/* Validates the frame with QOR_IsValidValue against the working flags and
 * copies it for the next QOR_Execute. An invalid frame gives QOR_ERR_VALUE and
 * changes nothing: QOR_Execute then works on the last accepted frame, or on
 * an empty frame if none was accepted yet. */
int32_t QOR_SetFrameResult(QorHandle handle, const FrameResult* frame);

/* Forgets all tracked objects and stabilisation history and empties the face
 * and body lists; identifiers start again at 0. Settings and the last
 * accepted frame are kept. */
int32_t QOR_ClearFrameResults(QorHandle handle);

/* Runs tracking, property and recognition stabilisation on the frame last
 * accepted by QOR_SetFrameResult. */
int32_t QOR_Execute(QorHandle handle);

/* Write the number of tracked faces (bodies) of the last QOR_Execute into
 * *count and one record per tracked object into the host's array, which must
 * hold QOR_MAX_FACES (QOR_MAX_BODIES) entries; lost objects beyond the
 * lost-show count are left out (QOR_SetTrLostShowCount). Face fields of a
 * property group whose flag is off are left as the array held them, and
 * nothing is written past the count. */
int32_t QOR_GetFaces(QorHandle handle, int32_t* count, FaceResult* faces);
int32_t QOR_GetBodies(QorHandle handle, int32_t* count, BodyResult* bodies);

/* Settings. Each applies to one module handle with that module's bounds:
 *   tracking retry count         0 to 300, default 2
 *   tracking steadiness          0 to 100 each (position, size), default 30, 30
 *   tracking match limit         -1 (off) or 0 to 10000 each (position, size),
 *                                default -1, -1 (see below)
 *   tracking lost-show count     -1 (every lost object shown) or 0 to 300,
 *                                default -1 (see below)
 *   tracking newcomers first     0 (off) or 1, default 0 (see below)
 *   property threshold           0 to 1000, default 300
 *   property angle window        each -90 to 90, max not below min,
 *                                default udMin -15, udMax 20, lrMin -30, lrMax 30
 *   property frame count         1 to 20, default 5
 *   recognition threshold        0 to 1000, default 300
 *   recognition angle window     as the property window, same default
 *   recognition frame count      0 to 20, default 5
 *   recognition minimum ratio    0 to 100 percent, default 60
 * A setting takes effect at the next QOR_Execute; a refused one stores
 * nothing. Getters write nothing unless every pointer is non-NULL. */
int32_t QOR_SetTrRetryCount(QorHandle handle, int32_t retryCount);
int32_t QOR_GetTrRetryCount(QorHandle handle, int32_t* retryCount);
int32_t QOR_SetTrSteadinessParam(QorHandle handle, int32_t positionPercent,
                                 int32_t sizePercent);
int32_t QOR_GetTrSteadinessParam(QorHandle handle, int32_t* positionPercent,
                                 int32_t* sizePercent);
/* The tracking match limit (QOR_Tr_SetMatchLimit in qor_tracking.h). Off by
 * default: a leftover detection then inherits any leftover identifier,
 * however far away, which is harmless for one person and hands identities
 * from one person to another when several are in view. With a limit, a
 * previous object and a detection that moved by more than positionPercent of
 * the previous size, or changed size by more than sizePercent, are never
 * matched: the object goes lost and the detection gets a new identifier.
 * Faces and bodies alike; QOR_ClearFrameResults keeps the setting. */
int32_t QOR_SetTrMatchLimit(QorHandle handle, int32_t positionPercent, int32_t sizePercent);
int32_t QOR_GetTrMatchLimit(QorHandle handle, int32_t* positionPercent, int32_t* sizePercent);
/* A match limit at or below the steadiness percentages turns every release of
 * a dead band into a new identifier (qor_tracking.h): a limit belongs with a
 * smaller dead band.
 *
 * The lost-show count (QOR_Tr_SetLostShowCount in qor_tracking.h). -1 (the
 * default) reports an object kept while lost in every frame it is kept;
 * 0 to 300 reports it only while it has been missing for at most that many
 * frames (0: detected objects only). A hidden object is still tracked and
 * stabilised: it keeps its identifier, and a face its held age, gender and
 * recognised user, which it reports again the moment it is detected under
 * its identifier. QOR_GetFaces and QOR_GetBodies leave it out, the rest in
 * the same order and packed to the front, the count saying how many; which
 * ones are hidden is decided by QOR_Execute with the value then in force.
 * Under a match limit a person who walked on already has a new identifier,
 * so the kept object is a box where nobody is: a host with long retry counts
 * sets a small count (1, say).
 *
 * Newcomers first (QOR_Tr_SetNewBeforeLost in qor_tracking.h), 0 (the
 * default) or 1. With 1, when the face or body list is full of objects kept
 * while lost, the one lost longest gives its place to a new detection, so
 * that every person in view is tracked and gets face results, at the price
 * of an identity the lost object might have recovered. It acts only under a
 * match limit, where a full list of lost objects can otherwise leave a person
 * in front of the module without identifier until they expire.
 *
 * For several people in view: retry 20, steadiness 0, match limit 20/20,
 * lost-show count 1 and newcomers first. Both settings apply to faces and
 * bodies alike, are refused with QOR_ERR_VALUE outside their ranges and
 * survive QOR_ClearFrameResults. */
int32_t QOR_SetTrLostShowCount(QorHandle handle, int32_t frames);
int32_t QOR_GetTrLostShowCount(QorHandle handle, int32_t* frames);
int32_t QOR_SetTrNewBeforeLost(QorHandle handle, int32_t on);
int32_t QOR_GetTrNewBeforeLost(QorHandle handle, int32_t* on);
int32_t QOR_SetPeThresholdUse(QorHandle handle, int32_t threshold);
int32_t QOR_GetPeThresholdUse(QorHandle handle, int32_t* threshold);
int32_t QOR_SetPeAngleUse(QorHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                          int32_t lrMax);
int32_t QOR_GetPeAngleUse(QorHandle handle, int32_t* udMin, int32_t* udMax, int32_t* lrMin,
                          int32_t* lrMax);
int32_t QOR_SetPeCompleteFrameCount(QorHandle handle, int32_t frameCount);
int32_t QOR_GetPeCompleteFrameCount(QorHandle handle, int32_t* frameCount);
int32_t QOR_SetFrThresholdUse(QorHandle handle, int32_t threshold);
int32_t QOR_GetFrThresholdUse(QorHandle handle, int32_t* threshold);
int32_t QOR_SetFrAngleUse(QorHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                          int32_t lrMax);
int32_t QOR_GetFrAngleUse(QorHandle handle, int32_t* udMin, int32_t* udMax, int32_t* lrMin,
                          int32_t* lrMax);
int32_t QOR_SetFrCompleteFrameCount(QorHandle handle, int32_t frameCount);
int32_t QOR_GetFrCompleteFrameCount(QorHandle handle, int32_t* frameCount);
int32_t QOR_SetFrMinRatio(QorHandle handle, int32_t ratioPercent);
int32_t QOR_GetFrMinRatio(QorHandle handle, int32_t* ratioPercent);

/* 1 when every value that the flags make relevant is in range, else 0; reads
 * only, never writes. Checked group by group, first failure ends: bodies
 * (bodyTracking: count 0 to 35, x and y 0 to 8191, size 20 to 8192,
 * confidence 0 to 1000), faces (faceTracking: the same), then, for each face,
 * direction (any face property: angles -180 to 179, dirConfidence 0 to 1000),
 * age, gender, gaze, blink, expression and recognition (each under its flag;
 * these accept QOR_NO_VALUE in place of a value). With a face property on,
 * a faceCount outside 0 to 35 is invalid even when faceTracking is off.
 * Either pointer NULL: 0. */
int32_t QOR_IsValidValue(const FrameResult* frame, const ExecuteFlags* flags);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QOR_API_H */
