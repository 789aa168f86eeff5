// The run shared by the fuzz targets of the property and recognition module
// APIs. Property: a call that fails changes nothing. Two handles are made
// alike; every call goes to the first, and a call goes to the second only
// when the first accepted it, where it must be accepted too. After every
// Execute both must hand out the same result, word for word.
//
// A module M supplies its records (Entry, Result), its handle type and
// calls, its setters and the grammar of its input (fuzz_input.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_input.h"

namespace qor_fuzz {

template <typename M>
int RunTwins(const uint8_t* data, size_t size) {
  using Entry = typename M::Entry;
  using Result = typename M::Result;
  FuzzReader in(data, size);
  static ModuleOp<Entry> op;
  // A module reads as many entries as the count says (the host's promise),
  // before it refuses a count above its capacity. Entries past the decoded
  // ones stay zero.
  static Entry input[kLargestCount];
  static Result out[2][QOR_MAX_DETECTIONS];
  op = ModuleOp<Entry>();
  memset(input, 0, sizeof(Entry) * QOR_MAX_DETECTIONS);
  int32_t inputCount = 0;

  typename M::Setup setup{};
  M::Header(in, setup);
  typename M::Handle h[2] = {M::Create(setup), M::Create(setup)};
  FUZZ_REQUIRE(h[0] != nullptr && h[1] != nullptr, 0);

  for (int32_t n = 0; in.Another(n, 0, kMaxOperations); ++n) {
    M::Operation(in, op);
    int32_t rc = QOR_OK;
    switch (op.kind) {
      case ModuleKind::kInput:
        inputCount = op.count;
        for (int32_t i = 0; i < Entries(op.count, QOR_MAX_DETECTIONS); ++i) {
          input[i] = op.entries[i];
          M::Corrupt(input[i], op.bad[i]);
        }
        rc = M::SetDetect(h[0], inputCount, input);
        if (rc == QOR_OK) FUZZ_REQUIRE(M::SetDetect(h[1], inputCount, input) == QOR_OK, 1);
        break;
      case ModuleKind::kSetting:
        rc = M::Apply(h[0], op.setting);
        if (rc == QOR_OK) FUZZ_REQUIRE(M::Apply(h[1], op.setting) == QOR_OK, op.setting.which);
        break;
      case ModuleKind::kClear:
        for (auto handle : h) FUZZ_REQUIRE(M::Clear(handle) == QOR_OK, 0);
        break;
      case ModuleKind::kRepeat:
        break;
    }
    int32_t count[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
      FUZZ_REQUIRE(M::Execute(h[k]) == QOR_OK, k);
      memset(out[k], 0x5A, sizeof(out[k]));
      FUZZ_REQUIRE(M::GetResult(h[k], &count[k], out[k]) == QOR_OK, k);
    }
    FUZZ_REQUIRE(count[0] == count[1], count[0]);
    FUZZ_REQUIRE(memcmp(out[0], out[1], sizeof(out[0])) == 0, count[0]);
  }
  M::Delete(h[0]);
  M::Delete(h[1]);
  return 0;
}

}  // namespace qor_fuzz
