// The stabiliser behind the public API: creation and release of a context,
// the frame pipeline, and the settings forwarded to the module handles.
#include "qor_handle.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "face_info.h"
#include "make_result.h"
#include "qor_flags.h"
#include "qor_property.h"
#include "qor_recognition.h"
#include "qor_tracking.h"
#include "tracking_objects.h"
#include "ref_handles.h"

namespace qor_ref {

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

}  // namespace

struct QorHandleRec {
  void* workspace;
  ExecuteFlags flags;  // working flags, fixed for the handle's life
  TrackingHandle tracking;
  PropertyHandle property;
  RecognitionHandle recognition;

  FrameResult* frame;  // the last accepted frame (a copy)
  FaceRecord* faceList;
  TrackingObject* faceObjects;
  TrackingObject* bodyObjects;
  int32_t faceTrackingCount;
  int32_t bodyTrackingCount;
  // Whether each entry of the two tracked lists is reported: its retry
  // counter within the tracker's lost-show count at the last Execute.
  bool faceReported[kTrackCapacity];
  bool bodyReported[kTrackCapacity];
  int32_t faceRetry[kTrackCapacity];
  int32_t bodyRetry[kTrackCapacity];

  TrSource source;
  TrResult faceResult;
  TrResult bodyResult;
  PeInfoList peInfo;
  PeResultList peResult;
  FrInfoList frInfo;
  FrResultList frResult;
};

namespace {

size_t AlignUp(size_t offset, size_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

// Reserves `count` objects of T at the next suitably aligned offset; with a
// null base it only measures.
template <typename T>
T* Carve(unsigned char* base, size_t* offset, int32_t count) {
  *offset = AlignUp(*offset, alignof(T));
  T* region = base != nullptr ? static_cast<T*>(static_cast<void*>(base + *offset)) : nullptr;
  *offset += sizeof(T) * static_cast<size_t>(count);
  return region;
}

// The workspace, region by region. Measuring (base null) and carving walk the
// same code, so the size always matches the carving.
size_t LayOutWorkspace(QorHandleRec* h, unsigned char* base) {
  size_t offset = 0;
  FrameResult* frame = Carve<FrameResult>(base, &offset, 1);
  FaceRecord* faceList = Carve<FaceRecord>(base, &offset, kFaceListCapacity);
  TrackingObject* faceObjects = Carve<TrackingObject>(base, &offset, kTrackCapacity);
  TrackingObject* bodyObjects = Carve<TrackingObject>(base, &offset, kTrackCapacity);
  TrDetection* faceDetections = Carve<TrDetection>(base, &offset, QOR_MAX_FACES);
  TrDetection* bodyDetections = Carve<TrDetection>(base, &offset, QOR_MAX_BODIES);
  TrackingObject* faceTracked = Carve<TrackingObject>(base, &offset, kTrackCapacity);
  TrackingObject* bodyTracked = Carve<TrackingObject>(base, &offset, kTrackCapacity);
  PeInfo* peInfo = Carve<PeInfo>(base, &offset, kTrackCapacity);
  PeResult* peResult = Carve<PeResult>(base, &offset, kTrackCapacity);
  FrInfo* frInfo = Carve<FrInfo>(base, &offset, kTrackCapacity);
  FrResult* frResult = Carve<FrResult>(base, &offset, kTrackCapacity);
  if (h != nullptr) {
    h->frame = frame;
    h->faceList = faceList;
    h->faceObjects = faceObjects;
    h->bodyObjects = bodyObjects;
    h->source.faces = faceDetections;
    h->source.bodies = bodyDetections;
    h->faceResult.entries = faceTracked;
    h->bodyResult.entries = bodyTracked;
    h->peInfo.entries = peInfo;
    h->peResult.entries = peResult;
    h->frInfo.entries = frInfo;
    h->frResult.entries = frResult;
  }
  return offset;
}

// Every property follows faces by tracking identifier and selects its samples
// by the face direction, so any face property needs both.
ExecuteFlags WorkingFlags(const ExecuteFlags* flags) {
  ExecuteFlags working = *flags;
  if (FlagOn(flags->gender) || FlagOn(flags->age) || FlagOn(flags->recognition) ||
      FlagOn(flags->expression) || FlagOn(flags->gaze) || FlagOn(flags->blink)) {
    working.direction = 1;
    working.faceTracking = 1;
  }
  return working;
}

// Clears every place of the face list in every group, so that no field is
// ever read uninitialised, whatever the flags.
void ResetFaceList(QorHandleRec* h) {
  const ExecuteFlags all = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  FrameFaceList empty;
  empty.faceCount = 0;
  SetFaceObject(&empty, h->faceList, &all, kFaceListCapacity);
  h->faceTrackingCount = 0;
  h->bodyTrackingCount = 0;
}

void ReleaseHandle(QorHandleRec* h) {
  if (h->recognition != nullptr) FrDeleteHandle(h->recognition);
  if (h->property != nullptr) PeDeleteHandle(h->property);
  if (h->tracking != nullptr) TrDeleteHandle(h->tracking);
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
  memset(h, 0, sizeof(*h));
  h->flags = WorkingFlags(flags);

  h->workspace = malloc(LayOutWorkspace(nullptr, nullptr));
  if (h->workspace == nullptr) {
    ReleaseHandle(h);
    return nullptr;
  }
  LayOutWorkspace(h, static_cast<unsigned char*>(h->workspace));

  h->tracking = TrCreateHandle(&h->flags, QOR_MAX_DETECTIONS, kTrackCapacity);
  if (h->tracking != nullptr) h->property = PeCreateHandle(&h->flags, kTrackCapacity);
  if (h->property != nullptr) h->recognition = FrCreateHandle(kTrackCapacity);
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
  if (IsValidValue(frame, &handle->flags) != 1) return QOR_ERR_VALUE;
  // A copy, so the host may reuse its record at once.
  memcpy(handle->frame, frame, sizeof(*frame));
  return QOR_OK;
}

int32_t Clear(QorHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  TrClear(handle->tracking);
  PeClear(handle->property);
  FrClear(handle->recognition);
  ResetFaceList(handle);
  return QOR_OK;
}

namespace {

// Detections into the tracker, the tracked lists back, and their
// identifiers onto the face records.
int32_t TrackFrame(QorHandleRec* h) {
  const ExecuteFlags* flags = &h->flags;
  const FrameResult* frame = h->frame;
  if (FlagOn(flags->faceTracking)) {
    SetFaceObject(&frame->faces, h->faceList, flags, kFaceListCapacity);
    SetTrackingObjectFace(&frame->faces, h->faceObjects);
    SetSrcTrFace(frame->faces.faceCount, h->faceObjects, &h->source);
  }
  if (FlagOn(flags->bodyTracking)) {
    SetTrackingObjectBody(&frame->bodies, h->bodyObjects);
    SetSrcTrBody(frame->bodies.bodyCount, h->bodyObjects, &h->source);
  }
  int32_t rc = TrSetDetect(h->tracking, &h->source);
  if (rc == QOR_OK) rc = TrExecute(h->tracking);
  if (rc != QOR_OK) return rc;
  // The face records come from the tracker's whole list, lost objects beyond
  // the show count included; they are only left out of the results.
  TrTrackedList(h->tracking, true, &h->faceResult, h->faceRetry);
  TrTrackedList(h->tracking, false, &h->bodyResult, h->bodyRetry);
  // -1 shows every entry.
  int32_t show = -1;
  TrGetLostShowCount(h->tracking, &show);
  for (int32_t i = 0; i < h->faceResult.count; ++i) {
    h->faceReported[i] = show == -1 || h->faceRetry[i] <= show;
  }
  for (int32_t i = 0; i < h->bodyResult.count; ++i) {
    h->bodyReported[i] = show == -1 || h->bodyRetry[i] <= show;
  }
  SetTrackingInfoToFace(&h->faceResult, &h->faceTrackingCount, h->faceObjects);
  SetTrackingInfoToBody(&h->bodyResult, &h->bodyTrackingCount, h->bodyObjects);
  SetTrackingIDToFace(h->faceTrackingCount, kFaceListCapacity, h->faceObjects, h->faceList,
                      flags);
  return QOR_OK;
}

int32_t StabiliseProperties(QorHandleRec* h) {
  SetFaceToPeInfo(h->faceTrackingCount, h->faceList, &h->peInfo);
  int32_t rc = PeSetDetect(h->property, &h->peInfo);
  if (rc == QOR_OK) rc = PeExecute(h->property);
  if (rc == QOR_OK) rc = PeGetResult(h->property, &h->peResult);
  return rc;
}

int32_t StabiliseRecognition(QorHandleRec* h) {
  SetFaceToFrInfo(h->faceTrackingCount, h->faceList, &h->frInfo);
  int32_t rc = FrSetDetect(h->recognition, &h->frInfo);
  if (rc == QOR_OK) rc = FrExecute(h->recognition);
  if (rc == QOR_OK) rc = FrGetResult(h->recognition, &h->frResult);
  return rc;
}

}  // namespace

int32_t Execute(QorHandle handle) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  const ExecuteFlags* flags = &handle->flags;
  int32_t rc = TrackFrame(handle);
  if (rc != QOR_OK) return rc;

  const bool properties = AnyFaceProperty(flags);
  const bool recognition = FlagOn(flags->recognition);
  if (properties) rc = StabiliseProperties(handle);
  // Both inputs are made before any result is written back: the property
  // module reports its direction with confidence -1, which the recognition
  // module refuses, so the recognition input must carry the direction the
  // camera module reported.
  if (rc == QOR_OK && recognition) rc = StabiliseRecognition(handle);
  if (rc != QOR_OK) return rc;

  const int32_t count = handle->faceTrackingCount;
  if (properties) SetPeInfoToFace(count, &handle->peResult, handle->faceList, flags);
  if (recognition) SetFrInfoToFace(count, &handle->frResult, handle->faceList);
  return QOR_OK;
}

int32_t GetFaces(QorHandle handle, int32_t* count, FaceResult* faces) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (count == nullptr || faces == nullptr) return QOR_ERR_VALUE;
  SetFaceToResult(handle->faceTrackingCount, handle->faceObjects, handle->faceList, faces,
                  &handle->flags, handle->faceReported);
  int32_t reported = 0;
  for (int32_t i = 0; i < handle->faceTrackingCount; ++i) {
    if (handle->faceReported[i]) ++reported;
  }
  *count = reported;
  return QOR_OK;
}

int32_t GetBodies(QorHandle handle, int32_t* count, BodyResult* bodies) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  if (count == nullptr || bodies == nullptr) return QOR_ERR_VALUE;
  SetBodyToResult(handle->bodyTrackingCount, handle->bodyObjects, bodies, handle->bodyReported);
  int32_t reported = 0;
  for (int32_t i = 0; i < handle->bodyTrackingCount; ++i) {
    if (handle->bodyReported[i]) ++reported;
  }
  *count = reported;
  return QOR_OK;
}

// Settings: each goes to the module handle that owns it, so the module's
// bounds and codes are what the host sees. The null handle is caught here,
// since the module would see only a member of it.

int32_t SetTrackingRetryCount(QorHandle handle, int32_t retryCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return TrSetRetryCount(handle->tracking, retryCount);
}

int32_t GetTrackingRetryCount(QorHandle handle, int32_t* retryCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return TrGetRetryCount(handle->tracking, retryCount);
}

int32_t SetTrackingSteadinessParam(QorHandle handle, int32_t positionPercent,
                                   int32_t sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return TrSetStedinessParam(handle->tracking, positionPercent, sizePercent);
}

int32_t GetTrackingSteadinessParam(QorHandle handle, int32_t* positionPercent,
                                   int32_t* sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return TrGetStedinessParam(handle->tracking, positionPercent, sizePercent);
}

int32_t SetTrackingMatchLimit(QorHandle handle, int32_t positionPercent, int32_t sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return TrSetMatchLimit(handle->tracking, positionPercent, sizePercent);
}

int32_t GetTrackingMatchLimit(QorHandle handle, int32_t* positionPercent, int32_t* sizePercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return TrGetMatchLimit(handle->tracking, positionPercent, sizePercent);
}

int32_t SetTrackingLostShowCount(QorHandle handle, int32_t frames) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return TrSetLostShowCount(handle->tracking, frames);
}

int32_t GetTrackingLostShowCount(QorHandle handle, int32_t* frames) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return TrGetLostShowCount(handle->tracking, frames);
}

int32_t SetTrackingNewBeforeLost(QorHandle handle, int32_t on) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return TrSetNewBeforeLost(handle->tracking, on);
}

int32_t GetTrackingNewBeforeLost(QorHandle handle, int32_t* on) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return TrGetNewBeforeLost(handle->tracking, on);
}

int32_t SetPropertyThreshold(QorHandle handle, int32_t threshold) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return PeSetFaceDirThreshold(handle->property, threshold);
}

int32_t GetPropertyThreshold(QorHandle handle, int32_t* threshold) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return PeGetFaceDirThreshold(handle->property, threshold);
}

int32_t SetPropertyAngle(QorHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                         int32_t lrMax) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return PeSetFaceDirMinMax(handle->property, udMin, udMax, lrMin, lrMax);
}

int32_t GetPropertyAngle(QorHandle handle, int32_t* udMin, int32_t* udMax, int32_t* lrMin,
                         int32_t* lrMax) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return PeGetFaceDirMinMax(handle->property, udMin, udMax, lrMin, lrMax);
}

int32_t SetPropertyFrameCount(QorHandle handle, int32_t frameCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return PeSetFrameCount(handle->property, frameCount);
}

int32_t GetPropertyFrameCount(QorHandle handle, int32_t* frameCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return PeGetFrameCount(handle->property, frameCount);
}

int32_t SetRecognitionThreshold(QorHandle handle, int32_t threshold) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return FrSetFaceDirThreshold(handle->recognition, threshold);
}

int32_t GetRecognitionThreshold(QorHandle handle, int32_t* threshold) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return FrGetFaceDirThreshold(handle->recognition, threshold);
}

int32_t SetRecognitionAngle(QorHandle handle, int32_t udMin, int32_t udMax, int32_t lrMin,
                            int32_t lrMax) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return FrSetFaceDirMinMax(handle->recognition, udMin, udMax, lrMin, lrMax);
}

int32_t GetRecognitionAngle(QorHandle handle, int32_t* udMin, int32_t* udMax, int32_t* lrMin,
                            int32_t* lrMax) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return FrGetFaceDirMinMax(handle->recognition, udMin, udMax, lrMin, lrMax);
}

int32_t SetRecognitionFrameCount(QorHandle handle, int32_t frameCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return FrSetFrameCount(handle->recognition, frameCount);
}

int32_t GetRecognitionFrameCount(QorHandle handle, int32_t* frameCount) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return FrGetFrameCount(handle->recognition, frameCount);
}

int32_t SetRecognitionRatio(QorHandle handle, int32_t ratioPercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return FrSetMinRatio(handle->recognition, ratioPercent);
}

int32_t GetRecognitionRatio(QorHandle handle, int32_t* ratioPercent) {
  if (handle == nullptr) return QOR_ERR_HANDLE;
  return FrGetMinRatio(handle->recognition, ratioPercent);
}

}  // namespace qor_ref

namespace qor_ref {

TrackingHandle TrackingOf(QorHandle handle) { return handle->tracking; }

}  // namespace qor_ref
