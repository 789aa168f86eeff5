// Fuzz target of the recognition module's API (QOR_Fr_*), on twin handles:
// a call that fails changes nothing (module_twins.h). The input
// (fuzz_input.h): the capacity, then operations: new frames of faces,
// settings, clears and repeated executions.
#include <cstddef>
#include <cstdint>

#include "module_twins.h"

namespace {

using namespace qor_fuzz;

struct Recognition {
  using Entry = FrInfo;
  using Result = FrResult;
  using Handle = RecognitionHandle;
  using Setup = int32_t;  // the capacity

  static void Header(FuzzReader& in, Setup& maxFaces) { RecognitionHeader(in, maxFaces); }
  static void Operation(FuzzReader& in, ModuleOp<Entry>& op) { RecognitionOperation(in, op); }
  static Handle Create(Setup maxFaces) { return QOR_Fr_CreateHandle(maxFaces); }
  static void Delete(Handle h) { QOR_Fr_DeleteHandle(h); }
  static void Corrupt(Entry& e, Bad bad) {
    CorruptDirection(e, bad);
    CorruptUser(e, bad);
  }
  static int32_t SetDetect(Handle h, int32_t count, Entry* entries) {
    const FrInfoList list{count, entries};
    return QOR_Fr_SetDetect(h, &list);
  }
  static int32_t Execute(Handle h) { return QOR_Fr_Execute(h); }
  static int32_t GetResult(Handle h, int32_t* count, Result* out) {
    FrResultList list{-1, out};
    const int32_t rc = QOR_Fr_GetResult(h, &list);
    *count = list.count;
    return rc;
  }
  static int32_t Clear(Handle h) { return QOR_Fr_Clear(h); }
  static int32_t Apply(Handle h, const SettingCall& s) {
    const int32_t* a = s.args;
    switch (s.which) {
      case 0: return QOR_Fr_SetFaceDirMinMax(h, a[0], a[1], a[2], a[3]);
      case 1: return QOR_Fr_SetFaceDirThreshold(h, a[0]);
      case 2: return QOR_Fr_SetFrameCount(h, a[0]);
      default: return QOR_Fr_SetMinRatio(h, a[0]);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunTwins<Recognition>(data, size);
}
