// pe_stabilize.h - the per-frame stabilisation of the property module.
#ifndef QOR_PROPERTY_PE_STABILIZE_H
#define QOR_PROPERTY_PE_STABILIZE_H

#include <stdint.h>

#include "qor_property.h"

struct PropertyHandleRec;

namespace qor {

struct PeRunning;

// Enters currentFaces into the history and stabilises every face of it into
// resultFaces. Always returns QOR_OK.
int32_t QorPeExec(PropertyHandleRec* handle);

// Index 0..4 of the greatest of five values; ties and no value above 0 give
// the lower index.
inline int32_t PeExpressID(const int32_t* values) {
  // The best value starts at 0, so a value above it is never -128.
  int32_t bestValue = 0;
  int32_t bestIndex = 0;
  for (int32_t i = 0; i < QOR_EXPRESSIONS; ++i) {
    if (values[i] > bestValue) {
      bestValue = values[i];
      bestIndex = i;
    }
  }
  return bestIndex;
}

// Copies the words of `count` input faces that the flags select; the age and
// gender statuses of enabled properties become -1.
void PeCopyInput(PeInfo* dst, const PeInfo* src, int32_t count, const ExecuteFlags* flags);

}  // namespace qor

#endif  // QOR_PROPERTY_PE_STABILIZE_H
