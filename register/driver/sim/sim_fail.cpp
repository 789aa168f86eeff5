#include "sim_fail.h"

#include <array>
#include <cerrno>
#include <cstdlib>

#include <unistd.h>

namespace ovo {
namespace sim {
namespace {

constexpr size_t kMethodCount = static_cast<size_t>(Method::count);

constexpr std::array<const char*, kMethodCount> kMethodNames = {
    "getVersion",         "getRegisteredUsersInfo", "addUser",
    "deleteUser",         "deleteUserData",         "deleteUserAll",
    "getCameraAngle",     "setCameraAngle",         "getThreshold",
    "setThreshold",       "getSizeRange",           "setSizeRange",
    "getFaceDetectionAngle", "setFaceDetectionAngle", "setBaudRate",
    "saveAlbumToHost",    "loadAlbumFromHost",      "saveAlbumToROM"};

// Calls per method in this process, across every driver object: the console
// makes one driver per run, so a rule's N counts the calls of one run. A
// forked child is a process of its own and counts from 1 again.
std::array<uint32_t, kMethodCount> g_calls{};
pid_t g_callsPid = 0;

// The whole text as a decimal in [lo, hi]: digits with an optional leading
// minus, nothing else (strtoll alone would also take spaces and a plus).
bool parseInteger(const std::string& text, long long lo, long long hi, long long& value) {
  if (text.empty() || !(text.front() == '-' || (text.front() >= '0' && text.front() <= '9')))
    return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() || v < lo || v > hi) return false;
  value = v;
  return true;
}

}  // namespace

const char* methodName(Method m) { return kMethodNames[static_cast<size_t>(m)]; }

FailSwitch::FailSwitch(const char* text) {
  if (text == nullptr) return;
  const std::string all(text);
  size_t start = 0;
  while (start <= all.size()) {
    size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    Rule rule{};
    if (parseRule(all.substr(start, comma - start), rule)) rules_.push_back(rule);
    start = comma + 1;
  }
}

bool FailSwitch::parseRule(const std::string& entry, Rule& rule) {
  const size_t eq = entry.find('=');
  if (eq == std::string::npos) return false;
  std::string name = entry.substr(0, eq);
  long long code = 0;
  if (!parseInteger(entry.substr(eq + 1), INT32_MIN, INT32_MAX, code) || code == 0) return false;
  long long nth = 0;
  const size_t hash = name.find('#');
  if (hash != std::string::npos) {
    if (!parseInteger(name.substr(hash + 1), 1, UINT32_MAX, nth)) return false;
    name.resize(hash);
  }
  for (size_t i = 0; i < kMethodCount; ++i) {
    if (name == kMethodNames[i]) {
      rule = {static_cast<Method>(i), static_cast<uint32_t>(nth), static_cast<int32_t>(code)};
      return true;
    }
  }
  return false;
}

int32_t FailSwitch::onCall(Method m) const {
  const size_t index = static_cast<size_t>(m);
  if (g_callsPid != getpid()) {
    g_calls.fill(0);
    g_callsPid = getpid();
  }
  const uint32_t call = ++g_calls[index];
  for (const Rule& r : rules_)
    if (r.method == m && (r.nth == 0 || r.nth == call)) return r.code;
  return 0;
}

}  // namespace sim
}  // namespace ovo
