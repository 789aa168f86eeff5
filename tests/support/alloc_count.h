// Counts heap calls made from code linked into the executable (the library's
// objects and the test or benchmark itself), through the linker's --wrap of
// the C allocator. Calls from shared libraries (libstdc++, GoogleTest, Google
// Benchmark) are not seen.
#pragma once
#include <cstdint>

namespace alloc_count {
struct Counts {
  int64_t allocations;  // malloc, calloc and realloc calls
  int64_t frees;        // free calls with a non-null pointer
  int64_t bytes;        // bytes asked for by those allocation calls
};
Counts now();
// Makes the next allocation call, counted from now, fail (0 = the next one).
// -1 turns failure injection off.
void fail_after(int64_t n);
}  // namespace alloc_count

// Allocation calls between construction and `allocations()`.
class AllocScope {
 public:
  AllocScope() : start_(alloc_count::now()) {}
  int64_t allocations() const { return alloc_count::now().allocations - start_.allocations; }
  int64_t frees() const { return alloc_count::now().frees - start_.frees; }
  int64_t bytes() const { return alloc_count::now().bytes - start_.bytes; }

 private:
  alloc_count::Counts start_;
};
