/*
 * qor_tracking.h - the tracking module: identifiers for faces and bodies that
 * persist from frame to frame.
 *
 * A handle is two allocations made by QOR_Tr_CreateHandle (the handle record
 * and one workspace block) and released by QOR_Tr_DeleteHandle. No other call
 * allocates, and no call keeps a pointer to a caller's record: inputs are
 * copied in, results copied out.
 *
 * Every call but creation returns QOR_OK or the first failing check, in this
 * order: null handle (QOR_ERR_HANDLE), null pointer argument in argument
 * order (QOR_ERR_VALUE), value out of range (QOR_ERR_VALUE), more entries than
 * the handle's capacity (QOR_ERR_CAPACITY). A failing call changes nothing.
 *
 * Per frame: QOR_Tr_SetDetect, QOR_Tr_Execute, QOR_Tr_GetResult.
 *
 * Identifiers: faces and bodies each number their new objects 0, 1, 2, ...
 * After 2147483647 a counter continues at 0 (it never turns negative, since -1
 * means "no identifier"); at one new object per frame and 30 frames a second
 * that takes over two years.
 */
#ifndef QOR_TRACKING_H
#define QOR_TRACKING_H

#include "qor_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One detection handed to the tracker; fields as in FrameDetection. */
typedef struct TrDetection {
  int32_t x;
  int32_t y;
  int32_t size;
  int32_t confidence;
} TrDetection;

/* Input of one frame. The position of a detection in its array is its
 * detection index. A kind whose tracking flag is off is not read. */
typedef struct TrSource {
  int32_t faceCount;
  TrDetection* faces;
  int32_t bodyCount;
  TrDetection* bodies;
} TrSource;

/* One detected or tracked object. detectIndex is -1 for an object kept while
 * not detected in this frame; trackingId is -1 while none is assigned. */
typedef struct TrackingObject {
  int32_t detectIndex;
  int32_t trackingId;
  int32_t x;
  int32_t y;
  int32_t size;
  int32_t confidence;
} TrackingObject;

/* Output of one kind: entries must hold the handle's maxTrackCount objects. */
typedef struct TrResult {
  int32_t count;
  TrackingObject* entries;
} TrResult;

typedef struct TrackingHandleRec* TrackingHandle;

/* Creates a tracker for the kinds whose flags (faceTracking, bodyTracking)
 * are on. Returns NULL when flags is NULL, a capacity lies outside 1 to 35,
 * maxDetectCount exceeds maxTrackCount (a frame could then hold more
 * detections than a tracked list has room for), or memory runs out. */
TrackingHandle QOR_Tr_CreateHandle(const ExecuteFlags* flags, int32_t maxDetectCount,
                                   int32_t maxTrackCount);
int32_t QOR_Tr_DeleteHandle(TrackingHandle handle);
/* Copies this frame's detections of the enabled kinds. The source is judged
 * by QOR_TrIsValidValue against the handle's flags (QOR_ERR_VALUE), then an
 * enabled kind with more than maxDetectCount entries gives QOR_ERR_CAPACITY.
 * On failure the previous input stays. */
int32_t QOR_Tr_SetDetect(TrackingHandle handle, const TrSource* src);
/* Matches the input against the last tracked list (without a match limit,
 * QOR_Tr_SetMatchLimit, any leftover detection takes any leftover object
 * before a new identifier is issued). Without a new QOR_Tr_SetDetect it runs
 * on the last input again. */
int32_t QOR_Tr_Execute(TrackingHandle handle);
/* Copies the tracked lists out: count, the tracked objects (matched ones in
 * order of match quality, then those kept while lost, then new ones), and
 * filler entries (-1, -1, 0, 0, -1, -1) up to maxTrackCount, so each entries
 * array must hold maxTrackCount objects. Lost objects beyond the lost-show
 * count of the last QOR_Tr_Execute are left out (QOR_Tr_SetLostShowCount),
 * the rest keep their order and count says how many there are. An enabled
 * kind's output that is NULL or has NULL entries gives QOR_ERR_VALUE before
 * anything is written. An output whose kind is off is neither read nor
 * written and may be NULL. */
int32_t QOR_Tr_GetResult(TrackingHandle handle, TrResult* faces, TrResult* bodies);
/* Forgets all tracked objects and restarts identifiers at 0; settings, the
 * last input and the last results are kept. */
int32_t QOR_Tr_Clear(TrackingHandle handle);
/* Frames a lost object is kept beyond the next: 0 to 300, default 2. */
int32_t QOR_Tr_SetRetryCount(TrackingHandle handle, int32_t retryCount);
int32_t QOR_Tr_GetRetryCount(TrackingHandle handle, int32_t* retryCount);
/* Dead bands in percent of the last size: 0 to 100 each, default 30 each. */
int32_t QOR_Tr_SetStedinessParam(TrackingHandle handle, int32_t positionPercent,
                                 int32_t sizePercent);
int32_t QOR_Tr_GetStedinessParam(TrackingHandle handle, int32_t* positionPercent,
                                 int32_t* sizePercent);
/* Match limit, off by default (-1, -1). A pair of a previous object and a
 * detection that moved by more than positionPercent of the previous size, or
 * changed size by more than sizePercent of it, is never matched: the object
 * goes lost (and may return later under its own identifier) and the
 * detection, if nothing else takes it, gets a new identifier. Pairs within
 * the limits match exactly as without them. Without a limit any leftover
 * detection inherits any leftover identifier, however far away; with several
 * people in view a limit (50, 50, say) keeps one person's identifier from
 * passing to another. Each value is -1 (no limit) or 0 to 10000, else
 * QOR_ERR_VALUE and nothing changes. The limits apply to faces and bodies
 * alike and survive QOR_Tr_Clear. Under a limit the list can fill with
 * objects kept while lost (matched ones come first, then lost ones, then new
 * ones): a detection that finds no room gets no identifier until the lost
 * objects expire, so keep the retry count low with many objects in view, or
 * let newcomers come first (QOR_Tr_SetNewBeforeLost). */
int32_t QOR_Tr_SetMatchLimit(TrackingHandle handle, int32_t positionPercent,
                             int32_t sizePercent);
int32_t QOR_Tr_GetMatchLimit(TrackingHandle handle, int32_t* positionPercent,
                             int32_t* sizePercent);
/* A match limit at or below the steadiness percentages turns every release
 * of a dead band into a new identifier: the first detection beyond the band
 * is also beyond the limit, so the object goes lost and the detection starts
 * a new one (the replay tool counted 6,400 to 7,200 identifiers per run on a
 * synthetic scene). A limit belongs with a smaller dead band; for several
 * people in view, retry 20, steadiness 0, limit 20/20, lost-show count 1 and
 * newcomers first work well together. */

/* Lost-show count: how long an object kept while lost is reported. -1 (the
 * default) reports it in every frame it is kept, as the retry count says.
 * 0 to 300: it is reported only while its retry counter (frames since its
 * last detection) is at most frames, so 0 reports detected objects only and
 * 1 also the first frame after the last detection. A hidden object stays in
 * the list: it is matched, keeps its identifier and comes back under it when
 * detected again within the retry count, exactly as without the setting;
 * only QOR_Tr_GetResult leaves it out. Under a match limit a person who
 * walked on has already been given a new identifier, so the old object
 * stands reported where nobody is for all retry + 1 frames; a host that
 * wants long retry counts (to keep identities through occlusions) without
 * these ghost boxes sets a small count (1, say). Which objects are hidden is
 * decided by QOR_Tr_Execute with the value then in force; QOR_Tr_GetResult
 * hands out the same until the next execution, also after QOR_Tr_Clear.
 * Faces and bodies alike; outside -1 to 300 QOR_ERR_VALUE and nothing
 * changes; QOR_Tr_Clear keeps it. */
int32_t QOR_Tr_SetLostShowCount(TrackingHandle handle, int32_t frames);
int32_t QOR_Tr_GetLostShowCount(TrackingHandle handle, int32_t* frames);

/* Newcomers before lost objects, 0 (off, the default) or 1, else
 * QOR_ERR_VALUE and nothing changes. With 1, when the lost objects and the
 * detections left unmatched need more places than the matches leave in the
 * list (maxTrackCount), lost objects give up their places first - the one
 * lost longest first, among equal the one later in the list - until every
 * such detection has one; a lost object that leaves is gone as if it had
 * expired and its identifier is never used again. Without a match limit a
 * frame never has lost objects and unmatched detections at once, so the
 * setting acts only under a limit. It trades one thing for another: every
 * person in view is tracked (and gets face results) at once, at the price of
 * an identity that a lost object might have recovered. Turn it on with long
 * retry counts and several people in view. Faces and bodies alike;
 * QOR_Tr_Clear keeps it. */
int32_t QOR_Tr_SetNewBeforeLost(TrackingHandle handle, int32_t on);
int32_t QOR_Tr_GetNewBeforeLost(TrackingHandle handle, int32_t* on);

/* 1 when every count and detection of the enabled kinds is in range (count 0
 * to 35, x and y 0 to 8191, size 20 to 8192, confidence 0 to 1000), else 0.
 * Either pointer NULL: 0. A positive count with a NULL array: 0. A kind whose
 * flag is off is not looked at. */
int32_t QOR_TrIsValidValue(const TrSource* src, const ExecuteFlags* flags);

#ifdef __cplusplus
} /* extern "C" */
#endif

QOR_STATIC_ASSERT(sizeof(TrDetection) == 16, TrDetection_is_16_bytes);
QOR_STATIC_ASSERT(sizeof(TrackingObject) == 24, TrackingObject_is_24_bytes);

#endif /* QOR_TRACKING_H */
