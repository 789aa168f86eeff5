// Detections made worse on purpose (convert --noise, --drop): ground truth
// boxes turned into what a detector would give, with misses and jitter.
#ifndef QOR_REPLAY_PERTURB_HPP
#define QOR_REPLAY_PERTURB_HPP

#include <cstdint>

#include "recording.hpp"
#include "synth.hpp"

namespace qor_replay {

struct Perturbation {
  double noise = 0;   // standard deviation, percent of the box's larger side
  double drop = 0;    // percent of detections dropped, each independently
  uint64_t seed = 1;  // the same seed gives the same detections
};

// Every face and body, frame by frame in list order: dropped with the given
// chance, else moved by normal noise on x, y and size, brought back into the
// accepted ranges (counted in clampedValues). A box's shape, when the
// recording has one, is scaled with its size; truth and time stay. Blocks
// of a recording given in order come out as the whole would.
class Perturber {
 public:
  explicit Perturber(const Perturbation& p);
  Recording Apply(const Recording& block);

 private:
  Perturbation p_;
  Rng rng_;
  bool spare_ = false;
  double second_ = 0;
  double Unit();
  double Normal();
  bool Move(int32_t* x, int32_t* y, int32_t* size, BoxShape* shape, int64_t* clamped);
};

}  // namespace qor_replay

#endif  // QOR_REPLAY_PERTURB_HPP
