// ReciprocalMean, the division-free mean of the property and recognition
// modules on 32-bit ARM, against `/` for every sample count and every sum a
// history of that many samples can hold; and SampleMean, which picks it or
// `/` by target.
#include <gtest/gtest.h>

#include "qor_common.h"

namespace qor {
namespace {

// The largest magnitude of any field that is summed: confidences, blink
// values and recognition scores reach QOR_CONF_MAX, angles QOR_NO_ANGLE.
constexpr int32_t kLargestField = QOR_CONF_MAX;
static_assert(QOR_BLINK_MAX <= kLargestField && -QOR_NO_ANGLE <= kLargestField,
              "every summed field is within kLargestField");

// Checks sums lo..hi with n samples; returns the mismatches, reporting the
// first few.
int32_t Compare(int32_t n, int32_t lo, int32_t hi, int32_t* reported) {
  int32_t wrong = 0;
  for (int32_t sum = lo; sum <= hi; ++sum) {
    const int32_t want = sum / (n > 0 ? n : 1);
    const int32_t got = ReciprocalMean(sum, n);
    if (got == want) continue;
    ++wrong;
    if ((*reported)++ < 5) ADD_FAILURE() << sum << " / " << n << ": " << got << ", not " << want;
  }
  return wrong;
}

TEST(SampleMean, EqualsDivisionForEveryReachableSum) {
  int32_t reported = 0;
  int32_t wrong = 0;
  for (int32_t n = 1; n <= QOR_HISTORY_FRAMES; ++n) {
    wrong += Compare(n, -n * kLargestField, n * kLargestField, &reported);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(SampleMean, EqualsDivisionAtTheStatedLimit) {
  int32_t reported = 0;
  int32_t wrong = 0;
  for (int32_t n = 1; n <= QOR_HISTORY_FRAMES; ++n) {
    wrong += Compare(n, kMeanSumLimit - 1000, kMeanSumLimit - 1, &reported);
    wrong += Compare(n, -(kMeanSumLimit - 1), -(kMeanSumLimit - 1000), &reported);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(SampleMean, NoSamplesDivideByOne) {
  for (const int32_t sum : {0, -7, 1000}) {
    EXPECT_EQ(ReciprocalMean(sum, 0), sum);
    EXPECT_EQ(SampleMean(sum, 0), sum);
  }
}

TEST(SampleMean, TruncatesTowardZero) {
  EXPECT_EQ(SampleMean(61, 2), 30);   // ages 30 and 31
  EXPECT_EQ(SampleMean(-7, 2), -3);   // gaze -3 and -4
  EXPECT_EQ(SampleMean(-19, 20), 0);
}

}  // namespace
}  // namespace qor
