/*
 * Prepares the file in two stages: the command line is parsed in full into an Options, and only
 * when nothing is wrong with it are the environment and the driver touched. Values not given stay
 * empty optionals until the write stage fills them from a default Settings. The parsers report bad
 * text through their return value, and the first non-zero driver status ends the run with
 * kExitDriver. The call order matters: the module is emptied, then users and settings go in, and
 * the save comes last.
 */
#include "sim_rom_tool.h"

#include <ovo/M7X220580.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim_album.h"

namespace ovo_sim_rom {
namespace {

constexpr char kUsage[] =
    "Usage: ovo_sim_rom <path> [options]\n"
    "       ovo_sim_rom --help\n"
    "\n"
    "Writes a ROM file of the simulated camera module (libovo-m7x220580.so.1)\n"
    "at <path>, replacing a regular file there (a failed write keeps it; a\n"
    "link or other file that is not regular is left alone and fails). The\n"
    "module starts empty with the defaults; the options register users and\n"
    "change settings, then the album and settings are saved with\n"
    "saveAlbumToROM. Point OVO_SIM_ROM at the file to start the console on\n"
    "that module.\n"
    "\n"
    "Options:\n"
    "  --users U:M[,U:M...]   register user U (0-99) with the data IDs of the bit\n"
    "                         mask M (1-1023, decimal or 0x hex; bit n = data\n"
    "                         ID n), e.g. --users 0:1,1:5,3:1\n"
    "  --camera-angle N       camera-angle code (0-255; 0-3 = 0/90/180/270 deg)\n"
    "  --pose N               face-detection pose code (32-bit)\n"
    "  --angle N              face-detection angle code (32-bit)\n"
    "  --threshold a,b,c,d    body, hand, face and recognition thresholds\n"
    "  --size a,b,c,d,e,f     body min/max, hand min/max, face min/max sizes\n"
    "  --help                 show this text\n"
    "\n"
    "Defaults: camera angle 0, thresholds 500,500,500,500, sizes\n"
    "40,1000,40,1000,40,1000, pose 1, angle 0.\n"
    "Exit status: 0 written, 1 a driver call failed, 2 bad command line.\n";

constexpr int32_t kTimeoutMs = 1000;

struct UserArg {
  uint8_t userId;
  uint16_t mask;
};

// An empty optional means the option was not given, which keeps an explicit 0 distinct from a
// missing value.
struct Options {
  std::string path;
  std::vector<UserArg> users;
  std::optional<uint8_t> cameraAngle;
  std::optional<int32_t> pose;
  std::optional<int32_t> angle;
  std::optional<KVZ_THRESHOLD> threshold;
  std::optional<KVZ_SIZERANGE> size;
};

// The whole text as an integer in [lo, hi]: digits with an optional leading
// minus (base 0 also takes 0x hex), no spaces or plus.
bool toInt(const std::string& text, long long lo, long long hi, int base, long long& value) {
  if (text.empty() || !(text.front() == '-' || (text.front() >= '0' && text.front() <= '9')))
    return false;
  // strtoll signals overflow through errno but does not clear it on success, so a stale value
  // would make a good number look bad.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, base);
  // Comparing end with the full length rejects trailing text such as "12x", and also a lone "-",
  // where no digits are consumed.
  if (errno != 0 || end != text.c_str() + text.size() || v < lo || v > hi) return false;
  value = v;
  return true;
}

// Empty pieces are kept: "1,,2" gives three parts and an empty text gives one empty part, so stray
// commas reach the number parser and are refused there.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t pos = text.find(sep, start);
    // For the last piece pos is npos, and substr cuts the oversized length at the end of the text.
    parts.push_back(text.substr(start, pos - start));
    if (pos == std::string::npos) return parts;
    start = pos + 1;
  }
}

// On success values holds exactly count numbers, which lets the caller index it directly. On
// failure it may hold the numbers before the bad one.
bool toInt32List(const std::string& text, size_t count, std::vector<int32_t>& values) {
  const std::vector<std::string> parts = split(text, ',');
  if (parts.size() != count) return false;
  values.clear();
  for (const std::string& p : parts) {
    long long v = 0;
    if (!toInt(p, INT32_MIN, INT32_MAX, 10, v)) return false;
    values.push_back(static_cast<int32_t>(v));
  }
  return true;
}

// "0:1,1:5" gives user 0 with mask 1 and user 1 with mask 5. The list is cleared first, so a
// repeated --users replaces the earlier one.
bool parseUsers(const std::string& text, std::vector<UserArg>& users) {
  users.clear();
  for (const std::string& item : split(text, ',')) {
    const size_t colon = item.find(':');
    long long u = 0;
    long long m = 0;
    if (colon == std::string::npos || !toInt(item.substr(0, colon), 0, 99, 10, u) ||
        !toInt(item.substr(colon + 1), 1, 1023, 0, m))
      return false;
    users.push_back({static_cast<uint8_t>(u), static_cast<uint16_t>(m)});
  }
  return true;
}

// Returns an empty string on success, otherwise what was wrong.
std::string parse(int argc, const char* const* argv, Options& o) {
  if (argc < 2) return "missing <path>";
  o.path = argv[1];
  if (o.path.empty() || o.path.front() == '-') return "the first argument must be the ROM file path";
  // Options come in name and value pairs, hence the step of two; a repeated option overwrites its
  // earlier value.
  for (int i = 2; i < argc; i += 2) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) return opt + " needs a value";
    const std::string val = argv[i + 1];
    long long v = 0;
    std::vector<int32_t> list;
    if (opt == "--users") {
      if (!parseUsers(val, o.users)) return "bad --users list: " + val;
    } else if (opt == "--camera-angle") {
      if (!toInt(val, 0, 255, 10, v)) return "bad --camera-angle: " + val;
      o.cameraAngle = static_cast<uint8_t>(v);
    } else if (opt == "--pose" || opt == "--angle") {
      if (!toInt(val, INT32_MIN, INT32_MAX, 10, v)) return "bad " + opt + ": " + val;
      (opt == "--pose" ? o.pose : o.angle) = static_cast<int32_t>(v);
    } else if (opt == "--threshold") {
      if (!toInt32List(val, 4, list)) return "bad --threshold: " + val;
      o.threshold = KVZ_THRESHOLD{list[0], list[1], list[2], list[3]};
    } else if (opt == "--size") {
      if (!toInt32List(val, 6, list)) return "bad --size: " + val;
      o.size = KVZ_SIZERANGE{list[0], list[1], list[2], list[3], list[4], list[5]};
    } else {
      return "unknown option " + opt;
    }
  }
  return "";
}

// Returns true on success, so calls can be chained and stop at the first failure.
bool check(int32_t status, const char* call, std::ostream& err) {
  if (status != 0) err << "ovo_sim_rom: " << call << " failed with code " << status << "\n";
  return status == 0;
}

int write(const Options& o, std::ostream& err) {
  setenv("OVO_SIM_ROM", o.path.c_str(), 1);
  // An inherited failure rule would make the driver calls below fail on request.
  unsetenv("OVO_SIM_FAIL");
  // The old file stays until saveAlbumToROM replaces it whole, so a failed
  // write keeps it; the module is emptied and given the defaults instead.
  ovo::M7X220580 module(1, KVZ_UART_BAUD_RATE_115200);
  const ovo::sim::Settings fresh;
  if (!check(module.deleteUserAll(kTimeoutMs), "deleteUserAll", err)) return kExitDriver;
  KVZ_IMAGE image{0, 0, nullptr};
  // Each set mask bit becomes one addUser call: mask 5 is binary 101, so data IDs 0 and 2 are
  // registered.
  for (const UserArg& u : o.users)
    for (uint8_t d = 0; d < 10; ++d)
      if (((u.mask >> d) & 1u) != 0 && !check(module.addUser(kTimeoutMs, u.userId, d, image), "addUser", err))
        return kExitDriver;
  // Every setting is sent, given or not, so values the module took from an existing file cannot
  // survive. Pose and angle share one call: with only --pose 2, it sends pose 2 and the default
  // angle 0. The chain stops at the first failure, so saveAlbumToROM runs only after all the
  // settings were accepted.
  if (!check(module.setCameraAngle(kTimeoutMs, o.cameraAngle.value_or(fresh.cameraAngle)), "setCameraAngle",
             err) ||
      !check(module.setFaceDetectionAngle(kTimeoutMs, o.pose.value_or(fresh.pose), o.angle.value_or(fresh.angle)),
             "setFaceDetectionAngle", err) ||
      !check(module.setThreshold(kTimeoutMs, o.threshold.value_or(fresh.threshold)), "setThreshold", err) ||
      !check(module.setSizeRange(kTimeoutMs, o.size.value_or(fresh.sizeRange)), "setSizeRange", err) ||
      !check(module.saveAlbumToROM(kTimeoutMs), "saveAlbumToROM", err))
    return kExitDriver;
  return kExitOk;
}

}  // namespace

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Looked for at every position before parsing, so --help wins even when the rest of the command
  // line is invalid.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help") {
      out << kUsage;
      return kExitOk;
    }
  }
  Options o;
  const std::string problem = parse(argc, argv, o);
  if (!problem.empty()) {
    err << "ovo_sim_rom: " << problem << "\n" << kUsage;
    return kExitUsage;
  }
  return write(o, err);
}

}  // namespace ovo_sim_rom
