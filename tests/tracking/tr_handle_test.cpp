// Tracking handle: creation, workspace layout, allocations, error codes in
// their check order, settings, input, output and reset.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "tr_handle.h"
#include "tr_test_support.h"

// The library's internal functions and records live in namespace qor.
using namespace qor;

namespace {

// ---------------------------------------------------------------- creation

struct CreateCase {
  // The name doubles as the label of the row in failure messages.
  const char* name;
  // True passes NULL for the flags while both capacities stay valid, so the flags alone cause the
  // refusal.
  bool nullFlags;
  int32_t maxDetect;
  int32_t maxTrack;
  bool created;
};

void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

// Both capacities must lie in 1 to 35, and the detection capacity may not exceed the tracking
// capacity: 4 with 5 is accepted, 6 with 5 is refused although both numbers are in range.
const CreateCase kCreateCases[] = {
    {"smallest", false, 1, 1, true},
    {"largest", false, 35, 35, true},
    {"detect_below_track", false, 4, 5, true},
    {"null_flags", true, 5, 5, false},
    {"detect_0", false, 0, 5, false},
    {"detect_36", false, 36, 35, false},
    {"track_0", false, 1, 0, false},
    {"track_36", false, 1, 36, false},
    {"detect_negative", false, -1, 5, false},
    {"detect_above_track", false, 6, 5, false},
    {"detect_35_track_34", false, 35, 34, false},
};

class TrackingCreateCases : public ::testing::TestWithParam<CreateCase> {};

TEST_P(TrackingCreateCases, RefuseNullFlagsAndCapacitiesItCannotHold) {
  const CreateCase& c = GetParam();
  const ExecuteFlags f = TrFlags(true, true);
  AllocScope scope;
  // The handle is held raw, so the delete below is explicit and its frees fall inside the scope.
  // The checks in between are EXPECTs, which let a failing case still reach that delete.
  TrackingHandle h = QOR_Tr_CreateHandle(c.nullFlags ? nullptr : &f, c.maxDetect, c.maxTrack);
  EXPECT_EQ(c.created, h != nullptr);
  // A refused creation allocates nothing; an accepted one exactly two blocks.
  EXPECT_EQ(c.created ? 2 : 0, scope.allocations());
  // The size of the workspace is 0 exactly for the capacities refused.
  if (!c.nullFlags) {
    // The size function and the creation must agree on which capacities are valid. The null-flags
    // row is left out because its capacities are fine and its size is therefore not 0.
    EXPECT_EQ(c.created, TrCalcTrSize(c.maxDetect, c.maxTrack, true, true) != 0);
  }
  if (h != nullptr) {
    EXPECT_EQ(c.maxDetect, h->maxDetectCount);
    EXPECT_EQ(c.maxTrack, h->maxTrackCount);
    EXPECT_EQ(QOR_OK, QOR_Tr_DeleteHandle(h));
    // Both blocks made by the creation must be given back by the one delete call.
    EXPECT_EQ(2, scope.frees());
  }
}

INSTANTIATE_TEST_SUITE_P(Tracking, TrackingCreateCases, ::testing::ValuesIn(kCreateCases),
                         TrCaseName());

TEST(TrackingCreate, DefaultsAndInitialContents) {
  // The arguments are face on, body on, detection capacity 3 and tracking capacity 4. The two
  // capacities differ so that a list sized or filled by the wrong one can show.
  TrHandlePtr h = MakeTracker(true, true, 3, 4);
  ASSERT_TRUE(h);
  EXPECT_EQ(2, h->retryCount);
  EXPECT_EQ(30, h->positionSteadiness);
  EXPECT_EQ(30, h->sizeSteadiness);
  EXPECT_EQ(0, h->nextFaceId);
  EXPECT_EQ(0, h->nextBodyId);
  EXPECT_EQ(0, h->source->faceCount);
  EXPECT_EQ(0, h->source->bodyCount);
  EXPECT_EQ(0, h->faceResult->count);
  EXPECT_EQ(0, h->bodyResult->count);
  for (const TrackFrame* list : {h->faceHistory, h->bodyHistory}) {
    const TrackFrame& fr = *list;
    EXPECT_EQ(0, fr.count);
    // The history columns are as long as the tracking capacity, 4, not the detection capacity, 3.
    // Unused slots hold 0 in x and y and -1 in the other columns, the same pattern GetResult
    // writes beyond its count.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(-1, fr.detectIndex[i]);
      EXPECT_EQ(-1, fr.trackingId[i]);
      EXPECT_EQ(0, fr.x[i]);
      EXPECT_EQ(0, fr.y[i]);
      EXPECT_EQ(-1, fr.size[i]);
      EXPECT_EQ(-1, fr.confidence[i]);
      EXPECT_EQ(-1, fr.retry[i]);
    }
  }
}

TEST(TrackingCreate, CopiesFlagsAndIgnoresLaterChanges) {
  ExecuteFlags f = TrFlags(true, false);
  // Two fields besides the tracking flags are set, to show that the handle's copy carries them as
  // well.
  f.reserved1 = 7;
  f.blink = 1;
  TrHandlePtr h(QOR_Tr_CreateHandle(&f, 2, 2));
  ASSERT_TRUE(h);
  // Both tracking flags are flipped in the caller's struct after creation. If the handle kept a
  // pointer to it, the tracker would turn into a body tracker and the checks below would fail.
  f.bodyTracking = 1;
  f.faceTracking = 0;
  EXPECT_EQ(7, h->execFlags->reserved1);
  EXPECT_EQ(0, h->execFlags->bodyTracking);
  EXPECT_EQ(1, h->execFlags->faceTracking);
  EXPECT_EQ(1, h->execFlags->blink);
  // Still a face tracker: faces are tracked, the body output is not needed.
  std::vector<TrDetection> faces = {Det(10, 10, 40)};
  TrSource src{1, faces.data(), 0, nullptr};
  ASSERT_EQ(QOR_OK, QOR_Tr_SetDetect(h.get(), &src));
  ASSERT_EQ(QOR_OK, QOR_Tr_Execute(h.get()));
  TrackingObject out[2];
  TrResult fr{0, out};
  // NULL is accepted for the body result only because body tracking was off at creation; with it
  // on, the same call returns QOR_ERR_VALUE.
  ASSERT_EQ(QOR_OK, QOR_Tr_GetResult(h.get(), &fr, nullptr));
  EXPECT_EQ(1, fr.count);
}

TEST(TrackingCreate, FlagOnOnlyWhenExactlyOne) {
  for (int32_t value : {0, 2, -1}) {
    ExecuteFlags f = TrFlags(true, false);
    // Face tracking stays on, so creation succeeds and the handle has a source header to inspect.
    // With a body flag of 2 or -1, a plain non-zero test would carve body regions and these
    // pointers would not be null.
    f.bodyTracking = value;
    TrHandlePtr h(QOR_Tr_CreateHandle(&f, 2, 2));
    ASSERT_TRUE(h);
    EXPECT_EQ(nullptr, h->bodyHistory) << value;
    EXPECT_EQ(nullptr, h->bodyResult) << value;
    EXPECT_EQ(nullptr, h->source->bodies) << value;
  }
}

// Either allocation failing leaves nothing allocated and yields NULL.
TEST(TrackingCreate, AllocationFailureLeavesNothing) {
  const ExecuteFlags f = TrFlags(true, true);
  // The loop value is the index of the allocation that fails: 0 hits the first block, 1 lets the
  // first succeed and hits the second.
  for (int64_t failing = 0; failing < 2; ++failing) {
    AllocScope scope;
    alloc_count::fail_after(failing);
    TrackingHandle h = QOR_Tr_CreateHandle(&f, 5, 5);
    // Injection is switched off before the checks, so that no allocation made by them or by later
    // tests can be the one that fails.
    alloc_count::fail_after(-1);
    EXPECT_EQ(nullptr, h) << failing;
    // Attempts include the failed one; every successful block was freed.
    EXPECT_EQ(failing + 1, scope.allocations()) << failing;
    // With failing = 1 there are two attempts and one free, that of the first block. With failing
    // = 0 there is one attempt and nothing to free. Frees of a null pointer are not counted.
    EXPECT_EQ(failing, scope.frees()) << failing;
  }
}

// ---------------------------------------------------------------- workspace

struct Region {
  const char* what;
  const void* at;
  size_t bytes;
  // Used twice by the layout test: the address must be a multiple of it, and the gap before the
  // region must be smaller than it.
  size_t align;
};

// Takes the element size and alignment from the pointer's type, so a caller gives only a label and
// a count of elements, not of bytes. A region of three int32 values becomes 12 bytes.
template <typename T>
Region R(const char* what, const T* at, int32_t count) {
  return Region{what, at, sizeof(T) * static_cast<size_t>(count), alignof(T)};
}

// Lists a frame as its header followed by seven columns of t entries. The order of the calls is
// the expected order in memory, so a column added or moved in the library must be added or moved
// here too.
void AddFrame(std::vector<Region>& out, const TrackFrame& f, int32_t t) {
  out.push_back(R("list header", &f, 1));
  out.push_back(R("detectIndex", f.detectIndex, t));
  out.push_back(R("trackingId", f.trackingId, t));
  out.push_back(R("x", f.x, t));
  out.push_back(R("y", f.y, t));
  out.push_back(R("size", f.size, t));
  out.push_back(R("confidence", f.confidence, t));
  out.push_back(R("retry", f.retry, t));
}

// One kind's share of the block: its history frame, its input copy, then its result. Input is
// sized by the detection capacity d, while result entries are sized by the tracking capacity t,
// since a result can also hold lost objects that have no detection in the frame.
void AddKind(std::vector<Region>& out, const TrackFrame* list, const TrDetection* input,
             const TrResult* result, int32_t d, int32_t t) {
  AddFrame(out, *list, t);
  out.push_back(R("input", input, d));
  out.push_back(R("result header", result, 1));
  out.push_back(R("result entries", result->entries, t));
}

// The header comes first and its keys directly after it, one key for each of the t tracks.
void AddOrder(std::vector<Region>& out, const TrXOrder* order, int32_t t) {
  out.push_back(R("x order header", order, 1));
  out.push_back(R("x order keys", order->keys, t));
}

struct LayoutCase {
  bool face;
  bool body;
  int32_t maxDetect;
  int32_t maxTrack;
};

// The rows have no name and the suite is instantiated without a name generator, so the tests are
// numbered and this text is what identifies a failing layout.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << (c.face ? "face " : "") << (c.body ? "body " : "") << "D " << c.maxDetect << " T "
      << c.maxTrack;
}

class TrackingWorkspaceLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Regions follow each other in the fixed order, each aligned for its type,
// without overlap, and the last one ends exactly at the computed size.
TEST_P(TrackingWorkspaceLayouts, PlaceTheRegionsInOrderAlignedInsideTheBlock) {
  const LayoutCase& c = GetParam();
  TrHandlePtr h = MakeTracker(c.face, c.body, c.maxDetect, c.maxTrack);
  ASSERT_TRUE(h);
  const int32_t t = c.maxTrack;
  std::vector<Region> regions;
  // From here on the push order is the expected memory order: source header, the body regions, the
  // face regions, flags, the work frame, the x orders (body first again), then the scratch arrays.
  // A kind that is off contributes nothing and leaves no gap.
  regions.push_back(R("source", h->source, 1));
  if (c.body) AddKind(regions, h->bodyHistory, h->source->bodies, h->bodyResult, c.maxDetect, t);
  if (c.face) AddKind(regions, h->faceHistory, h->source->faces, h->faceResult, c.maxDetect, t);
  regions.push_back(R("flags", h->execFlags, 1));
  AddFrame(regions, *h->work, t);
  if (c.body) AddOrder(regions, h->bodyOrder, t);
  if (c.face) AddOrder(regions, h->faceOrder, t);
  regions.push_back(R("rank", h->rank, t));
  // This array and the next three have two entries more than the tracking capacity. Leaving out
  // the extra two would make the next region appear to start too late.
  regions.push_back(R("xs", h->xs, t + 2));
  regions.push_back(R("ys", h->ys, t + 2));
  regions.push_back(R("after", h->after, t + 2));
  regions.push_back(R("before", h->before, t + 2));
  regions.push_back(R("claims", h->claims, t));

  const auto base = reinterpret_cast<uintptr_t>(h->workspace);
  const size_t size = TrCalcTrSize(c.maxDetect, c.maxTrack, c.face, c.body);
  // Holds the first byte after the previous region. It starts at the block itself, so the first
  // region may not be preceded by more padding than its alignment asks for.
  uintptr_t end = base;
  for (const Region& r : regions) {
    const auto at = reinterpret_cast<uintptr_t>(r.at);
    // An ASSERT, because a null pointer would make the unsigned subtraction below wrap and bury
    // the real cause under misleading failures.
    ASSERT_NE(0u, at) << r.what;
    EXPECT_EQ(0u, at % r.align) << r.what;
    EXPECT_GE(at, end) << r.what;
    EXPECT_LT(at - end, r.align) << r.what << ": more padding than alignment needs";
    // Example: if a region ends at offset 20 and the next one has alignment 8, it must start at
    // 24. The padding of 4 is below 8 and passes; starting at 32 would give 12 and fail.
    end = at + r.bytes;
  }
  // The computed size has no slack at the end, so it must change together with the order and the
  // padding of the regions. A size too small by one entry would let the last array run past the
  // block.
  EXPECT_EQ(base + size, end);
  // The pointers of a kind that is off must be null, not left pointing into regions that belong to
  // something else. This includes the array pointer inside the source header.
  if (!c.face) {
    EXPECT_EQ(nullptr, h->faceOrder);
    EXPECT_EQ(nullptr, h->faceHistory);
    EXPECT_EQ(nullptr, h->faceResult);
    EXPECT_EQ(nullptr, h->source->faces);
  }
  if (!c.body) {
    EXPECT_EQ(nullptr, h->bodyOrder);
    EXPECT_EQ(nullptr, h->bodyHistory);
    EXPECT_EQ(nullptr, h->bodyResult);
    EXPECT_EQ(nullptr, h->source->bodies);
  }
}

// Odd capacities leave the pointer-holding headers after an odd number of
// int32, where only the padding keeps them aligned on a 64-bit host.
INSTANTIATE_TEST_SUITE_P(Tracking, TrackingWorkspaceLayouts,
                         ::testing::Values(LayoutCase{true, true, 1, 1},
                                           LayoutCase{true, true, 3, 3},
                                           LayoutCase{true, true, 4, 4},
                                           LayoutCase{true, true, 2, 7},
                                           LayoutCase{true, true, 35, 35},
                                           LayoutCase{true, false, 5, 5},
                                           LayoutCase{false, true, 6, 9},
                                           LayoutCase{false, false, 1, 1},
                                           LayoutCase{false, false, 34, 34}));

TEST(TrackingWorkspace, HoldsOnlyEnabledKinds) {
  const size_t none = TrCalcTrSize(5, 5, false, false);
  const size_t face = TrCalcTrSize(5, 5, true, false);
  const size_t body = TrCalcTrSize(5, 5, false, true);
  const size_t both = TrCalcTrSize(5, 5, true, true);
  EXPECT_LT(none, face);
  // Faces and bodies use the same set of regions, so enabling either one alone costs the same
  // number of bytes.
  EXPECT_EQ(face, body);
  EXPECT_GT(both, face);
}

// Odd and even capacities run a full frame cycle of both kinds; the
// sanitizers check every access against the carved regions.
TEST(TrackingWorkspace, FullCapacityFramesOnOddAndEvenSizes) {
  for (int32_t cap : {1, 2, 3, 34, 35}) {
    Tracker tr(true, true, cap, cap);
    std::vector<TrDetection> dets;
    // The values stay in the accepted ranges up to the largest capacity: for i = 34 they are x
    // 3400, y 1700, size 74 and confidence 34. Positions and sizes differ between entries, so each
    // one has an exact match in the next frame.
    for (int32_t i = 0; i < cap; ++i) dets.push_back(Det(100 * i, 50 * i, 40 + i, i));
    auto first = tr.Both(dets, dets);
    ASSERT_EQ(static_cast<size_t>(cap), first.first.size());
    ASSERT_EQ(static_cast<size_t>(cap), first.second.size());
    // The faces repeat and the bodies vanish, so one frame exercises a full list of matches and a
    // full list of losses.
    auto second = tr.Both(dets, {});
    ASSERT_EQ(static_cast<size_t>(cap), second.first.size());
    // The list is still full without any detection: the default retry count of 2 keeps a lost body
    // in the result for now. The sizes are asserted because the loop below indexes up to the
    // capacity.
    ASSERT_EQ(static_cast<size_t>(cap), second.second.size());
    for (int32_t i = 0; i < cap; ++i) {
      EXPECT_EQ(i, second.first[static_cast<size_t>(i)].trackingId);
      // A lost object has no detection behind it in this frame, which the result shows as -1. The
      // faces above keep the IDs 0, 1, 2 and so on that they got in input order.
      EXPECT_EQ(-1, second.second[static_cast<size_t>(i)].detectIndex);
    }
  }
}

// ---------------------------------------------------------------- no allocation after creation

TEST(TrackingAllocations, FrameCallsAllocateNothing) {
  TrHandlePtr h = MakeTracker(true, true, 4, 4);
  ASSERT_TRUE(h);
  std::vector<TrDetection> dets = {Det(10, 10, 40), Det(300, 300, 60)};
  // Both kinds read the same vector, with two faces and one body, so the frames run with lists of
  // unequal length.
  TrSource src{2, dets.data(), 1, dets.data()};
  TrackingObject fe[4];
  TrackingObject be[4];
  TrResult fr{0, fe};
  TrResult br{0, be};
  int32_t a = 0;
  int32_t b = 0;
  // Opened after the handle, the detections and the output arrays exist, so their own allocations
  // are not counted. What remains is the calls below.
  AllocScope scope;
  for (int frame = 0; frame < 5; ++frame) {
    ASSERT_EQ(QOR_OK, QOR_Tr_SetDetect(h.get(), &src));
    ASSERT_EQ(QOR_OK, QOR_Tr_Execute(h.get()));
    ASSERT_EQ(QOR_OK, QOR_Tr_GetResult(h.get(), &fr, &br));
  }
  ASSERT_EQ(QOR_OK, QOR_Tr_Clear(h.get()));
  ASSERT_EQ(QOR_OK, QOR_Tr_SetRetryCount(h.get(), 3));
  ASSERT_EQ(QOR_OK, QOR_Tr_GetRetryCount(h.get(), &a));
  ASSERT_EQ(QOR_OK, QOR_Tr_SetStedinessParam(h.get(), 10, 20));
  ASSERT_EQ(QOR_OK, QOR_Tr_GetStedinessParam(h.get(), &a, &b));
  EXPECT_EQ(0, scope.allocations());
  EXPECT_EQ(0, scope.frees());
}

// ---------------------------------------------------------------- error codes in check order

struct CodeCase {
  const char* name;
  // Receives the handle built for the test. The null-handle rows ignore it and pass NULL
  // themselves, often with other bad arguments, to show that the handle is judged first.
  std::function<int32_t(TrackingHandle)> call;
  int32_t expected;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

// The inputs live at namespace scope because the lambdas in the table capture nothing. They are
// also defined above the table, and they outlive the pointers that Src hands out.
std::vector<TrDetection> g_good = {Det(10, 10, 40)};
// Size 19 is one below the smallest accepted size; the other fields are valid.
std::vector<TrDetection> g_bad = {Det(10, 10, 19)};
// Six entries are one more than the handle's capacity of 5 but well within the general limit of
// 35, so only the capacity check can refuse them.
std::vector<TrDetection> g_many(6, Det(10, 10, 40));
// Breaks two rules at once: six entries exceed the capacity of 5, and the last one has x = 8192.
// The bad entry sits at index 5, beyond the capacity, so the value check has to cover the whole
// stated count before the capacity is compared.
std::vector<TrDetection> g_manyBad = [] {
  std::vector<TrDetection> v(6, Det(10, 10, 40));
  v[5].x = 8192;
  return v;
}();
TrackingObject g_out[5];
int32_t g_int = 0;

// Copies no detections; the result points into the two vectors, which must stay alive and must not
// be resized while it is in use.
TrSource Src(std::vector<TrDetection>& faces, std::vector<TrDetection>& bodies) {
  return TrSource{static_cast<int32_t>(faces.size()), faces.data(),
                  static_cast<int32_t>(bodies.size()), bodies.data()};
}

// Handle of capacity 5 tracking both kinds; a null handle where the name says.
const CodeCase kCodeCases[] = {
    {"delete_null", [](TrackingHandle) { return QOR_Tr_DeleteHandle(nullptr); }, QOR_ERR_HANDLE},
    {"setdetect_null_both", [](TrackingHandle) { return QOR_Tr_SetDetect(nullptr, nullptr); },
     QOR_ERR_HANDLE},
    {"setdetect_null_src", [](TrackingHandle h) { return QOR_Tr_SetDetect(h, nullptr); },
     QOR_ERR_VALUE},
    {"setdetect_null_handle_bad_src",
     [](TrackingHandle) {
       TrSource s = Src(g_bad, g_bad);
       return QOR_Tr_SetDetect(nullptr, &s);
     },
     QOR_ERR_HANDLE},
    {"setdetect_bad_face",
     [](TrackingHandle h) {
       TrSource s = Src(g_bad, g_good);
       return QOR_Tr_SetDetect(h, &s);
     },
     QOR_ERR_VALUE},
    {"setdetect_bad_body",
     [](TrackingHandle h) {
       TrSource s = Src(g_good, g_bad);
       return QOR_Tr_SetDetect(h, &s);
     },
     QOR_ERR_VALUE},
    {"setdetect_value_before_capacity",
     [](TrackingHandle h) {
       TrSource s = Src(g_manyBad, g_good);
       return QOR_Tr_SetDetect(h, &s);
     },
     QOR_ERR_VALUE},
    {"setdetect_count_36",
     [](TrackingHandle h) {
       TrSource s = Src(g_good, g_good);
       // The count is raised while the vector still has one entry. The call must refuse 36 before
       // touching the entries, or it would read beyond the vector.
       s.faceCount = 36;
       return QOR_Tr_SetDetect(h, &s);
     },
     QOR_ERR_VALUE},
    {"setdetect_count_negative",
     [](TrackingHandle h) {
       TrSource s = Src(g_good, g_good);
       s.bodyCount = -1;
       return QOR_Tr_SetDetect(h, &s);
     },
     QOR_ERR_VALUE},
    {"setdetect_face_capacity",
     [](TrackingHandle h) {
       TrSource s = Src(g_many, g_good);
       return QOR_Tr_SetDetect(h, &s);
     },
     QOR_ERR_CAPACITY},
    {"setdetect_body_capacity",
     [](TrackingHandle h) {
       TrSource s = Src(g_good, g_many);
       return QOR_Tr_SetDetect(h, &s);
     },
     QOR_ERR_CAPACITY},
    {"setdetect_ok",
     [](TrackingHandle h) {
       TrSource s = Src(g_good, g_good);
       return QOR_Tr_SetDetect(h, &s);
     },
     QOR_OK},
    {"execute_null", [](TrackingHandle) { return QOR_Tr_Execute(nullptr); }, QOR_ERR_HANDLE},
    {"getresult_null_all",
     [](TrackingHandle) { return QOR_Tr_GetResult(nullptr, nullptr, nullptr); }, QOR_ERR_HANDLE},
    {"getresult_null_face",
     [](TrackingHandle h) {
       TrResult b{0, g_out};
       return QOR_Tr_GetResult(h, nullptr, &b);
     },
     QOR_ERR_VALUE},
    {"getresult_null_body",
     [](TrackingHandle h) {
       TrResult f{0, g_out};
       return QOR_Tr_GetResult(h, &f, nullptr);
     },
     QOR_ERR_VALUE},
    {"getresult_face_without_array",
     [](TrackingHandle h) {
       // The count is 0 here, yet the missing array is still an error: GetResult fills entries
       // beyond the count, so an enabled kind needs its array even when nothing is tracked.
       TrResult f{0, nullptr};
       TrResult b{0, g_out};
       return QOR_Tr_GetResult(h, &f, &b);
     },
     QOR_ERR_VALUE},
    {"clear_null", [](TrackingHandle) { return QOR_Tr_Clear(nullptr); }, QOR_ERR_HANDLE},
    {"setretry_null_handle_bad_value",
     [](TrackingHandle) { return QOR_Tr_SetRetryCount(nullptr, -1); }, QOR_ERR_HANDLE},
    {"setretry_minus_1", [](TrackingHandle h) { return QOR_Tr_SetRetryCount(h, -1); },
     QOR_ERR_VALUE},
    {"setretry_301", [](TrackingHandle h) { return QOR_Tr_SetRetryCount(h, 301); },
     QOR_ERR_VALUE},
    {"setretry_0", [](TrackingHandle h) { return QOR_Tr_SetRetryCount(h, 0); }, QOR_OK},
    {"setretry_300", [](TrackingHandle h) { return QOR_Tr_SetRetryCount(h, 300); }, QOR_OK},
    {"getretry_null_both", [](TrackingHandle) { return QOR_Tr_GetRetryCount(nullptr, nullptr); },
     QOR_ERR_HANDLE},
    {"getretry_null_out", [](TrackingHandle h) { return QOR_Tr_GetRetryCount(h, nullptr); },
     QOR_ERR_VALUE},
    {"setsteady_null_handle_bad_values",
     [](TrackingHandle) { return QOR_Tr_SetStedinessParam(nullptr, 101, 101); },
     QOR_ERR_HANDLE},
    {"setsteady_pos_minus_1", [](TrackingHandle h) { return QOR_Tr_SetStedinessParam(h, -1, 0); },
     QOR_ERR_VALUE},
    {"setsteady_pos_101", [](TrackingHandle h) { return QOR_Tr_SetStedinessParam(h, 101, 0); },
     QOR_ERR_VALUE},
    {"setsteady_size_minus_1",
     [](TrackingHandle h) { return QOR_Tr_SetStedinessParam(h, 0, -1); }, QOR_ERR_VALUE},
    {"setsteady_size_101", [](TrackingHandle h) { return QOR_Tr_SetStedinessParam(h, 50, 101); },
     QOR_ERR_VALUE},
    {"setsteady_0_0", [](TrackingHandle h) { return QOR_Tr_SetStedinessParam(h, 0, 0); },
     QOR_OK},
    {"setsteady_100_100", [](TrackingHandle h) { return QOR_Tr_SetStedinessParam(h, 100, 100); },
     QOR_OK},
    {"getsteady_null_all",
     [](TrackingHandle) { return QOR_Tr_GetStedinessParam(nullptr, nullptr, nullptr); },
     QOR_ERR_HANDLE},
    {"getsteady_null_pos",
     [](TrackingHandle h) { return QOR_Tr_GetStedinessParam(h, nullptr, &g_int); },
     QOR_ERR_VALUE},
    {"getsteady_null_size",
     [](TrackingHandle h) { return QOR_Tr_GetStedinessParam(h, &g_int, nullptr); },
     QOR_ERR_VALUE},
    {"setlimit_null_handle_bad_values",
     [](TrackingHandle) { return QOR_Tr_SetMatchLimit(nullptr, -2, -2); }, QOR_ERR_HANDLE},
    {"setlimit_off_off", [](TrackingHandle h) { return QOR_Tr_SetMatchLimit(h, -1, -1); },
     QOR_OK},
    {"setlimit_0_10000", [](TrackingHandle h) { return QOR_Tr_SetMatchLimit(h, 0, 10000); },
     QOR_OK},
    {"getlimit_null_all",
     [](TrackingHandle) { return QOR_Tr_GetMatchLimit(nullptr, nullptr, nullptr); },
     QOR_ERR_HANDLE},
    {"getlimit_null_pos",
     [](TrackingHandle h) { return QOR_Tr_GetMatchLimit(h, nullptr, &g_int); }, QOR_ERR_VALUE},
    {"getlimit_null_size",
     [](TrackingHandle h) { return QOR_Tr_GetMatchLimit(h, &g_int, nullptr); }, QOR_ERR_VALUE},
    {"setshow_null_handle_bad_value",
     [](TrackingHandle) { return QOR_Tr_SetLostShowCount(nullptr, -2); }, QOR_ERR_HANDLE},
    {"getshow_null_both", [](TrackingHandle) { return QOR_Tr_GetLostShowCount(nullptr, nullptr); },
     QOR_ERR_HANDLE},
    {"getshow_null_out", [](TrackingHandle h) { return QOR_Tr_GetLostShowCount(h, nullptr); },
     QOR_ERR_VALUE},
    {"setnew_null_handle_bad_value",
     [](TrackingHandle) { return QOR_Tr_SetNewBeforeLost(nullptr, 2); }, QOR_ERR_HANDLE},
    {"getnew_null_both", [](TrackingHandle) { return QOR_Tr_GetNewBeforeLost(nullptr, nullptr); },
     QOR_ERR_HANDLE},
    {"getnew_null_out", [](TrackingHandle h) { return QOR_Tr_GetNewBeforeLost(h, nullptr); },
     QOR_ERR_VALUE},
};

class TrackingCallCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(TrackingCallCodes, AreThoseOfTheFirstFailingCheck) {
  // A fresh handle for each row keeps a setting or input accepted by one row from affecting
  // another. Capacity 5 is what makes the six-entry lists one too long.
  TrHandlePtr h = MakeTracker(true, true, 5, 5);
  ASSERT_TRUE(h);
  EXPECT_EQ(GetParam().expected, GetParam().call(h.get()));
}

INSTANTIATE_TEST_SUITE_P(Tracking, TrackingCallCodes, ::testing::ValuesIn(kCodeCases),
                         TrCaseName());

// ---------------------------------------------------------------- failures change nothing

TEST(TrackingSettings, DefaultsRoundTripAndRejectedValuesKeepOld) {
  TrHandlePtr h = MakeTracker(true, false, 2, 2);
  // -9 is outside the valid range of these settings, so a getter that reports success without
  // writing is noticed.
  int32_t retry = -9;
  int32_t pos = -9;
  int32_t size = -9;
  ASSERT_EQ(QOR_OK, QOR_Tr_GetRetryCount(h.get(), &retry));
  ASSERT_EQ(QOR_OK, QOR_Tr_GetStedinessParam(h.get(), &pos, &size));
  EXPECT_EQ(2, retry);
  EXPECT_EQ(30, pos);
  EXPECT_EQ(30, size);

  ASSERT_EQ(QOR_OK, QOR_Tr_SetRetryCount(h.get(), 7));
  // The two percentages differ from each other and from the default of 30, so swapped outputs or
  // an ignored setter would show below.
  ASSERT_EQ(QOR_OK, QOR_Tr_SetStedinessParam(h.get(), 11, 12));
  EXPECT_EQ(QOR_ERR_VALUE, QOR_Tr_SetRetryCount(h.get(), 301));
  // One bad percentage sets neither.
  EXPECT_EQ(QOR_ERR_VALUE, QOR_Tr_SetStedinessParam(h.get(), 50, 101));
  // The bad value is tried in both positions. A setter that stored the first value before checking
  // the second would leave 50 in place of 11 in the call above.
  EXPECT_EQ(QOR_ERR_VALUE, QOR_Tr_SetStedinessParam(h.get(), 101, 50));
  ASSERT_EQ(QOR_OK, QOR_Tr_GetRetryCount(h.get(), &retry));
  ASSERT_EQ(QOR_OK, QOR_Tr_GetStedinessParam(h.get(), &pos, &size));
  EXPECT_EQ(7, retry);
  EXPECT_EQ(11, pos);
  EXPECT_EQ(12, size);

  // A failed getter leaves the other output alone.
  int32_t untouched = 1234;
  // The first pointer is valid and the second is not, so both must be checked before anything is
  // written.
  EXPECT_EQ(QOR_ERR_VALUE, QOR_Tr_GetStedinessParam(h.get(), &untouched, nullptr));
  EXPECT_EQ(1234, untouched);
}

// Off (-1, -1) by default. Anything but -1 or 0 to 10000 is refused and
// leaves both values as they were; TrClear keeps them like every setting.
TEST(TrackingSettings, MatchLimitDefaultRangeAndClear) {
  TrHandlePtr h = MakeTracker(true, true, 2, 2);
  int32_t pos = -9;
  int32_t size = -9;
  ASSERT_EQ(QOR_OK, QOR_Tr_GetMatchLimit(h.get(), &pos, &size));
  EXPECT_EQ(-1, pos);
  EXPECT_EQ(-1, size);
  ASSERT_EQ(QOR_OK, QOR_Tr_SetMatchLimit(h.get(), 40, 60));
  // Each pair has one refused value next to a valid 50. Since 40 and 60 are stored, a half-applied
  // pair would show up as 50. The extreme integers catch range checks that overflow.
  const int32_t refused[][2] = {{-2, 50},    {10001, 50}, {50, -2},
                                {50, 10001}, {INT32_MIN, 50}, {50, INT32_MAX}};
  for (const auto& r : refused) {
    EXPECT_EQ(QOR_ERR_VALUE, QOR_Tr_SetMatchLimit(h.get(), r[0], r[1])) << r[0] << " " << r[1];
    ASSERT_EQ(QOR_OK, QOR_Tr_GetMatchLimit(h.get(), &pos, &size));
    EXPECT_EQ(40, pos);
    EXPECT_EQ(60, size);
  }
  ASSERT_EQ(QOR_OK, QOR_Tr_Clear(h.get()));
  ASSERT_EQ(QOR_OK, QOR_Tr_GetMatchLimit(h.get(), &pos, &size));
  EXPECT_EQ(40, pos);
  EXPECT_EQ(60, size);
}

// The lost-show count (-1 to 300, default -1) and newcomers first (0 or 1,
// default 0): each value accepted or refused, a refused one changes
// nothing, and TrClear keeps what was set.
struct OneSettingCase {
  const char* name;
  int32_t (*set)(TrackingHandle, int32_t);
  int32_t (*get)(TrackingHandle, int32_t*);
  int32_t defaultValue;
  // The order matters: the last value is the one that the refused values and the reset must leave
  // in place, so it has to differ from the default. Here that is 7 against -1, and 1 against 0.
  std::vector<int32_t> accepted;
  std::vector<int32_t> refused;
};

TEST(TrackingSettings, LostShowCountAndNewBeforeLostRangesAndClear) {
  const OneSettingCase cases[] = {
      {"lost_show_count", QOR_Tr_SetLostShowCount, QOR_Tr_GetLostShowCount, -1,
       {-1, 0, 300, 7}, {-2, 301, INT32_MIN, INT32_MAX}},
      {"new_before_lost", QOR_Tr_SetNewBeforeLost, QOR_Tr_GetNewBeforeLost, 0, {0, 1},
       {2, -1, INT32_MIN, INT32_MAX}},
  };
  for (const OneSettingCase& c : cases) {
    // A new handle for each setting, since the first thing read back is the default.
    TrHandlePtr h = MakeTracker(true, true, 2, 2);
    int32_t v = -9;
    ASSERT_EQ(QOR_OK, c.get(h.get(), &v)) << c.name;
    EXPECT_EQ(c.defaultValue, v) << c.name;
    for (int32_t ok : c.accepted) {
      ASSERT_EQ(QOR_OK, c.set(h.get(), ok)) << c.name << " " << ok;
      ASSERT_EQ(QOR_OK, c.get(h.get(), &v));
      EXPECT_EQ(ok, v) << c.name;
    }
    const int32_t last = c.accepted.back();
    for (int32_t bad : c.refused) {
      // INT32_MIN and INT32_MAX are tried next to the values just outside the range. The read
      // after each refusal pins any damage to the value that caused it.
      EXPECT_EQ(QOR_ERR_VALUE, c.set(h.get(), bad)) << c.name << " " << bad;
      ASSERT_EQ(QOR_OK, c.get(h.get(), &v));
      EXPECT_EQ(last, v) << c.name << " " << bad;
    }
    ASSERT_EQ(QOR_OK, QOR_Tr_Clear(h.get()));
    ASSERT_EQ(QOR_OK, c.get(h.get(), &v));
    EXPECT_EQ(last, v) << c.name << " after clear";
  }
}

TEST(TrackingSetDetect, RejectedInputKeepsPreviousInput) {
  Tracker tr(true, false, 3, 3);
  std::vector<TrDetection> first = {Det(10, 20, 40, 100)};
  TrSource ok{1, first.data(), 0, nullptr};
  ASSERT_EQ(QOR_OK, QOR_Tr_SetDetect(tr.get(), &ok));

  // The bad entry comes first and a valid one follows, so the source must be refused as a whole
  // and not reduced to its valid part.
  std::vector<TrDetection> bad = {Det(8192, 0, 40), Det(0, 0, 40)};
  std::vector<TrDetection> tooMany(4, Det(500, 500, 40));
  TrSource badValue{2, bad.data(), 0, nullptr};
  TrSource overCapacity{4, tooMany.data(), 0, nullptr};
  EXPECT_EQ(QOR_ERR_VALUE, QOR_Tr_SetDetect(tr.get(), &badValue));
  EXPECT_EQ(QOR_ERR_CAPACITY, QOR_Tr_SetDetect(tr.get(), &overCapacity));

  // The input copy is checked through its effect: the execution must track the one detection from
  // the first source. Had either refused source been copied, even in part, the count or the
  // position would differ.
  ASSERT_EQ(QOR_OK, QOR_Tr_Execute(tr.get()));
  TrackingObject out[3];
  TrResult fr{0, out};
  ASSERT_EQ(QOR_OK, QOR_Tr_GetResult(tr.get(), &fr, nullptr));
  ASSERT_EQ(1, fr.count);
  EXPECT_EQ((TrackingObject{0, 0, 10, 20, 40, 100}), out[0]);
}

// A source that fails on one kind leaves the input copy of both kinds as it
// was, even when the other kind alone would have been accepted.
struct KeepInputCase {
  const char* name;
  std::vector<TrDetection> faces;
  std::vector<TrDetection> bodies;
  int32_t code;
};

void PrintTo(const KeepInputCase& c, std::ostream* os) { *os << c.name; }

// Its values differ from those of the first input in the test below, so a stray copy can be told
// from the old contents.
const std::vector<TrDetection> kFreshOne = {Det(700, 700, 90, 9)};
// One entry more than the capacity of 3 used below, with valid values, so the refusal is about
// capacity alone.
const std::vector<TrDetection> kFreshFour(4, Det(800, 800, 95, 8));

// Each row pairs a list that fails with one that would pass, and both kinds take a turn at
// failing. The rows with a bad body matter most: the faces are already known to be good when the
// body is refused.
const KeepInputCase kKeepInputCases[] = {
    {"bad_face_value", {Det(700, 700, 19)}, kFreshOne, QOR_ERR_VALUE},
    {"bad_body_value", kFreshOne, {Det(700, 8192, 90)}, QOR_ERR_VALUE},
    {"face_over_capacity", kFreshFour, kFreshOne, QOR_ERR_CAPACITY},
    {"body_over_capacity", kFreshOne, kFreshFour, QOR_ERR_CAPACITY},
};

class TrackingRejectedInputs : public ::testing::TestWithParam<KeepInputCase> {};

TEST_P(TrackingRejectedInputs, CopyNothing) {
  const KeepInputCase& c = GetParam();
  TrHandlePtr h = MakeTracker(true, true, 3, 3);
  ASSERT_TRUE(h);
  std::vector<TrDetection> faces = {Det(10, 20, 40, 100), Det(30, 40, 50, 200)};
  std::vector<TrDetection> bodies = {Det(50, 60, 70, 300)};
  TrSource first{2, faces.data(), 1, bodies.data()};
  ASSERT_EQ(QOR_OK, QOR_Tr_SetDetect(h.get(), &first));

  std::vector<TrDetection> newFaces = c.faces;
  std::vector<TrDetection> newBodies = c.bodies;
  TrSource next{static_cast<int32_t>(newFaces.size()), newFaces.data(),
                static_cast<int32_t>(newBodies.size()), newBodies.data()};
  // For body_over_capacity the one new face is acceptable by itself. If it were copied before the
  // bodies were checked, the stored face count would go from 2 to 1.
  EXPECT_EQ(c.code, QOR_Tr_SetDetect(h.get(), &next));

  // Reads the handle's own copy directly, because after an execution a partial overwrite could be
  // harder to tell from the effects of tracking.
  const TrSource& own = *h->source;
  ASSERT_EQ(2, own.faceCount);
  ASSERT_EQ(1, own.bodyCount);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(faces[static_cast<size_t>(i)].x, own.faces[i].x) << i;
    EXPECT_EQ(faces[static_cast<size_t>(i)].confidence, own.faces[i].confidence) << i;
  }
  EXPECT_EQ(bodies[0].y, own.bodies[0].y);
  EXPECT_EQ(bodies[0].size, own.bodies[0].size);
}

INSTANTIATE_TEST_SUITE_P(Tracking, TrackingRejectedInputs, ::testing::ValuesIn(kKeepInputCases),
                         TrCaseName());

TEST(TrackingSetDetect, AcceptsUpToItsCapacityAndNoMore) {
  // Detection capacity 10 and tracking capacity 35 differ on purpose of the check: 11 faces would
  // fit the tracks but not the input copy, and must be refused.
  TrHandlePtr h = MakeTracker(true, false, 10, 35);
  std::vector<TrDetection> dets(35, Det(1, 1, 20));
  TrSource src{11, dets.data(), 0, nullptr};
  EXPECT_EQ(QOR_ERR_CAPACITY, QOR_Tr_SetDetect(h.get(), &src));
  src.faceCount = 10;
  EXPECT_EQ(QOR_OK, QOR_Tr_SetDetect(h.get(), &src));

  TrHandlePtr full = MakeTracker(true, false, 35, 35);
  src.faceCount = 35;
  EXPECT_EQ(QOR_OK, QOR_Tr_SetDetect(full.get(), &src));
}

// A kind that is off is not looked at: its pointers may be null and its count
// anything, in the input and in the output.
TEST(TrackingSetDetect, KindOffAcceptsNullPointers) {
  for (bool faceOn : {true, false}) {
    TrHandlePtr h = MakeTracker(faceOn, !faceOn, 2, 2);
    std::vector<TrDetection> dets = {Det(5, 5, 30)};
    // The kind that is off gets a count that would be refused if it were looked at, 99 or -4,
    // together with a null array.
    TrSource src = faceOn ? TrSource{1, dets.data(), 99, nullptr}
                          : TrSource{-4, nullptr, 1, dets.data()};
    EXPECT_EQ(QOR_OK, QOR_Tr_SetDetect(h.get(), &src)) << faceOn;
    // The stored count of the kind that is off is 0, not the caller's 99 or -4, so later steps
    // never see a count without an array behind it.
    EXPECT_EQ(0, faceOn ? h->source->bodyCount : h->source->faceCount);
    ASSERT_EQ(QOR_OK, QOR_Tr_Execute(h.get()));
    TrackingObject out[2];
    TrResult r{0, out};
    TrackingObject sentinel[2] = {{7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7}};
    TrResult off{42, sentinel};
    EXPECT_EQ(QOR_OK, faceOn ? QOR_Tr_GetResult(h.get(), &r, nullptr)
                             : QOR_Tr_GetResult(h.get(), nullptr, &r));
    EXPECT_EQ(1, r.count);
    // The same call with a real result struct for the kind that is off: it must be left as it is,
    // with the count at 42 and the entries at 7, and not be filled as an empty list.
    EXPECT_EQ(QOR_OK, faceOn ? QOR_Tr_GetResult(h.get(), &r, &off)
                             : QOR_Tr_GetResult(h.get(), &off, &r));
    EXPECT_EQ(42, off.count);
    EXPECT_EQ(7, sentinel[0].trackingId);
  }
}

// ---------------------------------------------------------------- output

TEST(TrackingGetResult, FillsEntriesBeyondCount) {
  Tracker tr(true, false, 5, 5);
  std::vector<TrDetection> dets = {Det(10, 10, 40, 10), Det(200, 10, 40, 20),
                                   Det(400, 10, 40, 30)};
  TrSource src{3, dets.data(), 0, nullptr};
  ASSERT_EQ(QOR_OK, QOR_Tr_SetDetect(tr.get(), &src));
  ASSERT_EQ(QOR_OK, QOR_Tr_Execute(tr.get()));
  TrackingObject out[5];
  // The array starts with values that no output here contains, so an entry that GetResult skips
  // stays visible as nines.
  for (TrackingObject& o : out) o = TrackingObject{9, 9, 9, 9, 9, 9};
  TrResult fr{0, out};
  ASSERT_EQ(QOR_OK, QOR_Tr_GetResult(tr.get(), &fr, nullptr));
  EXPECT_EQ(3, fr.count);
  EXPECT_EQ((TrackingObject{0, 0, 10, 10, 40, 10}), out[0]);
  EXPECT_EQ((TrackingObject{1, 1, 200, 10, 40, 20}), out[1]);
  EXPECT_EQ((TrackingObject{2, 2, 400, 10, 40, 30}), out[2]);
  // Entries from the count up to the tracking capacity get this pattern: 0 for x and y, -1 for the
  // other fields. With three faces and capacity 5, that is entries 3 and 4.
  const TrackingObject filler{-1, -1, 0, 0, -1, -1};
  EXPECT_EQ(filler, out[3]);
  EXPECT_EQ(filler, out[4]);
}

TEST(TrackingGetResult, RightAfterCreationIsEmpty) {
  TrHandlePtr h = MakeTracker(true, true, 2, 2);
  TrackingObject fe[2] = {{9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9}};
  TrackingObject be[2] = {{9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9}};
  // The count is output only. The stale 5 is larger than the two-entry array and must be replaced
  // by 0, not used as the array's length.
  TrResult fr{5, fe};
  TrResult br{5, be};
  ASSERT_EQ(QOR_OK, QOR_Tr_GetResult(h.get(), &fr, &br));
  EXPECT_EQ(0, fr.count);
  EXPECT_EQ(0, br.count);
  const TrackingObject filler{-1, -1, 0, 0, -1, -1};
  EXPECT_EQ(filler, fe[1]);
  EXPECT_EQ(filler, be[0]);
  // Executing before any input runs on empty lists.
  ASSERT_EQ(QOR_OK, QOR_Tr_Execute(h.get()));
  ASSERT_EQ(QOR_OK, QOR_Tr_GetResult(h.get(), &fr, &br));
  EXPECT_EQ(0, fr.count);
  EXPECT_EQ(0, br.count);
}

TEST(TrackingGetResult, FailedPointerCheckWritesNothing) {
  TrHandlePtr h = MakeTracker(true, true, 2, 2);
  TrackingObject fe[2] = {{9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9}};
  TrResult fr{5, fe};
  // The face result is complete and only the body result is missing. Both have to be checked
  // before the first write, or the face count and entries would already be changed when the error
  // is returned.
  EXPECT_EQ(QOR_ERR_VALUE, QOR_Tr_GetResult(h.get(), &fr, nullptr));
  EXPECT_EQ(5, fr.count);
  EXPECT_EQ(9, fe[0].x);
}

// Execute without a new SetDetect runs on the same input again.
TEST(TrackingExecute, RepeatsOnLastInput) {
  Tracker tr(true, false, 2, 2);
  auto first = tr.Faces({Det(10, 10, 40, 100)});
  // The second execution has no SetDetect before it. The stored detection matches the object from
  // the first run, so the face keeps ID 0 and a detection index of 0 instead of being reported as
  // lost.
  ASSERT_EQ(QOR_OK, QOR_Tr_Execute(tr.get()));
  TrackingObject out[2];
  TrResult fr{0, out};
  ASSERT_EQ(QOR_OK, QOR_Tr_GetResult(tr.get(), &fr, nullptr));
  ASSERT_EQ(1, fr.count);
  EXPECT_EQ((TrackingObject{0, 0, 10, 10, 40, 100}), out[0]);
}

// ---------------------------------------------------------------- reset

TEST(TrackingClear, RestartsIdsKeepsResultsAndSettings) {
  Tracker tr(true, true, 3, 3);
  // Neither this value nor the two below is a default, so a reset that restored defaults would be
  // caught at the end.
  ASSERT_EQ(QOR_OK, QOR_Tr_SetRetryCount(tr.get(), 5));
  ASSERT_EQ(QOR_OK, QOR_Tr_SetStedinessParam(tr.get(), 40, 45));
  // Two frames build up state: the first hands out IDs 0 and 1 for each kind, and the second
  // leaves out the body at x = 900, which then counts as lost.
  tr.Both({Det(10, 10, 40), Det(500, 10, 40)}, {Det(20, 20, 80), Det(900, 20, 80)});
  auto last = tr.Both({Det(10, 10, 40), Det(500, 10, 40)}, {Det(20, 20, 80)});
  ASSERT_EQ(2u, last.first.size());

  ASSERT_EQ(QOR_OK, QOR_Tr_Clear(tr.get()));
  EXPECT_EQ(0, tr.get()->nextFaceId);
  EXPECT_EQ(0, tr.get()->nextBodyId);
  // Only the history is emptied and its slots refilled with their initial values. Without this,
  // the next frame would match against objects from before the reset.
  EXPECT_EQ(0, tr.get()->faceHistory->count);
  EXPECT_EQ(-1, tr.get()->faceHistory->trackingId[0]);
  EXPECT_EQ(-1, tr.get()->bodyHistory->size[0]);
  // Results of the last execution survive the reset, and so do the settings
  // and the input copy.
  TrackingObject fe[3];
  TrackingObject be[3];
  TrResult fr{0, fe};
  TrResult br{0, be};
  ASSERT_EQ(QOR_OK, QOR_Tr_GetResult(tr.get(), &fr, &br));
  EXPECT_EQ(2, fr.count);
  EXPECT_EQ(last.first[1], fe[1]);
  // Two bodies though the last frame detected one: the second is the lost body, still carried
  // under the retry count of 5. The reset must not drop it from the results already computed.
  EXPECT_EQ(2, br.count);
  EXPECT_EQ(2, tr.get()->source->faceCount);
  int32_t retry = 0;
  int32_t pos = 0;
  int32_t size = 0;
  ASSERT_EQ(QOR_OK, QOR_Tr_GetRetryCount(tr.get(), &retry));
  ASSERT_EQ(QOR_OK, QOR_Tr_GetStedinessParam(tr.get(), &pos, &size));
  EXPECT_EQ(5, retry);
  EXPECT_EQ(40, pos);
  EXPECT_EQ(45, size);

  // No previous objects any more: the one face and body start again at 0,
  // and the forgotten second face is not reported as lost.
  auto after = tr.Both({Det(500, 10, 40)}, {Det(20, 20, 80)});
  ASSERT_EQ(1u, after.first.size());
  // This face is the one at x = 500 that had ID 1 before. Getting 0 shows that both its old track
  // and the ID counter were forgotten.
  EXPECT_EQ(0, after.first[0].trackingId);
  EXPECT_EQ(0, after.first[0].detectIndex);
  // Had the history survived, the lost body at x = 900 would still be within its retry count and
  // make this 2.
  ASSERT_EQ(1u, after.second.size());
  EXPECT_EQ(0, after.second[0].trackingId);
}

}  // namespace
