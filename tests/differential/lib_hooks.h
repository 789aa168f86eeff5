// White-box access to the library's tracking handles: the counters that
// number new objects. Used to bring a stream near the counter's wrap, which a
// real stream reaches only after 2^31 new objects.
#pragma once

#include <stdint.h>

#include "qor_tracking.h"

// The tracking handle made by the latest QOR_Tr_CreateHandle call, including
// the one inside QOR_CreateHandle; null before any.
TrackingHandle LibLastTrackingHandle();
void LibSetNextIds(TrackingHandle handle, int32_t nextFaceId, int32_t nextBodyId);
