// The recording build of the simulated module: the hooks of sim_hooks.h,
// driven by two variables of its own (the simulator proper reads neither).
//
//   OVO_REC_LOG=<path>        appends one line per driver call to <path>:
//                             "<method> <timeoutMs>", setBaudRate adds its
//                             rate, and the constructor logs
//                             "M7X220580 <channel> <rate>".
//   OVO_REC_ALBUM_SIZE=<n>    saveAlbumToHost writes the real image, then
//                             reports the size n (a 32-bit decimal; anything
//                             else is ignored), so a caller's check of the
//                             size can be driven.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim_hooks.h"

namespace ovo {
namespace sim {
namespace {

// Opened afresh for every line, so each line is in the file once its call
// returns, whatever the process does next.
void appendLine(const std::string& line) {
  const char* path = std::getenv("OVO_REC_LOG");
  if (path == nullptr) return;
  if (std::FILE* log = std::fopen(path, "a")) {
    std::fputs((line + "\n").c_str(), log);
    std::fclose(log);
  }
}

std::string callLine(Method m, int32_t timeoutMs) {
  return std::string(methodName(m)) + " " + std::to_string(timeoutMs);
}

}  // namespace

void recordConstruction(uint8_t channel, uint32_t rate) {
  appendLine("M7X220580 " + std::to_string(channel) + " " + std::to_string(rate));
}

void recordCall(Method m, int32_t timeoutMs) { appendLine(callLine(m, timeoutMs)); }

void recordCall(Method m, int32_t timeoutMs, uint32_t rate) {
  appendLine(callLine(m, timeoutMs) + " " + std::to_string(rate));
}

void adjustAlbumSize(int32_t& size) {
  const char* text = std::getenv("OVO_REC_ALBUM_SIZE");
  // Digits with an optional leading minus and nothing else (strtoll alone
  // would also take spaces and a plus).
  if (text == nullptr || !(*text == '-' || (*text >= '0' && *text <= '9'))) return;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return;
  size = static_cast<int32_t>(value);
}

}  // namespace sim
}  // namespace ovo
