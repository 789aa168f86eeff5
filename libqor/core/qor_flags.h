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
  bool gender;
  bool age;
  bool recognition;
  bool expression;
  bool gaze;
  bool direction;
  bool blink;
};

inline FaceGroups GroupsOf(const ExecuteFlags* flags) {
  return FaceGroups{FlagOn(flags->gender),     FlagOn(flags->age),  FlagOn(flags->recognition),
                    FlagOn(flags->expression), FlagOn(flags->gaze), FlagOn(flags->direction),
                    FlagOn(flags->blink)};
}

}  // namespace qor

#endif  // QOR_CORE_QOR_FLAGS_H
