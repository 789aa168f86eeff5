// Handle, workspace, settings and argument checks of the recognition module.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "alloc_count.h"
#include "dir_window_cases.h"
#include "fr_handle.h"
#include "fr_test_support.h"
#include "qor_recognition.h"

// The library's internal functions and records live in namespace qor.
using namespace qor;

namespace {

using fr_test::Face;
using fr_test::FrHandleTest;

// Checks the recognition handle from creation to deletion: allocations, workspace layout,
// defaults, settings, and the argument checks of the frame calls. The first tests create and
// delete their own handles, while the FrHandleTest ones work on the fixture's handle_. A frame
// passes through SetDetect, Execute and GetResult in that order, and several tests stop between
// these steps to see what the handle keeps. Output variables are preset to values the call would
// not produce, so a missing or unwanted write shows up.
TEST(FrCreate, AcceptsOnlyCapacitiesOneToThirtyFive) {
  struct Case {
    int32_t maxFaces;
    bool created;
  };
  // Both limits are tested from inside and outside; 17 stands for the middle of the range.
  const Case cases[] = {{-1, false}, {0, false}, {1, true}, {17, true},
                        {QOR_MAX_FACES, true}, {QOR_MAX_FACES + 1, false}};
  for (const Case& c : cases) {
    RecognitionHandle h = QOR_Fr_CreateHandle(c.maxFaces);
    EXPECT_EQ(c.created, h != nullptr) << "maxFaces " << c.maxFaces;
    if (h != nullptr) {
      EXPECT_EQ(QOR_OK, QOR_Fr_DeleteHandle(h));
    }
  }
}

TEST(FrCreate, TwoAllocationsAtCreationBothFreedAtDeletion) {
  // Opened before creation so that the handle's own allocations fall inside the count.
  AllocScope scope;
  RecognitionHandle h = QOR_Fr_CreateHandle(5);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(2, scope.allocations());
  EXPECT_EQ(QOR_OK, QOR_Fr_DeleteHandle(h));
  EXPECT_EQ(2, scope.frees());
}

TEST(FrCreate, AllocationFailureLeavesNothingAllocated) {
  struct Case {
    int64_t failing;      // which allocation fails: 0 record, 1 workspace
    int64_t attempts;     // allocation calls made, the failing one included
    int64_t frees;        // blocks given back
  };
  // If the record fails there is nothing to give back: 1 attempt, 0 frees. If the workspace fails,
  // the record already exists and must be released: 2 attempts, 1 free.
  const Case cases[] = {{0, 1, 0}, {1, 2, 1}};
  for (const Case& c : cases) {
    AllocScope scope;
    alloc_count::fail_after(c.failing);
    RecognitionHandle h = QOR_Fr_CreateHandle(5);
    // Switched off before the expectations, which may allocate themselves while building a failure
    // message.
    alloc_count::fail_after(-1);
    EXPECT_EQ(nullptr, h) << "failing " << c.failing;
    EXPECT_EQ(c.attempts, scope.allocations()) << "failing " << c.failing;
    EXPECT_EQ(c.frees, scope.frees()) << "failing " << c.failing;
  }
}

TEST(FrDelete, NullHandleIsAValueError) {
  EXPECT_EQ(QOR_ERR_VALUE, QOR_Fr_DeleteHandle(nullptr));
}

// Tests the address as an integer; the alignment must not be zero, as it is the divisor.
bool Aligned(const void* p, size_t alignment) {
  return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

// Every region lies inside the block, in carving order, without overlap, and
// starts aligned for what it holds, for every capacity (odd ones put the
// pointer-holding history headers after an odd number of 36-byte entries).
TEST(FrWorkspace, RegionsAreAlignedInOrderAndInsideTheBlock) {
  for (int32_t maxFaces = 1; maxFaces <= QOR_MAX_FACES; ++maxFaces) {
    SCOPED_TRACE(maxFaces);
    RecognitionHandle h = FrCreateHandle(maxFaces);
    ASSERT_NE(nullptr, h);
    const size_t faces = static_cast<size_t>(maxFaces);
    const char* block = static_cast<const char*>(h->workspace);
    // One past the last byte of the block, so a region may end exactly here.
    const char* end = block + CalcFrSize(maxFaces);
    const char* current = reinterpret_cast<const char*>(h->currentFaces.entries);
    const char* headers = reinterpret_cast<const char*>(h->history);
    const char* results = reinterpret_cast<const char*>(h->resultFaces.entries);

    EXPECT_EQ(block, current);
    // Less-or-equal rather than equal, because padding may sit between regions. With 8-byte
    // pointers and capacity 1, the single 36-byte entry ends at offset 36 and the headers have to
    // move up to 40.
    EXPECT_LE(current + faces * sizeof(FrInfo), headers);
    EXPECT_TRUE(Aligned(headers, alignof(FrInfoList)));
    const char* next = headers + QOR_HISTORY_FRAMES * sizeof(FrInfoList);
    for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
      const char* frame = reinterpret_cast<const char*>(h->history[f].entries);
      EXPECT_LE(next, frame) << "frame " << f;
      EXPECT_TRUE(Aligned(frame, alignof(FrInfo))) << "frame " << f;
      // Advances by the full capacity, not by the frame's count, since each frame must have room
      // for maxFaces entries.
      next = frame + faces * sizeof(FrInfo);
    }
    EXPECT_LE(next, results);
    EXPECT_TRUE(Aligned(results, alignof(FrResult)));
    // The vote's own state follows, inside the block; its layout is the
    // vote's own.
    EXPECT_LE(results + faces * sizeof(FrResult), end);
    EXPECT_EQ(QOR_OK, FrDeleteHandle(h));
  }
}

TEST(FrWorkspace, SizeIsZeroForACapacityThatCreationRefuses) {
  // 36 is one more than the largest capacity, 35; this literal has to follow if QOR_MAX_FACES
  // changes.
  for (const int32_t n : {-1, 0, 36}) {
    EXPECT_EQ(0, CalcFrSize(n)) << n;
    EXPECT_EQ(nullptr, FrCreateHandle(n)) << n;
  }
}

TEST(FrWorkspace, HandleStartsWithDefaultsAndAnEmptyHistory) {
  RecognitionHandle h = FrCreateHandle(3);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(3, h->maxFaces);
  EXPECT_EQ(20, h->dirUDMax);
  EXPECT_EQ(-15, h->dirUDMin);
  EXPECT_EQ(30, h->dirLRMax);
  EXPECT_EQ(-30, h->dirLRMin);
  EXPECT_EQ(300, h->dirThreshold);
  EXPECT_EQ(5, h->frameCount);
  EXPECT_EQ(60, h->minRatio);
  EXPECT_EQ(0, h->currentFaces.count);
  EXPECT_EQ(0, h->resultFaces.count);
  for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
    EXPECT_EQ(0, h->history[f].count);
    for (int32_t i = 0; i < 3; ++i) {
      // Reads the entry as nine consecutive int32_t words starting at detectIndex. A change to the
      // order, number or type of the FrInfo fields has to be carried over here.
      const int32_t* words = &h->history[f].entries[i].detectIndex;
      for (int k = 0; k < 9; ++k) EXPECT_EQ(-1, words[k]) << f << "/" << i << "/" << k;
    }
  }
  EXPECT_EQ(QOR_OK, FrDeleteHandle(h));
}

// An odd capacity filled to the brim for more frames than the history holds:
// the sanitizers see every region written and read.
TEST_F(FrHandleTest, FullFramesOfAnOddCapacityPassBeyondTheHistory) {
  Create(7);
  // Five frames more than the history holds, so the oldest frames' storage is used again while all
  // seven places are occupied.
  for (int32_t frame = 0; frame < QOR_HISTORY_FRAMES + 5; ++frame) {
    std::vector<FrInfo> faces;
    for (int32_t i = 0; i < 7; ++i) faces.push_back(Face(100 + i, i, 500 + i));
    std::vector<FrResult> r = Run(faces);
    ASSERT_EQ(7u, r.size());
    for (int32_t i = 0; i < 7; ++i) {
      EXPECT_EQ(100 + i, r[static_cast<size_t>(i)].trackingId);
      // Holds in every frame, whether collecting, settled or held, because each face keeps
      // reporting the same user.
      EXPECT_EQ(i, r[static_cast<size_t>(i)].userId);
    }
  }
}

TEST_F(FrHandleTest, DefaultsReadBackThroughTheGetters) {
  // No default is 0, so a getter that returned QOR_OK without writing would be noticed.
  int32_t udMin = 0, udMax = 0, lrMin = 0, lrMax = 0, value = 0;
  EXPECT_EQ(QOR_OK, QOR_Fr_GetFaceDirMinMax(handle_, &udMin, &udMax, &lrMin, &lrMax));
  EXPECT_EQ(-15, udMin);
  EXPECT_EQ(20, udMax);
  EXPECT_EQ(-30, lrMin);
  EXPECT_EQ(30, lrMax);
  EXPECT_EQ(QOR_OK, QOR_Fr_GetFaceDirThreshold(handle_, &value));
  EXPECT_EQ(300, value);
  EXPECT_EQ(QOR_OK, QOR_Fr_GetFrameCount(handle_, &value));
  EXPECT_EQ(5, value);
  EXPECT_EQ(QOR_OK, QOR_Fr_GetMinRatio(handle_, &value));
  EXPECT_EQ(60, value);
}

// The single-value settings: a rejected value leaves the previous one.
TEST_F(FrHandleTest, SingleValueSettersKeepOnlyAcceptedValues) {
  using Setter = int32_t (*)(RecognitionHandle, int32_t);
  using Getter = int32_t (*)(RecognitionHandle, int32_t*);
  struct Case {
    const char* name;
    Setter set;
    Getter get;
    int32_t value;
    int32_t code;
  };
  // Each setting is tried at its lowest and highest accepted value and one step beyond each.
  const Case cases[] = {
      {"threshold", QOR_Fr_SetFaceDirThreshold, QOR_Fr_GetFaceDirThreshold, 0, QOR_OK},
      {"threshold", QOR_Fr_SetFaceDirThreshold, QOR_Fr_GetFaceDirThreshold, 1000, QOR_OK},
      {"threshold", QOR_Fr_SetFaceDirThreshold, QOR_Fr_GetFaceDirThreshold, -1, QOR_ERR_VALUE},
      {"threshold", QOR_Fr_SetFaceDirThreshold, QOR_Fr_GetFaceDirThreshold, 1001, QOR_ERR_VALUE},
      {"frameCount", QOR_Fr_SetFrameCount, QOR_Fr_GetFrameCount, 0, QOR_OK},
      {"frameCount", QOR_Fr_SetFrameCount, QOR_Fr_GetFrameCount, 20, QOR_OK},
      {"frameCount", QOR_Fr_SetFrameCount, QOR_Fr_GetFrameCount, -1, QOR_ERR_VALUE},
      {"frameCount", QOR_Fr_SetFrameCount, QOR_Fr_GetFrameCount, 21, QOR_ERR_VALUE},
      {"minRatio", QOR_Fr_SetMinRatio, QOR_Fr_GetMinRatio, 0, QOR_OK},
      {"minRatio", QOR_Fr_SetMinRatio, QOR_Fr_GetMinRatio, 100, QOR_OK},
      {"minRatio", QOR_Fr_SetMinRatio, QOR_Fr_GetMinRatio, -1, QOR_ERR_VALUE},
      {"minRatio", QOR_Fr_SetMinRatio, QOR_Fr_GetMinRatio, 101, QOR_ERR_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " " << c.value);
    // 7 is acceptable to all three settings and equals no value in the table, so a kept setting
    // can be told from an overwritten one.
    const int32_t before = 7;
    ASSERT_EQ(QOR_OK, c.set(handle_, before));
    EXPECT_EQ(c.code, c.set(handle_, c.value));
    int32_t now = -12345;
    EXPECT_EQ(QOR_OK, c.get(handle_, &now));
    // For example, threshold 1000 is accepted and reads back as 1000, while 1001 is refused and
    // reads back as 7.
    EXPECT_EQ(c.code == QOR_OK ? c.value : before, now);
  }
}

TEST_F(FrHandleTest, WindowSetterKeepsOnlyAcceptedWindows) {
  // The window cases are shared; the setter and getter passed here tie them to this module.
  qor_test::ExpectWindowSettersKeepOnlyAcceptedWindows(handle_, QOR_Fr_SetFaceDirMinMax,
                                                       QOR_Fr_GetFaceDirMinMax);
}

// The two bounds of each axis are stored maximum first, and each setter
// argument reaches its own field.
TEST_F(FrHandleTest, DirectionWindowFieldsAreStoredMaximumFirst) {
  // Four different magnitudes, so that swapped arguments or fields cannot cancel out.
  ASSERT_EQ(QOR_OK, QOR_Fr_SetFaceDirMinMax(handle_, -11, 12, -13, 14));
  // Steps through the four bounds as if they were an array, which relies on them being adjacent
  // int32_t fields of the record.
  const int32_t* fields = &handle_->dirUDMax;
  const int32_t want[4] = {12, -11, 14, -13};  // dirUDMax, dirUDMin, dirLRMax, dirLRMin
  for (int k = 0; k < 4; ++k) EXPECT_EQ(want[k], fields[k]) << "field " << k;
}

TEST_F(FrHandleTest, EveryNullHandleGivesHandleErrorBeforeAnyOtherCheck) {
  FrInfo face = Face(1, 2, 3);
  FrInfoList list{1, &face};
  // Apart from the one call with a usable list, the arguments that accompany the null handle are
  // themselves unacceptable: null pointers, a minimum above its maximum, or -1. A value check made
  // first would return QOR_ERR_VALUE instead.
  const std::function<int32_t()> calls[] = {
      [] { return QOR_Fr_SetDetect(nullptr, nullptr); },
      [&] { return QOR_Fr_SetDetect(nullptr, &list); },
      [] { return QOR_Fr_Execute(nullptr); },
      [] { return QOR_Fr_GetResult(nullptr, nullptr); },
      [] { return QOR_Fr_Clear(nullptr); },
      [] { return QOR_Fr_SetFaceDirMinMax(nullptr, 100, -100, 100, -100); },
      [] { return QOR_Fr_GetFaceDirMinMax(nullptr, nullptr, nullptr, nullptr, nullptr); },
      [] { return QOR_Fr_SetFaceDirThreshold(nullptr, -1); },
      [] { return QOR_Fr_GetFaceDirThreshold(nullptr, nullptr); },
      [] { return QOR_Fr_SetFrameCount(nullptr, -1); },
      [] { return QOR_Fr_GetFrameCount(nullptr, nullptr); },
      [] { return QOR_Fr_SetMinRatio(nullptr, -1); },
      [] { return QOR_Fr_GetMinRatio(nullptr, nullptr); },
  };
  int index = 0;
  for (const auto& call : calls) EXPECT_EQ(QOR_ERR_HANDLE, call()) << "call " << index++;
}

TEST_F(FrHandleTest, NullOutputPointersGiveValueErrorAndWriteNothing) {
  const int32_t untouched = 4242;
  int32_t a = untouched, b = untouched, c = untouched, d = untouched;
  // Each of the four direction outputs missing in turn: none is written.
  int32_t* slots[4] = {&a, &b, &c, &d};
  for (int missing = 0; missing < 4; ++missing) {
    // Copied afresh in each round so that exactly one pointer is null; slots keeps all four
    // addresses for the check afterwards.
    int32_t* args[4] = {slots[0], slots[1], slots[2], slots[3]};
    args[missing] = nullptr;
    EXPECT_EQ(QOR_ERR_VALUE, QOR_Fr_GetFaceDirMinMax(handle_, args[0], args[1], args[2], args[3]))
        << "missing " << missing;
    // Catches a getter that writes the first outputs before it notices that a later one is null.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(untouched, *slots[k]) << missing << "/" << k;
  }
  EXPECT_EQ(QOR_ERR_VALUE, QOR_Fr_GetFaceDirThreshold(handle_, nullptr));
  EXPECT_EQ(QOR_ERR_VALUE, QOR_Fr_GetFrameCount(handle_, nullptr));
  EXPECT_EQ(QOR_ERR_VALUE, QOR_Fr_GetMinRatio(handle_, nullptr));
  EXPECT_EQ(QOR_ERR_VALUE, QOR_Fr_GetResult(handle_, nullptr));
  EXPECT_EQ(QOR_ERR_VALUE, QOR_Fr_SetDetect(handle_, nullptr));
}

// Null list, then values, then capacity; a rejected frame leaves the previous
// one in place.
TEST_F(FrHandleTest, SetDetectChecksInOrderAndKeepsThePreviousFrameOnFailure) {
  // A capacity of two lets three faces exceed it.
  Create(2);
  std::vector<FrInfo> kept = {Face(40, 8, 600)};
  FrInfoList keptList{1, kept.data()};
  ASSERT_EQ(QOR_OK, QOR_Fr_SetDetect(handle_, &keptList));

  FrInfo bad = Face(50, 500, 600);  // userId out of range
  struct Case {
    const char* name;
    std::vector<FrInfo> faces;
    int32_t code;
  };
  // The third case breaks both rules and expects QOR_ERR_VALUE, which shows that values are judged
  // before capacity.
  const Case cases[] = {
      {"full", {Face(1, 1, 1), Face(2, 2, 2)}, QOR_OK},
      {"one over", {Face(1, 1, 1), Face(2, 2, 2), Face(3, 3, 3)}, QOR_ERR_CAPACITY},
      {"one over and a bad value", {Face(1, 1, 1), Face(2, 2, 2), bad}, QOR_ERR_VALUE},
      {"a bad value", {bad}, QOR_ERR_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FrInfo> faces = c.faces;
    FrInfoList list{static_cast<int32_t>(faces.size()), faces.data()};
    EXPECT_EQ(c.code, QOR_Fr_SetDetect(handle_, &list));
    if (c.code == QOR_OK) {
      // An accepted list replaces the kept frame, so it is set again for the refusals that follow.
      ASSERT_EQ(QOR_OK, QOR_Fr_SetDetect(handle_, &keptList));
    }
  }
  // Executed once, after all the refusals: tracking identifier 40 and user 8 can only come from
  // the kept frame.
  EXPECT_EQ(QOR_OK, QOR_Fr_Execute(handle_));
  std::vector<FrResult> r = Results();
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(40, r[0].trackingId);
  EXPECT_EQ(8, r[0].userId);
}

// The caller's array is copied: changing it after the call changes nothing.
TEST_F(FrHandleTest, SetDetectCopiesTheList) {
  std::vector<FrInfo> faces = {Face(9, 3, 900)};
  FrInfoList list{1, faces.data()};
  ASSERT_EQ(QOR_OK, QOR_Fr_SetDetect(handle_, &list));
  // Changed between SetDetect and Execute, the point where a stored pointer would pick up the new
  // face.
  faces[0] = Face(10, 4, 100);
  ASSERT_EQ(QOR_OK, QOR_Fr_Execute(handle_));
  std::vector<FrResult> r = Results();
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(9, r[0].trackingId);
  EXPECT_EQ(3, r[0].userId);
}

// A status handed in by the caller is not taken over: a face claiming to be
// settled still starts with a vote.
TEST_F(FrHandleTest, CallerStatusIsIgnored) {
  FrInfo face = Face(3, 6, 700);
  face.recognitionStatus = QOR_STATUS_SETTLED;
  // By default 60 percent of 5 votes, that is 3, are needed, so both this frame and the next are
  // still collecting.
  EXPECT_FR(RunOne(face), QOR_STATUS_COLLECTING, 6, -1);
  face.recognitionStatus = QOR_STATUS_HELD;
  EXPECT_FR(RunOne(face), QOR_STATUS_COLLECTING, 6, -1);
}

// A negative count is not judged: it is kept as given, holds no entries and
// comes back in the result; the next frame finds nothing of it.
TEST_F(FrHandleTest, NegativeCountIsKeptAndHoldsNoEntries) {
  FrInfo face = Face(3, 6, 700);
  // The array holds a real face, so code that ignored the sign of the count would have something
  // to read.
  FrInfoList list{-4, &face};
  ASSERT_EQ(QOR_OK, QOR_Fr_SetDetect(handle_, &list));
  EXPECT_EQ(-4, handle_->currentFaces.count);
  ASSERT_EQ(QOR_OK, QOR_Fr_Execute(handle_));
  // Execute enters the frame into the history with its negative count unchanged.
  EXPECT_EQ(-4, FrFrameOf(handle_, 0).count);
  const FrResult untouched{-9, -9, -9, -9};
  // A marker in the first result place; it must survive GetResult, as a negative count leaves
  // nothing to copy.
  results_[0] = untouched;
  FrResultList out{99, results_.data()};
  ASSERT_EQ(QOR_OK, QOR_Fr_GetResult(handle_, &out));
  EXPECT_EQ(-4, out.count);
  EXPECT_FR(results_[0], untouched.recognitionStatus, untouched.userId,
            untouched.recognitionScore);
  EXPECT_FR(RunOne(Face(3, 6, 700)), QOR_STATUS_COLLECTING, 6, -1);
}

TEST_F(FrHandleTest, MissingResultArrayIsRefusedOnlyWhenThereIsSomethingToWrite) {
  FrResultList out{99, nullptr};
  ASSERT_EQ(QOR_OK, QOR_Fr_GetResult(handle_, &out));  // no result yet
  EXPECT_EQ(0, out.count);
  // Leaves one result in the handle, so the null array now matters.
  RunOne(Face(3, 6, 700));
  out.count = 99;
  EXPECT_EQ(QOR_ERR_VALUE, QOR_Fr_GetResult(handle_, &out));
  EXPECT_EQ(99, out.count);  // nothing written
}

TEST_F(FrHandleTest, ResultIsEmptyBeforeTheFirstExecute) {
  // The count starts at 99 so that the expected 0 must have been written by the call.
  FrResultList out{99, results_.data()};
  ASSERT_EQ(QOR_OK, QOR_Fr_GetResult(handle_, &out));
  EXPECT_EQ(0, out.count);
}

TEST_F(FrHandleTest, FrameCallsAllocateNothing) {
  std::vector<FrInfo> faces;
  // Users 0 to 34 are all within the accepted range, so a full frame passes the value check.
  for (int32_t i = 0; i < QOR_MAX_FACES; ++i) faces.push_back(Face(i, i, 500));
  FrInfoList in{QOR_MAX_FACES, faces.data()};
  FrResultList out{0, results_.data()};
  int32_t value = 0;
  // Opened after the vector is filled, which keeps the test's own allocations out of the count.
  AllocScope scope;
  // Two frames past the history's length, so reusing the oldest frame is covered as well as
  // filling empty ones.
  for (int frame = 0; frame < QOR_HISTORY_FRAMES + 2; ++frame) {
    ASSERT_EQ(QOR_OK, QOR_Fr_SetDetect(handle_, &in));
    ASSERT_EQ(QOR_OK, QOR_Fr_Execute(handle_));
    ASSERT_EQ(QOR_OK, QOR_Fr_GetResult(handle_, &out));
  }
  ASSERT_EQ(QOR_OK, QOR_Fr_Clear(handle_));
  ASSERT_EQ(QOR_OK, QOR_Fr_SetFrameCount(handle_, 3));
  ASSERT_EQ(QOR_OK, QOR_Fr_GetFrameCount(handle_, &value));
  EXPECT_EQ(0, scope.allocations());
  EXPECT_EQ(0, scope.frees());
  // Confirms that the counted loop processed full frames rather than empty ones.
  EXPECT_EQ(QOR_MAX_FACES, out.count);
}

}  // namespace
