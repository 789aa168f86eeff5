// QOR_Tr_*: each wrapper hands its arguments to the handle operation of the
// same name and returns its result unchanged.
#include <gtest/gtest.h>

#include <vector>

#include "tr_handle.h"
#include "tr_test_support.h"

namespace {

// Two twin handles, one driven through the wrappers and one through the
// operations, must agree on every code and every output, failures included.
TEST(TrackingSdk, WrappersMatchOperations) {
  const ExecuteFlags f = TrFlags(true, true);
  // Room for 3 detections and 4 tracked objects of each kind. The detection count may not exceed
  // the object count, so the swapped pair 4, 3 below yields null.
  TrackingHandle viaSdk = QOR_Tr_CreateHandle(&f, 3, 4);
  TrackingHandle viaOp = TrCreateHandle(&f, 3, 4);
  ASSERT_NE(nullptr, viaSdk);
  ASSERT_NE(nullptr, viaOp);
  EXPECT_EQ(nullptr, QOR_Tr_CreateHandle(&f, 4, 3));
  EXPECT_EQ(nullptr, QOR_Tr_CreateHandle(nullptr, 3, 3));

  EXPECT_EQ(TrSetRetryCount(viaOp, 1), QOR_Tr_SetRetryCount(viaSdk, 1));
  EXPECT_EQ(TrSetRetryCount(viaOp, 301), QOR_Tr_SetRetryCount(viaSdk, 301));
  EXPECT_EQ(TrSetStedinessParam(viaOp, 5, 6), QOR_Tr_SetStedinessParam(viaSdk, 5, 6));
  EXPECT_EQ(TrSetStedinessParam(viaOp, 5, -1), QOR_Tr_SetStedinessParam(viaSdk, 5, -1));
  EXPECT_EQ(TrSetMatchLimit(viaOp, 70, 80), QOR_Tr_SetMatchLimit(viaSdk, 70, 80));
  EXPECT_EQ(TrSetMatchLimit(viaOp, 70, -2), QOR_Tr_SetMatchLimit(viaSdk, 70, -2));
  int32_t la[2] = {0, 0};
  int32_t lb[2] = {0, 0};
  EXPECT_EQ(TrGetMatchLimit(viaOp, &la[0], &la[1]), QOR_Tr_GetMatchLimit(viaSdk, &lb[0], &lb[1]));
  EXPECT_EQ(70, lb[0]);
  EXPECT_EQ(80, lb[1]);
  EXPECT_EQ(la[0], lb[0]);
  EXPECT_EQ(la[1], lb[1]);
  int32_t a[3] = {0, 0, 0};
  int32_t b[3] = {0, 0, 0};
  EXPECT_EQ(TrGetRetryCount(viaOp, &a[0]), QOR_Tr_GetRetryCount(viaSdk, &b[0]));
  EXPECT_EQ(TrGetStedinessParam(viaOp, &a[1], &a[2]),
            QOR_Tr_GetStedinessParam(viaSdk, &b[1], &b[2]));
  // The literals show that the refused calls with 301 and -1 left the earlier settings 1, 5 and 6
  // in place. Comparing the two handles alone would also pass if neither getter wrote anything.
  EXPECT_EQ(1, b[0]);
  EXPECT_EQ(5, b[1]);
  EXPECT_EQ(6, b[2]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], b[i]);

  const std::vector<std::vector<TrDetection>> frames = {
      {Det(100, 100, 50, 10), Det(600, 100, 50, 20)},
      {Det(104, 100, 50, 30)},
      {Det(8192, 0, 50)},  // rejected: the previous input stays
      {},
      {Det(610, 100, 60, 40), Det(100, 100, 50), Det(3000, 3000, 300)},
  };
  // With a retry count of 1, the object at 600 goes unseen in frames 1 and 2, since the refused
  // input makes the detection at 104 run again. It is dropped in frame 3, so the detection at 610
  // gets a new identifier in frame 4, while the object near 100, missed only once, keeps its own.
  for (size_t i = 0; i < frames.size(); ++i) {
    // The frames are const, so each pass fills fresh copies; faces and bodies get the same
    // detections.
    std::vector<TrDetection> faces = frames[i];
    std::vector<TrDetection> bodies = frames[i];
    TrSource src{static_cast<int32_t>(faces.size()), faces.data(),
                 static_cast<int32_t>(bodies.size()), bodies.data()};
    EXPECT_EQ(TrSetDetect(viaOp, &src), QOR_Tr_SetDetect(viaSdk, &src)) << i;
    EXPECT_EQ(TrExecute(viaOp), QOR_Tr_Execute(viaSdk)) << i;
    // Four entries match the object capacity given at creation, so a full list fits.
    TrackingObject fo[4], bo[4], fs[4], bs[4];
    TrResult fro{0, fo}, bro{0, bo}, frs{0, fs}, brs{0, bs};
    EXPECT_EQ(TrGetResult(viaOp, &fro, &bro), QOR_Tr_GetResult(viaSdk, &frs, &brs)) << i;
    ASSERT_EQ(fro.count, frs.count) << i;
    ASSERT_EQ(bro.count, brs.count) << i;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(fo[k], fs[k]) << i << ":" << k;
      EXPECT_EQ(bo[k], bs[k]) << i << ":" << k;
    }
  }
  EXPECT_EQ(TrClear(viaOp), QOR_Tr_Clear(viaSdk));
  // Read before the deletes below, after which neither handle may be dereferenced.
  EXPECT_EQ(viaOp->nextFaceId, viaSdk->nextFaceId);
  EXPECT_EQ(QOR_ERR_HANDLE, QOR_Tr_Clear(nullptr));
  EXPECT_EQ(TrDeleteHandle(viaOp), QOR_Tr_DeleteHandle(viaSdk));
}

}  // namespace
