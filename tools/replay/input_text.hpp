// Input text inside messages, and the bounds that keep a crafted line from
// costing more than its bytes: shared by the three readers.
#ifndef QOR_REPLAY_INPUT_TEXT_HPP
#define QOR_REPLAY_INPUT_TEXT_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor_replay {

// No frame needs more.
constexpr size_t kMaxLineBytes = 64u << 20;
constexpr size_t kMaxNumberChars = 32;
constexpr size_t kMaxKeyBytes = 64;

// Text from the input inside a message, cut short in the middle when long:
// a line may be hundreds of megabytes, its message a line of a terminal.
// Control characters come out escaped.
std::string Abridged(std::string_view text);

// Input text fit for a message: control characters, backslashes and
// bytes above 0x7e written as \xNN, so that no input reaches the
// terminal as it is.
std::string EscapeText(std::string_view text);

// Appends the decimal form of v.
void AppendInt(std::string* out, int64_t v);

// The JSON reader's message without its code and position words:
// "[json.exception.parse_error.101] parse error at line 1, column 5: what"
// becomes "what" (the line and file are ours to give).
std::string ReaderWords(const std::string& what);

// What makes a line too costly to read, or a text line no recording has:
// empty when none.
std::string LineBound(const char* p, const char* e);

}  // namespace qor_replay

#endif  // QOR_REPLAY_INPUT_TEXT_HPP
