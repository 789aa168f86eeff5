/*
 * Makes a noisy copy of a recording by dropping detections at random and shifting and resizing the
 * rest. Apply walks the frames and passes each face and body to Move, which draws its random
 * numbers through Unit and Normal. These share one generator and one spare value, so the order of
 * calls decides the result.
 */
#include "perturb.hpp"

#include <cmath>

namespace qor_replay {

namespace {

// Halves round up: 2.5 gives 3 and -2.5 gives -2. The range is tested on the double, because
// converting a value that does not fit an int32_t is undefined.
int32_t Bring(double v, int32_t lo, int32_t hi, int64_t* clamped) {
  const double r = std::floor(v + 0.5);
  if (r < lo || r > hi) {
    ++*clamped;
    return r < lo ? lo : hi;
  }
  return static_cast<int32_t>(r);
}

}  // namespace

Perturber::Perturber(const Perturbation& p) : p_(p), rng_(p.seed) {}

// Uniform in (0, 1]: 53 random bits.
double Perturber::Unit() { return (static_cast<double>(rng_.Next() >> 11) + 1.0) * (1.0 / 9007199254740992.0); }

// Standard normal, Box-Muller; the second value of each pair is kept.
double Perturber::Normal() {
  if (spare_) {
    spare_ = false;
    return second_;
  }
  // Unit cannot return 0, so the logarithm stays finite.
  const double r = std::sqrt(-2.0 * std::log(Unit()));
  const double a = 6.283185307179586 * Unit();
  second_ = r * std::sin(a);
  spare_ = true;
  return r * std::cos(a);
}

// Moves one detection; false when it is dropped.
bool Perturber::Move(int32_t* x, int32_t* y, int32_t* size, BoxShape* shape, int64_t* clamped) {
  // As Unit is above 0 and at most 1, a drop of 0 removes nothing and 100 removes everything.
  if (Unit() * 100.0 <= p_.drop) return false;
  if (p_.noise <= 0) return true;
  // Noise is a percentage of the size: 5 with a size of 200 gives a standard deviation of 10.
  const double sd = p_.noise / 100.0 * *size;
  const double nx = Normal(), ny = Normal(), ns = Normal();
  *x = Bring(*x + nx * sd, QOR_POS_MIN, QOR_POS_MAX, clamped);
  *y = Bring(*y + ny * sd, QOR_POS_MIN, QOR_POS_MAX, clamped);
  const int32_t before = *size;
  *size = Bring(*size + ns * sd, QOR_SIZE_MIN, QOR_SIZE_MAX, clamped);
  if (shape != nullptr && before > 0) {
    int64_t unused = 0;
    // The box keeps pace with the size: a width of 50 becomes 55 when the size goes from 200 to
    // 220. Limits met here are not added to the caller's count.
    shape->width = Bring(static_cast<double>(shape->width) * *size / before, 1, QOR_SIZE_MAX, &unused);
    shape->height = Bring(static_cast<double>(shape->height) * *size / before, 1, QOR_SIZE_MAX, &unused);
  }
  return true;
}

Recording Perturber::Apply(const Recording& rec) {
  Recording out;
  out.clampedValues = rec.clampedValues;
  const bool faceShapes = !rec.faceShape.empty(), bodyShapes = !rec.bodyShape.empty();
  for (const FrameSlot& s : rec.frames) {
    FrameSlot slot;
    slot.t = s.t;
    // Starts are taken from the output, since dropped detections shift everything after them.
    slot.faceStart = static_cast<uint32_t>(out.faces.size());
    slot.bodyStart = static_cast<uint32_t>(out.bodies.size());
    for (int32_t i = 0; i < s.faceCount; ++i) {
      const size_t at = s.faceStart + static_cast<size_t>(i);
      FrameFace f = rec.faces[at];
      BoxShape shape = faceShapes ? rec.faceShape[at] : BoxShape{};
      // Skipping before any push keeps faces, faceTruth and faceShape aligned by index.
      if (!Move(&f.x, &f.y, &f.size, faceShapes ? &shape : nullptr, &out.clampedValues)) continue;
      out.faces.push_back(f);
      out.faceTruth.push_back(rec.faceTruth[at]);
      if (faceShapes) out.faceShape.push_back(shape);
      ++slot.faceCount;
    }
    for (int32_t i = 0; i < s.bodyCount; ++i) {
      const size_t at = s.bodyStart + static_cast<size_t>(i);
      FrameDetection b = rec.bodies[at];
      BoxShape shape = bodyShapes ? rec.bodyShape[at] : BoxShape{};
      if (!Move(&b.x, &b.y, &b.size, bodyShapes ? &shape : nullptr, &out.clampedValues)) continue;
      out.bodies.push_back(b);
      out.bodyTruth.push_back(rec.bodyTruth[at]);
      if (bodyShapes) out.bodyShape.push_back(shape);
      ++slot.bodyCount;
    }
    // A frame is kept even when all its detections were dropped, so the times stay complete.
    out.frames.push_back(slot);
  }
  return out;
}

}  // namespace qor_replay
