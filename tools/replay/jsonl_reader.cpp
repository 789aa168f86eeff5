// Reading JSON Lines: each line by the fast reader, or where it gives up by
// nlohmann's SAX parser, both driving the same frame handler; the lines in
// chunks on several threads.
#include "jsonl_reader.hpp"

#include <cstring>

#include <nlohmann/json.hpp>

#include "fast_line.hpp"
#include "input_text.hpp"
#include "jsonl_frame.hpp"
#include "line_chunks.hpp"
#include "threads.hpp"

namespace qor_replay {

namespace {

// Numbers and keys beyond their bounds, found before the general reader
// builds them whole.
std::string TokenBound(const char* p, const char* e) {
  size_t run = 0;
  for (const char* q = p; q < e; ++q) {
    const char c = *q;
    if (c == '"') {
      run = 0;
      const char* start = ++q;
      while (q < e && *q != '"') q += *q == '\\' ? 2 : 1;
      if (q >= e) return std::string();  // the general reader says where
      const size_t length = static_cast<size_t>(q - start);
      const char* after = q + 1;
      while (after < e && (*after == ' ' || *after == '\t')) ++after;
      if (length > kMaxKeyBytes && after < e && *after == ':') {
        return "a key of more than 64 bytes";
      }
      continue;
    }
    const bool numberChar = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    run = numberChar ? run + 1 : 0;
    if (run > kMaxNumberChars) {
      return "a number of more than 32 characters";
    }
  }
  return std::string();
}

// Reads one chunk's lines until the first fault.
void ReadJsonLinesChunk(LineChunk* chunk) {
  FrameSax sax(&chunk->rec);
  const char* p = chunk->begin;
  while (p < chunk->end) {
    const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(chunk->end - p)));
    const char* lineEnd = nl != nullptr ? nl : chunk->end;
    const char* e = lineEnd;
    if (e > p && e[-1] == '\r') --e;
    sax.Begin();
    chunk->error = ReadJsonLine(&sax, p, e);
    if (!chunk->error.empty()) {
      sax.Abandon();
      return;
    }
    sax.Commit();
    ++chunk->lines;
    p = lineEnd + 1;
  }
}

}  // namespace

std::string ReadJsonLine(FrameSax* sax, const char* p, const char* e) {
  if (e == p) return "empty line (an empty frame is {})";
  std::string fault = LineBound(p, e);
  if (!fault.empty()) return fault;
  if (ReadFastLine(sax, p, e)) return std::string();
  sax->Abandon();
  sax->Begin();
  fault = TokenBound(p, e);
  if (!fault.empty()) return fault;
  if (nlohmann::json::sax_parse(p, e, sax)) return std::string();
  return sax->Error().empty() ? "not JSON" : sax->Error();
}

Recording ParseJsonLines(const std::string& name, std::string_view content, const ReadOptions& options,
                         size_t firstLine) {
  const unsigned threads = options.threads != 0 ? options.threads : CoreCount();
  return ReadLinesInChunks(name, content, threads, firstLine, ReadJsonLinesChunk);
}

}  // namespace qor_replay
