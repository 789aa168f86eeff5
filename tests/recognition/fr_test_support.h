// Helpers for the recognition tests: face builders and a handle that runs
// one frame at a time through the public calls.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "qor_recognition.h"

namespace fr_test {

// A detected, frontal, confidently measured face: it votes with the
// default settings.
inline FrInfo Face(int32_t trackingId, int32_t userId, int32_t score) {
  FrInfo f{};
  f.detectIndex = 0;
  f.trackingId = trackingId;
  f.dirLR = 0;
  f.dirUD = 0;
  f.dirRoll = 0;
  f.dirConfidence = 500;
  f.userId = userId;
  f.recognitionScore = score;
  f.recognitionStatus = QOR_STATUS_NONE;
  return f;
}

// What the tracker hands on for a face it keeps without a detection.
inline FrInfo KeptFace(int32_t trackingId) {
  FrInfo f = Face(trackingId, QOR_NO_VALUE, QOR_NO_VALUE);
  f.detectIndex = -1;
  f.dirLR = QOR_NO_ANGLE;
  f.dirUD = QOR_NO_ANGLE;
  f.dirRoll = QOR_NO_ANGLE;
  f.dirConfidence = QOR_NO_VALUE;
  return f;
}

class FrHandleTest : public ::testing::Test {
 protected:
  void SetUp() override { Create(QOR_MAX_FACES); }
  void TearDown() override {
    if (handle_ != nullptr) {
      EXPECT_EQ(QOR_OK, QOR_Fr_DeleteHandle(handle_));
    }
  }
  void Create(int32_t maxFaces) {
    if (handle_ != nullptr) QOR_Fr_DeleteHandle(handle_);
    handle_ = QOR_Fr_CreateHandle(maxFaces);
    ASSERT_NE(nullptr, handle_);
    results_.assign(static_cast<size_t>(maxFaces), FrResult{});
  }
  // Sets, executes and reads back one frame.
  std::vector<FrResult> Run(std::vector<FrInfo> faces) {
    FrInfoList in{static_cast<int32_t>(faces.size()), faces.data()};
    EXPECT_EQ(QOR_OK, QOR_Fr_SetDetect(handle_, &in));
    EXPECT_EQ(QOR_OK, QOR_Fr_Execute(handle_));
    return Results();
  }
  std::vector<FrResult> Results() {
    FrResultList out{-5, results_.data()};
    EXPECT_EQ(QOR_OK, QOR_Fr_GetResult(handle_, &out));
    return std::vector<FrResult>(results_.begin(), results_.begin() + out.count);
  }
  FrResult RunOne(const FrInfo& face) {
    std::vector<FrResult> r = Run({face});
    EXPECT_EQ(1u, r.size());
    return r.empty() ? FrResult{-9, -9, -9, -9} : r[0];
  }

  RecognitionHandle handle_ = nullptr;
  std::vector<FrResult> results_;
};

// Status, user and score of a result; res is evaluated once, so it may be a
// call that runs a frame.
#define EXPECT_FR(res, status, user, score)                 \
  do {                                                      \
    const FrResult fr_checked_ = (res);                     \
    EXPECT_EQ((status), fr_checked_.recognitionStatus);     \
    EXPECT_EQ((user), fr_checked_.userId);                  \
    EXPECT_EQ((score), fr_checked_.recognitionScore);       \
  } while (0)

}  // namespace fr_test
