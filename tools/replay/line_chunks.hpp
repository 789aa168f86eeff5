// Reading a text recording's lines on several threads: the content is cut
// at newlines into chunks of about equal size, each chunk read by one
// thread into a recording of its own, and the chunks joined in order. A
// fault is reported at its line in the whole input.
#ifndef QOR_REPLAY_LINE_CHUNKS_HPP
#define QOR_REPLAY_LINE_CHUNKS_HPP

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "recording.hpp"

namespace qor_replay {

// Whole lines of the input and what reading them gave.
struct LineChunk {
  const char* begin = nullptr;
  const char* end = nullptr;
  Recording rec;
  size_t lines = 0;   // lines read completely
  std::string error;  // first fault, worded without file and line
};

// Inputs smaller than this per thread gain nothing from more threads.
constexpr size_t kMinChunkBytes = 1u << 20;

// begin..end cut after newlines into `threads` chunks (fewer for a small
// input: one per kMinChunkBytes, and one at least).
std::vector<LineChunk> CutAtLines(const char* begin, const char* end, unsigned threads);

// Reads content (its first line being line firstLine; a last newline ends
// no line) with read(chunk) on up to `threads` threads and joins the
// chunks. Throws BadInput "NAME:LINE: error" at the first fault.
Recording ReadLinesInChunks(const std::string& name, std::string_view content, unsigned threads,
                            size_t firstLine, const std::function<void(LineChunk*)>& read);

// Appends part's frames to into.
void AppendRecording(Recording* into, const Recording& part);

// Shapes are held for every detection once one has a shape; entries
// without one are {0, 0} (a square).
void PadShapes(Recording* rec);

}  // namespace qor_replay

#endif  // QOR_REPLAY_LINE_CHUNKS_HPP
