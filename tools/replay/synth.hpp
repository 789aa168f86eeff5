// Synthetic recordings with ground truth: people who enter a shop entrance,
// walk, stop, cross, turn away, leave and come back, seen by a camera whose
// estimates are as noisy as a real module's.
#ifndef QOR_REPLAY_SYNTH_HPP
#define QOR_REPLAY_SYNTH_HPP

#include <cstdint>
#include <functional>

#include "recording.hpp"
#include "summary.hpp"

namespace qor_replay {

// The generator's own: the same seed gives the same numbers on every machine
// and compiler (splitmix64; no library distribution, no floating point).
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  int32_t Uniform(int32_t lo, int32_t hi);  // lo..hi inclusive
  bool PerMille(int32_t chance);            // true with chance/1000
  int32_t Noise(int32_t amplitude);         // bell-shaped in -amplitude..amplitude

 private:
  uint64_t state_;
};

struct SynthOptions {
  uint64_t seed = 1;
  int32_t people = 4;        // people in view at once, at most
  int32_t population = 16;   // distinct people; the others come back
  int64_t frames = 9000;     // five minutes
  int32_t fps = 30;
  int32_t missRate = 20;     // per mille per frame: a face miss of 1 to 8 frames starts
  int32_t positionNoise = 3; // pixels
  int32_t estimateNoise = 10;  // percent of wrong estimates (age: years of jitter / 2)
  int32_t crossings = 30;    // percent of walks that cross another person's path
  int32_t pause = 4000;      // milliseconds, at most, before someone steps into a free place
};

struct SynthScene {
  Recording recording;
  People people;
};

// Receives each frame as it is made, with the truth of each face and body.
using SynthFrameSink = std::function<void(const FrameResult& frame, int64_t t,
                                          const int32_t* faceTruth, const int32_t* bodyTruth)>;

// Receives, frame by frame, where each person in view really is: the centre
// and side of the face box, before the detector's noise and misses.
using SynthTruthSink = std::function<void(int64_t frame, int32_t person, int32_t x, int32_t y, int32_t size)>;

// Makes the frames one at a time, so that memory does not grow with
// --frames; returns what each person is.
People Synthesize(const SynthOptions& options, const SynthFrameSink& sink,
                  const SynthTruthSink& truthBoxes = nullptr);
// The whole scene in memory.
SynthScene Synthesize(const SynthOptions& options);

}  // namespace qor_replay

#endif  // QOR_REPLAY_SYNTH_HPP
