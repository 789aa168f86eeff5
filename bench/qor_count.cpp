// qor_count: a deterministic frame stream through the whole pipeline (every
// flag on), for counting instructions per frame under callgrind; see
// bench/count_instructions.sh.
//
//   qor_count <stream> <frames> run     builds each frame and runs it
//   qor_count <stream> <frames> build   only builds the frames
//   qor_count --list                    the stream names
//   qor_count --heap                    heap held per handle (bytes, blocks)
//
// The frames are the same in both modes, so the difference of the two is
// the library's own cost.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "alloc_count.h"
#include "qor.h"

namespace {

struct Stream {
  const char* name;
  const char* description;
  int32_t faces;
  int32_t bodies;
  enum Kind { kSteady, kCrowded, kRestless, kMoving } kind;
};

const Stream kStreams[] = {
    {"steady-35", "35 faces + 35 bodies, steady", 35, 35, Stream::kSteady},
    {"crowded-35", "35 + 35 crowded", 35, 35, Stream::kCrowded},
    {"restless-35", "35 + 35 restless", 35, 35, Stream::kRestless},
    {"moving-35", "35 + 35 moving crowd", 35, 35, Stream::kMoving},
    {"steady-3", "3 faces, steady", 3, 0, Stream::kSteady},
    {"steady-1", "1 face, steady", 1, 0, Stream::kSteady},
    {"steady-5", "5 faces, steady", 5, 0, Stream::kSteady},
};

// -3..3 and back, a different phase per object.
int32_t Wobble(int32_t frame, int32_t object) {
  const int32_t t = (frame + 3 * object) % 12;
  return t < 6 ? t - 3 : 9 - t;
}

// The moving crowd's offsets: a fixed-seed linear congruential generator,
// drawn in frame order (each face's x and y, then each body's), so every run
// of a stream sees the same crowd.
struct Jitter {
  uint32_t state = 1;
  // Uniform in -20..20.
  int32_t Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>((state >> 16) % 41u) - 20;
  }
};

// Where object i of frame k is. Steady and restless: a 7-column grid over
// the image, each object wobbling inside its dead band. Crowded: a 6 x 6
// grid of 10 pixels in one 60-pixel square, objects of size 40, so that many
// pairs score alike. Moving: the same grid, every x and y redrawn each frame
// within 20 pixels of its grid point, faces of size 60 (bodies 150), so that
// last frame's match is seldom the best.
void Place(const Stream& s, int32_t k, int32_t i, Jitter* jitter, int32_t* x, int32_t* y,
           int32_t* size) {
  if (s.kind == Stream::kMoving) {
    *x = 4000 + (i % 6) * 10 + jitter->Next();
    *y = 3000 + (i / 6) * 10 + jitter->Next();
    *size = 60;
    return;
  }
  if (s.kind == Stream::kCrowded) {
    *x = 4000 + (i % 6) * 10 + Wobble(k, i) / 2;
    *y = 3000 + (i / 6) * 10 + Wobble(k + 5, i) / 2;
    *size = 40;
    return;
  }
  *x = 300 + (i % 7) * 1100 + Wobble(k, i);
  *y = 300 + (i / 7) * 1500 + Wobble(k + 5, i);
  *size = 200;
}

// Restless objects miss one frame in eight, each at its own phase, from the
// second frame on: each returns to its own lost entry, so no identifier
// passes to another object.
bool Present(const Stream& s, int32_t k, int32_t i) {
  return s.kind != Stream::kRestless || k == 0 || (k + i) % 8 != 0;
}

void MakeFrame(const Stream& s, int32_t k, Jitter* jitter, FrameResult* f) {
  memset(f, 0, sizeof(*f));
  const bool restless = s.kind == Stream::kRestless;
  int32_t n = 0;
  for (int32_t i = 0; i < s.faces; ++i) {
    if (!Present(s, k, i)) continue;
    FrameFace& face = f->faces.face[n++];
    Place(s, k, i, jitter, &face.x, &face.y, &face.size);
    face.confidence = 800;
    face.dirLR = Wobble(k, i);
    face.dirUD = Wobble(k + 2, i);
    face.dirRoll = 0;
    // Restless: below the direction threshold in four frames of five, so
    // nothing gathers enough samples to settle.
    face.dirConfidence = restless && (k + i) % 5 != 0 ? 100 : 700;
    face.age = 20 + i % 50;
    face.ageConfidence = 600;
    face.gender = i % 2;
    face.genderConfidence = 600;
    face.gazeLR = Wobble(k, i) * 3;
    face.gazeUD = Wobble(k + 1, i);
    face.blinkLeft = 130 + 10 * Wobble(k, i);
    face.blinkRight = 120;
    for (int32_t e = 0; e < QOR_EXPRESSIONS; ++e) face.expressionScore[e] = (i + e * 17 + k) % 101;
    face.expressionDegree = 20;
    // Restless users change every frame, so no user gathers the votes.
    face.userId = restless ? (i + k) % 7 : i;
    face.recognitionScore = 700 + Wobble(k, i);
  }
  f->faces.faceCount = n;
  n = 0;
  for (int32_t i = 0; i < s.bodies; ++i) {
    if (!Present(s, k, i)) continue;
    FrameDetection& body = f->bodies.body[n++];
    Place(s, k, i, jitter, &body.x, &body.y, &body.size);
    const bool crowd = s.kind == Stream::kCrowded || s.kind == Stream::kMoving;
    body.y += crowd ? 5 : 600;
    body.size = s.kind == Stream::kMoving ? 150 : 2 * body.size;
    body.confidence = 900;
  }
  f->bodies.bodyCount = n;
}

// Keeps the compiler from dropping work whose result nobody reads.
void Keep(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

// Bytes and blocks that each kind of handle holds, every flag on, at full
// capacity.
int PrintHeap() {
  const ExecuteFlags everything = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const ExecuteFlags tracking = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  AllocScope q;
  QorHandle h = QOR_CreateHandle(&everything);
  const int64_t qBytes = q.bytes();
  const int64_t qBlocks = q.allocations();
  AllocScope t;
  TrackingHandle th = QOR_Tr_CreateHandle(&tracking, QOR_MAX_FACES, QOR_MAX_FACES);
  const int64_t tBytes = t.bytes();
  const int64_t tBlocks = t.allocations();
  AllocScope p;
  PropertyHandle ph = QOR_Pe_CreateHandle(&everything, QOR_MAX_FACES);
  const int64_t pBytes = p.bytes();
  const int64_t pBlocks = p.allocations();
  AllocScope r;
  RecognitionHandle rh = QOR_Fr_CreateHandle(QOR_MAX_FACES);
  const int64_t rBytes = r.bytes();
  const int64_t rBlocks = r.allocations();
  if (h == nullptr || th == nullptr || ph == nullptr || rh == nullptr) return 1;
  printf("QorHandle %lld %lld\n", static_cast<long long>(qBytes), static_cast<long long>(qBlocks));
  printf("TrackingHandle %lld %lld\n", static_cast<long long>(tBytes),
         static_cast<long long>(tBlocks));
  printf("PropertyHandle %lld %lld\n", static_cast<long long>(pBytes),
         static_cast<long long>(pBlocks));
  printf("RecognitionHandle %lld %lld\n", static_cast<long long>(rBytes),
         static_cast<long long>(rBlocks));
  QOR_DeleteHandle(h);
  QOR_Tr_DeleteHandle(th);
  QOR_Pe_DeleteHandle(ph);
  QOR_Fr_DeleteHandle(rh);
  return 0;
}

int Usage() {
  fprintf(stderr, "usage: qor_count <stream> <frames> run|build, or qor_count --list\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--list") == 0) {
    for (const Stream& s : kStreams) printf("%s\t%s\n", s.name, s.description);
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "--heap") == 0) return PrintHeap();
  if (argc != 4) return Usage();
  const Stream* stream = nullptr;
  for (const Stream& s : kStreams) {
    if (strcmp(argv[1], s.name) == 0) stream = &s;
  }
  const int32_t frames = static_cast<int32_t>(atoi(argv[2]));
  const bool run = strcmp(argv[3], "run") == 0;
  if (stream == nullptr || frames < 0 || (!run && strcmp(argv[3], "build") != 0)) {
    return Usage();
  }

  const ExecuteFlags everything = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  QorHandle h = QOR_CreateHandle(&everything);
  if (h == nullptr) return 1;
  static FrameResult frame;
  static FaceResult faces[QOR_MAX_FACES];
  static BodyResult bodies[QOR_MAX_BODIES];
  int32_t faceCount = 0;
  int32_t bodyCount = 0;
  Jitter jitter;
  for (int32_t k = 0; k < frames; ++k) {
    MakeFrame(*stream, k, &jitter, &frame);
    Keep(&frame);
    if (!run) continue;
    if (QOR_SetFrameResult(h, &frame) != QOR_OK || QOR_Execute(h) != QOR_OK ||
        QOR_GetFaces(h, &faceCount, faces) != QOR_OK ||
        QOR_GetBodies(h, &bodyCount, bodies) != QOR_OK) {
      fprintf(stderr, "frame %d failed\n", static_cast<int>(k));
      return 1;
    }
    Keep(faces);
    Keep(bodies);
  }
  QOR_DeleteHandle(h);
  if (run) {
    // What the last frame reported, as a check that the stream does what its
    // name says: held values for the steady and crowd streams, none for
    // the restless one.
    int32_t held = 0;
    for (int32_t i = 0; i < faceCount; ++i) {
      held += faces[i].ageStatus == QOR_STATUS_HELD && faces[i].genderStatus == QOR_STATUS_HELD &&
              faces[i].recognitionStatus == QOR_STATUS_HELD;
    }
    printf("last frame: %d faces (%d held), %d bodies\n", static_cast<int>(faceCount),
           static_cast<int>(held), static_cast<int>(bodyCount));
  }
  return 0;
}
