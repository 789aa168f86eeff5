// ovo_sim_rom: prepares a simulated module's ROM file through the driver
// itself, so tests can start the console on a module with known users and
// settings. Run as a function too, so tests call it in-process (also under
// qemu, where a test cannot start another target program).
#ifndef OVO_SIM_ROM_TOOL_H
#define OVO_SIM_ROM_TOOL_H

#include <iosfwd>

namespace ovo_sim_rom {

// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitDriver = 1;  // a driver call failed (saveAlbumToROM: the file was not written)
constexpr int kExitUsage = 2;   // bad command line

// Runs the program with argv[1..argc-1]. Sets OVO_SIM_ROM to the path and
// unsets OVO_SIM_FAIL in this process before it creates the driver.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace ovo_sim_rom

#endif  // OVO_SIM_ROM_TOOL_H
