// Raw records: a 16-byte header, then FrameResult records as in memory.
#include "raw_records.hpp"

#include <cstring>

namespace qor_replay {

// ReadLe32, AddRawRecord and the two Append functions copy integers byte for byte without
// swapping, so on a big-endian host each value would come out reversed.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "raw records are little-endian, as on the board");

namespace {

// Copied with memcpy because p may have any alignment within a file's bytes; the caller must have
// four bytes there.
int32_t ReadLe32(const char* p) {
  int32_t v;
  memcpy(&v, p, sizeof(v));
  return v;
}

}  // namespace

// Checks the length and the record size but not the magic, which Sniff matches before a recording
// is read as raw. The length test comes first because the read at offset 8, just past the magic,
// relies on it.
void CheckRawHeader(const std::string& name, std::string_view header) {
  if (header.size() < kRawHeaderBytes) {
    throw BadInput(name + ":frame 0: truncated header (" + std::to_string(header.size()) +
                   " of 16 bytes)");
  }
  const int32_t recordBytes = ReadLe32(header.data() + 8);
  if (recordBytes != kRawRecordBytes) {
    throw BadInput(name + ":frame 0: record size " + std::to_string(recordBytes) +
                   ", expected " + std::to_string(kRawRecordBytes));
  }
}

// Adds record i, its bytes at p: `left` of them (a whole record or fewer).
void AddRawRecord(const std::string& name, size_t i, const char* p, size_t left, Recording* rec) {
  if (left < sizeof(FrameResult)) {
    throw BadInput(name + ":frame " + std::to_string(i) + ": truncated record (" +
                   std::to_string(left) + " of " + std::to_string(sizeof(FrameResult)) +
                   " bytes)");
  }
  FrameResult frame;
  memcpy(&frame, p, sizeof(frame));
  // AddFrame loops up to these counts over the record's fixed arrays, so a count out of range has
  // to be stopped here.
  if (frame.bodies.bodyCount < 0 || frame.bodies.bodyCount > QOR_MAX_BODIES) {
    throw BadInput(name + ":frame " + std::to_string(i) + ": bodyCount " +
                   std::to_string(frame.bodies.bodyCount) + " outside 0 to 35");
  }
  if (frame.faces.faceCount < 0 || frame.faces.faceCount > QOR_MAX_FACES) {
    throw BadInput(name + ":frame " + std::to_string(i) + ": faceCount " +
                   std::to_string(frame.faces.faceCount) + " outside 0 to 35");
  }
  // A raw record has no place for time or truth, so each detection gets kNoTruth.
  rec->AddFrame(frame, kNoTime, nullptr, nullptr);
}

Recording ParseRaw(const std::string& name, std::string_view content) {
  CheckRawHeader(name, content);
  Recording rec;
  const size_t body = content.size() - kRawHeaderBytes;
  rec.frames.reserve(body / sizeof(FrameResult));
  // Tests where record i starts, so a partial tail is still visited: with two and a half records,
  // i = 2 enters with half a record left and AddRawRecord throws.
  for (size_t i = 0; i * sizeof(FrameResult) < body; ++i) {
    const size_t offset = kRawHeaderBytes + i * sizeof(FrameResult);
    AddRawRecord(name, i, content.data() + offset, content.size() - offset, &rec);
  }
  return rec;
}

void AppendRawHeader(std::string* out) {
  out->append(kRawMagic, sizeof(kRawMagic));
  const int32_t header[2] = {kRawRecordBytes, 0};
  out->append(reinterpret_cast<const char*>(header), sizeof(header));
}

void AppendRawFrame(const Recording& rec, size_t frame, std::string* out) {
  FrameResult record;
  rec.Fill(frame, &record);
  out->append(reinterpret_cast<const char*>(&record), sizeof(record));
}

}  // namespace qor_replay
