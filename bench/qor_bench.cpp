// Per-frame cost of libqor: the whole pipeline through the public API for 1,
// 5 and 35 faces (and as many bodies), also for a crowd of 35 + 35 that moves
// every frame, and each module alone at a full frame of 35. Every benchmark first runs more frames than the history holds, so it
// is timed in steady state with a full history; the faces move by a few
// pixels from frame to frame, so tracking matches for real.
//
// Heap use is counted by the tests' allocation counter (tests/support), which
// wraps the C allocator at link time: the bytes and blocks that one handle
// holds are reported as counters and printed once before the run, and the
// allocations made inside the timed loop are reported per frame (the library
// promises none).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "alloc_count.h"
#include "qor.h"

namespace {

struct HeapCount {
  int64_t bytes;
  int64_t blocks;
};

// Heap taken by `make` (bytes, blocks).
template <typename Make>
HeapCount Measure(Make make) {
  const AllocScope scope;
  make();
  return HeapCount{scope.bytes(), scope.allocations()};
}

// ---- the scene -------------------------------------------------------------

constexpr ExecuteFlags kEverything = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// Frames precomputed per run, cycled through while timing.
constexpr int kCycle = 60;  // a multiple of every period of the scene
// Frames run before timing: more than the history holds.
constexpr int kWarmUp = 2 * QOR_HISTORY_FRAMES + 5;
constexpr int kColumns = 7;

// -3..3 and back, a different phase per object.
int32_t Wobble(int frame, int object) {
  const int t = (frame + 3 * object) % 12;
  return t < 6 ? t - 3 : 9 - t;
}

// Object i of frame k: a grid cell, wobbling.
void Place(int k, int i, int32_t* x, int32_t* y) {
  *x = 300 + (i % kColumns) * 1100 + Wobble(k, i);
  *y = 300 + (i / kColumns) * 1500 + Wobble(k + 5, i);
}

// The moving crowd's offsets, as in qor_count: a fixed-seed linear
// congruential generator, uniform in -20..20, drawn in frame order.
struct Jitter {
  uint32_t state = 1;
  int32_t Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>((state >> 16) % 41u) - 20;
  }
};

// The moving crowd: a 6 x 6 grid of 10 pixels, every x and y redrawn each
// frame within 20 pixels of its grid point; faces of size 60, bodies of 150
// (5 pixels lower), so that last frame's match is seldom the best.
void PlaceInCrowd(int i, Jitter* jitter, int32_t* x, int32_t* y) {
  *x = 4000 + (i % 6) * 10 + jitter->Next();
  *y = 3000 + (i / 6) * 10 + jitter->Next();
}

// `unsettled`: every second frame the faces look away (no property sample)
// and the reported user rotates among three, so that age, gender and user
// never settle and every frame recomputes everything.
// `crowd` (not null): the moving crowd's places instead of the grid.
FrameResult MakeFrame(int k, int faces, int bodies, bool unsettled, Jitter* crowd) {
  FrameResult f;
  memset(&f, 0, sizeof(f));
  f.faces.faceCount = faces;
  for (int i = 0; i < faces; ++i) {
    FrameFace& face = f.faces.face[i];
    if (crowd != nullptr) {
      PlaceInCrowd(i, crowd, &face.x, &face.y);
      face.size = 60;
    } else {
      Place(k, i, &face.x, &face.y);
      face.size = 200;
    }
    face.confidence = 800;
    face.dirLR = unsettled && k % 2 != 0 ? 60 : Wobble(k, i);
    face.dirUD = Wobble(k + 2, i);
    face.dirRoll = 0;
    face.dirConfidence = 700;
    face.age = 20 + i % 50;
    face.ageConfidence = 600;
    face.gender = i % 2;
    face.genderConfidence = 600;
    face.gazeLR = Wobble(k, i) * 3;
    face.gazeUD = Wobble(k + 1, i);
    face.blinkLeft = 100 + 10 * Wobble(k, i) + 30;
    face.blinkRight = 120;
    for (int e = 0; e < QOR_EXPRESSIONS; ++e) face.expressionScore[e] = (i + e * 17 + k) % 101;
    face.expressionDegree = 20;
    face.userId = unsettled ? (i + k) % 3 : i;
    face.recognitionScore = 700 + Wobble(k, i);
  }
  f.bodies.bodyCount = bodies;
  for (int i = 0; i < bodies; ++i) {
    FrameDetection& body = f.bodies.body[i];
    if (crowd != nullptr) {
      PlaceInCrowd(i, crowd, &body.x, &body.y);
      body.y += 5;
      body.size = 150;
    } else {
      Place(k, i, &body.x, &body.y);
      body.y += 600;
      body.size = 400;
    }
    body.confidence = 900;
  }
  return f;
}

std::vector<FrameResult> MakeFrames(int faces, int bodies, bool unsettled, bool moving = false) {
  std::vector<FrameResult> frames;
  frames.reserve(kCycle);
  Jitter jitter;
  for (int k = 0; k < kCycle; ++k) {
    frames.push_back(MakeFrame(k, faces, bodies, unsettled, moving ? &jitter : nullptr));
  }
  return frames;
}

void ReportHeap(benchmark::State& state, const HeapCount& handle, const HeapCount& loop) {
  state.counters["heap_bytes"] = static_cast<double>(handle.bytes);
  state.counters["heap_blocks"] = static_cast<double>(handle.blocks);
  state.counters["allocs_per_frame"] = benchmark::Counter(
      static_cast<double>(loop.blocks), benchmark::Counter::kAvgIterations);
}

// ---- the whole pipeline ----------------------------------------------------

// One frame through the public API; false on any failure.
bool RunFrame(QorHandle h, const FrameResult& frame, FaceResult* faces, BodyResult* bodies,
              int32_t* faceCount, int32_t* bodyCount) {
  return QOR_SetFrameResult(h, &frame) == QOR_OK && QOR_Execute(h) == QOR_OK &&
         QOR_GetFaces(h, faceCount, faces) == QOR_OK &&
         QOR_GetBodies(h, bodyCount, bodies) == QOR_OK;
}

void BM_Pipeline(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool unsettled = state.range(1) != 0;
  const bool moving = state.range(2) != 0;
  const std::vector<FrameResult> frames = MakeFrames(n, n, unsettled, moving);
  static FaceResult faces[QOR_MAX_FACES];
  static BodyResult bodies[QOR_MAX_BODIES];
  int32_t faceCount = 0;
  int32_t bodyCount = 0;

  QorHandle h = nullptr;
  const HeapCount held = Measure([&] { h = QOR_CreateHandle(&kEverything); });
  if (h == nullptr) {
    state.SkipWithError("QOR_CreateHandle failed");
    return;
  }
  // Half the frames qualify, so a frame count of a full history never fills.
  if (unsettled && QOR_SetPeCompleteFrameCount(h, QOR_HISTORY_FRAMES) != QOR_OK) {
    state.SkipWithError("QOR_SetPeCompleteFrameCount failed");
  }
  int k = 0;
  for (; k < kWarmUp; ++k) {
    if (!RunFrame(h, frames[k % kCycle], faces, bodies, &faceCount, &bodyCount)) {
      state.SkipWithError("a call failed during warm-up");
      QOR_DeleteHandle(h);
      return;
    }
  }
  bool ok = true;
  const HeapCount loop = Measure([&] {
    for (auto _ : state) {
      ok = RunFrame(h, frames[k++ % kCycle], faces, bodies, &faceCount, &bodyCount) && ok;
      benchmark::DoNotOptimize(faces);
      benchmark::DoNotOptimize(bodies);
    }
  });
  if (!ok || faceCount != n || bodyCount != n) state.SkipWithError("unexpected results");
  state.counters["faces"] = faceCount;
  state.counters["bodies"] = bodyCount;
  ReportHeap(state, held, loop);
  QOR_DeleteHandle(h);
}
BENCHMARK(BM_Pipeline)
    ->ArgNames({"faces", "unsettled", "moving"})
    ->Args({1, 0, 0})
    ->Args({5, 0, 0})
    ->Args({QOR_MAX_FACES, 0, 0})
    ->Args({QOR_MAX_FACES, 1, 0})
    ->Args({QOR_MAX_FACES, 0, 1});

// ---- the modules alone, at a full frame ------------------------------------

// One module driven alone through its own API, on the scene's full frames.
// A module type builds its inputs from the scene, creates its handle, runs
// frame k (set, execute, get) and says whether the last result is the
// expected one; BM_Module times it the same way for all three.
template <typename Module>
void BM_Module(benchmark::State& state) {
  const bool unsettled = Module::kUnsettledArg && state.range(0) != 0;
  Module m(MakeFrames(QOR_MAX_FACES, QOR_MAX_BODIES, unsettled));
  const HeapCount held = Measure([&] { m.Create(); });
  if (!m.Created()) {
    state.SkipWithError("creating the handle failed");
    return;
  }
  // Half the frames qualify, so a frame count of a full history never fills.
  if (unsettled && !m.NeverSettle()) state.SkipWithError("setting the frame count failed");
  int k = 0;
  bool ok = true;
  for (; k < kWarmUp; ++k) ok = m.Run(k) && ok;
  const HeapCount loop = Measure([&] {
    for (auto _ : state) {
      ok = m.Run(k++) && ok;
      benchmark::DoNotOptimize(m.out);
    }
  });
  if (!ok || !m.Expected(unsettled)) state.SkipWithError("unexpected results");
  ReportHeap(state, held, loop);
}

struct TrackingModule {
  static constexpr bool kUnsettledArg = false;
  explicit TrackingModule(const std::vector<FrameResult>& frames)
      : faceIn(static_cast<size_t>(kCycle) * QOR_MAX_FACES),
        bodyIn(static_cast<size_t>(kCycle) * QOR_MAX_BODIES) {
    for (size_t k = 0; k < static_cast<size_t>(kCycle); ++k) {
      for (size_t i = 0; i < static_cast<size_t>(QOR_MAX_FACES); ++i) {
        const FrameFace& f = frames[k].faces.face[i];
        faceIn[k * QOR_MAX_FACES + i] = {f.x, f.y, f.size, f.confidence};
      }
      for (size_t i = 0; i < static_cast<size_t>(QOR_MAX_BODIES); ++i) {
        const FrameDetection& b = frames[k].bodies.body[i];
        bodyIn[k * QOR_MAX_BODIES + i] = {b.x, b.y, b.size, b.confidence};
      }
    }
  }
  ~TrackingModule() {
    if (h != nullptr) QOR_Tr_DeleteHandle(h);
  }
  void Create() {
    const ExecuteFlags flags = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    h = QOR_Tr_CreateHandle(&flags, QOR_MAX_FACES, QOR_MAX_FACES);
  }
  bool Created() const { return h != nullptr; }
  bool NeverSettle() { return true; }
  bool Run(int k) {
    const size_t c = static_cast<size_t>(k % kCycle);
    const TrSource src = {QOR_MAX_FACES, &faceIn[c * QOR_MAX_FACES], QOR_MAX_BODIES,
                          &bodyIn[c * QOR_MAX_BODIES]};
    return QOR_Tr_SetDetect(h, &src) == QOR_OK && QOR_Tr_Execute(h) == QOR_OK &&
           QOR_Tr_GetResult(h, &faceResult, &bodyResult) == QOR_OK;
  }
  bool Expected(bool) const {
    return faceResult.count == QOR_MAX_FACES && bodyResult.count == QOR_MAX_BODIES;
  }

  std::vector<TrDetection> faceIn;
  std::vector<TrDetection> bodyIn;
  TrackingObject out[QOR_MAX_FACES + QOR_MAX_BODIES];
  TrResult faceResult = {0, out};
  TrResult bodyResult = {0, out + QOR_MAX_FACES};
  TrackingHandle h = nullptr;
};

// The property module's input: the face records as the pipeline makes them,
// tracking identifier i for face i.
struct PropertyModule {
  static constexpr bool kUnsettledArg = true;
  explicit PropertyModule(const std::vector<FrameResult>& frames)
      : in(static_cast<size_t>(kCycle) * QOR_MAX_FACES) {
    for (size_t k = 0; k < static_cast<size_t>(kCycle); ++k) {
      for (int32_t i = 0; i < QOR_MAX_FACES; ++i) {
        const FrameFace& f = frames[k].faces.face[i];
        PeInfo& p = in[k * QOR_MAX_FACES + static_cast<size_t>(i)];
        p.detectIndex = i;
        p.trackingId = i;
        p.dirLR = f.dirLR;
        p.dirUD = f.dirUD;
        p.dirRoll = f.dirRoll;
        p.dirConfidence = f.dirConfidence;
        p.age = f.age;
        p.ageConfidence = f.ageConfidence;
        p.ageStatus = -1;
        p.gender = f.gender;
        p.genderConfidence = f.genderConfidence;
        p.genderStatus = -1;
        p.gazeLR = f.gazeLR;
        p.gazeUD = f.gazeUD;
        p.blinkLeft = f.blinkLeft;
        p.blinkRight = f.blinkRight;
        memcpy(p.expressionScore, f.expressionScore, sizeof(p.expressionScore));
        p.expressionDegree = f.expressionDegree;
      }
    }
  }
  ~PropertyModule() {
    if (h != nullptr) QOR_Pe_DeleteHandle(h);
  }
  void Create() { h = QOR_Pe_CreateHandle(&kEverything, QOR_MAX_FACES); }
  bool Created() const { return h != nullptr; }
  bool NeverSettle() { return QOR_Pe_SetFrameCount(h, QOR_HISTORY_FRAMES) == QOR_OK; }
  bool Run(int k) {
    const size_t c = static_cast<size_t>(k % kCycle);
    const PeInfoList list = {QOR_MAX_FACES, &in[c * QOR_MAX_FACES]};
    return QOR_Pe_SetDetect(h, &list) == QOR_OK && QOR_Pe_Execute(h) == QOR_OK &&
           QOR_Pe_GetResult(h, &result) == QOR_OK;
  }
  bool Expected(bool unsettled) const {
    return result.count == QOR_MAX_FACES &&
           out[0].ageStatus == (unsettled ? QOR_STATUS_COLLECTING : QOR_STATUS_HELD);
  }

  std::vector<PeInfo> in;
  PeResult out[QOR_MAX_FACES];
  PeResultList result = {0, out};
  PropertyHandle h = nullptr;
};

struct RecognitionModule {
  static constexpr bool kUnsettledArg = true;
  explicit RecognitionModule(const std::vector<FrameResult>& frames)
      : in(static_cast<size_t>(kCycle) * QOR_MAX_FACES) {
    for (size_t k = 0; k < static_cast<size_t>(kCycle); ++k) {
      for (int32_t i = 0; i < QOR_MAX_FACES; ++i) {
        const FrameFace& f = frames[k].faces.face[i];
        in[k * QOR_MAX_FACES + static_cast<size_t>(i)] = {
            i, i, f.dirLR, f.dirUD, f.dirRoll, f.dirConfidence, f.userId, f.recognitionScore, -1};
      }
    }
  }
  ~RecognitionModule() {
    if (h != nullptr) QOR_Fr_DeleteHandle(h);
  }
  void Create() { h = QOR_Fr_CreateHandle(QOR_MAX_FACES); }
  bool Created() const { return h != nullptr; }
  bool NeverSettle() { return true; }  // the rotating user never gains a majority
  bool Run(int k) {
    const size_t c = static_cast<size_t>(k % kCycle);
    const FrInfoList list = {QOR_MAX_FACES, &in[c * QOR_MAX_FACES]};
    return QOR_Fr_SetDetect(h, &list) == QOR_OK && QOR_Fr_Execute(h) == QOR_OK &&
           QOR_Fr_GetResult(h, &result) == QOR_OK;
  }
  bool Expected(bool unsettled) const {
    return result.count == QOR_MAX_FACES &&
           out[0].recognitionStatus == (unsettled ? QOR_STATUS_COLLECTING : QOR_STATUS_HELD);
  }

  std::vector<FrInfo> in;
  FrResult out[QOR_MAX_FACES];
  FrResultList result = {0, out};
  RecognitionHandle h = nullptr;
};

BENCHMARK_TEMPLATE(BM_Module, TrackingModule)->Name("BM_Tracking");
BENCHMARK_TEMPLATE(BM_Module, PropertyModule)->Name("BM_Property")->ArgName("unsettled")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_Module, RecognitionModule)
    ->Name("BM_Recognition")
    ->ArgName("unsettled")
    ->Arg(0)
    ->Arg(1);

// What one handle of each kind holds, printed once.
void PrintHeldHeap() {
  const ExecuteFlags tracking = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  QorHandle q = nullptr;
  TrackingHandle t = nullptr;
  PropertyHandle p = nullptr;
  RecognitionHandle r = nullptr;
  const HeapCount hq = Measure([&] { q = QOR_CreateHandle(&kEverything); });
  const HeapCount ht =
      Measure([&] { t = QOR_Tr_CreateHandle(&tracking, QOR_MAX_FACES, QOR_MAX_FACES); });
  const HeapCount hp = Measure([&] { p = QOR_Pe_CreateHandle(&kEverything, QOR_MAX_FACES); });
  const HeapCount hr = Measure([&] { r = QOR_Fr_CreateHandle(QOR_MAX_FACES); });
  printf("heap held per handle (every flag on, capacity %d):\n", QOR_MAX_FACES);
  printf("  QorHandle          %7lld bytes in %lld blocks (all three modules included)\n",
         static_cast<long long>(hq.bytes), static_cast<long long>(hq.blocks));
  const struct {
    const char* name;
    HeapCount held;
  } kModules[] = {{"TrackingHandle", ht}, {"PropertyHandle", hp}, {"RecognitionHandle", hr}};
  for (const auto& m : kModules) {
    printf("  %-18s %7lld bytes in %lld blocks\n", m.name, static_cast<long long>(m.held.bytes),
           static_cast<long long>(m.held.blocks));
  }
  fflush(stdout);
  QOR_DeleteHandle(q);
  QOR_Tr_DeleteHandle(t);
  QOR_Pe_DeleteHandle(p);
  QOR_Fr_DeleteHandle(r);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PrintHeldHeap();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
