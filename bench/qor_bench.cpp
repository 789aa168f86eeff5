// Per-frame cost of libqor: the whole pipeline through the public API for 1,
// 5 and 35 faces (and as many bodies), and each module alone at a full frame
// of 35. Every benchmark first runs more frames than the history holds, so it
// is timed in steady state with a full history; the faces move by a few
// pixels from frame to frame, so tracking matches for real.
//
// Heap use is counted by wrapping the C allocator at link time (--wrap): the
// bytes and blocks that one handle holds are reported as counters and printed
// once before the run, and the allocations made inside the timed loop are
// reported per frame (the library promises none).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "qor.h"

// ---- heap counting ---------------------------------------------------------

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t n, size_t size);
void* __real_realloc(void* p, size_t size);
void* __wrap_malloc(size_t size);
void* __wrap_calloc(size_t n, size_t size);
void* __wrap_realloc(void* p, size_t size);
}

namespace {

struct HeapCount {
  size_t bytes = 0;
  size_t blocks = 0;
};
HeapCount g_heap;

}  // namespace

extern "C" void* __wrap_malloc(size_t size) {
  g_heap.bytes += size;
  ++g_heap.blocks;
  return __real_malloc(size);
}
extern "C" void* __wrap_calloc(size_t n, size_t size) {
  g_heap.bytes += n * size;
  ++g_heap.blocks;
  return __real_calloc(n, size);
}
extern "C" void* __wrap_realloc(void* p, size_t size) {
  g_heap.bytes += size;
  ++g_heap.blocks;
  return __real_realloc(p, size);
}

namespace {

// Heap taken by `make` (bytes, blocks).
template <typename Make>
HeapCount Measure(Make make) {
  const HeapCount before = g_heap;
  make();
  return HeapCount{g_heap.bytes - before.bytes, g_heap.blocks - before.blocks};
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

// `unsettled`: every second frame the faces look away (no property sample)
// and the reported user rotates among three, so that age, gender and user
// never settle and every frame recomputes everything.
FrameResult MakeFrame(int k, int faces, int bodies, bool unsettled) {
  FrameResult f;
  memset(&f, 0, sizeof(f));
  f.faces.faceCount = faces;
  for (int i = 0; i < faces; ++i) {
    FrameFace& face = f.faces.face[i];
    Place(k, i, &face.x, &face.y);
    face.size = 200;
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
    Place(k, i, &body.x, &body.y);
    body.y += 600;
    body.size = 400;
    body.confidence = 900;
  }
  return f;
}

std::vector<FrameResult> MakeFrames(int faces, int bodies, bool unsettled) {
  std::vector<FrameResult> frames;
  frames.reserve(kCycle);
  for (int k = 0; k < kCycle; ++k) frames.push_back(MakeFrame(k, faces, bodies, unsettled));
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
  const std::vector<FrameResult> frames = MakeFrames(n, n, unsettled);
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
    ->ArgNames({"faces", "unsettled"})
    ->Args({1, 0})
    ->Args({5, 0})
    ->Args({QOR_MAX_FACES, 0})
    ->Args({QOR_MAX_FACES, 1});

// ---- the modules alone, at a full frame ------------------------------------

void BM_Tracking(benchmark::State& state) {
  const ExecuteFlags flags = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<FrameResult> frames = MakeFrames(QOR_MAX_FACES, QOR_MAX_BODIES, false);
  std::vector<TrDetection> faceIn(static_cast<size_t>(kCycle) * QOR_MAX_FACES);
  std::vector<TrDetection> bodyIn(static_cast<size_t>(kCycle) * QOR_MAX_BODIES);
  for (int k = 0; k < kCycle; ++k) {
    for (int i = 0; i < QOR_MAX_FACES; ++i) {
      const FrameFace& f = frames[static_cast<size_t>(k)].faces.face[i];
      faceIn[static_cast<size_t>(k * QOR_MAX_FACES + i)] = {f.x, f.y, f.size, f.confidence};
    }
    for (int i = 0; i < QOR_MAX_BODIES; ++i) {
      const FrameDetection& b = frames[static_cast<size_t>(k)].bodies.body[i];
      bodyIn[static_cast<size_t>(k * QOR_MAX_BODIES + i)] = {b.x, b.y, b.size, b.confidence};
    }
  }
  TrackingObject faceOut[QOR_MAX_FACES];
  TrackingObject bodyOut[QOR_MAX_BODIES];
  TrResult faceResult = {0, faceOut};
  TrResult bodyResult = {0, bodyOut};

  TrackingHandle h = nullptr;
  const HeapCount held =
      Measure([&] { h = QOR_Tr_CreateHandle(&flags, QOR_MAX_FACES, QOR_MAX_FACES); });
  if (h == nullptr) {
    state.SkipWithError("QOR_Tr_CreateHandle failed");
    return;
  }
  auto run = [&](int k) {
    const size_t c = static_cast<size_t>(k % kCycle);
    const TrSource src = {QOR_MAX_FACES, &faceIn[c * QOR_MAX_FACES], QOR_MAX_BODIES,
                          &bodyIn[c * QOR_MAX_BODIES]};
    return QOR_Tr_SetDetect(h, &src) == QOR_OK && QOR_Tr_Execute(h) == QOR_OK &&
           QOR_Tr_GetResult(h, &faceResult, &bodyResult) == QOR_OK;
  };
  int k = 0;
  bool ok = true;
  for (; k < kWarmUp; ++k) ok = run(k) && ok;
  const HeapCount loop = Measure([&] {
    for (auto _ : state) {
      ok = run(k++) && ok;
      benchmark::DoNotOptimize(faceOut);
      benchmark::DoNotOptimize(bodyOut);
    }
  });
  if (!ok || faceResult.count != QOR_MAX_FACES || bodyResult.count != QOR_MAX_BODIES) {
    state.SkipWithError("unexpected results");
  }
  ReportHeap(state, held, loop);
  QOR_Tr_DeleteHandle(h);
}
BENCHMARK(BM_Tracking);

// The property module's input for frame k: the face records as the pipeline
// makes them, tracking identifier i for face i.
std::vector<PeInfo> MakePeInfo(const std::vector<FrameResult>& frames) {
  std::vector<PeInfo> in(static_cast<size_t>(kCycle) * QOR_MAX_FACES);
  for (int k = 0; k < kCycle; ++k) {
    for (int i = 0; i < QOR_MAX_FACES; ++i) {
      const FrameFace& f = frames[static_cast<size_t>(k)].faces.face[i];
      PeInfo& p = in[static_cast<size_t>(k * QOR_MAX_FACES + i)];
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
  return in;
}

void BM_Property(benchmark::State& state) {
  const bool unsettled = state.range(0) != 0;
  std::vector<PeInfo> in = MakePeInfo(MakeFrames(QOR_MAX_FACES, 0, unsettled));
  PeResult out[QOR_MAX_FACES];
  PeResultList result = {0, out};

  PropertyHandle h = nullptr;
  const HeapCount held = Measure([&] { h = QOR_Pe_CreateHandle(&kEverything, QOR_MAX_FACES); });
  if (h == nullptr) {
    state.SkipWithError("QOR_Pe_CreateHandle failed");
    return;
  }
  // Half the frames qualify, so a frame count of a full history never fills.
  if (unsettled && QOR_Pe_SetFrameCount(h, QOR_HISTORY_FRAMES) != QOR_OK) {
    state.SkipWithError("QOR_Pe_SetFrameCount failed");
  }
  auto run = [&](int k) {
    const size_t c = static_cast<size_t>(k % kCycle);
    const PeInfoList list = {QOR_MAX_FACES, &in[c * QOR_MAX_FACES]};
    return QOR_Pe_SetDetect(h, &list) == QOR_OK && QOR_Pe_Execute(h) == QOR_OK &&
           QOR_Pe_GetResult(h, &result) == QOR_OK;
  };
  int k = 0;
  bool ok = true;
  for (; k < kWarmUp; ++k) ok = run(k) && ok;
  const HeapCount loop = Measure([&] {
    for (auto _ : state) {
      ok = run(k++) && ok;
      benchmark::DoNotOptimize(out);
    }
  });
  const int32_t expectedAge = unsettled ? QOR_STATUS_COLLECTING : QOR_STATUS_HELD;
  if (!ok || result.count != QOR_MAX_FACES || out[0].ageStatus != expectedAge) {
    state.SkipWithError("unexpected results");
  }
  ReportHeap(state, held, loop);
  QOR_Pe_DeleteHandle(h);
}
BENCHMARK(BM_Property)->ArgName("unsettled")->Arg(0)->Arg(1);

void BM_Recognition(benchmark::State& state) {
  const bool unsettled = state.range(0) != 0;
  const std::vector<FrameResult> frames = MakeFrames(QOR_MAX_FACES, 0, unsettled);
  std::vector<FrInfo> in(static_cast<size_t>(kCycle) * QOR_MAX_FACES);
  for (int k = 0; k < kCycle; ++k) {
    for (int i = 0; i < QOR_MAX_FACES; ++i) {
      const FrameFace& f = frames[static_cast<size_t>(k)].faces.face[i];
      in[static_cast<size_t>(k * QOR_MAX_FACES + i)] = {
          i, i, f.dirLR, f.dirUD, f.dirRoll, f.dirConfidence, f.userId, f.recognitionScore, -1};
    }
  }
  FrResult out[QOR_MAX_FACES];
  FrResultList result = {0, out};

  RecognitionHandle h = nullptr;
  const HeapCount held = Measure([&] { h = QOR_Fr_CreateHandle(QOR_MAX_FACES); });
  if (h == nullptr) {
    state.SkipWithError("QOR_Fr_CreateHandle failed");
    return;
  }
  auto run = [&](int k) {
    const size_t c = static_cast<size_t>(k % kCycle);
    const FrInfoList list = {QOR_MAX_FACES, &in[c * QOR_MAX_FACES]};
    return QOR_Fr_SetDetect(h, &list) == QOR_OK && QOR_Fr_Execute(h) == QOR_OK &&
           QOR_Fr_GetResult(h, &result) == QOR_OK;
  };
  int k = 0;
  bool ok = true;
  for (; k < kWarmUp; ++k) ok = run(k) && ok;
  const HeapCount loop = Measure([&] {
    for (auto _ : state) {
      ok = run(k++) && ok;
      benchmark::DoNotOptimize(out);
    }
  });
  const int32_t expected = unsettled ? QOR_STATUS_COLLECTING : QOR_STATUS_HELD;
  if (!ok || result.count != QOR_MAX_FACES || out[0].recognitionStatus != expected) {
    state.SkipWithError("unexpected results");
  }
  ReportHeap(state, held, loop);
  QOR_Fr_DeleteHandle(h);
}
BENCHMARK(BM_Recognition)->ArgName("unsettled")->Arg(0)->Arg(1);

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
  printf("  QorHandle          %7zu bytes in %zu blocks (all three modules included)\n",
         hq.bytes, hq.blocks);
  printf("  TrackingHandle     %7zu bytes in %zu blocks\n", ht.bytes, ht.blocks);
  printf("  PropertyHandle     %7zu bytes in %zu blocks\n", hp.bytes, hp.blocks);
  printf("  RecognitionHandle  %7zu bytes in %zu blocks\n", hr.bytes, hr.blocks);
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
