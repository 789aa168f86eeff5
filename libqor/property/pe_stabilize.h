// pe_stabilize.h - the per-frame stabilisation of the property module.
#ifndef QOR_PE_STABILIZE_H
#define QOR_PE_STABILIZE_H

#include <stdint.h>

#include "qor_property.h"

struct PropertyHandleRec;
struct PeRunning;

// Enters currentFaces into the history and stabilises every face of it into
// resultFaces. Always returns QOR_OK.
int32_t QorPeExec(PropertyHandleRec* handle);

// Moves every history frame one older; the oldest frame is lost and its array
// becomes frame 0.
void PeSlideFacesRec(PeInfoList* history);
// Copies the current frame into history frame 0.
void PeCurFaces(PeInfoList* history, const PeInfoList* currentFaces, const ExecuteFlags* flags);
// Computes one result per face of history frame 0 from the running sums of
// `run`, which it brings up to date with frame 0.
void PeQorFaceEasy(PeResultList* resultFaces, PeInfoList* history, int32_t dirThreshold,
                   int32_t dirUDMax, int32_t dirUDMin, int32_t dirLRMax, int32_t dirLRMin,
                   int32_t frameCount, const ExecuteFlags* flags, PeRunning* run);
// Index 0..4 of the greatest of five values; ties and no value above 0 give
// the lower index.
int32_t PeExpressID(const int32_t* values);

// Copies the words of one input face that the flags select; the age and
// gender statuses of enabled properties become -1. Shared by PeSetDetect and
// PeCurFaces so both take the same words.
void PeCopyInput(PeInfo* dst, const PeInfo* src, const ExecuteFlags* flags);

#endif  // QOR_PE_STABILIZE_H
