// Property handle: creation, workspace, allocation, settings, input and
// output, reset, and the order of the error codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <cstring>
#include <vector>

#include "alloc_count.h"
#include "dir_window_cases.h"
#include "pe_handle.h"
#include "pe_test_util.h"
#include "qor_property.h"

// The library's internal functions and records live in namespace qor.
using namespace qor;

namespace {

// Drives the property handle through its public calls and, where layout or stored state matters,
// reads its fields directly. The fixture gives each test its own handle with all properties on and
// room for three faces; a frame goes in by QOR_Pe_SetDetect, enters the history by QOR_Pe_Execute
// and comes out by QOR_Pe_GetResult. Tests on capacity, allocation and flags create their own
// handles and must delete them. Several tests set two faults at once to pin which error code wins.
class PeHandleTest : public ::testing::Test {
 protected:
  // If creation fails, the assertion keeps the test body from running on a null handle. TearDown
  // still runs and then reports a second failure, because deleting null gives QOR_ERR_HANDLE.
  void SetUp() override {
    flags_ = AllPropertiesOn();
    h_ = QOR_Pe_CreateHandle(&flags_, kFaces);
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override { EXPECT_EQ(QOR_Pe_DeleteHandle(h_), QOR_OK); }

  // Takes the faces by value; the list points into this copy, which lives until the result has
  // been read.
  std::vector<PeResult> Run(std::vector<PeInfo> faces) {
    PeInfoList in = ListOf(faces);
    EXPECT_EQ(QOR_Pe_SetDetect(h_, &in), QOR_OK);
    EXPECT_EQ(QOR_Pe_Execute(h_), QOR_OK);
    return Result();
  }
  // Reads the last result without executing, so a test can ask for it after a refused or cleared
  // frame.
  std::vector<PeResult> Result() {
    std::vector<PeResult> out(kFaces);
    // The count starts at a value no test expects, and the array has room for the full capacity,
    // whatever count comes back.
    PeResultList list{-99, out.data()};
    EXPECT_EQ(QOR_Pe_GetResult(h_, &list), QOR_OK);
    // A negative count can be reported and becomes an empty vector here; cast to size_t unclamped
    // it would ask for a huge size.
    out.resize(list.count > 0 ? static_cast<size_t>(list.count) : 0);
    return out;
  }
  // Vertical limits come before horizontal ones, in the argument order of the library's setter and
  // getter.
  struct Window {
    int32_t udMin, udMax, lrMin, lrMax;
  };
  Window GetWindow() {
    Window w{};
    EXPECT_EQ(QOR_Pe_GetFaceDirMinMax(h_, &w.udMin, &w.udMax, &w.lrMin, &w.lrMax), QOR_OK);
    return w;
  }

  // Small on purpose: kFaces + 1 entries exceed this handle's capacity while staying a list the
  // value check accepts.
  static constexpr int32_t kFaces = 3;
  ExecuteFlags flags_{};
  PropertyHandle h_ = nullptr;
};

// ---- creation and memory -------------------------------------------------

struct CapacityCase {
  // Both ends of 1..35 are tried with their refused neighbours 0 and 36.
  int32_t maxFaces;
  bool created;
};

class PeCreateCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(PeCreateCapacity, AcceptsOneToThirtyFive) {
  ExecuteFlags flags = AllPropertiesOn();
  PropertyHandle h = QOR_Pe_CreateHandle(&flags, GetParam().maxFaces);
  EXPECT_EQ(h != nullptr, GetParam().created);
  // Deletes whatever was created, also when a refusal was expected, so a failing row leaks nothing
  // into later tests.
  if (h != nullptr) {
    EXPECT_EQ(QOR_Pe_DeleteHandle(h), QOR_OK);
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, PeCreateCapacity,
                         ::testing::Values(CapacityCase{0, false}, CapacityCase{1, true},
                                           CapacityCase{35, true}, CapacityCase{36, false},
                                           CapacityCase{-1, false}));

TEST(PeCreate, NullFlagsGiveNull) { EXPECT_EQ(QOR_Pe_CreateHandle(nullptr, 4), nullptr); }

TEST(PeCreate, TwoAllocationsAtCreationBothFreedAtDeletion) {
  ExecuteFlags flags = AllPropertiesOn();
  // Opened after the flags and before creation, so that it counts the allocations of the two
  // handle calls.
  AllocScope scope;
  PropertyHandle h = QOR_Pe_CreateHandle(&flags, 7);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(scope.allocations(), 2);
  EXPECT_EQ(QOR_Pe_DeleteHandle(h), QOR_OK);
  EXPECT_EQ(scope.frees(), 2);
}

// Lets the given number of allocations succeed and fails the next. With 0 the first request fails:
// one counted, none freed. With 1 the second fails: two counted, and the one block obtained must
// be freed.
TEST(PeCreate, AllocationFailureLeavesNothingAllocated) {
  ExecuteFlags flags = AllPropertiesOn();
  for (int64_t failing = 0; failing < 2; ++failing) {
    AllocScope scope;
    alloc_count::fail_after(failing);
    PropertyHandle h = QOR_Pe_CreateHandle(&flags, 5);
    // Injection ends before the expectations, since a failing one allocates memory for its
    // message.
    alloc_count::fail_after(-1);
    EXPECT_EQ(h, nullptr) << "allocation " << failing << " failing";
    // The refused request is counted too, hence one more than the number that succeeded.
    EXPECT_EQ(scope.allocations(), failing + 1);
    EXPECT_EQ(scope.frees(), failing) << "every block obtained is released";
  }
}

TEST_F(PeHandleTest, FrameCallsAllocateNothing) {
  std::vector<PeInfo> faces{Face(1), Face(2), Face(3)};
  PeInfoList in = ListOf(faces);
  std::vector<PeResult> out(kFaces);
  PeResultList list{0, out.data()};
  // Starts after the vectors exist; their own allocations would otherwise spoil the zero.
  AllocScope scope;
  // Thirty frames are more than the twenty the history holds, so frames that replace an old one
  // are covered as well.
  for (int frame = 0; frame < 30; ++frame) {
    faces[0].age = frame;
    ASSERT_EQ(QOR_Pe_SetDetect(h_, &in), QOR_OK);
    ASSERT_EQ(QOR_Pe_Execute(h_), QOR_OK);
    ASSERT_EQ(QOR_Pe_GetResult(h_, &list), QOR_OK);
  }
  EXPECT_EQ(scope.allocations(), 0);
  EXPECT_EQ(scope.frees(), 0);
  EXPECT_EQ(list.count, 3);
}

// ---- workspace layout ----------------------------------------------------

class PeWorkspace : public ::testing::TestWithParam<int32_t> {};

// The address is taken as an integer because a pointer has no remainder operator.
bool Aligned(const void* p, size_t align) {
  return reinterpret_cast<uintptr_t>(p) % align == 0;
}

// Walks the single workspace block from its start: current faces, history headers, history
// entries, results, flags. Each region must begin at or after the end of the one before, so
// padding is allowed and overlap is not.
TEST_P(PeWorkspace, RegionsAreAlignedInOrderAndInsideTheBlock) {
  const int32_t n = GetParam();
  ExecuteFlags flags = AllPropertiesOn();
  PropertyHandle h = PeCreateHandle(&flags, n);
  ASSERT_NE(h, nullptr);
  // Byte pointers, so that regions of different types can be compared with one another and with
  // the end of the block.
  const auto* base = static_cast<const unsigned char*>(h->workspace);
  const auto* end = base + PeCalcPeSize(n);
  const auto at = [](const void* p) { return static_cast<const unsigned char*>(p); };
  const size_t un = static_cast<size_t>(n);

  EXPECT_EQ(at(h->currentFaces.entries), base);
  EXPECT_TRUE(Aligned(h->history, alignof(PeInfoList)));
  EXPECT_GE(at(h->history), at(h->currentFaces.entries + un));
  EXPECT_GE(at(h->history[0].entries), at(h->history + QOR_HISTORY_FRAMES));
  for (int f = 0; f < QOR_HISTORY_FRAMES; ++f) {
    EXPECT_TRUE(Aligned(h->history[f].entries, alignof(PeInfo)));
    if (f > 0) {
      // The entry arrays of the history lie back to back, n entries each: with n = 3, frame 1
      // starts three entries after frame 0.
      EXPECT_EQ(h->history[f].entries, h->history[f - 1].entries + un);
    }
    EXPECT_EQ(h->history[f].count, 0);
    for (int32_t i = 0; i < n; ++i) {
      // Reads an entry as a run of int32_t words from its first member. This needs detectIndex to
      // stay first and PeInfo to hold nothing but such words. Each of them must be -1 in a new
      // handle.
      const int32_t* w = &h->history[f].entries[i].detectIndex;
      for (size_t k = 0; k < sizeof(PeInfo) / sizeof(int32_t); ++k) ASSERT_EQ(w[k], -1);
    }
  }
  EXPECT_GE(at(h->resultFaces.entries), at(h->history[QOR_HISTORY_FRAMES - 1].entries + un));
  EXPECT_TRUE(Aligned(h->resultFaces.entries, alignof(PeResult)));
  EXPECT_GE(at(h->execFlags), at(h->resultFaces.entries + un));
  EXPECT_TRUE(Aligned(h->execFlags, alignof(ExecuteFlags)));

  // The state the stabilisation keeps beside the history follows, inside
  // the block; its layout is the stabilisation's own.
  EXPECT_LE(at(h->execFlags + 1), end);
  EXPECT_EQ(PeDeleteHandle(h), QOR_OK);
}

// Odd capacities can end an entry array at an address that is not aligned for the pointer-bearing
// headers after it, which makes padding necessary; even ones may need none.
INSTANTIATE_TEST_SUITE_P(OddAndEven, PeWorkspace, ::testing::Values(1, 2, 3, 8, 17, 34, 35));

// A size of 0 and a null handle must go together, so that a caller sizing the block sees the same
// limits as creation.
TEST(PeWorkspaceSize, IsZeroForACapacityThatCreationRefuses) {
  for (const int32_t n : {-1, 0, 36}) {
    EXPECT_EQ(PeCalcPeSize(n), 0) << n;
    const ExecuteFlags flags = AllPropertiesOn();
    EXPECT_EQ(PeCreateHandle(&flags, n), nullptr) << n;
  }
}

// ---- defaults, flags copy -------------------------------------------------

TEST_F(PeHandleTest, NewHandleReportsDefaultsAndNoResult) {
  // The default window cases of the stabilisation tests rest on these limits and on the threshold
  // 300; their five-frame cycle rests on the frame count 5.
  const Window w = GetWindow();
  EXPECT_EQ(w.udMin, -15);
  EXPECT_EQ(w.udMax, 20);
  EXPECT_EQ(w.lrMin, -30);
  EXPECT_EQ(w.lrMax, 30);
  int32_t threshold = 0, frames = 0;
  EXPECT_EQ(QOR_Pe_GetFaceDirThreshold(h_, &threshold), QOR_OK);
  EXPECT_EQ(threshold, 300);
  EXPECT_EQ(QOR_Pe_GetFrameCount(h_, &frames), QOR_OK);
  EXPECT_EQ(frames, 5);
  EXPECT_TRUE(Result().empty());
  std::vector<PeResult> out(kFaces);
  // Asked again without the helper, which turns a negative count into an empty vector: this shows
  // that the count is really written as 0 and not left at -99.
  PeResultList list{-99, out.data()};
  EXPECT_EQ(QOR_Pe_GetResult(h_, &list), QOR_OK);
  EXPECT_EQ(list.count, 0);
}

TEST(PeFlagsCopy, LaterChangesOfTheCallersFlagsHaveNoEffect) {
  ExecuteFlags flags{};
  flags.age = 1;
  PropertyHandle h = QOR_Pe_CreateHandle(&flags, 1);
  ASSERT_NE(h, nullptr);
  // The caller's struct now says the opposite of the copy in the handle. The input below passes
  // only if gaze is still off there, and the age of 76 is refused only if age is still on.
  flags.age = 0;
  flags.gaze = 1;
  std::vector<PeInfo> faces{Face(4)};
  faces[0].gazeLR = 500;  // would fail validation if gaze were on
  PeInfoList in = ListOf(faces);
  ASSERT_EQ(QOR_Pe_SetDetect(h, &in), QOR_OK);
  // The list refers to this vector, so the second call sees the new age without rebuilding it.
  faces[0].age = 76;
  EXPECT_EQ(QOR_Pe_SetDetect(h, &in), QOR_ERR_VALUE);
  EXPECT_EQ(QOR_Pe_DeleteHandle(h), QOR_OK);
}

// Only the words of enabled properties reach the history and the result; the
// others keep what they held.
TEST(PeFlagsCopy, WordsOfDisabledPropertiesReachTheHostAsZero) {
  // The result words of a property whose flag is off are copied out but
  // never computed: they must be defined, not whatever the heap held.
  ExecuteFlags flags{};
  flags.age = 1;
  PropertyHandle h = QOR_Pe_CreateHandle(&flags, 3);
  ASSERT_NE(h, nullptr);
  std::vector<PeInfo> faces{Face(4), Face(5), Face(6)};
  PeInfoList in = ListOf(faces);
  ASSERT_EQ(QOR_Pe_SetDetect(h, &in), QOR_OK);
  ASSERT_EQ(QOR_Pe_Execute(h), QOR_OK);
  PeResult out[3];
  // Fills the output with a non-zero pattern, so that the zeros below can only have been written
  // by QOR_Pe_GetResult.
  std::memset(out, 0x5A, sizeof(out));
  PeResultList list{0, out};
  ASSERT_EQ(QOR_Pe_GetResult(h, &list), QOR_OK);
  ASSERT_EQ(list.count, 3);
  for (const PeResult& r : out) {
    EXPECT_EQ(r.gazeStatus, 0);
    EXPECT_EQ(r.gazeLR, 0);
    EXPECT_EQ(r.blinkLeft, 0);
    EXPECT_EQ(r.expression, 0);
    EXPECT_EQ(r.genderStatus, 0);
  }
  EXPECT_EQ(QOR_Pe_DeleteHandle(h), QOR_OK);
}

TEST(PeFlagsCopy, DisabledPropertiesAreNeitherStoredNorReported) {
  ExecuteFlags flags{};
  flags.age = 1;
  PropertyHandle h = QOR_Pe_CreateHandle(&flags, 1);
  ASSERT_NE(h, nullptr);
  // Marks the handle's result words with 77 before any frame. The walk needs trackingId to be the
  // first member and PeResult to consist of int32_t words. A word that still reads 77 at the end
  // was never computed.
  int32_t* words = &h->resultFaces.entries[0].trackingId;
  const size_t wordCount = sizeof(PeResult) / sizeof(int32_t);
  for (size_t k = 0; k < wordCount; ++k) words[k] = 77;
  std::vector<PeInfo> faces{Face(4)};
  PeInfoList in = ListOf(faces);
  ASSERT_EQ(QOR_Pe_SetDetect(h, &in), QOR_OK);
  ASSERT_EQ(QOR_Pe_Execute(h), QOR_OK);

  // Index 0 is the frame just executed.
  const PeInfo& stored = PeFramesOf(h)[0].entries[0];
  EXPECT_EQ(stored.age, 30);
  EXPECT_EQ(stored.ageStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(stored.dirConfidence, 500);  // direction words are always taken
  // -1 is the fill from creation, so it shows that the words of disabled properties were not
  // copied from the input.
  EXPECT_EQ(stored.gender, -1);
  EXPECT_EQ(stored.genderStatus, -1);
  EXPECT_EQ(stored.gazeLR, -1);
  EXPECT_EQ(stored.blinkLeft, -1);
  EXPECT_EQ(stored.expressionDegree, -1);

  PeResult out;
  PeResultList list{0, &out};
  ASSERT_EQ(QOR_Pe_GetResult(h, &list), QOR_OK);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(out.trackingId, 4);
  EXPECT_EQ(out.ageStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(out.age, 30);
  EXPECT_EQ(out.ageConfidence, -1);
  const int32_t* got = &out.trackingId;
  for (size_t k = 0; k < wordCount; ++k) {
    const int32_t* w = got + k;
    // With age alone enabled, these four words are the ones written. The direction words must
    // still be 77 although the input's direction was stored in the history: storing and reporting
    // are separate.
    if (w == &out.trackingId || w == &out.ageStatus || w == &out.age ||
        w == &out.ageConfidence) {
      continue;
    }
    EXPECT_EQ(*w, 77) << "word " << k;
  }
  EXPECT_EQ(QOR_Pe_DeleteHandle(h), QOR_OK);
}

// ---- settings ------------------------------------------------------------

TEST_F(PeHandleTest, WindowSetterKeepsOnlyAcceptedWindows) {
  // The helper receives setter and getter as arguments, so the window cases themselves are not
  // tied to this handle's functions.
  qor_test::ExpectWindowSettersKeepOnlyAcceptedWindows(h_, QOR_Pe_SetFaceDirMinMax,
                                                       QOR_Pe_GetFaceDirMinMax);
}

struct ScalarCase {
  int32_t value;
  int32_t expected;
};

// Takes the parameter through WithParamInterface because PeHandleTest already derives from Test;
// TestWithParam would bring in that base a second time.
class PeThresholdSetting : public PeHandleTest,
                           public ::testing::WithParamInterface<ScalarCase> {};

TEST_P(PeThresholdSetting, StoresOnlyZeroToThousand) {
  // 123 is neither the default 300 nor a value in the table, so reading it back after a refusal
  // shows that the earlier setting survived.
  ASSERT_EQ(QOR_Pe_SetFaceDirThreshold(h_, 123), QOR_OK);
  EXPECT_EQ(QOR_Pe_SetFaceDirThreshold(h_, GetParam().value), GetParam().expected);
  int32_t got = 0;
  ASSERT_EQ(QOR_Pe_GetFaceDirThreshold(h_, &got), QOR_OK);
  EXPECT_EQ(got, GetParam().expected == QOR_OK ? GetParam().value : 123);
}

INSTANTIATE_TEST_SUITE_P(Bounds, PeThresholdSetting,
                         ::testing::Values(ScalarCase{0, QOR_OK}, ScalarCase{1000, QOR_OK},
                                           ScalarCase{-1, QOR_ERR_VALUE},
                                           ScalarCase{1001, QOR_ERR_VALUE}));

class PeFrameCountSetting : public PeHandleTest,
                            public ::testing::WithParamInterface<ScalarCase> {};

TEST_P(PeFrameCountSetting, StoresOnlyOneToTwenty) {
  // 7 differs from the default 5 and from the table's values: after 21 is refused, the getter must
  // still give 7.
  ASSERT_EQ(QOR_Pe_SetFrameCount(h_, 7), QOR_OK);
  EXPECT_EQ(QOR_Pe_SetFrameCount(h_, GetParam().value), GetParam().expected);
  int32_t got = 0;
  ASSERT_EQ(QOR_Pe_GetFrameCount(h_, &got), QOR_OK);
  EXPECT_EQ(got, GetParam().expected == QOR_OK ? GetParam().value : 7);
}

INSTANTIATE_TEST_SUITE_P(Bounds, PeFrameCountSetting,
                         ::testing::Values(ScalarCase{1, QOR_OK}, ScalarCase{20, QOR_OK},
                                           ScalarCase{0, QOR_ERR_VALUE},
                                           ScalarCase{21, QOR_ERR_VALUE}));

// ---- error codes in their order -------------------------------------------

TEST(PeErrors, NullHandleComesFirstEverywhere) {
  int32_t a = 0, b = 0, c = 0, d = 0;
  std::vector<PeInfo> faces{Face(1)};
  faces[0].age = 999;
  // Wrong in two further ways, with an age out of range and a count above any capacity. The null
  // handle must be reported before either is looked at.
  PeInfoList bad{99, faces.data()};
  EXPECT_EQ(QOR_Pe_DeleteHandle(nullptr), QOR_ERR_HANDLE);
  EXPECT_EQ(QOR_Pe_SetDetect(nullptr, nullptr), QOR_ERR_HANDLE);
  EXPECT_EQ(QOR_Pe_SetDetect(nullptr, &bad), QOR_ERR_HANDLE);
  EXPECT_EQ(QOR_Pe_Execute(nullptr), QOR_ERR_HANDLE);
  EXPECT_EQ(QOR_Pe_GetResult(nullptr, nullptr), QOR_ERR_HANDLE);
  EXPECT_EQ(QOR_Pe_Clear(nullptr), QOR_ERR_HANDLE);
  EXPECT_EQ(QOR_Pe_SetFaceDirMinMax(nullptr, 0, 0, 0, 0), QOR_ERR_HANDLE);
  EXPECT_EQ(QOR_Pe_SetFaceDirMinMax(nullptr, 99, -99, 99, -99), QOR_ERR_HANDLE);
  EXPECT_EQ(QOR_Pe_GetFaceDirMinMax(nullptr, &a, &b, &c, &d), QOR_ERR_HANDLE);
  EXPECT_EQ(QOR_Pe_GetFaceDirMinMax(nullptr, nullptr, nullptr, nullptr, nullptr),
            QOR_ERR_HANDLE);
  EXPECT_EQ(QOR_Pe_SetFaceDirThreshold(nullptr, -1), QOR_ERR_HANDLE);
  EXPECT_EQ(QOR_Pe_GetFaceDirThreshold(nullptr, nullptr), QOR_ERR_HANDLE);
  EXPECT_EQ(QOR_Pe_SetFrameCount(nullptr, 0), QOR_ERR_HANDLE);
  EXPECT_EQ(QOR_Pe_GetFrameCount(nullptr, nullptr), QOR_ERR_HANDLE);
}

// Leaves out one pointer at a time. With the fourth missing, a getter that wrote as it went would
// already have changed the first three from 111.
TEST_F(PeHandleTest, GettersRejectEachNullPointerBeforeWritingAny) {
  for (int missing = 0; missing < 4; ++missing) {
    int32_t v[4] = {111, 111, 111, 111};
    int32_t* p[4] = {&v[0], &v[1], &v[2], &v[3]};
    p[missing] = nullptr;
    EXPECT_EQ(QOR_Pe_GetFaceDirMinMax(h_, p[0], p[1], p[2], p[3]), QOR_ERR_VALUE);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k], 111) << "missing " << missing;
  }
  EXPECT_EQ(QOR_Pe_GetFaceDirThreshold(h_, nullptr), QOR_ERR_VALUE);
  EXPECT_EQ(QOR_Pe_GetFrameCount(h_, nullptr), QOR_ERR_VALUE);
  EXPECT_EQ(QOR_Pe_GetResult(h_, nullptr), QOR_ERR_VALUE);
}

TEST_F(PeHandleTest, SetDetectChecksPointerThenValuesThenCapacity) {
  std::vector<PeInfo> faces(kFaces + 1, Face(1));
  PeInfoList full{kFaces, faces.data()};
  PeInfoList over{kFaces + 1, faces.data()};
  EXPECT_EQ(QOR_Pe_SetDetect(h_, nullptr), QOR_ERR_VALUE);
  EXPECT_EQ(QOR_Pe_SetDetect(h_, &full), QOR_OK);
  EXPECT_EQ(QOR_Pe_SetDetect(h_, &over), QOR_ERR_CAPACITY);
  // The fourth entry is now bad as well as one too many. The value error must win over the
  // capacity error, which this same list gave a moment ago.
  faces[kFaces].blinkLeft = 0;
  EXPECT_EQ(QOR_Pe_SetDetect(h_, &over), QOR_ERR_VALUE);
  // Faces without an array are a value fault, also when there are too many.
  PeInfoList noArray{kFaces, nullptr};
  EXPECT_EQ(QOR_Pe_SetDetect(h_, &noArray), QOR_ERR_VALUE);
  noArray.count = kFaces + 1;
  EXPECT_EQ(QOR_Pe_SetDetect(h_, &noArray), QOR_ERR_VALUE);
}

TEST_F(PeHandleTest, FailedSetDetectKeepsTheFrameSetBefore) {
  std::vector<PeInfo> good{Face(8)};
  PeInfoList in = ListOf(good);
  ASSERT_EQ(QOR_Pe_SetDetect(h_, &in), QOR_OK);
  std::vector<PeInfo> bad{Face(9), Face(9)};
  // The bad entry is the second, so a copy made while checking would already have replaced face 8
  // with face 9.
  bad[1].gender = 2;
  PeInfoList badList = ListOf(bad);
  EXPECT_EQ(QOR_Pe_SetDetect(h_, &badList), QOR_ERR_VALUE);
  std::vector<PeInfo> many(kFaces + 1, Face(9));
  PeInfoList manyList = ListOf(many);
  EXPECT_EQ(QOR_Pe_SetDetect(h_, &manyList), QOR_ERR_CAPACITY);
  // Executes the frame that was accepted; one result with identifier 8 shows that neither refused
  // list left a trace.
  ASSERT_EQ(QOR_Pe_Execute(h_), QOR_OK);
  const std::vector<PeResult> r = Result();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].trackingId, 8);
}

// Input and result are separate stores: a new frame of two faces is set, but until it is executed
// the single result of face 1 must still be returned.
TEST_F(PeHandleTest, SetDetectAloneChangesNoResult) {
  Run({Face(1)});
  std::vector<PeInfo> next{Face(2), Face(3)};
  PeInfoList in = ListOf(next);
  ASSERT_EQ(QOR_Pe_SetDetect(h_, &in), QOR_OK);
  const std::vector<PeResult> r = Result();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].trackingId, 1);
}

// ---- reset and odd counts ---------------------------------------------------

TEST_F(PeHandleTest, ClearKeepsSettingsAndLastResultAndForgetsHistory) {
  // With a frame count of 2, the second identical frame already settles, which gives Clear a
  // finished cycle to forget.
  ASSERT_EQ(QOR_Pe_SetFrameCount(h_, 2), QOR_OK);
  ASSERT_EQ(QOR_Pe_SetFaceDirThreshold(h_, 400), QOR_OK);
  ASSERT_EQ(QOR_Pe_SetFaceDirMinMax(h_, -5, 5, -6, 6), QOR_OK);
  PeInfo f = Face(1);
  f.age = 40;
  Run({f});
  const std::vector<PeResult> before = Run({f});
  ASSERT_EQ(before[0].ageStatus, QOR_STATUS_SETTLED);

  EXPECT_EQ(QOR_Pe_Clear(h_), QOR_OK);
  const auto& history = PeFramesOf(h_);
  for (int frame = 0; frame < QOR_HISTORY_FRAMES; ++frame) {
    EXPECT_EQ(history[frame].count, 0);
    for (int32_t i = 0; i < kFaces; ++i) {
      // Clear brings the entries back to the -1 that creation writes, not just the counts to 0.
      EXPECT_EQ(history[frame].entries[i].trackingId, -1);
      EXPECT_EQ(history[frame].entries[i].ageStatus, -1);
    }
  }
  const std::vector<PeResult> kept = Result();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].ageStatus, QOR_STATUS_SETTLED);
  EXPECT_EQ(kept[0].age, 40);
  int32_t frames = 0, threshold = 0;
  QOR_Pe_GetFrameCount(h_, &frames);
  QOR_Pe_GetFaceDirThreshold(h_, &threshold);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(threshold, 400);
  const Window w = GetWindow();
  EXPECT_EQ(w.udMin, -5);
  EXPECT_EQ(w.lrMax, 6);

  // Not held any more: one fresh sample, collecting, with the new value.
  f.age = 10;
  // Had the hold survived, this would report held with age 40; had only the sample survived, it
  // would settle at once.
  const std::vector<PeResult> after = Run({f});
  EXPECT_EQ(after[0].ageStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(after[0].age, 10);
  EXPECT_EQ(after[0].genderStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(Run({f})[0].ageStatus, QOR_STATUS_SETTLED);
}

TEST_F(PeHandleTest, MissingResultArrayIsRefusedOnlyWhenThereIsSomethingToWrite) {
  PeResultList list{99, nullptr};
  ASSERT_EQ(QOR_Pe_GetResult(h_, &list), QOR_OK);  // no result yet
  EXPECT_EQ(list.count, 0);
  Run({Face(1)});
  // Restored to 99 so that a refused call which still wrote the count would be noticed.
  list.count = 99;
  EXPECT_EQ(QOR_Pe_GetResult(h_, &list), QOR_ERR_VALUE);
  EXPECT_EQ(list.count, 99);  // nothing written
}

TEST_F(PeHandleTest, NegativeCountIsAnEmptyFrameAndIsReported) {
  ASSERT_EQ(QOR_Pe_SetFrameCount(h_, 3), QOR_OK);
  Run({Face(1)});
  std::vector<PeInfo> none{Face(1)};
  // The array is valid, so only the negative count is on trial.
  PeInfoList neg{-3, none.data()};
  ASSERT_EQ(QOR_Pe_SetDetect(h_, &neg), QOR_OK);
  ASSERT_EQ(QOR_Pe_Execute(h_), QOR_OK);
  std::vector<PeResult> out(kFaces);
  PeResultList list{0, out.data()};
  ASSERT_EQ(QOR_Pe_GetResult(h_, &list), QOR_OK);
  // The count comes back as it was given, not as 0, so a reader of results must clamp it before
  // using it as a size.
  EXPECT_EQ(list.count, -3);
  // The empty frame added no sample: two in the window, one short of settling.
  const std::vector<PeResult> r = Run({Face(1)});
  EXPECT_EQ(r[0].ageStatus, QOR_STATUS_COLLECTING);
  EXPECT_EQ(Run({Face(1)})[0].ageStatus, QOR_STATUS_SETTLED);
}

}  // namespace
