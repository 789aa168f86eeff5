// The module settings: the defaults of a fresh module, and every value read
// back exactly as it was set, codes the console calls invalid included.
#include "sim_test_support.h"

namespace {

using simtest::kT;

class SimSettings : public simtest::SimTest {
 protected:
  ovo::M7X220580 m_{1, KVZ_UART_BAUD_RATE_38400};
};

TEST_F(SimSettings, FreshModuleDefaults) {
  // Starts at a value other than the default, so the check proves that the getter wrote it. The
  // zeroed records and the 9s below serve the same purpose.
  uint8_t camera = 99;
  ASSERT_EQ(m_.getCameraAngle(kT, camera), 0);
  EXPECT_EQ(camera, 0);
  KVZ_THRESHOLD t{};
  ASSERT_EQ(m_.getThreshold(kT, t), 0);
  EXPECT_EQ(t.bodyThreshold, 500);
  EXPECT_EQ(t.handThreshold, 500);
  EXPECT_EQ(t.faceThreshold, 500);
  EXPECT_EQ(t.recognitionThreshold, 500);
  KVZ_SIZERANGE s{};
  ASSERT_EQ(m_.getSizeRange(kT, s), 0);
  EXPECT_EQ(s.bodyMinSize, 40);
  EXPECT_EQ(s.bodyMaxSize, 1000);
  EXPECT_EQ(s.handMinSize, 40);
  EXPECT_EQ(s.handMaxSize, 1000);
  EXPECT_EQ(s.faceMinSize, 40);
  EXPECT_EQ(s.faceMaxSize, 1000);
  int32_t pose = 9, angle = 9;
  ASSERT_EQ(m_.getFaceDetectionAngle(kT, pose, angle), 0);
  EXPECT_EQ(pose, 1);
  EXPECT_EQ(angle, 0);
}

TEST_F(SimSettings, CameraAngleCodesReadBackAsSet) {
  // 255 is the largest value the argument can hold. Ending with 0 shows that the default can be
  // set again after other codes.
  for (uint8_t code : {uint8_t{2}, uint8_t{4}, uint8_t{255}, uint8_t{0}}) {
    ASSERT_EQ(m_.setCameraAngle(kT, code), 0);
    // 77 is none of the codes in the list, so a getter that wrote nothing would fail the check.
    uint8_t back = 77;
    ASSERT_EQ(m_.getCameraAngle(kT, back), 0);
    EXPECT_EQ(back, code);
  }
}

TEST_F(SimSettings, FaceDetectionCodesReadBackAsSet) {
  // The -1 shows that negative codes survive as signed values. In each pair the two numbers differ
  // or are both zero, so a swap of pose and angle would be seen in the first three.
  const int32_t pairs[][2] = {{2, 1}, {5, 0}, {-1, 7}, {0, 0}};
  for (const auto& p : pairs) {
    ASSERT_EQ(m_.setFaceDetectionAngle(kT, p[0], p[1]), 0);
    int32_t pose = 99, angle = 99;
    ASSERT_EQ(m_.getFaceDetectionAngle(kT, pose, angle), 0);
    EXPECT_EQ(pose, p[0]);
    EXPECT_EQ(angle, p[1]);
  }
}

TEST_F(SimSettings, ThresholdAndSizeRecordsReadBackAsSet) {
  // Takes in zero, a negative number and 1001 with four different values, so neither clamping nor
  // a mix-up of fields would go unnoticed.
  ASSERT_EQ(m_.setThreshold(kT, {0, 1001, -5, 7}), 0);
  KVZ_THRESHOLD t{};
  ASSERT_EQ(m_.getThreshold(kT, t), 0);
  EXPECT_EQ(t.bodyThreshold, 0);
  EXPECT_EQ(t.handThreshold, 1001);
  EXPECT_EQ(t.faceThreshold, -5);
  EXPECT_EQ(t.recognitionThreshold, 7);

  // Minimums above their maximums are the module's to judge, not the driver's.
  ASSERT_EQ(m_.setSizeRange(kT, {8192, 20, 300, 299, -3, 99999}), 0);
  KVZ_SIZERANGE s{};
  ASSERT_EQ(m_.getSizeRange(kT, s), 0);
  // The record's order is minimum then maximum for body, hand and face. Body 8192 over 20 and hand
  // 300 over 299 come back neither swapped nor corrected, and face keeps its negative minimum.
  EXPECT_EQ(s.bodyMinSize, 8192);
  EXPECT_EQ(s.bodyMaxSize, 20);
  EXPECT_EQ(s.handMinSize, 300);
  EXPECT_EQ(s.handMaxSize, 299);
  EXPECT_EQ(s.faceMinSize, -3);
  EXPECT_EQ(s.faceMaxSize, 99999);
}

TEST_F(SimSettings, BaudRatesOutsideTheSixAreRefused) {
  for (KVZ_UART_BAUD_RATE_T rate : {KVZ_UART_BAUD_RATE_9600, KVZ_UART_BAUD_RATE_38400, KVZ_UART_BAUD_RATE_115200,
                                    KVZ_UART_BAUD_RATE_230400, KVZ_UART_BAUD_RATE_460800, KVZ_UART_BAUD_RATE_921600})
    EXPECT_EQ(m_.setBaudRate(kT, rate), 0) << rate;
  // Unlike the setters above, which take any code, setBaudRate checks its argument. The cast is
  // needed to pass a number that is none of the six named rates.
  EXPECT_EQ(m_.setBaudRate(kT, static_cast<KVZ_UART_BAUD_RATE_T>(57600)), -1);
  EXPECT_EQ(m_.setBaudRate(kT, static_cast<KVZ_UART_BAUD_RATE_T>(0)), -1);
}

}  // namespace
