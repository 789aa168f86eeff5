// Input text inside messages, and the bounds of a line.
#include "input_text.hpp"

#include <cstdio>
#include <cstring>

#include "recording.hpp"

namespace qor_replay {

std::string Abridged(std::string_view text) {
  constexpr size_t kHead = 60, kTail = 20;
  // The limit is 60 + 20 bytes and the three dots: a text of 83 bytes comes back whole, one of 84
  // loses its middle. Lengths count before escaping, where one byte can become four characters.
  if (text.size() <= kHead + kTail + 3) return EscapeText(text);
  return EscapeText(text.substr(0, kHead)) + "..." + EscapeText(text.substr(text.size() - kTail));
}

std::string ReaderWords(const std::string& what) {
  std::string w = what;
  if (!w.empty() && w[0] == '[') {
    const size_t close = w.find("] ");
    if (close != std::string::npos) w.erase(0, close + 2);
  }
  const size_t colon = w.find(": ");
  // Both conditions matter: a ": " in a message that doesn't start with "parse error " belongs to
  // its wording and stays.
  if (w.compare(0, 12, "parse error ") == 0 && colon != std::string::npos) w.erase(0, colon + 2);
  return w;
}

std::string LineBound(const char* p, const char* e) {
  const size_t n = static_cast<size_t>(e - p);
  // Tested before the search for a zero byte, so an overlong line is refused without being
  // scanned.
  if (n > kMaxLineBytes) return "a line of more than 64 MiB";
  const void* zero = memchr(p, 0, n);
  if (zero != nullptr) {
    return "a zero byte at column " + std::to_string(static_cast<const char*>(zero) - p + 1);
  }
  return std::string();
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

void AppendInt(std::string* out, int64_t v) {
  char buf[24];
  char* p = buf + sizeof(buf);
  // Negating as unsigned also works for INT64_MIN, whose magnitude no int64_t holds. Digits are
  // then written from the end of the buffer backwards.
  uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) *--p = '-';
  out->append(p, static_cast<size_t>(buf + sizeof(buf) - p));
}

}  // namespace qor_replay
