// The command line of qor_replay: subcommands convert, run, synth and sweep.
#ifndef QOR_REPLAY_CLI_HPP
#define QOR_REPLAY_CLI_HPP

#include <ostream>

namespace qor_replay {

struct Io {
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal;  // the progress line is drawn only on a terminal
};

// Exit status: 0 done, 2 bad input or settings (nothing written), 1 other
// failures (an output that cannot be written).
int Main(int argc, const char* const* argv, const Io& io);

}  // namespace qor_replay

#endif  // QOR_REPLAY_CLI_HPP
