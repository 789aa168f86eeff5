// The failure switch of the simulated module: OVO_SIM_FAIL makes chosen driver
// calls fail, so the console's error paths can be exercised anywhere.
//
//   OVO_SIM_FAIL=<entry>[,<entry>...]
//   <method>=<code>       every call of <method> returns <code>
//   <method>#<N>=<code>   only the N-th call of <method> in this process
//                         (counting from 1, over all driver objects; a
//                         forked child counts afresh) returns <code>
//
// <method> is the C++ method name, <code> a non-zero 32-bit decimal and <N> a
// positive decimal. Malformed entries and unknown names are ignored. A call
// that fails this way has no effect. When several entries match one call, the
// first one listed wins.
#ifndef OVO_SIM_FAIL_H
#define OVO_SIM_FAIL_H

#include <cstdint>
#include <string>
#include <vector>

namespace ovo {
namespace sim {

enum class Method : uint8_t {
  getVersion,
  getRegisteredUsersInfo,
  addUser,
  deleteUser,
  deleteUserData,
  deleteUserAll,
  getCameraAngle,
  setCameraAngle,
  getThreshold,
  setThreshold,
  getSizeRange,
  setSizeRange,
  getFaceDetectionAngle,
  setFaceDetectionAngle,
  setBaudRate,
  saveAlbumToHost,
  loadAlbumFromHost,
  saveAlbumToROM,
  count
};

// The C++ name of the method, as OVO_SIM_FAIL names it.
const char* methodName(Method m);

class FailSwitch {
 public:
  // Parses the rules; a null text gives no rules.
  explicit FailSwitch(const char* text);

  // Counts one call of m and returns the code it has to fail with, or 0.
  int32_t onCall(Method m) const;

 private:
  struct Rule {
    Method method;
    uint32_t nth;  // 0: every call
    int32_t code;
  };
  std::vector<Rule> rules_;

  static bool parseRule(const std::string& entry, Rule& rule);
};

}  // namespace sim
}  // namespace ovo

#endif  // OVO_SIM_FAIL_H
