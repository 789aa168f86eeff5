// Reading ExecuteFlags inside the stabilisation core: FlagOn, AnyFaceProperty
// and the decoded FaceGroups of qor_common.h.
#ifndef QOR_CORE_QOR_FLAGS_H
#define QOR_CORE_QOR_FLAGS_H

#include "qor_common.h"
#include "qor_types.h"

#endif  // QOR_CORE_QOR_FLAGS_H
