// Reading ExecuteFlags inside the stabilisation core.
#ifndef QOR_CORE_QOR_FLAGS_H
#define QOR_CORE_QOR_FLAGS_H

#include "qor_common.h"
#include "qor_types.h"

namespace qor {

// The seven face groups of ExecuteFlags, read once: a conversion that writes
// records word by word would otherwise read the flags again after each store,
// since both are int32.
struct FaceGroups {
#define QOR_GROUP_BOOL(flag, faceFirst, faceWords, peFirst, peWords) bool flag;
  QOR_PROPERTY_GROUPS(QOR_GROUP_BOOL)
#undef QOR_GROUP_BOOL
};

inline FaceGroups GroupsOf(const ExecuteFlags* flags) {
  FaceGroups g;
#define QOR_GROUP_READ(flag, faceFirst, faceWords, peFirst, peWords) g.flag = FlagOn(flags->flag);
  QOR_PROPERTY_GROUPS(QOR_GROUP_READ)
#undef QOR_GROUP_READ
  return g;
}

}  // namespace qor

#endif  // QOR_CORE_QOR_FLAGS_H
