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
  // The best value starts at 0, so a value above it is never -128. Written
  // out value by value: a loop of five costs twice the instructions on
  // 32-bit ARM, and it runs for every entry and every face.
  static_assert(QOR_EXPRESSIONS == 5, "five expressions");
  int32_t bestValue = values[0] > 0 ? values[0] : 0;
  int32_t bestIndex = 0;
  if (values[1] > bestValue) {
    bestValue = values[1];
    bestIndex = 1;
  }
  if (values[2] > bestValue) {
    bestValue = values[2];
    bestIndex = 2;
  }
  if (values[3] > bestValue) {
    bestValue = values[3];
    bestIndex = 3;
  }
  if (values[4] > bestValue) bestIndex = 4;
  return bestIndex;
}

// Copies the words of `count` input faces that the flags select; the age and
// gender statuses of enabled properties become -1.
void PeCopyInput(PeInfo* dst, const PeInfo* src, int32_t count, const ExecuteFlags* flags);

}  // namespace qor

#endif  // QOR_PROPERTY_PE_STABILIZE_H
