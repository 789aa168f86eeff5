// qor.hpp, the C++ layer over the public API: flags by name, statuses that
// name their code, every setting against its C function, execute() and the
// result views against a C host driving a second handle, and ownership
// (creation failure, moves, clear).
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "alloc_count.h"
#include "core_test_support.h"
#include "qor.hpp"

namespace {

// ---- flags, codes, statuses ------------------------------------------------

TEST(QorHpp, EachNamedFlagSetsItsOwnWordOnly) {
  // Each row pairs a setter with the one word it should change, both as pointers to members, so a
  // single loop body can test them all.
  const struct {
    const char* name;
    // A default argument is not part of a function pointer's type, so calls through this pointer
    // must pass true or false, while direct calls such as faceTracking() may leave it out.
    qor::Flags& (qor::Flags::*set)(bool);
    int32_t ExecuteFlags::*word;
  } cases[] = {
      {"bodyTracking", &qor::Flags::bodyTracking, &ExecuteFlags::bodyTracking},
      {"faceTracking", &qor::Flags::faceTracking, &ExecuteFlags::faceTracking},
      {"gender", &qor::Flags::gender, &ExecuteFlags::gender},
      {"age", &qor::Flags::age, &ExecuteFlags::age},
      {"recognition", &qor::Flags::recognition, &ExecuteFlags::recognition},
      {"expression", &qor::Flags::expression, &ExecuteFlags::expression},
      {"gaze", &qor::Flags::gaze, &ExecuteFlags::gaze},
      {"direction", &qor::Flags::direction, &ExecuteFlags::direction},
      {"blink", &qor::Flags::blink, &ExecuteFlags::blink},
  };
  for (const auto& c : cases) {
    // A fresh object for each row keeps a word set by one row from showing up in the comparison of
    // the next.
    qor::Flags flags;
    (flags.*c.set)(true);
    // The braces zero every word, so the comparison of the whole struct fails if the setter misses
    // its own word, touches a neighbour or disturbs a reserved word.
    ExecuteFlags expected{};
    expected.*c.word = 1;
    EXPECT_EQ(std::memcmp(&flags.raw(), &expected, sizeof(expected)), 0) << c.name;
    (flags.*c.set)(false);
    EXPECT_EQ(flags.raw().*c.word, 0) << c.name;
  }
  const ExecuteFlags all = qor::Flags::all().raw();
  const ExecuteFlags expected = MakeFlags(kAll);
  EXPECT_EQ(std::memcmp(&all, &expected, sizeof(all)), 0);
  // The OR of the two is 0 only when both reserved words are 0.
  EXPECT_EQ(all.reserved1 | all.reserved2, 0);
}

TEST(QorHpp, StatusNamesItsCode) {
  const struct {
    int32_t raw;
    qor::Code code;
    const char* name;
  } cases[] = {
      {QOR_OK, qor::Code::kOk, "QOR_OK"},
      {QOR_ERR_VALUE, qor::Code::kErrValue, "QOR_ERR_VALUE"},
      {QOR_ERR_HANDLE, qor::Code::kErrHandle, "QOR_ERR_HANDLE"},
      {QOR_ERR_CAPACITY, qor::Code::kErrCapacity, "QOR_ERR_CAPACITY"},
  };
  for (const auto& c : cases) {
    const qor::Status status(c.raw);
    EXPECT_EQ(status.code(), c.code) << c.name;
    EXPECT_EQ(status.raw(), c.raw) << c.name;
    EXPECT_STREQ(status.name(), c.name);
    EXPECT_EQ(status.ok(), c.raw == QOR_OK) << c.name;
    // This conversion is what lets the other tests write ASSERT_TRUE(st.execute()); it has to
    // agree with ok(), true for QOR_OK and false for the three errors.
    EXPECT_EQ(static_cast<bool>(status), c.raw == QOR_OK) << c.name;
  }
  // A value outside the table still has to give printable text instead of a null pointer, and must
  // count as a failure.
  EXPECT_STREQ(qor::Status(-2).name(), "unknown code");
  EXPECT_FALSE(qor::Status(-2).ok());

  EXPECT_STREQ(qor::name(qor::stability(QOR_STATUS_NONE)), "QOR_STATUS_NONE");
  EXPECT_STREQ(qor::name(qor::stability(QOR_STATUS_COLLECTING)), "QOR_STATUS_COLLECTING");
  EXPECT_STREQ(qor::name(qor::stability(QOR_STATUS_SETTLED)), "QOR_STATUS_SETTLED");
  EXPECT_STREQ(qor::name(qor::stability(QOR_STATUS_HELD)), "QOR_STATUS_HELD");
  EXPECT_STREQ(qor::name(qor::stability(3)), "unknown status");
}

TEST(QorHpp, VersionAndFrameCheckAreTheCOnes) {
  const qor::Got<qor::Version> v = qor::version();
  ASSERT_TRUE(v.status);
  EXPECT_EQ(v.value.major, QOR_VERSION_MAJOR);
  EXPECT_EQ(v.value.minor, QOR_VERSION_MINOR);

  FrameResult frame = MakeFrame(1, 0);
  const qor::Flags faces = qor::Flags{}.faceTracking();
  EXPECT_TRUE(qor::isValidValue(frame, faces));
  // One below the minimum makes the only face invalid. The same frame is then judged twice:
  // refused with face tracking on, accepted with no flags, because faces are checked only when a
  // flag asks for them.
  frame.faces.face[0].size = QOR_SIZE_MIN - 1;
  EXPECT_FALSE(qor::isValidValue(frame, faces));
  EXPECT_TRUE(qor::isValidValue(frame, qor::Flags{}));
}

// ---- settings ---------------------------------------------------------------

// Every setting, shape by shape: a value inside the bounds reaches the C
// getter and comes back from the wrapped one; a value outside is refused
// with QOR_ERR_VALUE and stores nothing.
struct OneWord {
  const char* name;
  qor::Status (qor::Stabiliser::*set)(int32_t);
  qor::Got<int32_t> (qor::Stabiliser::*get)() const;
  int32_t (*cGet)(QorHandle, int32_t*);
  // After good is stored, bad must be refused. Where the two are neighbours, as with 300 and 301
  // or 0 and -1, the pair pins the bound exactly: moving it by one in either direction fails the
  // test.
  int32_t good, bad;
};
const OneWord kOneWord[] = {
    {"TrRetryCount", &qor::Stabiliser::setTrRetryCount, &qor::Stabiliser::getTrRetryCount,
     QOR_GetTrRetryCount, 300, 301},
    {"TrLostShowCount", &qor::Stabiliser::setTrLostShowCount,
     &qor::Stabiliser::getTrLostShowCount, QOR_GetTrLostShowCount, 1, -2},
    {"TrNewBeforeLost", &qor::Stabiliser::setTrNewBeforeLost,
     &qor::Stabiliser::getTrNewBeforeLost, QOR_GetTrNewBeforeLost, 1, 2},
    {"PeThresholdUse", &qor::Stabiliser::setPeThresholdUse, &qor::Stabiliser::getPeThresholdUse,
     QOR_GetPeThresholdUse, 450, 1001},
    {"PeCompleteFrameCount", &qor::Stabiliser::setPeCompleteFrameCount,
     &qor::Stabiliser::getPeCompleteFrameCount, QOR_GetPeCompleteFrameCount, 9, 0},
    {"FrThresholdUse", &qor::Stabiliser::setFrThresholdUse, &qor::Stabiliser::getFrThresholdUse,
     QOR_GetFrThresholdUse, 0, -1},
    {"FrCompleteFrameCount", &qor::Stabiliser::setFrCompleteFrameCount,
     &qor::Stabiliser::getFrCompleteFrameCount, QOR_GetFrCompleteFrameCount, 0, 21},
    {"FrMinRatio", &qor::Stabiliser::setFrMinRatio, &qor::Stabiliser::getFrMinRatio,
     QOR_GetFrMinRatio, 100, 101},
};

struct TwoWords {
  const char* name;
  qor::Status (qor::Stabiliser::*set)(qor::PositionSize);
  qor::Got<qor::PositionSize> (qor::Stabiliser::*get)() const;
  int32_t (*cGet)(QorHandle, int32_t*, int32_t*);
  qor::PositionSize good, bad;
};
// Each bad pair has just one word out of range, the size in {40, 101} and the position in {-2,
// 50}, so both words must be checked. The 50 in the second also differs from the stored 70, which
// would expose a half-finished store.
const TwoWords kTwoWords[] = {
    {"TrSteadinessParam", &qor::Stabiliser::setTrSteadinessParam,
     &qor::Stabiliser::getTrSteadinessParam, QOR_GetTrSteadinessParam, {40, 12}, {40, 101}},
    {"TrMatchLimit", &qor::Stabiliser::setTrMatchLimit, &qor::Stabiliser::getTrMatchLimit,
     QOR_GetTrMatchLimit, {50, 70}, {-2, 50}},
};

struct FourWords {
  const char* name;
  qor::Status (qor::Stabiliser::*set)(qor::AngleWindow);
  qor::Got<qor::AngleWindow> (qor::Stabiliser::*get)() const;
  int32_t (*cGet)(QorHandle, int32_t*, int32_t*, int32_t*, int32_t*);
  qor::AngleWindow good, bad;
};
// The first bad window has its minimum above its maximum (10 over 9) with each word in range by
// itself; the second passes the upper bound with 91. The good rows show that -90, 90 and an equal
// pair such as 5 and 5 are accepted.
const FourWords kFourWords[] = {
    {"PeAngleUse", &qor::Stabiliser::setPeAngleUse, &qor::Stabiliser::getPeAngleUse,
     QOR_GetPeAngleUse, {-10, 12, -25, 35}, {10, 9, -25, 35}},
    {"FrAngleUse", &qor::Stabiliser::setFrAngleUse, &qor::Stabiliser::getFrAngleUse,
     QOR_GetFrAngleUse, {-90, 90, 5, 5}, {-10, 12, -25, 91}},
};

TEST(QorHpp, EverySettingReachesItsCFunction) {
  qor::Stabiliser st{qor::Flags::all()};
  ASSERT_TRUE(st.created());
  for (const OneWord& c : kOneWord) {
    ASSERT_TRUE((st.*c.set)(c.good)) << c.name;
    // No row uses -12345 as a good value, so a getter that returns QOR_OK without writing is
    // caught.
    int32_t v = -12345;
    ASSERT_EQ(c.cGet(st.handle(), &v), QOR_OK) << c.name;
    EXPECT_EQ(v, c.good) << c.name;
    const qor::Status refused = (st.*c.set)(c.bad);
    EXPECT_EQ(refused.code(), qor::Code::kErrValue) << c.name;
    EXPECT_STREQ(refused.name(), "QOR_ERR_VALUE") << c.name;
    // Reading after the refused call checks two things at once: the wrapped getter works, and the
    // bad value did not replace the good one.
    const qor::Got<int32_t> got = (st.*c.get)();
    EXPECT_TRUE(got.status) << c.name;
    EXPECT_EQ(got.value, c.good) << c.name;
  }
  for (const TwoWords& c : kTwoWords) {
    ASSERT_TRUE((st.*c.set)(c.good)) << c.name;
    int32_t position = -12345, size = -12345;
    ASSERT_EQ(c.cGet(st.handle(), &position, &size), QOR_OK) << c.name;
    EXPECT_EQ(position, c.good.positionPercent) << c.name;
    EXPECT_EQ(size, c.good.sizePercent) << c.name;
    EXPECT_EQ((st.*c.set)(c.bad).code(), qor::Code::kErrValue) << c.name;
    const qor::Got<qor::PositionSize> got = (st.*c.get)();
    EXPECT_TRUE(got.status) << c.name;
    EXPECT_EQ(got.value.positionPercent, c.good.positionPercent) << c.name;
    EXPECT_EQ(got.value.sizePercent, c.good.sizePercent) << c.name;
  }
  for (const FourWords& c : kFourWords) {
    ASSERT_TRUE((st.*c.set)(c.good)) << c.name;
    int32_t w[4] = {-12345, -12345, -12345, -12345};
    ASSERT_EQ(c.cGet(st.handle(), &w[0], &w[1], &w[2], &w[3]), QOR_OK) << c.name;
    EXPECT_EQ(w[0], c.good.udMin) << c.name;
    EXPECT_EQ(w[1], c.good.udMax) << c.name;
    EXPECT_EQ(w[2], c.good.lrMin) << c.name;
    EXPECT_EQ(w[3], c.good.lrMax) << c.name;
    EXPECT_EQ((st.*c.set)(c.bad).code(), qor::Code::kErrValue) << c.name;
    // The binding follows member order, so it relies on Got declaring value before status.
    const auto [value, status] = (st.*c.get)();
    EXPECT_TRUE(status) << c.name;
    EXPECT_EQ(std::memcmp(&value, &c.good, sizeof(value)), 0) << c.name;
  }
}

// ---- execute and the result views -------------------------------------------

// Frames with faces and bodies coming, moving and going.
FrameResult SceneFrame(int32_t n) {
  // Faces run through 1 to 4 and bodies through 0 to 2. Frame 5, for example, has 2 faces and 2
  // bodies. As 4 and 3 share no factor, the 12 frames of the test below meet each combination
  // once.
  FrameResult frame = MakeFrame(1 + n % 4, n % 3);
  for (int32_t i = 0; i < frame.faces.faceCount; ++i) frame.faces.face[i].x += 3 * n;
  return frame;
}

TEST(QorHpp, ExecuteGivesWhatTheCApiGives) {
  qor::Stabiliser st{qor::Flags::all()};
  ASSERT_TRUE(st.created());
  const ExecuteFlags flags = MakeFlags(kAll);
  // Results depend on earlier frames, so the second handle gets the same flags and then the same
  // frames in the same order; skipping a step on one side would make the two drift apart.
  QorHandle c = QOR_CreateHandle(&flags);
  ASSERT_NE(c, nullptr);
  FaceResult faces[QOR_MAX_FACES] = {};
  BodyResult bodies[QOR_MAX_BODIES] = {};
  for (int32_t n = 0; n < 12; ++n) {
    const FrameResult frame = SceneFrame(n);
    ASSERT_TRUE(st.setFrame(frame));
    ASSERT_TRUE(st.execute());
    int32_t faceCount = -1, bodyCount = -1;
    ASSERT_EQ(QOR_SetFrameResult(c, &frame), QOR_OK);
    ASSERT_EQ(QOR_Execute(c), QOR_OK);
    ASSERT_EQ(QOR_GetFaces(c, &faceCount, faces), QOR_OK);
    ASSERT_EQ(QOR_GetBodies(c, &bodyCount, bodies), QOR_OK);

    // The counts must match before the loops run, since they index the C arrays by the length of
    // the view.
    ASSERT_EQ(st.faces().size(), faceCount) << "frame " << n;
    ASSERT_EQ(st.bodies().size(), bodyCount) << "frame " << n;
    EXPECT_EQ(st.faces().empty(), faceCount == 0);
    int32_t i = 0;
    for (const FaceResult& f : st.faces()) {
      // Comparing addresses, not contents, shows that iterating and indexing reach the same
      // element, and that separate calls to faces() view one storage instead of making copies.
      EXPECT_EQ(&f, &st.faces()[i]);
      EXPECT_EQ(std::memcmp(&f, &faces[i], sizeof(f)), 0) << "frame " << n << ", face " << i;
      ++i;
    }
    i = 0;
    for (const BodyResult& b : st.bodies()) {
      EXPECT_EQ(std::memcmp(&b, &bodies[i], sizeof(b)), 0) << "frame " << n << ", body " << i;
      ++i;
    }
  }
  // The plain C handle has no owning object, so it is deleted by hand; st releases its own.
  QOR_DeleteHandle(c);
}

TEST(QorHpp, RefusedFrameNamesTheCodeAndClearEmptiesTheViews) {
  qor::Stabiliser st{qor::Flags{}.faceTracking()};
  ASSERT_TRUE(st.created());
  FrameResult frame = MakeFrame(2, 0);
  ASSERT_TRUE(st.setFrame(frame));
  ASSERT_TRUE(st.execute());
  ASSERT_EQ(st.faces().size(), 2);
  // Only the second face is spoiled, so this also shows that one bad face refuses the whole frame.
  frame.faces.face[1].size = QOR_SIZE_MIN - 1;
  const qor::Status refused = st.setFrame(frame);
  EXPECT_EQ(refused.code(), qor::Code::kErrValue);
  EXPECT_STREQ(refused.name(), "QOR_ERR_VALUE");

  ASSERT_TRUE(st.clear());
  EXPECT_TRUE(st.faces().empty());
  EXPECT_TRUE(st.bodies().empty());
  // The last accepted frame stays and identifiers start again at 0.
  ASSERT_TRUE(st.execute());
  // Two faces can only come from the frame accepted before the refusal, as no other was set since.
  ASSERT_EQ(st.faces().size(), 2);
  EXPECT_EQ(st.faces()[0].trackingId, 0);
  EXPECT_EQ(st.faces()[1].trackingId, 1);
}

// ---- ownership -----------------------------------------------------------------

// Every call on a Stabiliser without a handle says so, and its views stay
// empty.
void ExpectNoHandle(qor::Stabiliser& st, const char* what) {
  EXPECT_FALSE(st.created()) << what;
  // The frame itself is well formed, so the missing handle is the only reason left for an error.
  EXPECT_EQ(st.setFrame(MakeFrame(1, 1)).code(), qor::Code::kErrHandle) << what;
  const qor::Status executed = st.execute();
  EXPECT_EQ(executed.code(), qor::Code::kErrHandle) << what;
  EXPECT_STREQ(executed.name(), "QOR_ERR_HANDLE") << what;
  EXPECT_TRUE(st.faces().empty()) << what;
  EXPECT_TRUE(st.bodies().empty()) << what;
  EXPECT_EQ(st.clear().code(), qor::Code::kErrHandle) << what;
  EXPECT_EQ(st.setTrRetryCount(3).code(), qor::Code::kErrHandle) << what;
  const qor::Got<qor::AngleWindow> window = st.getPeAngleUse();
  EXPECT_EQ(window.status.code(), qor::Code::kErrHandle) << what;
  // The OR is 0 only if all four words are, so a failed getter must hand back a zeroed window and
  // not leftover memory.
  EXPECT_EQ(window.value.udMin | window.value.udMax | window.value.lrMin | window.value.lrMax, 0)
      << what;
}

TEST(QorHpp, CreationFailureIsVisibleWithoutExceptions) {
  AllocScope scope;
  // The countdown must be armed before the constructor runs, so that its first allocation fails,
  // and lifted straight after, so that the checks can allocate normally.
  alloc_count::fail_after(0);
  qor::Stabiliser st{qor::Flags::all()};
  alloc_count::fail_after(-1);
  ExpectNoHandle(st, "out of memory");
  // The refused attempt counts as an allocation but leaves nothing to free, hence the difference
  // of one.
  EXPECT_EQ(scope.frees(), scope.allocations() - 1);
}

TEST(QorHpp, MovesTakeTheHandleAndTheResults) {
  // The scope is declared outside the inner block so that it outlives all three objects and can
  // compare totals once their destructors have run.
  AllocScope scope;
  {
    qor::Stabiliser a{qor::Flags::all()};
    ASSERT_TRUE(a.created());
    const QorHandle handle = a.handle();
    ASSERT_TRUE(a.setFrame(MakeFrame(3, 2)));
    ASSERT_TRUE(a.execute());
    // The results are copied out before the move, because a's view must be empty afterwards.
    FaceResult faces[3];
    std::memcpy(faces, a.faces().begin(), sizeof(faces));

    qor::Stabiliser b{std::move(a)};
    ExpectNoHandle(a, "moved from");
    EXPECT_EQ(b.handle(), handle);
    ASSERT_EQ(b.faces().size(), 3);
    ASSERT_EQ(b.bodies().size(), 2);
    EXPECT_EQ(std::memcmp(b.faces().begin(), faces, sizeof(faces)), 0);

    // Assignment frees the target's own handle and takes the other's;
    // tracking goes on where it was.
    const int64_t takenBefore = scope.allocations();
    qor::Stabiliser c{qor::Flags{}.bodyTracking()};
    ASSERT_TRUE(c.created());
    // This is the cost of c's own handle alone. The assignment must free exactly that much: less
    // would leak part of it, more would mean the incoming handle was touched too.
    const int64_t takenByC = scope.allocations() - takenBefore;
    const int64_t freedBefore = scope.frees();
    c = std::move(b);
    EXPECT_EQ(scope.frees() - freedBefore, takenByC);
    ExpectNoHandle(b, "moved from by assignment");
    EXPECT_EQ(c.handle(), handle);
    ASSERT_TRUE(c.setFrame(MakeFrame(3, 2)));
    ASSERT_TRUE(c.execute());
    // c was created for bodies only, so finding three faces shows that the flags travelled with
    // the handle.
    ASSERT_EQ(c.faces().size(), 3);
    EXPECT_EQ(c.faces()[2].trackingId, 2);
    EXPECT_EQ(c.faces()[2].ageStatus, QOR_STATUS_COLLECTING);

    // The reference gives the object a second name, so the self-move is really carried out without
    // the compiler warning about it.
    qor::Stabiliser& same = c;
    c = std::move(same);  // keeps its handle
    EXPECT_EQ(c.handle(), handle);
    EXPECT_EQ(c.faces().size(), 3);
  }
  // Equal totals mean the shared handle was freed once, by c; a and b, left without one, freed
  // nothing.
  EXPECT_EQ(scope.frees(), scope.allocations());
}

}  // namespace
