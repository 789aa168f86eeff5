#include "synth.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qor_replay {

uint64_t Rng::Next() {
  uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

int32_t Rng::Uniform(int32_t lo, int32_t hi) {
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
  return static_cast<int32_t>(lo + static_cast<int64_t>(Next() % span));
}

bool Rng::PerMille(int32_t chance) { return Uniform(0, 999) < chance; }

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
  Rng rng(o.seed);
  People truth;
  std::vector<Person> people(static_cast<size_t>(o.population));
  for (size_t i = 0; i < people.size(); ++i) {
    Person& p = people[i];
    p.age = rng.Uniform(8, 70);
    p.gender = rng.Uniform(0, 1);
    p.expression = rng.Uniform(0, QOR_EXPRESSIONS - 1);
    p.userId = rng.PerMille(700) ? rng.Uniform(0, 499) : -1;
    truth[static_cast<int32_t>(i)] =
        PersonTruth{p.age, p.gender, p.expression, p.userId};
  }
  std::vector<Slot> slots(static_cast<size_t>(o.people));
  const int32_t pauseFrames = static_cast<int32_t>(static_cast<int64_t>(o.pause) * o.fps / 1000);
  for (Slot& s : slots) s.until = rng.Uniform(0, pauseFrames);
  const int32_t noise = o.estimateNoise * 10;  // per mille

  FrameResult frame;
  int32_t faceTruth[QOR_MAX_FACES];
  int32_t bodyTruth[QOR_MAX_BODIES];
  for (int64_t f = 0; f < o.frames; ++f) {
    memset(&frame, 0, sizeof(frame));
    for (size_t k = 0; k < slots.size(); ++k) {
      Slot& s = slots[k];
      if (s.phase == Phase::kIdle) {
        if (f < s.until) continue;
        // Someone enters: the one who just left comes back now and then,
        // else anyone not in view.
        int32_t who = -1;
        if (s.lastPerson >= 0 && !people[static_cast<size_t>(s.lastPerson)].inView && rng.PerMille(200)) {
          who = s.lastPerson;
        } else {
          std::vector<int32_t> free;
          for (size_t i = 0; i < people.size(); ++i) {
            if (!people[i].inView) free.push_back(static_cast<int32_t>(i));
          }
          if (free.empty()) continue;
          who = free[static_cast<size_t>(rng.Uniform(0, static_cast<int32_t>(free.size()) - 1))];
        }
        people[static_cast<size_t>(who)].inView = true;
        s.person = who;
        s.phase = Phase::kWalk;
        const bool rightward = rng.PerMille(500);
        s.vx = rng.Uniform(2 * kFixed, 7 * kFixed) * (rightward ? 1 : -1);
        s.size = rng.Uniform(60, 140);
        s.y = rng.Uniform(300, 700) * kFixed;
        // A crossing: the lane and size of someone walking the other way.
        if (rng.Uniform(0, 99) < o.crossings) {
          for (const Slot& other : slots) {
            if (&other == &s || other.phase != Phase::kWalk || (other.vx > 0) == rightward) continue;
            s.y = other.y + rng.Noise(other.size / 8) * kFixed;
            s.size = Clamp(other.size + rng.Noise(other.size / 10), 40, 200);
            break;
          }
        }
        s.x = (rightward ? 10 : kWidth - 10) * kFixed;
        s.stopAt = rng.PerMille(500) ? rng.Uniform(500, kWidth - 500) * kFixed : -1;
        s.turn = 0;
      }
      // Move.
      if (s.phase == Phase::kWalk) {
        const int32_t before = s.x;
        s.x += s.vx;
        if (s.stopAt >= 0 && ((before < s.stopAt) != (s.x < s.stopAt))) {
          s.phase = Phase::kStop;
          s.until = f + rng.Uniform(o.fps, 6 * o.fps);
          s.stopAt = -1;
          // Looks at a shelf: the head turns out of the usual window.
          if (rng.PerMille(600)) {
            s.turn = rng.Uniform(40, 70) * (rng.PerMille(500) ? 1 : -1);
            s.turnUntil = f + rng.Uniform(o.fps / 2, 2 * o.fps);
          }
        }
        if (s.x < 0 || s.x > kWidth * kFixed) {
          people[static_cast<size_t>(s.person)].inView = false;
          s.lastPerson = s.person;
          s.person = -1;
          s.phase = Phase::kIdle;
          s.until = f + rng.Uniform(pauseFrames / 8, pauseFrames);
          continue;
        }
      } else if (s.phase == Phase::kStop && f >= s.until) {
        s.phase = Phase::kWalk;
      }
      if (s.turn != 0 && f >= s.turnUntil) s.turn = 0;
      if (s.turn == 0 && rng.PerMille(3)) {  // a glance aside while walking
        s.turn = rng.Uniform(35, 60) * (rng.PerMille(500) ? 1 : -1);
        s.turnUntil = f + rng.Uniform(5, o.fps);
      }
      if (truthBoxes) truthBoxes(f, s.person, s.x / kFixed, s.y / kFixed, s.size);
      // Detector misses, faces more often than bodies.
      if (f >= s.missUntil && rng.PerMille(o.missRate)) s.missUntil = f + rng.Uniform(1, 8);
      if (f >= s.bodyMissUntil && rng.PerMille(o.missRate / 3)) s.bodyMissUntil = f + rng.Uniform(1, 4);
      const Person& p = people[static_cast<size_t>(s.person)];
      const int32_t x = Clamp(s.x / kFixed + rng.Noise(o.positionNoise), 0, QOR_POS_MAX);
      const int32_t y = Clamp(s.y / kFixed + rng.Noise(o.positionNoise), 0, QOR_POS_MAX);
      const int32_t size = Clamp(s.size + rng.Noise(o.positionNoise), QOR_SIZE_MIN, 2000);
      if (f >= s.bodyMissUntil) {
        const int32_t n = frame.bodies.bodyCount++;
        FrameDetection& b = frame.bodies.body[n];
        b.x = x;
        b.y = Clamp(y + size * 5 / 2, 0, QOR_POS_MAX);
        b.size = Clamp(size * 3, QOR_SIZE_MIN, QOR_SIZE_MAX);
        b.confidence = rng.Uniform(700, 950);
        bodyTruth[n] = s.person;
      }
      if (f < s.missUntil) continue;
      const int32_t n = frame.faces.faceCount++;
      FrameFace& face = frame.faces.face[n];
      face.x = x;
      face.y = y;
      face.size = size;
      face.confidence = rng.Uniform(600, 950);
      face.dirLR = Clamp(s.turn + rng.Noise(5), -180, 179);
      face.dirUD = rng.Noise(5);
      face.dirRoll = rng.Noise(4);
      face.dirConfidence = s.turn != 0 ? rng.Uniform(300, 600) : rng.Uniform(450, 900);
      face.age = Clamp(p.age + rng.Noise(o.estimateNoise / 2), 0, 75);
      face.ageConfidence = rng.Uniform(300, 900);
      face.gender = rng.PerMille(noise) ? 1 - p.gender : p.gender;
      face.genderConfidence = rng.Uniform(300, 900);
      face.gazeLR = Clamp(rng.Noise(20), -90, 90);
      face.gazeUD = Clamp(rng.Noise(10), -90, 90);
      const bool blinking = rng.PerMille(40);
      face.blinkLeft = blinking ? rng.Uniform(700, 1000) : rng.Uniform(1, 200);
      face.blinkRight = blinking ? rng.Uniform(700, 1000) : rng.Uniform(1, 200);
      const int32_t shown = rng.PerMille(noise) ? rng.Uniform(0, QOR_EXPRESSIONS - 1) : p.expression;
      for (int32_t e = 0; e < QOR_EXPRESSIONS; ++e) {
        face.expressionScore[e] = e == shown ? rng.Uniform(55, 95) : rng.Uniform(0, 30);
      }
      face.expressionDegree = rng.Uniform(-100, 100);
      if (rng.PerMille(noise)) {
        face.userId = QOR_NOT_RECOGNISED;
        face.recognitionScore = QOR_NOT_RECOGNISED;
      } else if (rng.PerMille(noise)) {
        face.userId = rng.Uniform(0, 499);
        face.recognitionScore = rng.Uniform(300, 600);
      } else {
        face.userId = p.userId;
        face.recognitionScore = p.userId >= 0 ? rng.Uniform(600, 950) : rng.Uniform(0, 300);
      }
      faceTruth[n] = s.person;
    }
    sink(frame, f * 1000 / o.fps, faceTruth, bodyTruth);
  }
  return truth;
}

}  // namespace qor_replay
