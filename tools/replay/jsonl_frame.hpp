// The event handler that builds one frame of a recording from the events of
// one JSON Lines line: the general reader (nlohmann's SAX parser) and the
// fast line reader both drive it, so what a line means cannot differ
// between them. Header-only: the fast reader calls it once per token.
#ifndef QOR_REPLAY_JSONL_FRAME_HPP
#define QOR_REPLAY_JSONL_FRAME_HPP

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "input_text.hpp"
#include "record_keys.hpp"
#include "recording.hpp"

namespace qor_replay {

// Receives the events of one line and builds one frame of a recording:
// Begin, the events, then Commit, or Abandon after a fault (Error says
// what it was).
class FrameSax {
 public:
  using json = nlohmann::json;

  // The recording is borrowed, not owned: it must outlive the handler, and frames are appended to
  // whatever it already holds.
  explicit FrameSax(Recording* rec) : rec_(rec) {}

  // Notes where the pools end before the line adds anything. Commit turns those sizes into the
  // frame's start indices and Abandon cuts back to them, so Begin has to come before each line's
  // events. The per-entry fields aren't reset here, as StartEntry and start_array set them when an
  // entry or a score list opens.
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
    // The state isn't looked at, so the caller commits only after the whole line was accepted. The
    // detections are already in the pools; the slot only records which range is this frame's.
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
    // Detections go into the pools as they are parsed, so a line that fails halfway has left some
    // behind. Cutting back to the sizes noted by Begin removes them, and doing it twice changes
    // nothing: ReadJsonLine abandons when the fast reader gives up, and its caller abandons again
    // if the second attempt fails too.
    rec_->faces.resize(faceBase_);
    rec_->faceTruth.resize(faceBase_);
    rec_->bodies.resize(bodyBase_);
    rec_->bodyTruth.resize(bodyBase_);
    // The shape pools may be shorter than the detection pools, since they grow only when a width
    // or height arrives. Without the test, resize would lengthen them here and give shapes to a
    // recording that has none.
    if (rec_->faceShape.size() > faceBase_) rec_->faceShape.resize(faceBase_);
    if (rec_->bodyShape.size() > bodyBase_) rec_->bodyShape.resize(bodyBase_);
  }
  const std::string& Error() const { return error_; }

  bool null() { return WrongType("null"); }
  bool boolean(bool) { return WrongType("a boolean"); }
  bool number_integer(json::number_integer_t v) { return Number(v); }
  bool number_unsigned(json::number_unsigned_t v) {
    // Checked before the cast below, which would turn values above the int64_t maximum negative
    // and have them reported as such.
    if (v > static_cast<json::number_unsigned_t>(std::numeric_limits<int64_t>::max())) {
      return TooLarge(std::to_string(v));
    }
    return Number(static_cast<int64_t>(v));
  }
  // The reader hands on integers beyond 64 bits as floating-point numbers.
  bool number_float(json::number_float_t, const json::string_t& text) {
    // Only the spelling tells the cases apart: digits alone are an integer too big for 64 bits,
    // while 1e3 counts as a fraction although its value is whole.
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
    // No frame key is required, so {} passes here and becomes a frame without time or detections.
    if (state_ == State::kFrame) {
      state_ = State::kDone;
      return true;
    }
    // An entry: the four detection fields are required, w and h go together.
    for (int k = 0; k < kRequiredKeys; ++k) {
      // Bit k of entryKeys_ stands for key k. The required keys must therefore come first in
      // kFaceKeys, and the body keys must share those indices, because this loop serves both
      // lists.
      if ((entryKeys_ & (1u << k)) == 0) {
        return Fail(EntryName() + ": the key \"" + kFaceKeys[k].name + "\" is missing");
      }
    }
    const int w = listIsFaces_ ? kWidthKey : kBodyWidthKey, h = listIsFaces_ ? kHeightKey : kBodyHeightKey;
    // The two bits differ exactly when one of the keys is present without the other.
    if (((entryKeys_ >> w) & 1u) != ((entryKeys_ >> h) & 1u)) {
      return Fail(EntryName() + ": the keys \"w\" and \"h\" come together");
    }
    state_ = State::kList;
    return true;
  }
  bool start_array(std::size_t) {
    if (state_ == State::kFrameValue && (frameKey_ == kFacesKey || frameKey_ == kBodiesKey)) {
      // Kept until the next list opens: the entry handlers read it to choose between the face and
      // body pools, counters and key indices.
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
    // The closing bracket ends either a detection list or a score list, the only two arrays
    // start_array lets in.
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
      // A repeated key is refused rather than letting the last one win: a second "faces" list
      // would go on filling the same pool and counter.
      if (frameKeys_ & (1u << k)) return Fail("the key \"" + Abridged(name) + "\" appears twice");
      frameKeys_ |= 1u << k;
      frameKey_ = k;
      state_ = State::kFrameValue;
      return true;
    }
    // At a new entry, entryKey_ still holds the last key of the previous one, so the first key
    // passes 0. Later keys pass the index after their predecessor, which is where a key written in
    // record order belongs.
    int k = listIsFaces_ ? FaceKeyIndex(name, entryKeys_ == 0 ? 0 : entryKey_ + 1) : BodyKeyIndex(name);
    if (k < 0) return Fail(EntryName() + ": unknown key \"" + Abridged(name) + "\"");
    if (entryKeys_ & (1u << k)) return Fail(EntryName() + ": the key \"" + Abridged(name) + "\" appears twice");
    entryKeys_ |= 1u << k;
    entryKey_ = k;
    // Kept only for messages: Where() names the value by it.
    entryKeyName_ = name;
    state_ = State::kEntryValue;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    // An error already set by a handler is more precise than the parser's, so it stays.
    if (error_.empty()) error_ = "not JSON: " + Abridged(ReaderWords(ex.what()));
    return false;
  }

 private:
  // A line moves from kStart to kFrame, and each key leads to kFrameValue. A time returns to
  // kFrame; a list goes to kList, where each object opens kEntry and each of its keys kEntryValue.
  // Scores pass through kExpression before returning to kEntry. Closing brackets lead back
  // outwards, and the frame's own brace ends in kDone.
  enum class State { kStart, kFrame, kFrameValue, kList, kEntry, kEntryValue, kExpression, kDone };
  static constexpr int kTimeKey = 0;
  static constexpr int kFacesKey = 1;
  static constexpr int kBodiesKey = 2;

  // The first fault wins, and the false result, handed back through the event methods, tells the
  // reader to stop.
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
  }
  std::string EntryName() const {
    // StartEntry has already counted the current entry, so its zero-based index is one less: the
    // first face is faces[0].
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
    // "An integer" is right for t, for plain entry values and for single scores; the states below
    // override it where a container is expected.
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
    // Checked before counting, so a list may hold exactly the maximum and the next entry is
    // refused before it reaches the pools.
    if (n == (listIsFaces_ ? QOR_MAX_FACES : QOR_MAX_BODIES)) {
      return Fail(std::string("more than ") + std::to_string(n) +
                  (listIsFaces_ ? " faces" : " bodies"));
    }
    ++n;
    if (listIsFaces_) {
      // The truth pool grows in step with the detections, so one index serves both. Abandon and
      // the writer depend on their equal lengths.
      rec_->faces.push_back(EmptyFace());
      rec_->faceTruth.push_back(kNoTruth);
    } else {
      // The zeros are placeholders: end_object refuses an entry that didn't set all four.
      rec_->bodies.push_back(FrameDetection{0, 0, 0, 0});
      rec_->bodyTruth.push_back(kNoTruth);
    }
    entryKeys_ = 0;
    state_ = State::kEntry;
    return true;
  }
  bool Number(int64_t v) {
    // Only t takes the full 64-bit range; the 32-bit check below applies to entry values and
    // scores.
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
      // Must precede the store, as scores_ is the index written next and a sixth value would land
      // outside the array.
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
      // Zero has to be refused, because the writer takes a width or height of 0 to mean that there
      // is no shape.
      if (value < 1) return Fail(Where() + ": " + std::to_string(value) + " is not a positive length");
      std::vector<BoxShape>& shapes = listIsFaces_ ? rec_->faceShape : rec_->bodyShape;
      // Grows the pool up to the current entry, so that back() is its shape. If the third face is
      // the first with a "w", the size goes from 0 to 3 and the two earlier faces get default
      // shapes; its "h" then finds the size already right.
      shapes.resize(listIsFaces_ ? rec_->faces.size() : rec_->bodies.size());
      (isWidth ? shapes.back().width : shapes.back().height) = value;
    } else if (isTruth) {
      if (value < 0) return Fail(Where() + ": " + std::to_string(value) + " is negative");
      (listIsFaces_ ? rec_->faceTruth : rec_->bodyTruth).back() = value;
    } else if (listIsFaces_) {
      // expressionScore has no member pointer in kFaceKeys, so a bare number must be turned away
      // before the line below would use one.
      if (entryKey_ == kExpressionKey) return WrongType("a number");
      rec_->faces.back().*kFaceKeys[entryKey_].member = value;
    } else {
      // Width, height and truth were handled above, so the index is one of the four plain members
      // here.
      rec_->bodies.back().*kBodyMembers[entryKey_] = value;
    }
    state_ = State::kEntry;
    return true;
  }

  Recording* rec_;
  State state_ = State::kStart;
  std::string error_;
  int64_t t_ = kNoTime;
  // One bit per frame key seen on this line, to find duplicates.
  uint32_t frameKeys_ = 0;
  int frameKey_ = 0;
  bool listIsFaces_ = false;
  // One bit per key seen in the current entry, for duplicates and for the checks in end_object.
  uint32_t entryKeys_ = 0;
  int entryKey_ = 0;
  std::string entryKeyName_;
  int32_t faces_ = 0;
  int32_t bodies_ = 0;
  int32_t scores_ = 0;
  size_t faceBase_ = 0;
  size_t bodyBase_ = 0;
};

}  // namespace qor_replay

#endif  // QOR_REPLAY_JSONL_FRAME_HPP
