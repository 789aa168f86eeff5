#include "synth.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qor_replay {

// The state only steps by a constant; the mixing works on a copy, and unsigned wraparound is
// intended.
uint64_t Rng::Next() {
  uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Needs hi >= lo. The 64-bit span keeps wide ranges from overflowing: for -3..3 it is 7, so the
// remainder 0..6 maps onto -3..3.
int32_t Rng::Uniform(int32_t lo, int32_t hi) {
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
  return static_cast<int32_t>(lo + static_cast<int64_t>(Next() % span));
}

// A chance of 0 never hits and 1000 always does, yet both still use up one draw.
bool Rng::PerMille(int32_t chance) { return Uniform(0, 999) < chance; }

// Zero amplitude returns without drawing, so switching a noise off also shifts the later random
// numbers. With amplitude 3 the sum lies in -12..12 and the result in -3..3.
int32_t Rng::Noise(int32_t amplitude) {
  if (amplitude <= 0) return 0;
  int64_t sum = 0;
  for (int i = 0; i < 4; ++i) sum += Uniform(-amplitude, amplitude);
  return static_cast<int32_t>(sum / 4);  // the mean of four uniforms: bell-shaped
}

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kFixed = 16;  // positions in 1/16 pixel

struct Person {
  int32_t age, gender, expression, userId;  // userId -1: not in the album
  // Set on entry and cleared on leaving, so that no person occupies two slots at once.
  bool inView = false;
};

enum class Phase { kIdle, kWalk, kStop };

// One place in the scene that holds one person at a time.
struct Slot {
  Phase phase = Phase::kIdle;
  int64_t until = 0;  // frame the phase ends (idle, stop)
  int32_t person = -1;
  int32_t x = 0, y = 0;  // fixed point
  int32_t vx = 0;        // fixed point per frame, sign = direction
  int32_t size = 0;
  int32_t stopAt = -1;   // fixed-point x to stop at, -1 none
  int32_t turn = 0;      // head turned by this many degrees
  int64_t turnUntil = 0;
  int64_t missUntil = 0;
  int64_t bodyMissUntil = 0;
  int32_t lastPerson = -1;
};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The scene frame by frame: each slot's person enters, walks, stops, turns
// and leaves; the detector sees them with noise and misses. Every draw of
// the generator comes in a fixed order, so the seed fixes every byte.
class Scene {
 public:
  explicit Scene(const SynthOptions& o)
      : o_(o),
        rng_(o.seed),
        people_(static_cast<size_t>(o.population)),
        slots_(static_cast<size_t>(o.people)),
        pauseFrames_(static_cast<int32_t>(static_cast<int64_t>(o.pause) * o.fps / 1000)),
        noise_(o.estimateNoise * 10) {}

  // Who each person is; then when each slot first takes someone.
  People MakePeople() {
    People truth;
    for (size_t i = 0; i < people_.size(); ++i) {
      Person& p = people_[i];
      p.age = rng_.Uniform(8, 70);
      p.gender = rng_.Uniform(0, 1);
      p.expression = rng_.Uniform(0, QOR_EXPRESSIONS - 1);
      p.userId = rng_.PerMille(700) ? rng_.Uniform(0, 499) : -1;
      truth[static_cast<int32_t>(i)] = PersonTruth{p.age, p.gender, p.expression, p.userId};
    }
    for (Slot& s : slots_) s.until = rng_.Uniform(0, pauseFrames_);
    return truth;
  }

  // Frame f: every slot moves on, and what the detector sees of it is added.
  void MakeFrame(int64_t f, const SynthTruthSink& truthBoxes, FrameResult* frame, int32_t* faceTruth,
                 int32_t* bodyTruth) {
    memset(frame, 0, sizeof(*frame));
    for (Slot& s : slots_) {
      if (s.phase == Phase::kIdle && (f < s.until || !Enter(&s))) continue;
      if (!Move(&s, f)) continue;
      Turn(&s, f);
      if (truthBoxes) truthBoxes(f, s.person, s.x / kFixed, s.y / kFixed, s.size);
      Detect(&s, f, frame, faceTruth, bodyTruth);
    }
  }

 private:
  // Someone enters: the one who just left comes back now and then, else
  // anyone not in view. False when everyone is in view.
  bool Enter(Slot* slot) {
    Slot& s = *slot;
    int32_t who = -1;
    if (s.lastPerson >= 0 && !people_[static_cast<size_t>(s.lastPerson)].inView && rng_.PerMille(200)) {
      who = s.lastPerson;
    } else {
      std::vector<int32_t> free;
      for (size_t i = 0; i < people_.size(); ++i) {
        if (!people_[i].inView) free.push_back(static_cast<int32_t>(i));
      }
      if (free.empty()) return false;
      who = free[static_cast<size_t>(rng_.Uniform(0, static_cast<int32_t>(free.size()) - 1))];
    }
    people_[static_cast<size_t>(who)].inView = true;
    s.person = who;
    s.phase = Phase::kWalk;
    const bool rightward = rng_.PerMille(500);
    s.vx = rng_.Uniform(2 * kFixed, 7 * kFixed) * (rightward ? 1 : -1);
    s.size = rng_.Uniform(60, 140);
    s.y = rng_.Uniform(300, 700) * kFixed;
    // A crossing: the lane and size of someone walking the other way.
    if (rng_.Uniform(0, 99) < o_.crossings) {
      for (const Slot& other : slots_) {
        if (&other == &s || other.phase != Phase::kWalk || (other.vx > 0) == rightward) continue;
        s.y = other.y + rng_.Noise(other.size / 8) * kFixed;
        s.size = Clamp(other.size + rng_.Noise(other.size / 10), 40, 200);
        break;
      }
    }
    s.x = (rightward ? 10 : kWidth - 10) * kFixed;
    s.stopAt = rng_.PerMille(500) ? rng_.Uniform(500, kWidth - 500) * kFixed : -1;
    s.turn = 0;
    return true;
  }

  // A walk goes on, stops at its place (looking at a shelf, now and then)
  // or leaves the view; a stop ends. False when the person has left.
  bool Move(Slot* slot, int64_t f) {
    Slot& s = *slot;
    if (s.phase == Phase::kStop) {
      if (f >= s.until) s.phase = Phase::kWalk;
      return true;
    }
    const int32_t before = s.x;
    s.x += s.vx;
    if (s.stopAt >= 0 && ((before < s.stopAt) != (s.x < s.stopAt))) {
      s.phase = Phase::kStop;
      s.until = f + rng_.Uniform(o_.fps, 6 * o_.fps);
      s.stopAt = -1;
      // Looks at a shelf: the head turns out of the usual window.
      if (rng_.PerMille(600)) {
        s.turn = rng_.Uniform(40, 70) * (rng_.PerMille(500) ? 1 : -1);
        s.turnUntil = f + rng_.Uniform(o_.fps / 2, 2 * o_.fps);
      }
    }
    if (s.x >= 0 && s.x <= kWidth * kFixed) return true;
    people_[static_cast<size_t>(s.person)].inView = false;
    s.lastPerson = s.person;
    s.person = -1;
    s.phase = Phase::kIdle;
    s.until = f + rng_.Uniform(pauseFrames_ / 8, pauseFrames_);
    return false;
  }

  // A turn of the head ends; a glance aside starts now and then.
  void Turn(Slot* slot, int64_t f) {
    Slot& s = *slot;
    if (s.turn != 0 && f >= s.turnUntil) s.turn = 0;
    if (s.turn == 0 && rng_.PerMille(3)) {
      s.turn = rng_.Uniform(35, 60) * (rng_.PerMille(500) ? 1 : -1);
      s.turnUntil = f + rng_.Uniform(5, o_.fps);
    }
  }

  // The body and face the detector reports of the slot's person, missed
  // now and then (faces more often than bodies).
  void Detect(Slot* slot, int64_t f, FrameResult* frame, int32_t* faceTruth, int32_t* bodyTruth) {
    Slot& s = *slot;
    if (f >= s.missUntil && rng_.PerMille(o_.missRate)) s.missUntil = f + rng_.Uniform(1, 8);
    if (f >= s.bodyMissUntil && rng_.PerMille(o_.missRate / 3)) s.bodyMissUntil = f + rng_.Uniform(1, 4);
    const int32_t x = Clamp(s.x / kFixed + rng_.Noise(o_.positionNoise), 0, QOR_POS_MAX);
    const int32_t y = Clamp(s.y / kFixed + rng_.Noise(o_.positionNoise), 0, QOR_POS_MAX);
    const int32_t size = Clamp(s.size + rng_.Noise(o_.positionNoise), QOR_SIZE_MIN, 2000);
    if (f >= s.bodyMissUntil) {
      const int32_t n = frame->bodies.bodyCount++;
      FrameDetection& b = frame->bodies.body[n];
      b.x = x;
      b.y = Clamp(y + size * 5 / 2, 0, QOR_POS_MAX);
      b.size = Clamp(size * 3, QOR_SIZE_MIN, QOR_SIZE_MAX);
      b.confidence = rng_.Uniform(700, 950);
      bodyTruth[n] = s.person;
    }
    if (f < s.missUntil) return;
    const int32_t n = frame->faces.faceCount++;
    frame->faces.face[n] = Face(s, people_[static_cast<size_t>(s.person)], x, y, size);
    faceTruth[n] = s.person;
  }

  // A face at x, y of the given size, with the module's estimates of the
  // person: right most of the time, as noisy as the options say.
  FrameFace Face(const Slot& s, const Person& p, int32_t x, int32_t y, int32_t size) {
    FrameFace face;
    memset(&face, 0, sizeof(face));
    face.x = x;
    face.y = y;
    face.size = size;
    face.confidence = rng_.Uniform(600, 950);
    face.dirLR = Clamp(s.turn + rng_.Noise(5), -180, 179);
    face.dirUD = rng_.Noise(5);
    face.dirRoll = rng_.Noise(4);
    face.dirConfidence = s.turn != 0 ? rng_.Uniform(300, 600) : rng_.Uniform(450, 900);
    face.age = Clamp(p.age + rng_.Noise(o_.estimateNoise / 2), 0, 75);
    face.ageConfidence = rng_.Uniform(300, 900);
    face.gender = rng_.PerMille(noise_) ? 1 - p.gender : p.gender;
    face.genderConfidence = rng_.Uniform(300, 900);
    face.gazeLR = Clamp(rng_.Noise(20), -90, 90);
    face.gazeUD = Clamp(rng_.Noise(10), -90, 90);
    const bool blinking = rng_.PerMille(40);
    face.blinkLeft = blinking ? rng_.Uniform(700, 1000) : rng_.Uniform(1, 200);
    face.blinkRight = blinking ? rng_.Uniform(700, 1000) : rng_.Uniform(1, 200);
    const int32_t shown = rng_.PerMille(noise_) ? rng_.Uniform(0, QOR_EXPRESSIONS - 1) : p.expression;
    for (int32_t e = 0; e < QOR_EXPRESSIONS; ++e) {
      face.expressionScore[e] = e == shown ? rng_.Uniform(55, 95) : rng_.Uniform(0, 30);
    }
    face.expressionDegree = rng_.Uniform(-100, 100);
    if (rng_.PerMille(noise_)) {
      face.userId = QOR_NOT_RECOGNISED;
      face.recognitionScore = QOR_NOT_RECOGNISED;
    } else if (rng_.PerMille(noise_)) {
      face.userId = rng_.Uniform(0, 499);
      face.recognitionScore = rng_.Uniform(300, 600);
    } else {
      face.userId = p.userId;
      face.recognitionScore = p.userId >= 0 ? rng_.Uniform(600, 950) : rng_.Uniform(0, 300);
    }
    return face;
  }

  const SynthOptions& o_;
  Rng rng_;
  std::vector<Person> people_;
  std::vector<Slot> slots_;
  const int32_t pauseFrames_;
  const int32_t noise_;  // per mille of wrong estimates
};

}  // namespace

SynthScene Synthesize(const SynthOptions& options) {
  SynthScene scene;
  scene.people = Synthesize(options, [&scene](const FrameResult& frame, int64_t t, const int32_t* faceTruth,
                                              const int32_t* bodyTruth) {
    scene.recording.AddFrame(frame, t, faceTruth, bodyTruth);
  });
  return scene;
}

People Synthesize(const SynthOptions& o, const SynthFrameSink& sink, const SynthTruthSink& truthBoxes) {
  Scene scene(o);
  const People truth = scene.MakePeople();
  FrameResult frame;
  int32_t faceTruth[QOR_MAX_FACES];
  int32_t bodyTruth[QOR_MAX_BODIES];
  for (int64_t f = 0; f < o.frames; ++f) {
    scene.MakeFrame(f, truthBoxes, &frame, faceTruth, bodyTruth);
    sink(frame, f * 1000 / o.fps, faceTruth, bodyTruth);
  }
  return truth;
}

}  // namespace qor_replay
