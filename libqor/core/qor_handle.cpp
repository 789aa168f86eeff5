// The stabiliser behind the public API: creation and release of a context,
// the frame pipeline, and the settings forwarded to the module handles.
#include "qor_handle.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "face_info.h"
#include "fr_handle.h"
#include "make_result.h"
#include "pe_handle.h"
#include "qor_common.h"
#include "qor_property.h"
#include "qor_recognition.h"
#include "qor_tracking.h"
#include "tr_handle.h"
#include "tracking_objects.h"

// The last accepted frame, laid out as FrameResult so that each copy from
// the host's record keeps its alignment, with the bodies as the tracker's
// detections: they are read only by the tracker, which takes them from here
// (the source's body array).
struct FrameCopy {
  int32_t bodyCount;  // its place only: the source holds the count
  TrDetection body[QOR_MAX_BODIES];
  FrameFaceList faces;
};
static_assert(sizeof(FrameCopy) == sizeof(FrameResult) &&
                  offsetof(FrameCopy, body) == offsetof(FrameResult, bodies.body) &&
                  offsetof(FrameCopy, faces) == offsetof(FrameResult, faces),
              "the frame's copy is laid out as the frame");

// The handle record stays in the global namespace: the public header names
// it as the opaque QorHandle.
struct QorHandleRec {
  void* workspace;
  ExecuteFlags flags;  // working flags, fixed for the handle's life
  TrackingHandle tracking;
  PropertyHandle property;
  RecognitionHandle recognition;

  FrameCopy* frame;  // the last accepted frame (a copy of what Execute reads)
  qor::FaceRecord* faceList;
  // Leading places of the face list that may differ from a cleared record;
  // every place behind them is cleared.
  int32_t faceListUsed;
  // No two tracked faces share an identifier. The tracker issues identifiers
  // one by one from 0 and wraps to 0 only after INT32_MAX; until a face has
  // carried INT32_MAX since the last Clear, every identifier is issued once.
  bool faceIdsDistinct;
  // The tracked lists of the last Execute: the tracker's own result entries,
  // read in place up to their counts (the tracker runs only in Execute).
  const TrackingObject* faceObjects;
  const TrackingObject* bodyObjects;
  int32_t faceTrackingCount;
  int32_t bodyTrackingCount;

  TrSource source;
  PeInfoList peInfo;
  FrInfoList frInfo;
  // The modules' own result lists of the last Execute, read in place by
  // GetFaces; null until an Execute has run to its end.
  qor::StabilisedLists stabilised;
};

namespace qor {

namespace {

// Every module handle and every list sized by them holds this many objects.
// It must be at least QOR_MAX_FACES so that no detection of a full frame is
// dropped, and the face list, the tracking result arrays and the property and
// recognition lists all share it, so none of them can overflow another.
constexpr int32_t kTrackCapacity = QOR_MAX_FACES;
// The face list holds a full frame and one record per tracked object.
constexpr int32_t kFaceListCapacity = QOR_MAX_FACES;
static_assert(kFaceListCapacity >= QOR_MAX_FACES && kFaceListCapacity >= kTrackCapacity,
              "the face list must hold a full frame and a full tracking list");
static_assert(kTrackCapacity >= QOR_MAX_FACES && kTrackCapacity >= QOR_MAX_BODIES,
              "the tracker must keep every detection of a full frame");

// The workspace, region by region. Measuring (no block) and carving walk the
// same code, so the size always matches the carving.
size_t LayOutWorkspace(QorHandleRec* h, void* block) {
  WorkspaceCarver c(block);
  FrameCopy* frame = c.Carve<FrameCopy>(1);
  FaceRecord* faceList = c.Carve<FaceRecord>(kFaceListCapacity);
  TrDetection* faceDetections = c.Carve<TrDetection>(QOR_MAX_FACES);
  PeInfo* peInfo = c.Carve<PeInfo>(kTrackCapacity);
  FrInfo* frInfo = c.Carve<FrInfo>(kTrackCapacity);
  if (c.Carving()) {
    h->frame = frame;
    h->source.bodies = frame->body;
    h->faceList = faceList;
    h->source.faces = faceDetections;
    h->peInfo.entries = peInfo;
    h->frInfo.entries = frInfo;
  }
  return c.Used();
}

// Every property group but the direction itself follows faces by tracking
// identifier and selects its samples by the face direction, so it needs both.
ExecuteFlags WorkingFlags(const ExecuteFlags* flags) {
  ExecuteFlags working = *flags;
  ExecuteFlags needDirection = *flags;
  needDirection.direction = 0;
  if (AnyFaceProperty(&needDirection)) {
    working.direction = 1;
    working.faceTracking = 1;
  }
  return working;
}

// Clears every place of the face list in every group, so that no field is
// ever read uninitialised, whatever the flags.
void ResetFaceList(QorHandleRec* h) {
  const ExecuteFlags all = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // In place: an empty frame's list to convert would be a 3 KB local.
  ClearFaceList(h->faceList, &all, 0, kFaceListCapacity);
  h->faceListUsed = 0;
  h->faceTrackingCount = 0;
  h->bodyTrackingCount = 0;
  h->faceIdsDistinct = true;
  h->stabilised = StabilisedLists{nullptr, nullptr};
}

// The first count entries of a list; an empty list costs no call.
template <typename Entry>
void CopyEntries(Entry* dst, const Entry* src, int32_t count) {
  if (count > 0) memcpy(dst, src, sizeof(Entry) * static_cast<size_t>(count));
}

void ReleaseHandle(QorHandleRec* h) {
  if (h->recognition != nullptr) QOR_Fr_DeleteHandle(h->recognition);
  if (h->property != nullptr) QOR_Pe_DeleteHandle(h->property);
  if (h->tracking != nullptr) QOR_Tr_DeleteHandle(h->tracking);
  free(h->workspace);
  free(h);
}

}  // namespace

int32_t GetVersion(int32_t* major, int32_t* minor) {
  if (major == nullptr || minor == nullptr) return QOR_ERR_VALUE;
  *major = QOR_VERSION_MAJOR;
  *minor = QOR_VERSION_MINOR;
  return QOR_OK;
}

QorHandle CreateHandle(const ExecuteFlags* flags) {
  if (flags == nullptr) return nullptr;
  QorHandleRec* h = static_cast<QorHandleRec*>(malloc(sizeof(QorHandleRec)));
  if (h == nullptr) return nullptr;
  *h = QorHandleRec{};
  h->flags = WorkingFlags(flags);

  h->workspace = malloc(LayOutWorkspace(nullptr, nullptr));
  if (h->workspace == nullptr) {
    ReleaseHandle(h);
    return nullptr;
  }
  LayOutWorkspace(h, h->workspace);

  h->tracking = QOR_Tr_CreateHandle(&h->flags, QOR_MAX_DETECTIONS, kTrackCapacity);
  if (h->tracking != nullptr) h->property = QOR_Pe_CreateHandle(&h->flags, kTrackCapacity);
  if (h->property != nullptr) h->recognition = QOR_Fr_CreateHandle(kTrackCapacity);
  if (h->recognition == nullptr) {
    ReleaseHandle(h);
    return nullptr;
  }

  // Until a frame is accepted, Execute works on an empty one.
  memset(h->frame, 0, sizeof(*h->frame));
  ResetFaceList(h);
  return h;
}

int32_t DeleteHandle(QorHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  ReleaseHandle(handle);
  return QOR_OK;
}

int32_t SetFrameResult(QorHandle handle, const FrameResult* frame) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (frame == nullptr) return QOR_ERR_VALUE;
  const ExecuteFlags* flags = &handle->flags;
  if (QOR_IsValidValue(frame, flags) != 1) return QOR_ERR_VALUE;
  // A copy, so the host may reuse its record at once. Execute reads a list
  // only under its tracking flag, and then no entry beyond its count, which
  // the check has held to its range. The bodies are read only by the
  // tracker, so they go straight into its source.
  if (FlagOn(flags->bodyTracking)) {
    QOR_ASSERT(InRange(frame->bodies.bodyCount, 0, QOR_MAX_BODIES));
    SetSrcTrFrameBody(&frame->bodies, &handle->source);
  }
  if (FlagOn(flags->faceTracking)) {
    QOR_ASSERT(InRange(frame->faces.faceCount, 0, QOR_MAX_FACES));
    FrameFaceList* copy = &handle->frame->faces;
    CopyEntries(copy->face, frame->faces.face, frame->faces.faceCount);
    copy->faceCount = frame->faces.faceCount;
  }
  return QOR_OK;
}

int32_t Clear(QorHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  QOR_Tr_Clear(handle->tracking);
  QOR_Pe_Clear(handle->property);
  QOR_Fr_Clear(handle->recognition);
  ResetFaceList(handle);
  return QOR_OK;
}

namespace {

// Once a face carries INT32_MAX, the next new identifier wraps to 0 and may
// meet one still tracked: from then until Clear every look-up searches.
// A tracked identifier is 0 to INT32_MAX, so id + 1 has its sign bit set
// for INT32_MAX alone (any other value that set it would only make every
// look-up search, which finds the same records): one OR per face, one test.
void NoteFaceIdWrap(QorHandleRec* h) {
  if (!h->faceIdsDistinct) return;
  const TrackingObject* objects = h->faceObjects;
  uint32_t signs = 0;
  for (int32_t i = 0; i < h->faceTrackingCount; ++i) {
    signs |= static_cast<uint32_t>(objects[i].trackingId) + 1u;
  }
  if ((signs & 0x80000000u) != 0) h->faceIdsDistinct = false;
}

// Detections into the tracker, the tracked lists back, and their
// identifiers onto the face records.
int32_t TrackObjects(QorHandleRec* h) {
  const ExecuteFlags* flags = &h->flags;
  const FrameFaceList* frameFaces = &h->frame->faces;
  if (FlagOn(flags->faceTracking)) {
    // Places from faceListUsed on are cleared records already.
    QOR_ASSERT(InRange(h->faceListUsed, 0, kFaceListCapacity));
    SetFaceObject(frameFaces, h->faceList, flags, h->faceListUsed);
    h->faceListUsed = frameFaces->faceCount;
    SetSrcTrFrameFace(frameFaces, &h->source);
  }
  // The body half of the source is the accepted frame's (SetFrameResult).
  // The module calls below cannot fail from the API: the frame passed
  // QOR_IsValidValue under the same flags, its counts are within the
  // capacities the modules were created with, and every pointer is the
  // handle's own. The codes are passed on all the same, so that a module
  // that refuses its input stops the frame instead of leaving it half done.
  // The detections are the frame's positions, which QOR_IsValidValue held to
  // the ranges the tracker checks, so its value check is skipped; the
  // tracked lists are read in place, up to their counts.
  QOR_ASSERT(QOR_TrIsValidValue(&h->source, flags) == 1);
  int32_t rc = TrSetDetectUnchecked(h->tracking, &h->source);
  if (rc == QOR_OK) rc = QOR_Tr_Execute(h->tracking);
  if (rc != QOR_OK) return rc;
  const TrResult* faces = TrResultInPlace(h->tracking, true);
  const TrResult* bodies = TrResultInPlace(h->tracking, false);
  h->faceTrackingCount = faces->count;
  h->faceObjects = faces->entries;
  h->bodyTrackingCount = bodies->count;
  h->bodyObjects = bodies->entries;
  QOR_ASSERT(InRange(h->faceTrackingCount, 0, kFaceListCapacity));
  QOR_ASSERT(InRange(h->bodyTrackingCount, 0, kTrackCapacity));
  NoteFaceIdWrap(h);
  SetTrackingIDToFace(h->faceTrackingCount, kFaceListCapacity, h->faceObjects, h->faceList,
                      flags);
  // One record per tracking entry in front, cleared records behind them
  // (those of removed detections included).
  h->faceListUsed = h->faceTrackingCount;
  return QOR_OK;
}

// As in TrackObjects, the codes cannot be other than QOR_OK from the API:
// the inputs are made from validated frames and cleared records. So the
// modules' value checks are skipped: each word they check is, in a group
// whose flag is on, a frame value QOR_IsValidValue held to the same range
// or a cleared record's no value / no angle (the expression degree is the
// record's -1 or no value), and in a group whose flag is off the cleared
// value ResetFaceList left, which nothing under these flags overwrites.
int32_t StabiliseProperties(QorHandleRec* h) {
  SetFaceToPeInfo(h->faceTrackingCount, h->faceList, &h->peInfo);
  QOR_ASSERT(QOR_PeIsValidValue(&h->peInfo, &h->flags) == 1);
  int32_t rc = PeSetDetectUnchecked(h->property, &h->peInfo);
  if (rc == QOR_OK) rc = QOR_Pe_Execute(h->property);
  // Read in place: the module runs again only in the next Execute.
  if (rc == QOR_OK) h->stabilised.property = PeResultInPlace(h->property);
  return rc;
}

int32_t StabiliseRecognition(QorHandleRec* h) {
  SetFaceToFrInfo(h->faceTrackingCount, h->faceList, &h->frInfo);
  QOR_ASSERT(QOR_FrIsValidValue(&h->frInfo) == 1);
  int32_t rc = FrSetDetectUnchecked(h->recognition, &h->frInfo);
  if (rc == QOR_OK) rc = QOR_Fr_Execute(h->recognition);
  if (rc == QOR_OK) h->stabilised.recognition = FrResultInPlace(h->recognition);
  return rc;
}

}  // namespace

int32_t Execute(QorHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  const ExecuteFlags* flags = &handle->flags;
  // Execute fails only where a module refuses its input, which the
  // stabiliser's own inputs never make it do (see TrackObjects).
  int32_t rc = TrackObjects(handle);
  if (rc == QOR_OK) {
    const bool properties = AnyFaceProperty(flags);
    const bool recognition = FlagOn(flags->recognition);
    if (properties) rc = StabiliseProperties(handle);
    // Both inputs are made before any result is written back: the property
    // module reports its direction with confidence -1, which the recognition
    // module refuses, so the recognition input must carry the direction the
    // camera module reported.
    if (rc == QOR_OK && recognition) rc = StabiliseRecognition(handle);
  }
  // The results become the faces' only once the whole frame has run: a
  // frame that fails at any step leaves none. A frame that runs sets every
  // list its fixed flags select, so none is left from an earlier frame.
  if (rc != QOR_OK) {
    handle->stabilised = StabilisedLists{nullptr, nullptr};
    return rc;
  }
  // The results stay in the modules' lists: GetFaces reads each record's
  // groups from them (SetFaceToResult), the words that SetPeInfoToFace and
  // SetFrInfoToFace would copy into the face list, which nothing else reads
  // before the next frame rewrites it.
  return QOR_OK;
}

int32_t GetFaces(QorHandle handle, int32_t* count, FaceResult* faces) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (count == nullptr || faces == nullptr) return QOR_ERR_VALUE;
  // Entries the tracker hid (lost beyond its lost-show count) are tracked
  // and stabilised like every other one and only left out here. The
  // tracker's last execution is this handle's last Execute, and after Clear
  // the count is 0, so its marks fit the tracked list.
  const uint64_t hidden = TrHiddenMarks(handle->tracking, true);
  // Without marks every entry is shown, each at its own place.
  *count = SetShownFaceToResult(handle->faceTrackingCount, handle->faceObjects, handle->faceList,
                                faces, &handle->flags, handle->faceIdsDistinct, hidden,
                                handle->stabilised);
  return QOR_OK;
}

int32_t GetBodies(QorHandle handle, int32_t* count, BodyResult* bodies) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (count == nullptr || bodies == nullptr) return QOR_ERR_VALUE;
  const uint64_t hidden = TrHiddenMarks(handle->tracking, false);
  const int32_t n = handle->bodyTrackingCount;
  // Without marks a plain copy spares every body the test of its mark.
  if (hidden == 0) {
    SetBodyToResult(n, handle->bodyObjects, bodies);
    *count = n;
  } else {
    *count = SetShownBodyToResult(n, handle->bodyObjects, bodies, hidden);
  }
  return QOR_OK;
}

// Settings: each goes to the module handle that owns it, so the module's
// bounds and codes are what the host sees. The null handle is caught here,
// since the module would see only a member of it.

int32_t SetTrackingRetryCount(QorHandle handle, int32_t retryCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Tr_SetRetryCount(handle->tracking, retryCount);
}

int32_t GetTrackingRetryCount(QorHandle handle, int32_t* retryCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Tr_GetRetryCount(handle->tracking, retryCount);
}

int32_t SetTrackingSteadinessParam(QorHandle handle, int32_t positionPercent,
                                   int32_t sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Tr_SetStedinessParam(handle->tracking, positionPercent, sizePercent);
}

int32_t GetTrackingSteadinessParam(QorHandle handle, int32_t* positionPercent,
                                   int32_t* sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Tr_GetStedinessParam(handle->tracking, positionPercent, sizePercent);
}

int32_t SetTrackingMatchLimit(QorHandle handle, int32_t positionPercent, int32_t sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Tr_SetMatchLimit(handle->tracking, positionPercent, sizePercent);
}

int32_t GetTrackingMatchLimit(QorHandle handle, int32_t* positionPercent, int32_t* sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Tr_GetMatchLimit(handle->tracking, positionPercent, sizePercent);
}

int32_t SetTrackingLostShowCount(QorHandle handle, int32_t frames) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Tr_SetLostShowCount(handle->tracking, frames);
}

int32_t GetTrackingLostShowCount(QorHandle handle, int32_t* frames) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Tr_GetLostShowCount(handle->tracking, frames);
}

int32_t SetTrackingNewBeforeLost(QorHandle handle, int32_t on) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Tr_SetNewBeforeLost(handle->tracking, on);
}

int32_t GetTrackingNewBeforeLost(QorHandle handle, int32_t* on) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Tr_GetNewBeforeLost(handle->tracking, on);
}

int32_t SetPropertyThreshold(QorHandle handle, int32_t threshold) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Pe_SetFaceDirThreshold(handle->property, threshold);
}

int32_t GetPropertyThreshold(QorHandle handle, int32_t* threshold) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Pe_GetFaceDirThreshold(handle->property, threshold);
}

int32_t SetPropertyAngle(QorHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                         int32_t lrMax) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Pe_SetFaceDirMinMax(handle->property, udMin, udMax, lrMin, lrMax);
}

int32_t GetPropertyAngle(QorHandle handle, int32_t* udMin, int32_t* udMax, int32_t* lrMin,
                         int32_t* lrMax) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Pe_GetFaceDirMinMax(handle->property, udMin, udMax, lrMin, lrMax);
}

int32_t SetPropertyFrameCount(QorHandle handle, int32_t frameCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Pe_SetFrameCount(handle->property, frameCount);
}

int32_t GetPropertyFrameCount(QorHandle handle, int32_t* frameCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Pe_GetFrameCount(handle->property, frameCount);
}

int32_t SetRecognitionThreshold(QorHandle handle, int32_t threshold) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Fr_SetFaceDirThreshold(handle->recognition, threshold);
}

int32_t GetRecognitionThreshold(QorHandle handle, int32_t* threshold) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Fr_GetFaceDirThreshold(handle->recognition, threshold);
}

int32_t SetRecognitionAngle(QorHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                            int32_t lrMax) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Fr_SetFaceDirMinMax(handle->recognition, udMin, udMax, lrMin, lrMax);
}

int32_t GetRecognitionAngle(QorHandle handle, int32_t* udMin, int32_t* udMax, int32_t* lrMin,
                            int32_t* lrMax) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Fr_GetFaceDirMinMax(handle->recognition, udMin, udMax, lrMin, lrMax);
}

int32_t SetRecognitionFrameCount(QorHandle handle, int32_t frameCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Fr_SetFrameCount(handle->recognition, frameCount);
}

int32_t GetRecognitionFrameCount(QorHandle handle, int32_t* frameCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Fr_GetFrameCount(handle->recognition, frameCount);
}

int32_t SetRecognitionRatio(QorHandle handle, int32_t ratioPercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Fr_SetMinRatio(handle->recognition, ratioPercent);
}

int32_t GetRecognitionRatio(QorHandle handle, int32_t* ratioPercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return QOR_Fr_GetMinRatio(handle->recognition, ratioPercent);
}

}  // namespace qor
