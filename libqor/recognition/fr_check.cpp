// fr_check.cpp - the input check of the recognition module.
#include <stdint.h>

#include "qor_common.h"
#include "qor_recognition.h"

extern "C" {

int32_t QOR_FrIsValidValue(const FrInfoList* list) {
  if (list == nullptr) return 0;
  // Entries that would be read but are not there make the list unusable.
  if (list->count > 0 && list->entries == nullptr) return 0;
  // The verdict is one truth value, so each entry is judged whole in one
  // pass: no order of the checks can change it.
  for (int32_t i = 0; i < list->count; ++i) {
    const FrInfo& e = list->entries[i];
    if (qor::BadEntryDirection(e) || qor::BadRecognition(e)) return 0;
  }
  return 1;
}

}  // extern "C"
