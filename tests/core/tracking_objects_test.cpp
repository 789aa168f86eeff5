// Tracking object conversions: frame lists into TrackingObject arrays and the
// tracker's source, and tracked lists back.
#include <gtest/gtest.h>

#include <cstring>

#include "core_test_support.h"
#include "tracking_objects.h"

// The library's internal functions and records live in namespace qor.
using namespace qor;

namespace {

// Checks the copies between frame lists, TrackingObject arrays, the two halves of a TrSource and
// tracked result lists. The tracker itself is not run: each test builds one side by hand and
// converts it. Most outputs start with a recognisable filler (77, -9, -5 or 9), so a write past
// the count, or a count that was not set, shows as a changed or a leftover value. Faces and bodies
// have twin functions, and the tests also check that handling one kind leaves the other alone.
constexpr TrackingObject kSentinel = {77, 77, 77, 77, 77, 77};

// EXPECT rather than ASSERT, so one wrong field does not hide the state of the other five.
void ExpectObject(const TrackingObject& o, int32_t index, int32_t id, int32_t x, int32_t y,
                  int32_t size, int32_t confidence) {
  EXPECT_EQ(o.detectIndex, index);
  EXPECT_EQ(o.trackingId, id);
  EXPECT_EQ(o.x, x);
  EXPECT_EQ(o.y, y);
  EXPECT_EQ(o.size, size);
  EXPECT_EQ(o.confidence, confidence);
}

TEST(TrackingObjects, FacesGetTheirIndexAndNoIdentifier) {
  FrameResult frame = MakeFrame(3, 0);
  // Set by hand on the last face, so the confidence expected at index 2 is 123 whatever MakeFrame
  // filled in.
  frame.faces.face[2].confidence = 123;
  TrackingObject objects[QOR_MAX_FACES];
  for (auto& o : objects) o = kSentinel;
  SetTrackingObjectFace(&frame.faces, objects);
  for (int32_t i = 0; i < 3; ++i) {
    const FrameFace& f = frame.faces.face[i];
    ExpectObject(objects[i], i, QOR_NONE, f.x, f.y, f.size, f.confidence);
  }
  // Index 3 is the first entry past the count of 3 and must still hold the filler.
  ExpectObject(objects[3], 77, 77, 77, 77, 77, 77);
}

TEST(TrackingObjects, BodiesGetTheirIndexAndNoIdentifier) {
  FrameResult frame = MakeFrame(0, 2);
  TrackingObject objects[QOR_MAX_BODIES];
  for (auto& o : objects) o = kSentinel;
  SetTrackingObjectBody(&frame.bodies, objects);
  for (int32_t i = 0; i < 2; ++i) {
    const FrameDetection& b = frame.bodies.body[i];
    ExpectObject(objects[i], i, QOR_NONE, b.x, b.y, b.size, b.confidence);
  }
  ExpectObject(objects[2], 77, 77, 77, 77, 77, 77);
}

TEST(TrackingObjects, EmptyListsWriteNothing) {
  FrameResult frame = MakeFrame(0, 0);
  TrackingObject objects[1] = {kSentinel};
  SetTrackingObjectFace(&frame.faces, objects);
  SetTrackingObjectBody(&frame.bodies, objects);
  ExpectObject(objects[0], 77, 77, 77, 77, 77, 77);

  TrDetection detections[1] = {{5, 5, 5, 5}};
  // Both counts start at 9 although the array has one entry: the call with 0 has to overwrite the
  // count and copy nothing. A copied entry would turn detections[0].x from 5 into 77.
  TrSource src = {9, detections, 9, detections};
  SetSrcTrFace(0, objects, &src);
  EXPECT_EQ(src.faceCount, 0);
  EXPECT_EQ(detections[0].x, 5);
}

TEST(TrackingObjects, SourceHalvesAreFilledSeparately) {
  // The first two numbers, index and identifier, have no field in TrDetection, so the second
  // object arrives as {11, 21, 31, 41}.
  const TrackingObject objects[2] = {{4, 9, 10, 20, 30, 40}, {5, 8, 11, 21, 31, 41}};
  TrDetection faces[2] = {};
  TrDetection bodies[2] = {};
  TrSource src = {0, faces, 0, bodies};

  SetSrcTrBody(2, objects, &src);
  EXPECT_EQ(src.bodyCount, 2);
  EXPECT_EQ(src.bodies, bodies);
  EXPECT_EQ(src.faceCount, 0);
  EXPECT_EQ(src.faces, faces);
  EXPECT_EQ(faces[0].size, 0);
  EXPECT_EQ(bodies[1].x, 11);
  EXPECT_EQ(bodies[1].y, 21);
  EXPECT_EQ(bodies[1].size, 31);
  EXPECT_EQ(bodies[1].confidence, 41);

  // 7 is a count that no call here would produce, so it survives only if the face call leaves the
  // body half alone.
  src.bodyCount = 7;
  SetSrcTrFace(1, objects, &src);
  EXPECT_EQ(src.faceCount, 1);
  EXPECT_EQ(faces[0].x, 10);
  EXPECT_EQ(faces[0].confidence, 40);
  EXPECT_EQ(src.bodyCount, 7);
  EXPECT_EQ(src.bodies, bodies);
}

// The direct path from the frame fills a source half exactly as the two
// steps through a TrackingObject array do, and leaves the other half and
// every entry beyond the count alone.
TEST(TrackingObjects, FrameStraightIntoSourceEqualsTheTwoSteps) {
  // No entry, one, a few, and a list filled to its capacity.
  for (int32_t n : {0, 1, 3, QOR_MAX_FACES}) {
    FrameResult frame = MakeFrame(n, n);
    for (int32_t i = 0; i < n; ++i) {
      // Values that differ from entry to entry, so a repeated or swapped entry shows in the
      // comparison of the arrays.
      frame.faces.face[i].confidence = 100 + i;
      frame.bodies.body[i].size = 300 + i;
    }
    TrackingObject objects[QOR_MAX_FACES];
    // One entry more than the capacity, so that there is an untouched entry to check even when n
    // is QOR_MAX_FACES.
    TrDetection viaFaces[QOR_MAX_FACES + 1];
    TrDetection viaBodies[QOR_MAX_BODIES + 1];
    TrDetection faces[QOR_MAX_FACES + 1];
    TrDetection bodies[QOR_MAX_BODIES + 1];
    for (TrDetection* d : {viaFaces, viaBodies, faces, bodies}) {
      // The same bound serves face and body arrays, which relies on QOR_MAX_BODIES being equal to
      // QOR_MAX_FACES.
      for (int32_t i = 0; i <= QOR_MAX_FACES; ++i) d[i] = TrDetection{-9, -9, -9, -9};
    }
    TrSource via = {-1, viaFaces, -1, viaBodies};
    // The objects array is shared by both kinds, so the faces must be in the source before the
    // bodies overwrite it.
    SetTrackingObjectFace(&frame.faces, objects);
    SetSrcTrFace(frame.faces.faceCount, objects, &via);
    SetTrackingObjectBody(&frame.bodies, objects);
    SetSrcTrBody(frame.bodies.bodyCount, objects, &via);

    TrSource direct = {-1, faces, -2, bodies};
    SetSrcTrFrameFace(&frame.faces, &direct);
    EXPECT_EQ(direct.faceCount, n);
    EXPECT_EQ(direct.bodyCount, -2);
    SetSrcTrFrameBody(&frame.bodies, &direct);
    EXPECT_EQ(direct.bodyCount, n);
    EXPECT_EQ(direct.faces, faces);
    EXPECT_EQ(direct.bodies, bodies);
    // Compares the whole arrays with their tail of -9, so an extra write by just one of the paths
    // is found too.
    EXPECT_EQ(std::memcmp(faces, viaFaces, sizeof(faces)), 0) << n;
    EXPECT_EQ(std::memcmp(bodies, viaBodies, sizeof(bodies)), 0) << n;
  }
}

TEST(TrackingObjects, TrackedListsComeBackWholeWithTheirCount) {
  // The third entry lies past the count of 2 and must not be copied. The second has index -1 and
  // must be copied like any other, not skipped.
  TrackingObject tracked[3] = {{0, 4, 1, 2, 3, 5}, {-1, 2, 6, 7, 8, 9}, {1, 6, 1, 1, 1, 1}};
  const TrResult result = {2, tracked};
  TrackingObject objects[3] = {kSentinel, kSentinel, kSentinel};
  int32_t count = -5;
  SetTrackingInfoToFace(&result, &count, objects);
  EXPECT_EQ(count, 2);
  ExpectObject(objects[0], 0, 4, 1, 2, 3, 5);
  ExpectObject(objects[1], -1, 2, 6, 7, 8, 9);
  ExpectObject(objects[2], 77, 77, 77, 77, 77, 77);

  TrackingObject bodies[2] = {kSentinel, kSentinel};
  count = -5;
  SetTrackingInfoToBody(&result, &count, bodies);
  EXPECT_EQ(count, 2);
  ExpectObject(bodies[1], -1, 2, 6, 7, 8, 9);
}

TEST(TrackingObjects, EmptyTrackedListLeavesArrayUntouched) {
  // The list holds an entry although the count is 0, so a copy that ignored the count would be
  // seen.
  TrackingObject tracked[1] = {{0, 4, 1, 2, 3, 5}};
  const TrResult result = {0, tracked};
  TrackingObject objects[1] = {kSentinel};
  int32_t count = 9;
  SetTrackingInfoToFace(&result, &count, objects);
  EXPECT_EQ(count, 0);
  ExpectObject(objects[0], 77, 77, 77, 77, 77, 77);
  count = 9;
  SetTrackingInfoToBody(&result, &count, objects);
  EXPECT_EQ(count, 0);
  ExpectObject(objects[0], 77, 77, 77, 77, 77, 77);
}

}  // namespace
