// Reading lines on several threads.
#include "line_chunks.hpp"

#include <algorithm>
#include <cstring>

#include "threads.hpp"

namespace qor_replay {

namespace {

// The chunks' frames in one recording, each pool reserved once.
Recording Joined(const std::vector<LineChunk>& chunks, size_t lines) {
  // Only the shape pools aren't reserved, as many recordings have none.
  Recording rec;
  size_t faces = 0, bodies = 0;
  for (const LineChunk& c : chunks) {
    faces += c.rec.faces.size();
    bodies += c.rec.bodies.size();
  }
  rec.faces.reserve(faces);
  rec.faceTruth.reserve(faces);
  rec.bodies.reserve(bodies);
  rec.bodyTruth.reserve(bodies);
  rec.frames.reserve(lines);
  for (const LineChunk& c : chunks) AppendRecording(&rec, c.rec);
  return rec;
}

}  // namespace

std::vector<LineChunk> CutAtLines(const char* begin, const char* end, unsigned threads) {
  const size_t bytes = static_cast<size_t>(end - begin);
  // With 8 threads, 2.5 MiB gives 2 + 1 = 3 chunks; the added one keeps a chunk even for empty
  // input.
  threads = static_cast<unsigned>(std::min<size_t>(threads, bytes / kMinChunkBytes + 1));
  std::vector<LineChunk> chunks(threads);
  const char* p = begin;
  for (unsigned i = 0; i < threads; ++i) {
    chunks[i].begin = p;
    // The last chunk ends at the end of the input and so takes the remainder of the division.
    const char* cut = i + 1 == threads ? end : begin + bytes / threads * (i + 1);
    // A long line can carry the previous chunk past this cut. Starting from p keeps the chunks in
    // order and without overlap.
    if (cut < p) cut = p;
    if (cut < end) {
      const char* nl = static_cast<const char*>(memchr(cut, '\n', static_cast<size_t>(end - cut)));
      cut = nl != nullptr ? nl + 1 : end;
    }
    chunks[i].end = cut;
    p = cut;
  }
  return chunks;
}

Recording ReadLinesInChunks(const std::string& name, std::string_view content, unsigned threads,
                            size_t firstLine, const std::function<void(LineChunk*)>& read) {
  const char* begin = content.data();
  const char* end = begin + content.size();
  if (end > begin && end[-1] == '\n') --end;  // the last line's newline ends no frame
  std::vector<LineChunk> chunks = CutAtLines(begin, end, threads);
  // A single chunk is read on the calling thread.
  if (chunks.size() == 1) {
    read(&chunks[0]);
  } else {
    RunParallel(chunks.size(), static_cast<unsigned>(chunks.size()), [&](size_t i) { read(&chunks[i]); });
  }
  size_t line = 0;
  for (const LineChunk& c : chunks) {
    if (!c.error.empty()) {
      throw BadInput(name + ":" + std::to_string(firstLine + line + c.lines) + ": " + c.error);
    }
    line += c.lines;
  }
  // A single chunk's recording is moved, which saves copying its pools.
  Recording rec = chunks.size() == 1 ? std::move(chunks[0].rec) : Joined(chunks, line);
  PadShapes(&rec);
  return rec;
}

void AppendRecording(Recording* into, const Recording& part) {
  // Both sizes must be taken before the inserts below, as they are the offsets of part's
  // detections.
  const uint32_t faceBase = static_cast<uint32_t>(into->faces.size());
  const uint32_t bodyBase = static_cast<uint32_t>(into->bodies.size());
  if (!part.faceShape.empty()) {
    // Fills up with {0, 0} for earlier detections without a shape, so that part's shapes land at
    // the indices of its detections.
    into->faceShape.resize(faceBase);
    into->faceShape.insert(into->faceShape.end(), part.faceShape.begin(), part.faceShape.end());
  }
  if (!part.bodyShape.empty()) {
    into->bodyShape.resize(bodyBase);
    into->bodyShape.insert(into->bodyShape.end(), part.bodyShape.begin(), part.bodyShape.end());
  }
  into->faces.insert(into->faces.end(), part.faces.begin(), part.faces.end());
  into->faceTruth.insert(into->faceTruth.end(), part.faceTruth.begin(), part.faceTruth.end());
  into->bodies.insert(into->bodies.end(), part.bodies.begin(), part.bodies.end());
  into->bodyTruth.insert(into->bodyTruth.end(), part.bodyTruth.begin(), part.bodyTruth.end());
  for (FrameSlot slot : part.frames) {
    // Slots index the pool of their own recording: a start of 3 in part becomes 13 after 10 faces.
    slot.faceStart += faceBase;
    slot.bodyStart += bodyBase;
    into->frames.push_back(slot);
  }
}

void PadShapes(Recording* rec) {
  // An empty pool stays empty, meaning no detection has a shape; otherwise the entries after the
  // last shape are filled in.
  if (!rec->faceShape.empty()) rec->faceShape.resize(rec->faces.size());
  if (!rec->bodyShape.empty()) rec->bodyShape.resize(rec->bodies.size());
}

}  // namespace qor_replay
