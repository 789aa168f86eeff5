// The fast line reader: plain JSON Lines lines, as the tool writes them.
#include "fast_line.hpp"

#include <cstdint>
#include <string>

namespace qor_replay {

namespace {

// A single forward pass with p_ as the shared cursor: each method starts at the first character of
// its own construct and leaves p_ just behind it. False means either text outside the plain form
// or an event the handler refused, and it travels straight up without stepping back, so events
// already sent stay with sax.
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
    // The outermost value has depth 0, so [[[[1]]]] passes with its number at depth 4, while one
    // more bracket pair puts it at 5 and is refused. This also bounds the recursion.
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
      // The scan takes ASCII letters only, so an escape, digit or underscore stops it short of the
      // closing quote and lands here.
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
    // Eighteen digits stay below 2^63, so the negation further down cannot overflow. A longer run
    // may wrap v, which is defined for unsigned numbers, and is then refused by its length.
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

}  // namespace

bool ReadFastLine(FrameSax* sax, const char* p, const char* end) { return FastLine(sax, p, end).Parse(); }

}  // namespace qor_replay
