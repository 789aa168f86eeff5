// Shared parts of the differential test: the seeded generator, the scenario
// count, and the comparison that reports the first difference.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "qor.h"

namespace diff {

// splitmix64: integer steps only, so one seed gives the same stream on every
// host, 32- or 64-bit.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint32_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
  }
  // lo..hi inclusive; the span must fit in 31 bits.
  int32_t Range(int32_t lo, int32_t hi) {
    const uint32_t span = static_cast<uint32_t>(hi - lo) + 1u;
    return lo + static_cast<int32_t>(Next() % span);
  }
  bool Chance(int32_t percent) { return Range(0, 99) < percent; }
  template <typename T, size_t N>
  T Pick(const T (&values)[N]) {
    return values[Next() % N];
  }

 private:
  uint64_t state_;
};

inline int32_t EnvInt(const char* name, int32_t fallback) {
  const char* v = getenv(name);
  if (v == nullptr || *v == '\0') return fallback;
  return static_cast<int32_t>(strtol(v, nullptr, 10));
}

// Scenarios per suite: QOR_DIFF_SCENARIOS, else the suite's default.
inline int32_t ScenarioCount(int32_t fallback) { return EnvInt("QOR_DIFF_SCENARIOS", fallback); }
// First seed: QOR_DIFF_SEED, else 1. Scenario i runs seed first + i.
inline uint64_t FirstSeed() {
  const char* v = getenv("QOR_DIFF_SEED");
  if (v == nullptr || *v == '\0') return 1;
  return strtoull(v, nullptr, 10);
}

// Compares library and reference call by call. The first difference is
// reported with the seed, the frame and the call, and ends the scenario.
class Checker {
 public:
  Checker(const char* suite, uint64_t seed) : suite_(suite), seed_(seed) {}
  void SetFrame(int32_t frame) { frame_ = frame; }
  bool ok() const { return !failed_; }

  bool Word(const char* call, const std::string& what, int64_t lib, int64_t ref) {
    if (failed_) return false;
    if (lib == ref) return true;
    failed_ = true;
    ADD_FAILURE() << "seed " << seed_ << " (" << suite_ << "), frame " << frame_ << ", " << call
                  << ": " << what << ": library " << lib << ", reference " << ref
                  << "\n  rerun: QOR_DIFF_SEED=" << seed_ << " QOR_DIFF_SCENARIOS=1";
    return false;
  }
  bool Code(const char* call, int32_t lib, int32_t ref) { return Word(call, "result", lib, ref); }
  bool Null(const char* call, const void* lib, const void* ref) {
    return Word(call, "null handle", lib == nullptr, ref == nullptr);
  }

  // Every word of n records of WORDS int32 each.
  template <typename Rec, size_t WORDS>
  bool Records(const char* call, const char* array, const Rec* lib, const Rec* ref, int32_t n,
               const char* const (&names)[WORDS]) {
    static_assert(sizeof(Rec) == WORDS * sizeof(int32_t), "one name per word");
    for (int32_t i = 0; i < n; ++i) {
      int32_t a[WORDS];
      int32_t b[WORDS];
      memcpy(a, &lib[i], sizeof(a));
      memcpy(b, &ref[i], sizeof(b));
      for (size_t k = 0; k < WORDS; ++k) {
        if (a[k] != b[k]) {
          return Word(call, std::string(array) + "[" + std::to_string(i) + "]." + names[k], a[k],
                      b[k]);
        }
      }
    }
    return ok();
  }

 private:
  const char* suite_;
  uint64_t seed_;
  int32_t frame_ = -1;
  bool failed_ = false;
};

// A setting: mostly inside lo..typicalHi, often on or just beyond a bound.
inline int32_t SettingValue(Rng& rng, int32_t lo, int32_t hi, int32_t typicalHi) {
  const int32_t values[] = {
      lo - 1, lo, hi, hi + 1, rng.Range(lo, typicalHi), rng.Range(lo, typicalHi), rng.Range(lo, hi),
      -1000};
  return rng.Pick(values);
}

// A match limit percentage: off, 0, small, the usual 20 to 100, large, the
// largest, or just outside the range (refused).
inline int32_t LimitValue(Rng& rng) {
  const int32_t values[] = {-1,
                            0,
                            rng.Range(1, 19),
                            rng.Range(20, 100),
                            rng.Range(20, 100),
                            rng.Range(20, 100),
                            rng.Range(101, 9999),
                            10000,
                            -2,
                            10001};
  return rng.Pick(values);
}

// A lost-show count: all (-1), the small counts that decide, the largest, or
// just outside the range (refused).
inline int32_t ShowCountValue(Rng& rng) {
  const int32_t values[] = {-1, 0, 1, 1, 2, 3, rng.Range(0, 10), 300, -2, 301};
  return rng.Pick(values);
}

// Newcomers before lost objects: mostly on, sometimes off or refused.
inline int32_t NewBeforeLostValue(Rng& rng) {
  const int32_t values[] = {1, 1, 1, 0, 2, -1};
  return rng.Pick(values);
}

// Four direction window bounds (udMin, udMax, lrMin, lrMax), valid in most
// draws; otherwise one out of range or a maximum below its minimum.
inline void AngleValues(Rng& rng, int32_t v[4]) {
  v[0] = rng.Range(-40, 10);
  v[1] = v[0] + rng.Range(0, 40);
  v[2] = rng.Range(-50, 10);
  v[3] = v[2] + rng.Range(0, 60);
  if (rng.Chance(20)) {
    const int32_t bad[] = {-91, 91, -90, 90};
    v[rng.Range(0, 3)] = rng.Pick(bad);
  }
  if (rng.Chance(3)) v[1] = v[0] - 1;
  if (rng.Chance(3)) v[3] = v[2] - 1;
}

// How often one input is executed: now and then not at all, or twice.
inline int32_t Repeats(Rng& rng) {
  const int32_t repeats[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 2};
  return rng.Pick(repeats);
}

extern const char* const kFaceResultNames[30];
extern const char* const kObjectNames[6];
extern const char* const kPeResultNames[22];
extern const char* const kFrResultNames[4];

// Fills n records word by word with a pattern that differs per call, so a
// word the code under test does not write shows up as what it held.
template <typename Rec>
void Prefill(Rec* records, int32_t n, int32_t salt) {
  int32_t* w = static_cast<int32_t*>(static_cast<void*>(records));
  const size_t words = sizeof(Rec) / sizeof(int32_t) * static_cast<size_t>(n);
  for (size_t i = 0; i < words; ++i) w[i] = 0x5A000000 + salt * 4096 + static_cast<int32_t>(i);
}

// Flags as a host might pass them: each on (1) or off (0, or sometimes 2 or
// -1, which are off too); the reserved words hold anything.
inline ExecuteFlags RandomFlags(Rng& rng, int32_t onPercent) {
  int32_t w[QOR_FLAG_COUNT];
  w[0] = rng.Range(-5, 5);
  w[1] = rng.Range(-5, 5);
  const int32_t offValues[] = {0, 0, 0, 2, -1};
  for (int32_t i = 2; i < QOR_FLAG_COUNT; ++i) {
    w[i] = rng.Chance(onPercent) ? 1 : rng.Pick(offValues);
  }
  ExecuteFlags f;
  memcpy(&f, w, sizeof(f));
  return f;
}

}  // namespace diff
