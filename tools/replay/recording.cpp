// Reading and writing recordings. JSON Lines is parsed with the event (SAX)
// interface of nlohmann/json, one line per call, in parallel chunks of lines:
// a one-hour recording is a few hundred megabytes and must be read in well
// under a second.
#include "recording.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "threads.hpp"

namespace qor_replay {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "raw records are little-endian, as on the board");

namespace {

constexpr char kRawMagic[8] = {'Q', 'O', 'R', 'R', 'E', 'C', '0', '1'};
constexpr size_t kRawHeaderBytes = 16;
constexpr int32_t kRawRecordBytes = static_cast<int32_t>(sizeof(FrameResult));

// The keys of a face in FrameFace order; expressionScore stands in the table
// at its place but is an array of five.
struct FaceKey {
  const char* name;
  int32_t FrameFace::*member;  // null for expressionScore
};
const FaceKey kFaceKeys[] = {
    {"x", &FrameFace::x},
    {"y", &FrameFace::y},
    {"size", &FrameFace::size},
    {"confidence", &FrameFace::confidence},
    {"dirLR", &FrameFace::dirLR},
    {"dirUD", &FrameFace::dirUD},
    {"dirRoll", &FrameFace::dirRoll},
    {"dirConfidence", &FrameFace::dirConfidence},
    {"age", &FrameFace::age},
    {"ageConfidence", &FrameFace::ageConfidence},
    {"gender", &FrameFace::gender},
    {"genderConfidence", &FrameFace::genderConfidence},
    {"gazeLR", &FrameFace::gazeLR},
    {"gazeUD", &FrameFace::gazeUD},
    {"blinkLeft", &FrameFace::blinkLeft},
    {"blinkRight", &FrameFace::blinkRight},
    {"expressionScore", nullptr},
    {"expressionDegree", &FrameFace::expressionDegree},
    {"userId", &FrameFace::userId},
    {"recognitionScore", &FrameFace::recognitionScore},
};
constexpr int kFaceKeyCount = static_cast<int>(sizeof(kFaceKeys) / sizeof(kFaceKeys[0]));
constexpr int kRequiredKeys = 4;  // x, y, size, confidence
constexpr int kTruthKey = kFaceKeyCount;  // "truth", after the record's fields
// "w" and "h": the box of a detection read from MOTChallenge text, kept so
// that its aspect survives; like truth, the library never sees them.
constexpr int kWidthKey = kFaceKeyCount + 1;
constexpr int kHeightKey = kFaceKeyCount + 2;
constexpr int kBodyTruthKey = 4, kBodyWidthKey = 5, kBodyHeightKey = 6;
constexpr int kExpressionKey = 16;
const char* const kBodyKeys[] = {"x", "y", "size", "confidence"};
int32_t FrameDetection::*const kBodyMembers[] = {&FrameDetection::x, &FrameDetection::y,
                                                  &FrameDetection::size,
                                                  &FrameDetection::confidence};

FrameFace EmptyFace() {
  FrameFace f;
  memset(&f, 0, sizeof(f));
  for (int k = kRequiredKeys; k < kFaceKeyCount; ++k) {
    if (kFaceKeys[k].member != nullptr) f.*kFaceKeys[k].member = QOR_NO_VALUE;
  }
  for (int32_t& s : f.expressionScore) s = QOR_NO_VALUE;
  return f;
}

// Keys mostly come in record order, so the one after the last is tried first.
int FaceKeyIndex(const std::string& key, int hint) {
  if (hint < kFaceKeyCount && key == kFaceKeys[hint].name) return hint;
  for (int k = 0; k < kFaceKeyCount; ++k) {
    if (key == kFaceKeys[k].name) return k;
  }
  return key == "truth" ? kTruthKey : key == "w" ? kWidthKey : key == "h" ? kHeightKey : -1;
}

// Text from the input inside a message, cut short in the middle when long:
// a line may be hundreds of megabytes, its message a line of a terminal.
// Control characters come out escaped.
std::string Abridged(std::string_view text) {
  constexpr size_t kHead = 60, kTail = 20;
  if (text.size() <= kHead + kTail + 3) return EscapeText(text);
  return EscapeText(text.substr(0, kHead)) + "..." + EscapeText(text.substr(text.size() - kTail));
}

// The JSON reader's message without its code and position words:
// "[json.exception.parse_error.101] parse error at line 1, column 5: what"
// becomes "what" (the line and file are ours to give).
std::string ReaderWords(const std::string& what) {
  std::string w = what;
  if (!w.empty() && w[0] == '[') {
    const size_t close = w.find("] ");
    if (close != std::string::npos) w.erase(0, close + 2);
  }
  const size_t colon = w.find(": ");
  if (w.compare(0, 12, "parse error ") == 0 && colon != std::string::npos) w.erase(0, colon + 2);
  return w;
}

// Bounds that keep a crafted line from costing more than its bytes: no
// frame needs more.
constexpr size_t kMaxLineBytes = 64u << 20;
constexpr size_t kMaxNumberChars = 32;
constexpr size_t kMaxKeyBytes = 64;

int BodyKeyIndex(const std::string& key) {
  for (int k = 0; k < 4; ++k) {
    if (key == kBodyKeys[k]) return k;
  }
  return key == "truth" ? kBodyTruthKey : key == "w" ? kBodyWidthKey : key == "h" ? kBodyHeightKey : -1;
}

// Shapes are held for every detection once one has a shape; entries
// without one are {0, 0} (a square).
void PadShapes(Recording* rec) {
  if (!rec->faceShape.empty()) rec->faceShape.resize(rec->faces.size());
  if (!rec->bodyShape.empty()) rec->bodyShape.resize(rec->bodies.size());
}

// Receives the events of one line and builds one frame of a chunk.
class FrameSax {
 public:
  using json = nlohmann::json;

  explicit FrameSax(Recording* rec) : rec_(rec) {}

  void Begin() {
    state_ = State::kStart;
    error_.clear();
    t_ = kNoTime;
    frameKeys_ = 0;
    faces_ = bodies_ = 0;
    faceBase_ = rec_->faces.size();
    bodyBase_ = rec_->bodies.size();
  }
  // Adds the frame the events built.
  void Commit() {
    FrameSlot slot;
    slot.t = t_;
    slot.faceStart = static_cast<uint32_t>(faceBase_);
    slot.faceCount = faces_;
    slot.bodyStart = static_cast<uint32_t>(bodyBase_);
    slot.bodyCount = bodies_;
    rec_->frames.push_back(slot);
  }
  // Drops what a failed line added.
  void Abandon() {
    rec_->faces.resize(faceBase_);
    rec_->faceTruth.resize(faceBase_);
    rec_->bodies.resize(bodyBase_);
    rec_->bodyTruth.resize(bodyBase_);
    if (rec_->faceShape.size() > faceBase_) rec_->faceShape.resize(faceBase_);
    if (rec_->bodyShape.size() > bodyBase_) rec_->bodyShape.resize(bodyBase_);
  }
  const std::string& Error() const { return error_; }

  bool null() { return WrongType("null"); }
  bool boolean(bool) { return WrongType("a boolean"); }
  bool number_integer(json::number_integer_t v) { return Number(v); }
  bool number_unsigned(json::number_unsigned_t v) {
    if (v > static_cast<json::number_unsigned_t>(std::numeric_limits<int64_t>::max())) {
      return TooLarge(std::to_string(v));
    }
    return Number(static_cast<int64_t>(v));
  }
  // The reader hands on integers beyond 64 bits as floating-point numbers.
  bool number_float(json::number_float_t, const json::string_t& text) {
    if (text.find_first_of(".eE") == std::string::npos) return TooLarge(text);
    return WrongType("the fraction " + Abridged(text));
  }
  bool string(json::string_t&) { return WrongType("a string"); }
  bool binary(json::binary_t&) { return WrongType("binary data"); }

  bool start_object(std::size_t) {
    switch (state_) {
      case State::kStart:
        state_ = State::kFrame;
        return true;
      case State::kList:
        return StartEntry();
      default:
        return WrongType("an object");
    }
  }
  bool end_object() {
    if (state_ == State::kFrame) {
      state_ = State::kDone;
      return true;
    }
    // An entry: the four detection fields are required, w and h go together.
    for (int k = 0; k < kRequiredKeys; ++k) {
      if ((entryKeys_ & (1u << k)) == 0) {
        return Fail(EntryName() + ": the key \"" + kFaceKeys[k].name + "\" is missing");
      }
    }
    const int w = listIsFaces_ ? kWidthKey : kBodyWidthKey, h = listIsFaces_ ? kHeightKey : kBodyHeightKey;
    if (((entryKeys_ >> w) & 1u) != ((entryKeys_ >> h) & 1u)) {
      return Fail(EntryName() + ": the keys \"w\" and \"h\" come together");
    }
    state_ = State::kList;
    return true;
  }
  bool start_array(std::size_t) {
    if (state_ == State::kFrameValue && (frameKey_ == kFacesKey || frameKey_ == kBodiesKey)) {
      listIsFaces_ = frameKey_ == kFacesKey;
      state_ = State::kList;
      return true;
    }
    if (state_ == State::kEntryValue && listIsFaces_ && entryKey_ == kExpressionKey) {
      state_ = State::kExpression;
      scores_ = 0;
      return true;
    }
    return WrongType("an array");
  }
  bool end_array() {
    if (state_ == State::kList) {
      state_ = State::kFrame;
      return true;
    }
    // expressionScore
    if (scores_ != QOR_EXPRESSIONS) {
      return Fail(EntryName() + ".expressionScore: " + std::to_string(scores_) +
                  " values, expected five");
    }
    state_ = State::kEntry;
    return true;
  }
  bool key(json::string_t& name) {
    if (name.size() > kMaxKeyBytes) return Fail("a key of more than 64 bytes");
    if (state_ == State::kFrame) {
      int k = name == "t" ? kTimeKey : name == "faces" ? kFacesKey : name == "bodies" ? kBodiesKey : -1;
      if (k < 0) return Fail("unknown key \"" + Abridged(name) + "\" in the frame");
      if (frameKeys_ & (1u << k)) return Fail("the key \"" + Abridged(name) + "\" appears twice");
      frameKeys_ |= 1u << k;
      frameKey_ = k;
      state_ = State::kFrameValue;
      return true;
    }
    int k = listIsFaces_ ? FaceKeyIndex(name, entryKeys_ == 0 ? 0 : entryKey_ + 1) : BodyKeyIndex(name);
    if (k < 0) return Fail(EntryName() + ": unknown key \"" + Abridged(name) + "\"");
    if (entryKeys_ & (1u << k)) return Fail(EntryName() + ": the key \"" + Abridged(name) + "\" appears twice");
    entryKeys_ |= 1u << k;
    entryKey_ = k;
    entryKeyName_ = name;
    state_ = State::kEntryValue;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    if (error_.empty()) error_ = "not JSON: " + Abridged(ReaderWords(ex.what()));
    return false;
  }

 private:
  enum class State { kStart, kFrame, kFrameValue, kList, kEntry, kEntryValue, kExpression, kDone };
  static constexpr int kTimeKey = 0;
  static constexpr int kFacesKey = 1;
  static constexpr int kBodiesKey = 2;

  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
  }
  std::string EntryName() const {
    int n = listIsFaces_ ? faces_ : bodies_;
    return std::string(listIsFaces_ ? "faces[" : "bodies[") + std::to_string(n - 1) + "]";
  }
  std::string Where() const {
    switch (state_) {
      case State::kFrameValue:
        return frameKey_ == kTimeKey ? "t" : frameKey_ == kFacesKey ? "faces" : "bodies";
      case State::kEntryValue:
      case State::kExpression:
        return EntryName() + "." + Abridged(entryKeyName_);
      case State::kList:
        return listIsFaces_ ? "faces" : "bodies";
      default:
        return "the frame";
    }
  }
  bool WrongType(const std::string& found) {
    std::string expected = "an integer";
    if (state_ == State::kStart) expected = "an object";
    if (state_ == State::kFrameValue && frameKey_ != kTimeKey) expected = "an array";
    if (state_ == State::kList) expected = "an object";
    if (state_ == State::kEntryValue && listIsFaces_ && entryKey_ == kExpressionKey) {
      expected = "an array of five integers";
    }
    return Fail(Where() + ": expected " + expected + ", found " + found);
  }
  // An integer no record field (nor t, in milliseconds) can hold.
  bool TooLarge(const std::string& digits) {
    const bool integerPlace = (state_ == State::kFrameValue && frameKey_ == kTimeKey) ||
                              state_ == State::kEntryValue || state_ == State::kExpression;
    if (!integerPlace) return WrongType("a number");
    return Fail(Where() + ": " + Abridged(digits) +
                (state_ == State::kFrameValue ? " is too large" : " does not fit in 32 bits"));
  }
  bool StartEntry() {
    int32_t& n = listIsFaces_ ? faces_ : bodies_;
    if (n == (listIsFaces_ ? QOR_MAX_FACES : QOR_MAX_BODIES)) {
      return Fail(std::string("more than ") + std::to_string(n) +
                  (listIsFaces_ ? " faces" : " bodies"));
    }
    ++n;
    if (listIsFaces_) {
      rec_->faces.push_back(EmptyFace());
      rec_->faceTruth.push_back(kNoTruth);
    } else {
      rec_->bodies.push_back(FrameDetection{0, 0, 0, 0});
      rec_->bodyTruth.push_back(kNoTruth);
    }
    entryKeys_ = 0;
    state_ = State::kEntry;
    return true;
  }
  bool Number(int64_t v) {
    if (state_ == State::kFrameValue && frameKey_ == kTimeKey) {
      if (v < 0) return Fail("t: " + std::to_string(v) + " is negative");
      t_ = v;
      state_ = State::kFrame;
      return true;
    }
    if (state_ != State::kEntryValue && state_ != State::kExpression) {
      return WrongType("a number");
    }
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
      return Fail(Where() + ": " + std::to_string(v) + " does not fit in 32 bits");
    }
    const int32_t value = static_cast<int32_t>(v);
    if (state_ == State::kExpression) {
      if (scores_ == QOR_EXPRESSIONS) {
        return Fail(EntryName() + ".expressionScore: more than five values");
      }
      rec_->faces.back().expressionScore[scores_++] = value;
      return true;
    }
    // The messages name the key, so the state moves on only once the value
    // is taken.
    const bool isTruth = entryKey_ == (listIsFaces_ ? kTruthKey : kBodyTruthKey);
    const bool isWidth = entryKey_ == (listIsFaces_ ? kWidthKey : kBodyWidthKey);
    const bool isHeight = entryKey_ == (listIsFaces_ ? kHeightKey : kBodyHeightKey);
    if (isWidth || isHeight) {
      if (value < 1) return Fail(Where() + ": " + std::to_string(value) + " is not a positive length");
      std::vector<BoxShape>& shapes = listIsFaces_ ? rec_->faceShape : rec_->bodyShape;
      shapes.resize(listIsFaces_ ? rec_->faces.size() : rec_->bodies.size());
      (isWidth ? shapes.back().width : shapes.back().height) = value;
    } else if (isTruth) {
      if (value < 0) return Fail(Where() + ": " + std::to_string(value) + " is negative");
      (listIsFaces_ ? rec_->faceTruth : rec_->bodyTruth).back() = value;
    } else if (listIsFaces_) {
      if (entryKey_ == kExpressionKey) return WrongType("a number");
      rec_->faces.back().*kFaceKeys[entryKey_].member = value;
    } else {
      rec_->bodies.back().*kBodyMembers[entryKey_] = value;
    }
    state_ = State::kEntry;
    return true;
  }

  Recording* rec_;
  State state_ = State::kStart;
  std::string error_;
  int64_t t_ = kNoTime;
  uint32_t frameKeys_ = 0;
  int frameKey_ = 0;
  bool listIsFaces_ = false;
  uint32_t entryKeys_ = 0;
  int entryKey_ = 0;
  std::string entryKeyName_;
  int32_t faces_ = 0;
  int32_t bodies_ = 0;
  int32_t scores_ = 0;
  size_t faceBase_ = 0;
  size_t bodyBase_ = 0;
};

// A reader for the plain lines the tool itself writes (objects, arrays,
// integers, keys without escapes), five times faster than the general one.
// It drives the same event handler, so what a line means cannot differ; at
// anything else, or at any fault, the line goes to the general reader, which
// then has the last word and gives the message.
class FastLine {
 public:
  FastLine(FrameSax* sax, const char* p, const char* end) : sax_(sax), p_(p), end_(end) {}

  bool Parse() {
    if (!Value(0)) return false;
    Skip();
    return p_ == end_;
  }

 private:
  void Skip() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r')) ++p_;
  }
  bool Value(int depth) {
    Skip();
    if (p_ == end_ || depth > 4) return false;
    const char c = *p_;
    if (c == '{') return Object(depth);
    if (c == '[') return Array(depth);
    if (c == '-' || (c >= '0' && c <= '9')) return Number();
    return false;
  }
  bool Object(int depth) {
    ++p_;
    if (!sax_->start_object(0)) return false;
    Skip();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return sax_->end_object();
    }
    for (;;) {
      Skip();
      if (p_ == end_ || *p_ != '"') return false;
      const char* k = ++p_;
      while (p_ < end_ && ((*p_ >= 'a' && *p_ <= 'z') || (*p_ >= 'A' && *p_ <= 'Z'))) ++p_;
      if (p_ == end_ || *p_ != '"' || static_cast<size_t>(p_ - k) > kMaxKeyBytes) return false;
      key_.assign(k, static_cast<size_t>(p_ - k));
      ++p_;
      if (!sax_->key(key_)) return false;
      Skip();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      if (!Value(depth + 1)) return false;
      const int next = Next('}');
      if (next < 0) return false;
      if (next == 0) return sax_->end_object();
    }
  }
  bool Array(int depth) {
    ++p_;
    if (!sax_->start_array(0)) return false;
    Skip();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return sax_->end_array();
    }
    for (;;) {
      if (!Value(depth + 1)) return false;
      const int next = Next(']');
      if (next < 0) return false;
      if (next == 0) return sax_->end_array();
    }
  }
  // After a member: 1 at a comma, 0 at the closing bracket, -1 otherwise.
  int Next(char close) {
    Skip();
    if (p_ == end_) return -1;
    if (*p_ == ',' || *p_ == close) return *p_++ == ',' ? 1 : 0;
    return -1;
  }
  bool Number() {
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    const char* digits = p_;
    uint64_t v = 0;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') v = v * 10 + static_cast<uint64_t>(*p_++ - '0');
    const size_t n = static_cast<size_t>(p_ - digits);
    // Leading zeros, fractions, exponents and long numbers: the general reader.
    if (n == 0 || n > 18 || (*digits == '0' && (n > 1 || negative))) return false;
    if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
    if (negative) return sax_->number_integer(-static_cast<int64_t>(v));
    return sax_->number_unsigned(v);
  }

  FrameSax* sax_;
  const char* p_;
  const char* end_;
  std::string key_;
};

struct Chunk {
  const char* begin;
  const char* end;
  Recording rec;
  size_t lines = 0;       // lines read completely
  std::string error;      // first fault, worded without file and line
};

// What makes a line too costly to read, or a text line no recording has:
// empty when none.
std::string LineBound(const char* p, const char* e) {
  const size_t n = static_cast<size_t>(e - p);
  if (n > kMaxLineBytes) return "a line of more than 64 MiB";
  const void* zero = memchr(p, 0, n);
  if (zero != nullptr) {
    return "a zero byte at column " + std::to_string(static_cast<const char*>(zero) - p + 1);
  }
  return std::string();
}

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

void ParseChunk(Chunk* chunk) {
  FrameSax sax(&chunk->rec);
  const char* p = chunk->begin;
  while (p < chunk->end) {
    const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(chunk->end - p)));
    const char* lineEnd = nl != nullptr ? nl : chunk->end;
    const char* e = lineEnd;
    if (e > p && e[-1] == '\r') --e;
    sax.Begin();
    bool ok;
    const std::string bound = e == p ? std::string() : LineBound(p, e);
    if (e == p) {
      ok = false;
      chunk->error = "empty line (an empty frame is {})";
    } else if (!bound.empty()) {
      ok = false;
      chunk->error = bound;
    } else {
      ok = FastLine(&sax, p, e).Parse();
      if (!ok) {
        sax.Abandon();
        sax.Begin();
        const std::string tooLong = TokenBound(p, e);
        if (!tooLong.empty()) {
          chunk->error = tooLong;
        } else {
          ok = nlohmann::json::sax_parse(p, e, &sax);
          if (!ok) chunk->error = sax.Error().empty() ? "not JSON" : sax.Error();
        }
      }
    }
    if (!ok) {
      sax.Abandon();
      return;
    }
    sax.Commit();
    ++chunk->lines;
    p = lineEnd + 1;
  }
}

void Append(Recording* into, const Recording& part) {
  const uint32_t faceBase = static_cast<uint32_t>(into->faces.size());
  const uint32_t bodyBase = static_cast<uint32_t>(into->bodies.size());
  if (!part.faceShape.empty()) {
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
    slot.faceStart += faceBase;
    slot.bodyStart += bodyBase;
    into->frames.push_back(slot);
  }
}

Recording ParseJsonLines(const std::string& name, std::string_view content,
                         const ReadOptions& options, size_t firstLine = 1) {
  const char* begin = content.data();
  const char* end = begin + content.size();
  if (end > begin && end[-1] == '\n') --end;  // the last line's newline ends no frame
  unsigned threads = options.threads != 0 ? options.threads : CoreCount();
  // Small recordings gain nothing from threads.
  const size_t minChunk = 1u << 20;
  const size_t bytes = static_cast<size_t>(end - begin);
  threads = static_cast<unsigned>(std::min<size_t>(threads, bytes / minChunk + 1));

  std::vector<Chunk> chunks(threads);
  const char* p = begin;
  for (unsigned i = 0; i < threads; ++i) {
    chunks[i].begin = p;
    const char* cut = i + 1 == threads ? end : begin + bytes / threads * (i + 1);
    if (cut < p) cut = p;
    if (cut < end) {
      const char* nl = static_cast<const char*>(memchr(cut, '\n', static_cast<size_t>(end - cut)));
      cut = nl != nullptr ? nl + 1 : end;
    }
    chunks[i].end = cut;
    p = cut;
  }
  if (threads == 1) {
    ParseChunk(&chunks[0]);
  } else {
    RunParallel(chunks.size(), threads, [&chunks](size_t i) { ParseChunk(&chunks[i]); });
  }
  size_t line = 0;
  for (const Chunk& c : chunks) {
    if (!c.error.empty()) {
      throw BadInput(name + ":" + std::to_string(firstLine + line + c.lines) + ": " + c.error);
    }
    line += c.lines;
  }
  if (chunks.size() == 1) {
    PadShapes(&chunks[0].rec);
    return std::move(chunks[0].rec);
  }
  Recording rec;
  size_t faces = 0, bodies = 0;
  for (const Chunk& c : chunks) {
    faces += c.rec.faces.size();
    bodies += c.rec.bodies.size();
  }
  rec.faces.reserve(faces);
  rec.faceTruth.reserve(faces);
  rec.bodies.reserve(bodies);
  rec.bodyTruth.reserve(bodies);
  rec.frames.reserve(line);
  for (const Chunk& c : chunks) Append(&rec, c.rec);
  PadShapes(&rec);
  return rec;
}

int32_t ReadLe32(const char* p) {
  int32_t v;
  memcpy(&v, p, sizeof(v));
  return v;
}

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
  if (frame.bodies.bodyCount < 0 || frame.bodies.bodyCount > QOR_MAX_BODIES) {
    throw BadInput(name + ":frame " + std::to_string(i) + ": bodyCount " +
                   std::to_string(frame.bodies.bodyCount) + " outside 0 to 35");
  }
  if (frame.faces.faceCount < 0 || frame.faces.faceCount > QOR_MAX_FACES) {
    throw BadInput(name + ":frame " + std::to_string(i) + ": faceCount " +
                   std::to_string(frame.faces.faceCount) + " outside 0 to 35");
  }
  rec->AddFrame(frame, kNoTime, nullptr, nullptr);
}

Recording ParseRaw(const std::string& name, std::string_view content) {
  CheckRawHeader(name, content);
  Recording rec;
  const size_t body = content.size() - kRawHeaderBytes;
  rec.frames.reserve(body / sizeof(FrameResult));
  for (size_t i = 0; i * sizeof(FrameResult) < body; ++i) {
    const size_t offset = kRawHeaderBytes + i * sizeof(FrameResult);
    AddRawRecord(name, i, content.data() + offset, content.size() - offset, &rec);
  }
  return rec;
}

// One MOTChallenge row.
struct MotRow {
  long frame;
  long id;
  double left, top, width, height, conf;
  size_t line;
};

bool ParseNumber(const std::string& field, double* out) {
  if (field.empty()) return false;
  char* end = nullptr;
  errno = 0;
  *out = strtod(field.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(*out);
}

int32_t Clamp(double v, int32_t lo, int32_t hi, int64_t* clamped) {
  const double r = std::floor(v + 0.5);
  if (r < lo) {
    ++*clamped;
    return lo;
  }
  if (r > hi) {
    ++*clamped;
    return hi;
  }
  return static_cast<int32_t>(r);
}

constexpr double kMaxMotFrame = 10000000;  // 92 hours at 30 fps

// Adds the rows of content's lines, the first of them line firstLine.
void ParseMotRows(const std::string& name, std::string_view content, const ReadOptions& options,
                  size_t firstLine, std::vector<MotRow>* rowsOut) {
  std::vector<MotRow>& rows = *rowsOut;
  size_t lineNo = firstLine - 1;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t nl = content.find('\n', pos);
    if (nl == std::string::npos) nl = content.size();
    std::string line(content.substr(pos, nl - pos));
    pos = nl + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string bound = LineBound(line.data(), line.data() + line.size());
    if (!bound.empty()) throw BadInput(name + ":" + std::to_string(lineNo) + ": " + bound);
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
      size_t comma = line.find(',', start);
      std::string f = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      const size_t a = f.find_first_not_of(" \t");
      const size_t b = f.find_last_not_of(" \t");
      fields.push_back(a == std::string::npos ? std::string() : f.substr(a, b - a + 1));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    const std::string where = name + ":" + std::to_string(lineNo) + ": ";
    if (fields.size() < 6) {
      throw BadInput(where + std::to_string(fields.size()) +
                     " fields, expected at least frame,id,left,top,width,height");
    }
    double v[7] = {0, 0, 0, 0, 0, 0, 1.0};
    const char* names[7] = {"frame", "id", "left", "top", "width", "height", "conf"};
    for (size_t k = 0; k < 7 && k < fields.size(); ++k) {
      if (!ParseNumber(fields[k], &v[k])) {
        throw BadInput(where + names[k] + ": \"" + Abridged(fields[k]) + "\" is not a number");
      }
    }
    // Frames up to the largest number become frames, empty where no row
    // names them: a bound keeps a stray number from asking for terabytes.
    if (v[0] < 1 || v[0] != std::floor(v[0]) || v[0] > kMaxMotFrame) {
      throw BadInput(where + "frame: \"" + Abridged(fields[0]) + "\" is not a frame number from 1 to " +
                     std::to_string(static_cast<long>(kMaxMotFrame)));
    }
    if (v[1] != std::floor(v[1]) || std::fabs(v[1]) > 2147483647.0) {
      throw BadInput(where + "id: \"" + Abridged(fields[1]) + "\" is not an integer");
    }
    if (v[6] < options.motMinConf) continue;
    rows.push_back(MotRow{static_cast<long>(v[0]), static_cast<long>(v[1]), v[2], v[3], v[4],
                          v[5], v[6], lineNo});
  }
}

// The frames of the rows, up to the largest frame number.
void SortMotRows(std::vector<MotRow>* rows) {
  // Ground-truth files are ordered by identifier, detection files by frame.
  std::stable_sort(rows->begin(), rows->end(),
                   [](const MotRow& a, const MotRow& b) { return a.frame < b.frame; });
}

// Adds frames first..last (numbered from 1) of rows sorted by frame, from
// row *next on.
void BuildMotFrames(const std::string& name, const std::vector<MotRow>& rows, size_t* next, long first,
                    long last, const ReadOptions& options, Recording* out) {
  Recording& rec = *out;
  const bool bodies = options.motAsBodies;
  FrameResult frame;
  int32_t truth[QOR_MAX_FACES];
  std::vector<BoxShape>& shapes = bodies ? rec.bodyShape : rec.faceShape;
  int64_t unused = 0;  // clamped shapes: their sizes are counted already
  size_t& r = *next;
  for (long f = first; f <= last; ++f) {
    if (r >= rows.size() || rows[r].frame != f) {
      // No row names it: an empty frame, made without a whole record.
      FrameSlot empty;
      empty.faceStart = static_cast<uint32_t>(rec.faces.size());
      empty.bodyStart = static_cast<uint32_t>(rec.bodies.size());
      rec.frames.push_back(empty);
      continue;
    }
    memset(&frame, 0, sizeof(frame));
    int32_t n = 0;
    for (; r < rows.size() && rows[r].frame == f; ++r) {
      const MotRow& row = rows[r];
      if (n == QOR_MAX_FACES) {
        throw BadInput(name + ":" + std::to_string(row.line) + ": frame " + std::to_string(f) +
                       " has more than 35 " + (bodies ? "bodies" : "faces"));
      }
      FrameDetection d;
      d.x = Clamp(row.left + row.width / 2, QOR_POS_MIN, QOR_POS_MAX, &rec.clampedValues);
      d.y = Clamp(row.top + row.height / 2, QOR_POS_MIN, QOR_POS_MAX, &rec.clampedValues);
      d.size = Clamp(std::max(row.width, row.height), QOR_SIZE_MIN, QOR_SIZE_MAX, &rec.clampedValues);
      d.confidence = Clamp(row.conf * 1000.0, QOR_CONF_MIN, QOR_CONF_MAX, &rec.clampedValues);
      truth[n] = row.id >= 0 ? static_cast<int32_t>(row.id) : kNoTruth;
      // The shape within the sizes a detection can have, as the size is:
      // a side of 1e12 fits no int32.
      shapes.push_back(BoxShape{Clamp(row.width, 1, QOR_SIZE_MAX, &unused),
                                Clamp(row.height, 1, QOR_SIZE_MAX, &unused)});
      if (bodies) {
        frame.bodies.body[n] = d;
      } else {
        FrameFace face = EmptyFace();
        face.x = d.x;
        face.y = d.y;
        face.size = d.size;
        face.confidence = d.confidence;
        // No direction estimate in this format: a frontal face of confidence
        // 0, so that frames pass validation and no property sample counts.
        face.dirLR = face.dirUD = face.dirRoll = 0;
        face.dirConfidence = 0;
        frame.faces.face[n] = face;
      }
      ++n;
    }
    if (bodies) {
      frame.bodies.bodyCount = n;
      rec.AddFrame(frame, kNoTime, nullptr, truth);
    } else {
      frame.faces.faceCount = n;
      rec.AddFrame(frame, kNoTime, truth, nullptr);
    }
  }
}

// Every frame up to the largest number of rows sorted by frame.
Recording BuildMot(const std::string& name, const std::vector<MotRow>& rows, const ReadOptions& options) {
  Recording rec;
  size_t next = 0;
  BuildMotFrames(name, rows, &next, 1, rows.empty() ? 0 : rows.back().frame, options, &rec);
  return rec;
}

void AppendKey(std::string* out, const char* key) {
  out->push_back('"');
  out->append(key);
  out->append("\":");
}

// v / 2 exactly: the box corner of an odd-sized box lies on a half pixel, and
// reading it back must give the same centre.
void AppendHalf(std::string* out, int64_t twice) {
  if (twice % 2 == 0) {
    AppendInt(out, twice / 2);
    return;
  }
  if (twice < 0) {
    out->push_back('-');
    twice = -twice;
  }
  AppendInt(out, twice / 2);
  out->append(".5");
}

}  // namespace

bool Recording::HasTime() const {
  return std::any_of(frames.begin(), frames.end(), [](const FrameSlot& s) { return s.t != kNoTime; });
}

bool Recording::HasTruth() const {
  auto has = [](const std::vector<int32_t>& v) {
    return std::any_of(v.begin(), v.end(), [](int32_t t) { return t != kNoTruth; });
  };
  return has(faceTruth) || has(bodyTruth);
}

void Recording::Fill(size_t frame, FrameResult* out) const {
  memset(out, 0, sizeof(*out));
  const FrameSlot& s = frames[frame];
  out->bodies.bodyCount = s.bodyCount;
  out->faces.faceCount = s.faceCount;
  if (s.bodyCount > 0) {
    memcpy(out->bodies.body, &bodies[s.bodyStart], sizeof(FrameDetection) * static_cast<size_t>(s.bodyCount));
  }
  if (s.faceCount > 0) {
    memcpy(out->faces.face, &faces[s.faceStart], sizeof(FrameFace) * static_cast<size_t>(s.faceCount));
  }
}

void Recording::AddFrame(const FrameResult& frame, int64_t t, const int32_t* faceTruths,
                         const int32_t* bodyTruths) {
  FrameSlot slot;
  slot.t = t;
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
  if (first == std::string::npos) return Kind::kEmpty;
  const char c = head[first];
  if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') return Kind::kMot;
  return Kind::kJsonLines;  // also where it is not JSON: the reader says where
}

// A non-regular input (a pipe, a terminal, a device) read piece by piece:
// memory grows with the frames, not with what the input holds beside them.
class StreamReader {
 public:
  StreamReader(int fd, const std::string& path, const std::string& name)
      : fd_(fd), path_(path), name_(name) {}

  Parsed Read(const ReadOptions& options) {
    // Up to the first character that says the format; blank lines before it
    // are passed over as they come.
    size_t line = 1;
    while (!eof_ && (buffer_.size() < kRawHeaderBytes || !text_)) {
      if (buffer_.size() > kMaxLineBytes) {
        if (lastNewline_ == std::string::npos) {
          throw BadInput(name_ + ":" + std::to_string(line) + ": a line of more than 64 MiB");
        }
        line += static_cast<size_t>(std::count(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(lastNewline_) + 1, '\n'));
        Consume(lastNewline_ + 1);
      }
      More();
    }
    switch (Sniff(name_, buffer_)) {
      case Kind::kEmpty:
        return Parsed{};
      case Kind::kRaw:
        return FromFrames(Raw());
      case Kind::kJsonLines:
      case Kind::kMot:
        break;
    }
    const bool mot = Sniff(name_, buffer_) == Kind::kMot;
    Recording rec;
    std::vector<MotRow> rows;
    for (;;) {
      while (!eof_ && buffer_.size() < kPieceBytes) More();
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
        ParseMotRows(name_, piece, options, line, &rows);
      } else {
        Append(&rec, ParseJsonLines(name_, piece, options, line));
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
      if (n < 0) throw BadInput(path_ + ":0: cannot read: " + strerror(errno));
      if (n == 0) eof_ = true;
      const size_t size = static_cast<size_t>(n);
      const size_t base = buffer_.size();
      buffer_.append(buf, size);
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
      if (at >= (1u << 20)) {
        buffer_.erase(0, at);
        at = 0;
      }
    }
    return rec;
  }

  int fd_;
  std::string path_;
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
      ParseMotRows(name, content, options, 1, &rows);
      return FromRows(std::move(rows));
    }
    case Kind::kJsonLines:
      break;
  }
  return FromFrames(ParseJsonLines(name, content, options));
}

Parsed ReadAny(const std::string& path, const ReadOptions& options) {
  const std::string name = path == "-" ? "<stdin>" : path;
  const int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw BadInput(path + ":0: cannot open: " + strerror(errno));
  struct Closer {
    int fd;
    ~Closer() {
      if (fd != STDIN_FILENO) close(fd);
    }
  } closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0) throw BadInput(path + ":0: cannot read: " + strerror(errno));
  if (S_ISDIR(st.st_mode)) throw BadInput(path + ":0: is a folder, not a recording");
  // A regular file is mapped rather than copied: a one-hour recording is
  // hundreds of megabytes.
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    const size_t size = static_cast<size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      madvise(map, size, MADV_WILLNEED);
      struct Unmap {
        void* p;
        size_t n;
        ~Unmap() { munmap(p, n); }
      } unmap{map, size};
      return ParseAny(name, std::string_view(static_cast<const char*>(map), size), options);
    }
  }
  return StreamReader(fd, path, name).Read(options);
}

Recording Built(const std::string& name, Parsed parsed, const ReadOptions& options) {
  return parsed.mot ? BuildMot(name, parsed.rows, options) : std::move(parsed.rec);
}

std::string DisplayName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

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
  Parsed parsed = ReadAny(path, options);
  if (!parsed.mot) {
    take(parsed.rec, 0);
    return;
  }
  constexpr long kBlockFrames = 1 << 16;
  const long last = parsed.rows.empty() ? 0 : parsed.rows.back().frame;
  size_t next = 0;
  for (long first = 1; first <= last; first += kBlockFrames) {
    Recording block;
    BuildMotFrames(DisplayName(path), parsed.rows, &next, first, std::min(last, first + kBlockFrames - 1),
                   options, &block);
    take(block, static_cast<size_t>(first - 1));
  }
}

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out.push_back(ch);
    } else {
      char hex[8];
      snprintf(hex, sizeof(hex), "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

Format ParseFormatName(const std::string& name) {
  if (name == "jsonl") return Format::kJsonLines;
  if (name == "raw") return Format::kRaw;
  if (name == "mot") return Format::kMot;
  throw std::invalid_argument("unknown format \"" + name + "\" (jsonl, raw or mot)");
}

Format FormatForName(const std::string& path) {
  auto ends = [&](const char* ext) {
    const size_t n = strlen(ext);
    return path.size() >= n && path.compare(path.size() - n, n, ext) == 0;
  };
  if (path == "-" || ends(".jsonl") || ends(".json")) return Format::kJsonLines;
  if (ends(".txt")) return Format::kMot;
  if (ends(".raw") || ends(".qorrec")) return Format::kRaw;
  throw std::invalid_argument(path + ": name the format with .jsonl, .raw or .txt, or use --to");
}

void AppendInt(std::string* out, int64_t v) {
  char buf[24];
  char* p = buf + sizeof(buf);
  uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) *--p = '-';
  out->append(p, static_cast<size_t>(buf + sizeof(buf) - p));
}

void AppendConf(std::string* out, int32_t confidence) {
  const int64_t c = confidence;
  const int64_t m = c < 0 ? -c : c;
  if (c < 0) out->push_back('-');
  AppendInt(out, m / 1000);
  out->push_back('.');
  out->push_back(static_cast<char>('0' + m % 1000 / 100));
  out->push_back(static_cast<char>('0' + m % 100 / 10));
  out->push_back(static_cast<char>('0' + m % 10));
}

// ,"w":W,"h":H of a detection that has a shape.
void AppendShape(const std::vector<BoxShape>& shapes, size_t at, std::string* out) {
  if (at >= shapes.size() || shapes[at].width <= 0 || shapes[at].height <= 0) return;
  out->append(",\"w\":");
  AppendInt(out, shapes[at].width);
  out->append(",\"h\":");
  AppendInt(out, shapes[at].height);
}

void AppendJsonFrame(const Recording& rec, size_t frame, std::string* out) {
  const FrameSlot& s = rec.frames[frame];
  out->push_back('{');
  bool first = true;
  auto sep = [&]() {
    if (!first) out->push_back(',');
    first = false;
  };
  if (s.t != kNoTime) {
    sep();
    AppendKey(out, "t");
    AppendInt(out, s.t);
  }
  if (s.bodyCount > 0) {
    sep();
    out->append("\"bodies\":[");
    for (int32_t i = 0; i < s.bodyCount; ++i) {
      const size_t at = s.bodyStart + static_cast<size_t>(i);
      const FrameDetection& b = rec.bodies[at];
      if (i > 0) out->push_back(',');
      for (int k = 0; k < 4; ++k) {
        out->append(k == 0 ? "{\"" : ",\"");
        out->append(kBodyKeys[k]);
        out->append("\":");
        AppendInt(out, b.*kBodyMembers[k]);
      }
      AppendShape(rec.bodyShape, at, out);
      if (rec.bodyTruth[at] != kNoTruth) {
        out->append(",\"truth\":");
        AppendInt(out, rec.bodyTruth[at]);
      }
      out->push_back('}');
    }
    out->push_back(']');
  }
  if (s.faceCount > 0) {
    sep();
    out->append("\"faces\":[");
    for (int32_t i = 0; i < s.faceCount; ++i) {
      const size_t at = s.faceStart + static_cast<size_t>(i);
      const FrameFace& f = rec.faces[at];
      if (i > 0) out->push_back(',');
      out->push_back('{');
      for (int k = 0; k < kFaceKeyCount; ++k) {
        if (kFaceKeys[k].member == nullptr) {
          bool any = false;
          for (int32_t e : f.expressionScore) any = any || e != QOR_NO_VALUE;
          if (!any) continue;
          out->append(",\"expressionScore\":[");
          for (int e = 0; e < QOR_EXPRESSIONS; ++e) {
            if (e > 0) out->push_back(',');
            AppendInt(out, f.expressionScore[e]);
          }
          out->push_back(']');
          continue;
        }
        const int32_t v = f.*kFaceKeys[k].member;
        if (k >= kRequiredKeys && v == QOR_NO_VALUE) continue;
        if (k > 0) out->push_back(',');
        AppendKey(out, kFaceKeys[k].name);
        AppendInt(out, v);
      }
      AppendShape(rec.faceShape, at, out);
      if (rec.faceTruth[at] != kNoTruth) {
        out->append(",\"truth\":");
        AppendInt(out, rec.faceTruth[at]);
      }
      out->push_back('}');
    }
    out->push_back(']');
  }
  out->append("}\n");
}

void RecordingEncoder::Header(std::string* out) const {
  if (format_ != Format::kRaw) return;
  out->append(kRawMagic, sizeof(kRawMagic));
  const int32_t header[2] = {kRawRecordBytes, 0};
  out->append(reinterpret_cast<const char*>(header), sizeof(header));
}

void RecordingEncoder::Frame(const Recording& rec, size_t i, size_t number, std::string* out) const {
  switch (format_) {
    case Format::kJsonLines:
      AppendJsonFrame(rec, i, out);
      return;
    case Format::kRaw: {
      FrameResult frame;
      rec.Fill(i, &frame);
      out->append(reinterpret_cast<const char*>(&frame), sizeof(frame));
      return;
    }
    case Format::kMot:
      break;
  }
  const bool motBodies = motBodies_;
  const FrameSlot& s = rec.frames[i];
  const int32_t n = motBodies ? s.bodyCount : s.faceCount;
  for (int32_t k = 0; k < n; ++k) {
    const size_t at = (motBodies ? s.bodyStart : s.faceStart) + static_cast<size_t>(k);
    FrameDetection d;
    if (motBodies) {
      d = rec.bodies[at];
    } else {
      const FrameFace& f = rec.faces[at];
      d = FrameDetection{f.x, f.y, f.size, f.confidence};
    }
    const std::vector<BoxShape>& shapes = motBodies ? rec.bodyShape : rec.faceShape;
    int32_t w = d.size, h = d.size;
    if (at < shapes.size() && shapes[at].width > 0 && shapes[at].height > 0) {
      w = shapes[at].width;
      h = shapes[at].height;
    }
    const int32_t truth = (motBodies ? rec.bodyTruth : rec.faceTruth)[at];
    AppendInt(out, static_cast<int64_t>(number) + 1);
    out->push_back(',');
    AppendInt(out, truth);
    out->push_back(',');
    AppendHalf(out, 2 * static_cast<int64_t>(d.x) - w);
    out->push_back(',');
    AppendHalf(out, 2 * static_cast<int64_t>(d.y) - h);
    out->push_back(',');
    AppendInt(out, w);
    out->push_back(',');
    AppendInt(out, h);
    out->push_back(',');
    AppendConf(out, d.confidence);
    out->append(",-1,-1,-1\n");
  }
}

std::string EncodeRecording(const Recording& rec, Format format, bool motBodies) {
  const RecordingEncoder encoder(format, motBodies);
  std::string out;
  encoder.Header(&out);
  if (format == Format::kRaw) out.reserve(out.size() + rec.frames.size() * sizeof(FrameResult));
  for (size_t i = 0; i < rec.frames.size(); ++i) encoder.Frame(rec, i, i, &out);
  return out;
}

}  // namespace qor_replay
