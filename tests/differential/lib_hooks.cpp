// See lib_hooks.h. The link wraps QOR_Tr_CreateHandle (CMakeLists.txt).
#include "lib_hooks.h"

#include "../../libqor/tracking/tr_handle.h"

namespace {
// Remembers the handle from the latest wrapped create call, so that a test can fetch it and
// overwrite its id counters.
TrackingHandle g_lastTracking = nullptr;
}  // namespace

extern "C" {
TrackingHandle __real_QOR_Tr_CreateHandle(const ExecuteFlags* flags, int32_t maxDetectCount,
                                          int32_t maxTrackCount);

TrackingHandle __wrap_QOR_Tr_CreateHandle(const ExecuteFlags* flags, int32_t maxDetectCount,
                                          int32_t maxTrackCount) {
  // A null result is stored too and replaces the earlier handle.
  g_lastTracking = __real_QOR_Tr_CreateHandle(flags, maxDetectCount, maxTrackCount);
  return g_lastTracking;
}
}  // extern "C"

TrackingHandle LibLastTrackingHandle() { return g_lastTracking; }

// Writes straight into the handle, which must be non-null and still alive.
void LibSetNextIds(TrackingHandle handle, int32_t nextFaceId, int32_t nextBodyId) {
  handle->nextFaceId = nextFaceId;
  handle->nextBodyId = nextBodyId;
}
