// The JSON Lines reader: one frame per line, every fault at its line.
#ifndef QOR_REPLAY_JSONL_READER_HPP
#define QOR_REPLAY_JSONL_READER_HPP

#include <cstddef>
#include <string>
#include <string_view>

#include "recording.hpp"

namespace qor_replay {

class FrameSax;

// Reads the line p..e (without its newline) into sax, between the caller's
// sax->Begin() and Commit(): the fast reader first, nlohmann's where it
// gives up. Returns the fault, worded without file and line; empty when the
// line is a frame.
std::string ReadJsonLine(FrameSax* sax, const char* p, const char* e);

// content's lines, the first being line firstLine of the file `name`, on
// options.threads threads. Throws BadInput.
Recording ParseJsonLines(const std::string& name, std::string_view content, const ReadOptions& options,
                         size_t firstLine = 1);

}  // namespace qor_replay

#endif  // QOR_REPLAY_JSONL_READER_HPP
