// The keys of a recorded face and body: one table, read by the JSON Lines
// reader and written by its writer, so that the two cannot disagree.
#ifndef QOR_REPLAY_RECORD_KEYS_HPP
#define QOR_REPLAY_RECORD_KEYS_HPP

#include <cstdint>
#include <cstring>
#include <string>

#include "qor.h"

namespace qor_replay {

// The keys of a face in FrameFace order; expressionScore stands in the table
// at its place but is an array of five.
struct FaceKey {
  const char* name;
  int32_t FrameFace::*member;  // null for expressionScore
};
inline constexpr FaceKey kFaceKeys[] = {
    {"x", &FrameFace::x},
    {"y", &FrameFace::y},
    {"size", &FrameFace::size},
    {"confidence", &FrameFace::confidence},
    {"dirLR", &FrameFace::dirLR},
    {"dirUD", &FrameFace::dirUD},
    {"dirRoll", &FrameFace::dirRoll},
    {"dirConfidence", &FrameFace::dirConfidence},
    {"age", &FrameFace::age},
    {"ageConfidence", &FrameFace::ageConfidence},
    {"gender", &FrameFace::gender},
    {"genderConfidence", &FrameFace::genderConfidence},
    {"gazeLR", &FrameFace::gazeLR},
    {"gazeUD", &FrameFace::gazeUD},
    {"blinkLeft", &FrameFace::blinkLeft},
    {"blinkRight", &FrameFace::blinkRight},
    {"expressionScore", nullptr},
    {"expressionDegree", &FrameFace::expressionDegree},
    {"userId", &FrameFace::userId},
    {"recognitionScore", &FrameFace::recognitionScore},
};
inline constexpr int kFaceKeyCount = static_cast<int>(sizeof(kFaceKeys) / sizeof(kFaceKeys[0]));
inline constexpr int kRequiredKeys = 4;  // x, y, size, confidence
inline constexpr int kTruthKey = kFaceKeyCount;  // "truth", after the record's fields
// "w" and "h": the box of a detection read from MOTChallenge text, kept so
// that its aspect survives; like truth, the library never sees them.
inline constexpr int kWidthKey = kFaceKeyCount + 1;
inline constexpr int kHeightKey = kFaceKeyCount + 2;
inline constexpr int kBodyTruthKey = 4, kBodyWidthKey = 5, kBodyHeightKey = 6;
inline constexpr int kExpressionKey = 16;
inline constexpr const char* kBodyKeys[] = {"x", "y", "size", "confidence"};
inline constexpr int32_t FrameDetection::*kBodyMembers[] = {
    &FrameDetection::x, &FrameDetection::y, &FrameDetection::size, &FrameDetection::confidence};

// A face with the four detection fields 0 and every other "no value".
inline FrameFace EmptyFace() {
  FrameFace f;
  memset(&f, 0, sizeof(f));
  for (int k = kRequiredKeys; k < kFaceKeyCount; ++k) {
    if (kFaceKeys[k].member != nullptr) f.*kFaceKeys[k].member = QOR_NO_VALUE;
  }
  for (int32_t& s : f.expressionScore) s = QOR_NO_VALUE;
  return f;
}

// Keys mostly come in record order, so the one after the last is tried first.
inline int FaceKeyIndex(const std::string& key, int hint) {
  if (hint < kFaceKeyCount && key == kFaceKeys[hint].name) return hint;
  for (int k = 0; k < kFaceKeyCount; ++k) {
    if (key == kFaceKeys[k].name) return k;
  }
  return key == "truth" ? kTruthKey : key == "w" ? kWidthKey : key == "h" ? kHeightKey : -1;
}

inline int BodyKeyIndex(const std::string& key) {
  for (int k = 0; k < 4; ++k) {
    if (key == kBodyKeys[k]) return k;
  }
  return key == "truth" ? kBodyTruthKey : key == "w" ? kBodyWidthKey : key == "h" ? kBodyHeightKey : -1;
}

}  // namespace qor_replay

#endif  // QOR_REPLAY_RECORD_KEYS_HPP
