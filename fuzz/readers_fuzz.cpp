// qor_replay's three readers (JSON Lines, raw records, MOTChallenge text) on
// any bytes: a fault is a BadInput, never a crash; and what the writers
// write from a first read reads back as the same frames.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "recording.hpp"

namespace {

using qor_replay::Format;
using qor_replay::Recording;

// Frames of a first read are compared as their canonical JSON Lines (every
// field, the time and the truth) or, for raw records, as their records.
std::string Frames(const Recording& rec, Format format) {
  return qor_replay::EncodeRecording(rec, format, false);
}

Recording Read(const std::string& text) {
  qor_replay::ReadOptions options;
  options.threads = 1;
  return qor_replay::ParseRecording("fuzz", text, options);
}

void Check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "readers_fuzz: %s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor_replay::ReadOptions options;
  options.threads = 1;
  Recording first;
  try {
    first = qor_replay::ParseRecording(
        "fuzz", std::string_view(reinterpret_cast<const char*>(data), size), options);
  } catch (const qor_replay::BadInput&) {
    return 0;
  }
  // A frame number of MOTChallenge text makes that many frames: a few bytes
  // would write gigabytes of raw records.
  if (first.FrameCount() > 4096) return 0;
  try {
    const std::string json = Frames(first, Format::kJsonLines);
    Check(Frames(Read(json), Format::kJsonLines) == json, "JSON Lines read back differently");
    const std::string raw = Frames(first, Format::kRaw);
    Check(Frames(Read(raw), Format::kRaw) == raw, "raw records read back differently");
    // MOTChallenge text keeps boxes only, brought into range as they are
    // read: from the text one read of it gives, the frames come back.
    const Recording boxes = Read(Frames(first, Format::kMot));
    const std::string mot = Frames(boxes, Format::kMot);
    Check(Frames(Read(mot), Format::kJsonLines) == Frames(boxes, Format::kJsonLines),
          "MOTChallenge text read back differently");
  } catch (const qor_replay::BadInput& e) {
    fprintf(stderr, "readers_fuzz: what a writer wrote was refused: %s\n", e.what());
    abort();
  }
  return 0;
}
