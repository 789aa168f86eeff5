// A reader for the plain lines the tool itself writes (objects, arrays,
// integers, keys without escapes), five times faster than the general one.
// It drives the same event handler, so what a line means cannot differ; at
// anything else, or at any fault, it gives up and the line goes to the
// general reader, which then has the last word and gives the message.
#ifndef QOR_REPLAY_FAST_LINE_HPP
#define QOR_REPLAY_FAST_LINE_HPP

#include "jsonl_frame.hpp"

namespace qor_replay {

// Reads the line p..end (without its newline) into sax, between the
// caller's sax->Begin() and Commit(); false where the general reader must
// read it (sax holds part of a frame then: Abandon it).
bool ReadFastLine(FrameSax* sax, const char* p, const char* end);

}  // namespace qor_replay

#endif  // QOR_REPLAY_FAST_LINE_HPP
