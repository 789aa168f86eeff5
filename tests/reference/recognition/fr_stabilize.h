// fr_stabilize.h - the per-frame recognition vote.
#ifndef QOR_FR_STABILIZE_H
#define QOR_FR_STABILIZE_H

#include <stdint.h>

#include "qor_recognition.h"
#include "ref_handles.h"

namespace qor_ref {

struct RecognitionHandleRec;

// Enters currentFaces into the history and decides every face of it into
// resultFaces. Always returns QOR_OK.
int32_t QorFrExec(RecognitionHandleRec* handle);

// Copies what the caller reports of one face: every word but
// recognitionStatus, which belongs to the history. Shared by FrSetDetect and
// FrCurFaces so both take the same words.
void FrCopyReport(FrInfo* dst, const FrInfo* src);

// Moves every history frame one older; the oldest frame is lost.
void FrSlideFacesRec(FrInfoList* history);
// Copies the current frame into history frame 0, every status -1.
void FrCurFaces(FrInfoList* frame0, const FrInfoList* currentFaces);
// Decides every face of history frame 0: writes one result per face and the
// decided status (and, once settled or held, user and score) into frame 0.
void FrQorFaceEasy(FrResultList* resultFaces, FrInfoList* history, int32_t dirThreshold,
                   int32_t dirUDMax, int32_t dirUDMin, int32_t dirLRMax, int32_t dirLRMin,
                   int32_t frameCount, int32_t minRatio);

}  // namespace qor_ref

#endif  // QOR_FR_STABILIZE_H
