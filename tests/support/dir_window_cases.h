// The direction window setters of the property and recognition modules: one
// table of cases that each module's tests run through its own pair of
// functions (both implement qor_common.h's SetDirWindow and GetDirWindow).
#ifndef QOR_TESTS_SUPPORT_DIR_WINDOW_CASES_H
#define QOR_TESTS_SUPPORT_DIR_WINDOW_CASES_H

#include <gtest/gtest.h>

#include <cstdint>

#include "qor_types.h"

namespace qor_test {

struct DirWindowCase {
  int32_t udMin, udMax, lrMin, lrMax;
  int32_t code;
};

inline constexpr DirWindowCase kDirWindowCases[] = {
    {-90, 90, -90, 90, QOR_OK},
    {5, 5, -7, -7, QOR_OK},
    {-91, 10, -10, 10, QOR_ERR_VALUE},
    {-10, 91, -10, 10, QOR_ERR_VALUE},
    {-10, 10, -91, 10, QOR_ERR_VALUE},
    {-10, 10, -10, 91, QOR_ERR_VALUE},
    {6, 5, -10, 10, QOR_ERR_VALUE},
    {-10, 10, 3, 2, QOR_ERR_VALUE},
    // the up-down pair is judged before the left-right pair
    {1, 0, 91, 91, QOR_ERR_VALUE},
};

// Every case on handle h: an accepted window is stored whole, a refused one
// leaves all four previous bounds.
template <typename Handle>
void ExpectWindowSettersKeepOnlyAcceptedWindows(
    Handle h, int32_t (*set)(Handle, int32_t, int32_t, int32_t, int32_t),
    int32_t (*get)(Handle, int32_t*, int32_t*, int32_t*, int32_t*)) {
  for (const DirWindowCase& c : kDirWindowCases) {
    SCOPED_TRACE(::testing::Message() << c.udMin << " " << c.udMax << " " << c.lrMin << " "
                                      << c.lrMax);
    ASSERT_EQ(QOR_OK, set(h, -1, 2, -3, 4));
    EXPECT_EQ(c.code, set(h, c.udMin, c.udMax, c.lrMin, c.lrMax));
    int32_t got[4] = {0, 0, 0, 0};
    EXPECT_EQ(QOR_OK, get(h, &got[0], &got[1], &got[2], &got[3]));
    const bool ok = c.code == QOR_OK;
    const int32_t want[4] = {ok ? c.udMin : -1, ok ? c.udMax : 2, ok ? c.lrMin : -3,
                             ok ? c.lrMax : 4};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(want[k], got[k]) << "bound " << k;
  }
}

}  // namespace qor_test

#endif  // QOR_TESTS_SUPPORT_DIR_WINDOW_CASES_H
