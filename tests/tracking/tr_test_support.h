// Shared helpers of the tracking tests: flags, an owning handle and a tracker
// that runs whole frames through the public calls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qor_tracking.h"

// Names a parameterised case after the `name` field of its row.
struct TrCaseName {
  // Row is deduced, so one functor serves every row type whose `name` converts to std::string.
  // GoogleTest accepts only letters, digits and underscores in these names and needs them unique
  // within a suite.
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

inline ExecuteFlags TrFlags(bool face, bool body) {
  ExecuteFlags f{};
  f.faceTracking = face ? 1 : 0;
  f.bodyTracking = body ? 1 : 0;
  return f;
}

struct TrHandleDeleter {
  // std::unique_ptr skips its deleter for a null pointer, so a creation that yields null never
  // reaches QOR_Tr_DeleteHandle.
  void operator()(TrackingHandleRec* h) const { QOR_Tr_DeleteHandle(h); }
};
using TrHandlePtr = std::unique_ptr<TrackingHandleRec, TrHandleDeleter>;

inline TrHandlePtr MakeTracker(bool face, bool body, int32_t maxDetect, int32_t maxTrack) {
  const ExecuteFlags f = TrFlags(face, body);
  return TrHandlePtr(QOR_Tr_CreateHandle(&f, maxDetect, maxTrack));
}

inline TrDetection Det(int32_t x, int32_t y, int32_t size, int32_t confidence = 500) {
  return TrDetection{x, y, size, confidence};
}

// Exact match on all six fields, which lets EXPECT_EQ compare whole lists; the operator<< below
// makes a mismatch readable.
inline bool operator==(const TrackingObject& a, const TrackingObject& b) {
  return a.detectIndex == b.detectIndex && a.trackingId == b.trackingId && a.x == b.x &&
         a.y == b.y && a.size == b.size && a.confidence == b.confidence;
}

inline std::ostream& operator<<(std::ostream& os, const TrackingObject& o) {
  return os << "{det " << o.detectIndex << ", id " << o.trackingId << ", " << o.x << ", " << o.y
            << ", size " << o.size << ", conf " << o.confidence << "}";
}

// Runs frames through SetDetect, Execute and GetResult and returns the tracked
// lists (count entries each).
class Tracker {
 public:
  Tracker(bool face, bool body, int32_t maxDetect, int32_t maxTrack)
      : h_(MakeTracker(face, body, maxDetect, maxTrack)), maxTrack_(maxTrack) {}
  explicit Tracker(int32_t capacity = 35) : Tracker(true, false, capacity, capacity) {}

  TrackingHandle get() const { return h_.get(); }

  std::pair<std::vector<TrackingObject>, std::vector<TrackingObject>> Both(
      std::vector<TrDetection> faces, std::vector<TrDetection> bodies) {
    // src only borrows the vectors' storage. The by-value parameters keep it alive until Both
    // returns, so the pointers stay valid through Execute and GetResult.
    TrSource src{static_cast<int32_t>(faces.size()), faces.data(),
                 static_cast<int32_t>(bodies.size()), bodies.data()};
    EXPECT_EQ(QOR_OK, QOR_Tr_SetDetect(h_.get(), &src));
    EXPECT_EQ(QOR_OK, QOR_Tr_Execute(h_.get()));
    std::vector<TrackingObject> fe(static_cast<size_t>(maxTrack_));
    std::vector<TrackingObject> be(static_cast<size_t>(maxTrack_));
    // The count starts at an impossible -5, so a GetResult that leaves it unwritten gives an empty
    // list below rather than a plausible one.
    TrResult fr{-5, fe.data()};
    TrResult br{-5, be.data()};
    EXPECT_EQ(QOR_OK, QOR_Tr_GetResult(h_.get(), &fr, &br));
    // Trims the maxTrack_-sized buffer to the entries reported: a count of 2 keeps two, and a
    // negative count keeps none.
    fe.resize(static_cast<size_t>(fr.count < 0 ? 0 : fr.count));
    be.resize(static_cast<size_t>(br.count < 0 ? 0 : br.count));
    return {fe, be};
  }

  // Still runs the full sequence with an empty body list; the tracked bodies are dropped.
  std::vector<TrackingObject> Faces(std::vector<TrDetection> faces) {
    return Both(std::move(faces), {}).first;
  }

 private:
  TrHandlePtr h_;
  int32_t maxTrack_;
};
