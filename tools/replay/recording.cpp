// Recordings in memory, and reading one whatever its format: the format is
// recognised from the first bytes, a regular file is mapped, any other input
// (a pipe, a terminal) read piece by piece.
#include "recording.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "input_text.hpp"
#include "jsonl_reader.hpp"
#include "line_chunks.hpp"
#include "mot_text.hpp"
#include "raw_records.hpp"

namespace qor_replay {

// One frame with a time is enough, so true does not mean that the whole recording is timed.
bool Recording::HasTime() const {
  return std::any_of(frames.begin(), frames.end(), [](const FrameSlot& s) { return s.t != kNoTime; });
}

bool Recording::HasTruth() const {
  auto has = [](const std::vector<int32_t>& v) {
    return std::any_of(v.begin(), v.end(), [](int32_t t) { return t != kNoTruth; });
  };
  return has(faceTruth) || has(bodyTruth);
}

// The counts must fit the record's fixed arrays, since they are not checked again here; for raw
// input AddRawRecord has already limited them.
void Recording::Fill(size_t frame, FrameResult* out) const {
  memset(out, 0, sizeof(*out));
  const FrameSlot& s = frames[frame];
  out->bodies.bodyCount = s.bodyCount;
  out->faces.faceCount = s.faceCount;
  // An empty frame's start may equal the size of the pool, where indexing would be out of bounds,
  // so a zero count skips the copy.
  if (s.bodyCount > 0) {
    memcpy(out->bodies.body, &bodies[s.bodyStart], sizeof(FrameDetection) * static_cast<size_t>(s.bodyCount));
  }
  if (s.faceCount > 0) {
    memcpy(out->faces.face, &faces[s.faceStart], sizeof(FrameFace) * static_cast<size_t>(s.faceCount));
  }
}

// Appends to the pools and keeps each truth list in step with its detections, filling in kNoTruth
// when the caller passes null. The shape lists are not touched, so a caller that has box shapes
// must add them itself.
void Recording::AddFrame(const FrameResult& frame, int64_t t, const int32_t* faceTruths,
                         const int32_t* bodyTruths) {
  FrameSlot slot;
  slot.t = t;
  // A start is the size of the pool before this frame's detections go in: with 10 faces stored and
  // 3 coming, faceStart is 10 and the next frame's will be 13.
  slot.faceStart = static_cast<uint32_t>(faces.size());
  slot.faceCount = frame.faces.faceCount;
  slot.bodyStart = static_cast<uint32_t>(bodies.size());
  slot.bodyCount = frame.bodies.bodyCount;
  for (int32_t i = 0; i < frame.faces.faceCount; ++i) {
    faces.push_back(frame.faces.face[i]);
    faceTruth.push_back(faceTruths != nullptr ? faceTruths[i] : kNoTruth);
  }
  for (int32_t i = 0; i < frame.bodies.bodyCount; ++i) {
    bodies.push_back(frame.bodies.body[i]);
    bodyTruth.push_back(bodyTruths != nullptr ? bodyTruths[i] : kNoTruth);
  }
  frames.push_back(slot);
}

namespace {

enum class Kind { kEmpty, kRaw, kJsonLines, kMot };

// What a reader found: the frames, or for MOTChallenge text its rows
// (sorted by frame), which become frames only as they are asked for.
struct Parsed {
  Recording rec;
  bool mot = false;
  std::vector<MotRow> rows;
};

MotReading RowsOf(const ReadOptions& options) {
  MotReading reading;
  reading.minConf = options.motMinConf;
  return reading;
}

// Sorting here covers mapped and streamed input alike, and ReadRecordingBlocks relies on it when
// it takes the last row's frame as the highest.
Parsed FromRows(std::vector<MotRow> rows) {
  Parsed p;
  p.mot = true;
  p.rows = std::move(rows);
  SortMotRows(&p.rows);
  return p;
}

Parsed FromFrames(Recording rec) {
  Parsed p;
  p.rec = std::move(rec);
  return p;
}

// The format of a recording from its first bytes: raw records by their
// whole magic, text by its first character. A zero byte near the start or
// a start like the magic's is neither: the message names both.
Kind Sniff(const std::string& name, std::string_view head) {
  // The whole magic has to be tested first: a good raw file also begins with "QOR" and has zero
  // bytes in its header, which the next test would refuse.
  if (head.size() >= sizeof(kRawMagic) && memcmp(head.data(), kRawMagic, sizeof(kRawMagic)) == 0) {
    return Kind::kRaw;
  }
  const size_t zero = head.substr(0, kRawHeaderBytes).find('\0');
  if (head.compare(0, 3, "QOR") == 0 || zero != std::string_view::npos) {
    const std::string_view before = head.substr(0, zero == std::string_view::npos ? 0 : zero);
    const size_t line = static_cast<size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    std::string text = "text";
    if (zero != std::string_view::npos) {
      const size_t lineStart = before.rfind('\n');
      const size_t column = lineStart == std::string_view::npos ? zero + 1 : zero - lineStart;
      text += " (a zero byte at column " + std::to_string(column) + ")";
    }
    throw BadInput(name + ":" + std::to_string(line) + ": neither " + text +
                   " nor raw records (they begin with \"QORREC01\", this file with \"" +
                   EscapeText(head.substr(0, sizeof(kRawMagic))) + "\")");
  }
  const size_t first = head.find_first_not_of(" \t\r\n");
  // Input that is empty or all blanks is a recording without frames, not an error.
  if (first == std::string::npos) return Kind::kEmpty;
  const char c = head[first];
  if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') return Kind::kMot;
  return Kind::kJsonLines;  // also where it is not JSON: the reader says where
}

// A non-regular input (a pipe, a terminal, a device) read piece by piece:
// memory grows with the frames, not with what the input holds beside them.
class StreamReader {
 public:
  StreamReader(int fd, const std::string& name) : fd_(fd), name_(name) {}

  Parsed Read(const ReadOptions& options) {
    // Up to the first character that says the format; blank lines before it
    // are passed over as they come.
    size_t line = 1;
    // Gathers at least the 16 bytes of a raw header, so that Sniff can see the whole magic and its
    // full window for zero bytes; input that ends sooner is judged on what there is.
    while (!eof_ && (buffer_.size() < kRawHeaderBytes || !text_)) {
      if (buffer_.size() > kMaxLineBytes) {
        if (lastNewline_ == std::string::npos) {
          throw BadInput(name_ + ":" + std::to_string(line) + ": a line of more than 64 MiB");
        }
        // Nothing but blanks has been read so far, so the finished lines can go, but they are
        // counted to keep later messages on the right line.
        line += static_cast<size_t>(std::count(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(lastNewline_) + 1, '\n'));
        Consume(lastNewline_ + 1);
      }
      More();
    }
    const Kind kind = Sniff(name_, buffer_);
    switch (kind) {
      case Kind::kEmpty:
        return Parsed{};
      case Kind::kRaw:
        return FromFrames(Raw());
      case Kind::kJsonLines:
      case Kind::kMot:
        break;
    }
    const bool mot = kind == Kind::kMot;
    Recording rec;
    std::vector<MotRow> rows;
    for (;;) {
      while (!eof_ && buffer_.size() < kPieceBytes) More();
      // Parsers get whole lines only: the piece ends at the last newline and the rest waits for
      // the next round. At the end of the input the rest is taken as it is, so a last line without
      // a newline still counts.
      size_t nl = lastNewline_;
      if (eof_) nl = buffer_.size() == 0 ? std::string::npos : buffer_.size() - 1;
      if (nl == std::string::npos) {
        if (eof_) break;
        if (buffer_.size() > kMaxLineBytes) {
          throw BadInput(name_ + ":" + std::to_string(line) + ": a line of more than 64 MiB");
        }
        // A long line: read on to its end, in one block of the most a line
        // may take rather than in ever larger copies.
        if (buffer_.capacity() < kMaxLineBytes) buffer_.reserve(kMaxLineBytes + 2 * kReadBytes);
        More();
        continue;
      }
      const std::string_view piece(buffer_.data(), nl + 1);
      if (piece == "\n" && !eof_) {
        throw BadInput(name_ + ":" + std::to_string(line) + ": empty line (an empty frame is {})");
      }
      if (mot) {
        // Passes the number of the piece's first line, so that a message names the line within the
        // whole input and not within the piece.
        ParseMotRows(name_, piece, RowsOf(options), line, &rows);
      } else {
        AppendRecording(&rec, ParseJsonLines(name_, piece, options, line));
      }
      line += static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
      Consume(nl + 1);
      if (eof_ && buffer_.empty()) break;
    }
    return mot ? FromRows(std::move(rows)) : FromFrames(std::move(rec));
  }

 private:
  static constexpr size_t kPieceBytes = 8u << 20;
  static constexpr size_t kReadBytes = 1u << 16;

  // Reads once more; only the new bytes are looked at, so that a long line
  // costs its length, not its length squared.
  void More() {
    char buf[kReadBytes];
    for (;;) {
      const ssize_t n = read(fd_, buf, sizeof(buf));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw BadInput(name_ + ":0: cannot read: " + strerror(errno));
      // With zero bytes read, the code below appends and scans nothing, and lastNewline_ and text_
      // keep their values.
      if (n == 0) eof_ = true;
      const size_t size = static_cast<size_t>(n);
      const size_t base = buffer_.size();
      buffer_.append(buf, size);
      // Searched from the back because only the last newline matters; if this read has none, the
      // earlier position stands.
      for (size_t i = size; i > 0; --i) {
        if (buf[i - 1] == '\n') {
          lastNewline_ = base + i - 1;
          break;
        }
      }
      for (size_t i = 0; i < size && !text_; ++i) {
        text_ = buf[i] != ' ' && buf[i] != '\t' && buf[i] != '\r' && buf[i] != '\n';
      }
      return;
    }
  }

  // Drops the first n bytes, n - 1 being the last newline read.
  void Consume(size_t n) {
    buffer_.erase(0, n);
    lastNewline_ = std::string::npos;
  }

  // Takes records as they arrive, under the same checks as ParseRaw. The position at never passes
  // the end of the buffer, since a short header or record throws before it moves on, so
  // buffer_.size() - at cannot wrap.
  Recording Raw() {
    while (!eof_ && buffer_.size() < kRawHeaderBytes) More();
    CheckRawHeader(name_, buffer_);
    Recording rec;
    size_t at = kRawHeaderBytes;
    for (size_t i = 0;; ++i) {
      while (!eof_ && buffer_.size() - at < sizeof(FrameResult)) More();
      if (buffer_.size() == at) break;
      AddRawRecord(name_, i, buffer_.data() + at, buffer_.size() - at, &rec);
      at += sizeof(FrameResult);
      // Used bytes are dropped about a MiB at a time, because each erase moves what remains to the
      // front of the buffer.
      if (at >= (1u << 20)) {
        buffer_.erase(0, at);
        at = 0;
      }
    }
    return rec;
  }

  int fd_;
  std::string name_;
  std::string buffer_;
  size_t lastNewline_ = std::string::npos;
  bool text_ = false;  // a character other than a blank has been read
  bool eof_ = false;
};

Parsed ParseAny(const std::string& name, std::string_view content, const ReadOptions& options) {
  switch (Sniff(name, content)) {
    case Kind::kEmpty:
      return Parsed{};
    case Kind::kRaw:
      return FromFrames(ParseRaw(name, content));
    case Kind::kMot: {
      std::vector<MotRow> rows;
      ParseMotRows(name, content, RowsOf(options), 1, &rows);
      return FromRows(std::move(rows));
    }
    case Kind::kJsonLines:
      break;
  }
  return FromFrames(ParseJsonLines(name, content, options));
}

std::string DisplayName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

Parsed ReadAny(const std::string& path, const ReadOptions& options) {
  const std::string name = DisplayName(path);
  const int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw BadInput(name + ":0: cannot open: " + strerror(errno));
  // Closes the descriptor on each way out, exceptions included, but leaves standard input open, as
  // it was not opened here.
  struct Closer {
    int fd;
    ~Closer() {
      if (fd != STDIN_FILENO) close(fd);
    }
  } closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0) throw BadInput(name + ":0: cannot read: " + strerror(errno));
  if (S_ISDIR(st.st_mode)) throw BadInput(name + ":0: is a folder, not a recording");
  // A regular file is mapped rather than copied: a one-hour recording is
  // hundreds of megabytes.
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    // A file whose reported size is 0 does not get here, since mmap refuses a zero length; it is
    // read as a stream instead.
    const size_t size = static_cast<size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      madvise(map, size, MADV_WILLNEED);
      // The mapping ends as ParseAny's result is returned, so nothing in Parsed may still point
      // into these bytes.
      struct Unmap {
        void* p;
        size_t n;
        ~Unmap() { munmap(p, n); }
      } unmap{map, size};
      return ParseAny(name, std::string_view(static_cast<const char*>(map), size), options);
    }
  }
  // Also taken when the mapping failed: mmap does not move the file offset, so reading still
  // starts at the first byte.
  return StreamReader(fd, name).Read(options);
}

// Turns MOTChallenge rows into frames all at once; ReadRecordingBlocks goes round this to build
// them a block at a time.
Recording Built(const std::string& name, Parsed parsed, const ReadOptions& options) {
  return parsed.mot ? BuildMot(name, parsed.rows, options) : std::move(parsed.rec);
}

}  // namespace

Recording ParseRecording(const std::string& name, std::string_view content,
                         const ReadOptions& options) {
  return Built(name, ParseAny(name, content, options), options);
}

Recording ReadRecording(const std::string& path, const ReadOptions& options) {
  return Built(DisplayName(path), ReadAny(path, options), options);
}

void ReadRecordingBlocks(const std::string& path, const ReadOptions& options,
                         const std::function<void(const Recording& block, size_t first)>& take) {
  // The rows of MOTChallenge text are all in memory from here on; it is the frames built from them
  // that are limited to one block.
  Parsed parsed = ReadAny(path, options);
  if (!parsed.mot) {
    take(parsed.rec, 0);
    return;
  }
  constexpr long kBlockFrames = 1 << 16;
  const long last = parsed.rows.empty() ? 0 : parsed.rows.back().frame;
  size_t next = 0;
  // Frame numbers start at 1 in the rows and at 0 for take. With a last frame of 70000 the blocks
  // are 1 to 65536 and 65537 to 70000, handed on with first 0 and 65536. Without rows, last is 0
  // and take is not called.
  for (long first = 1; first <= last; first += kBlockFrames) {
    Recording block;
    BuildMotFrames(DisplayName(path), parsed.rows, &next, first, std::min(last, first + kBlockFrames - 1),
                   options, &block);
    take(block, static_cast<size_t>(first - 1));
  }
}

std::string ReadWholeFile(const std::string& path, size_t maxBytes) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) throw BadInput(path + ":0: cannot open: " + strerror(errno));
  std::string content;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0 && content.size() <= maxBytes) content.append(buf, n);
  const bool failed = ferror(f) != 0;
  // Saved before fclose, which may change errno.
  const int err = errno;
  fclose(f);
  if (failed) throw BadInput(path + ":0: cannot read: " + strerror(err));
  // Reading stops soon after the limit is passed, so an endless device ends up here with at most
  // one buffer too much in memory.
  if (content.size() > maxBytes) {
    constexpr size_t kMiB = size_t{1} << 20, kGiB = size_t{1} << 30;
    // Names the limit in the larger unit that divides it: 64 MiB stays "64 MiB", while 2048 MiB
    // becomes "2 GiB".
    const bool gib = maxBytes % kGiB == 0;
    throw BadInput(path + ":0: more than " + std::to_string(maxBytes / (gib ? kGiB : kMiB)) +
                   (gib ? " GiB" : " MiB"));
  }
  return content;
}

Format FormatForName(const std::string& path) {
  auto ends = [&](const char* ext) {
    const size_t n = strlen(ext);
    // The length test keeps path.size() - n from wrapping on a name shorter than the extension.
    // Case matters, so ".TXT" is not recognised.
    return path.size() >= n && path.compare(path.size() - n, n, ext) == 0;
  };
  if (path == "-" || ends(".jsonl") || ends(".json")) return Format::kJsonLines;
  if (ends(".txt")) return Format::kMot;
  if (ends(".raw") || ends(".qorrec")) return Format::kRaw;
  throw std::invalid_argument(path + ": name the format with .jsonl, .raw or .txt, or use --to");
}

void RecordingEncoder::Header(std::string* out) const {
  if (format_ == Format::kRaw) AppendRawHeader(out);
}

// Here i finds the frame within rec and number is its place in the output; the two differ when rec
// is a later block of a longer recording. Only MOTChallenge text uses number.
void RecordingEncoder::Frame(const Recording& rec, size_t i, size_t number, std::string* out) const {
  switch (format_) {
    case Format::kJsonLines:
      AppendJsonFrame(rec, i, out);
      return;
    case Format::kRaw:
      AppendRawFrame(rec, i, out);
      return;
    case Format::kMot:
      AppendMotFrame(rec, i, number, motBodies_, out);
      return;
  }
}

std::string EncodeRecording(const Recording& rec, Format format, bool motBodies) {
  const RecordingEncoder encoder(format, motBodies);
  std::string out;
  encoder.Header(&out);
  // Raw output has a known size, one fixed record per frame, so it can be reserved in one go; the
  // text formats grow as they are written.
  if (format == Format::kRaw) out.reserve(out.size() + rec.frames.size() * sizeof(FrameResult));
  for (size_t i = 0; i < rec.frames.size(); ++i) encoder.Frame(rec, i, i, &out);
  return out;
}

}  // namespace qor_replay
