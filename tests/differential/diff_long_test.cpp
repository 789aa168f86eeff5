// Differential test of the recognition module over a run longer than the
// wrap of the engine's frame stamps (2^21 frames), on a one-face handle.
#include <stdint.h>

#include <gtest/gtest.h>

#include "qor.h"
#include "ref_handles.h"

namespace diff {
namespace {

// One face at the same place in every frame. It gives a vote in the first
// frame only; from then on its direction confidence is 0, so the vote it
// finds later must be none, however long it stays. Around 2^21 frames later
// every second frame reports "not recognised", so that the frame after it
// votes afresh over the history.
TEST(DifferentialLong, FaceWithoutVotesPastTheStampWrap) {
  RecognitionHandle lib = QOR_Fr_CreateHandle(1);
  qor_ref::RecognitionHandle ref = qor_ref::FrCreateHandle(1);
  ASSERT_NE(lib, nullptr);
  ASSERT_NE(ref, nullptr);
  constexpr int32_t kWrap = 1 << 21;
  for (int32_t f = 0; f < kWrap + 40; ++f) {
    FrInfo face{0, 5, 0, 0, 0, f == 0 ? 900 : 0, 3, 600, -1};
    if (f > kWrap - 20 && f % 2 == 0) face.userId = QOR_NOT_RECOGNISED;
    FrInfoList list{1, &face};
    ASSERT_EQ(QOR_Fr_SetDetect(lib, &list), qor_ref::FrSetDetect(ref, &list));
    ASSERT_EQ(QOR_Fr_Execute(lib), qor_ref::FrExecute(ref));
    FrResult a{};
    FrResult b{};
    FrResultList la{0, &a};
    FrResultList lb{0, &b};
    ASSERT_EQ(QOR_Fr_GetResult(lib, &la), qor_ref::FrGetResult(ref, &lb));
    ASSERT_EQ(la.count, lb.count) << "frame " << f;
    ASSERT_EQ(a.trackingId, b.trackingId) << "frame " << f;
    ASSERT_EQ(a.recognitionStatus, b.recognitionStatus) << "frame " << f;
    ASSERT_EQ(a.recognitionScore, b.recognitionScore) << "frame " << f;
    ASSERT_EQ(a.userId, b.userId) << "frame " << f;
  }
  QOR_Fr_DeleteHandle(lib);
  qor_ref::FrDeleteHandle(ref);
}

}  // namespace
}  // namespace diff
