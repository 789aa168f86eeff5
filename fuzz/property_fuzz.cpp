// Fuzz target of the property module's API (QOR_Pe_*), on twin handles:
// a call that fails changes nothing (module_twins.h). The input
// (fuzz_input.h): the eleven flag words and the capacity, then operations:
// new frames of faces, settings, clears and repeated executions.
#include <cstddef>
#include <cstdint>

#include "module_twins.h"

namespace {

using namespace qor_fuzz;

struct Property {
  using Entry = PeInfo;
  using Result = PeResult;
  using Handle = PropertyHandle;
  using Setup = PropertySetup;

  static void Header(FuzzReader& in, Setup& s) { PropertyHeader(in, s); }
  static void Operation(FuzzReader& in, ModuleOp<Entry>& op) { PropertyOperation(in, op); }
  static Handle Create(const Setup& s) { return QOR_Pe_CreateHandle(&s.flags, s.maxFaces); }
  static void Delete(Handle h) { QOR_Pe_DeleteHandle(h); }
  static void Corrupt(Entry& e, Bad bad) {
    CorruptDirection(e, bad);
    CorruptProperties(e, bad);
  }
  static int32_t SetDetect(Handle h, int32_t count, Entry* entries) {
    const PeInfoList list{count, entries};
    return QOR_Pe_SetDetect(h, &list);
  }
  static int32_t Execute(Handle h) { return QOR_Pe_Execute(h); }
  static int32_t GetResult(Handle h, int32_t* count, Result* out) {
    PeResultList list{-1, out};
    const int32_t rc = QOR_Pe_GetResult(h, &list);
    *count = list.count;
    return rc;
  }
  static int32_t Clear(Handle h) { return QOR_Pe_Clear(h); }
  static int32_t Apply(Handle h, const SettingCall& s) {
    const int32_t* a = s.args;
    switch (s.which) {
      case 0: return QOR_Pe_SetFaceDirMinMax(h, a[0], a[1], a[2], a[3]);
      case 1: return QOR_Pe_SetFaceDirThreshold(h, a[0]);
      default: return QOR_Pe_SetFrameCount(h, a[0]);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunTwins<Property>(data, size);
}
