// pe_check.cpp - value check of one frame of property input.
#include <stdint.h>

#include "qor_common.h"
#include "qor_property.h"

namespace qor {

// The property module's entries carry no recognition words.
template <>
bool BadGroupValues(const PeInfo&, group::recognition) {
  return false;
}

namespace {

// The direction of every entry under any property group, then each group's
// own values under its flag.
bool IsValidEntry(const PeInfo& e, const FaceGroups& g, bool anyProperty) {
  return !(anyProperty && BadEntryDirection(e)) && !BadEnabledGroups(e, g);
}

}  // namespace

}  // namespace qor

extern "C" {

int32_t QOR_PeIsValidValue(const PeInfoList* list, const ExecuteFlags* flags) {
  if (list == nullptr || flags == nullptr) return 0;
  // Entries are read below; a list claiming faces without an array is refused
  // rather than read through NULL.
  if (list->count > 0 && list->entries == nullptr) return 0;
  const qor::FaceGroups groups = qor::GroupsOf(flags);
  const bool anyProperty = qor::AnyFaceProperty(flags);
  for (int32_t i = 0; i < list->count; ++i) {
    if (!qor::IsValidEntry(list->entries[i], groups, anyProperty)) return 0;
  }
  return 1;
}

}  // extern "C"
