/*
 * Counts heap calls and can make one chosen allocation fail. The wrappers update the counters
 * first, then ask should_fail, and forward to the real allocator only if the call may go on. A
 * refused attempt therefore still shows in the allocation and byte counts.
 */
#include "alloc_count.h"

#include <atomic>
#include <cstddef>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t n, size_t size);
void* __real_realloc(void* p, size_t size);
void __real_free(void* p);
}

namespace {
std::atomic<int64_t> g_allocations{0};
std::atomic<int64_t> g_frees{0};
std::atomic<int64_t> g_bytes{0};
std::atomic<int64_t> g_fail_in{-1};

// True when this allocation call is the one chosen to fail.
bool should_fail() {
  // With 1 stored, the next call stores 0 and succeeds; the one after reads 0, stores -1 and
  // fails, so injection switches itself off.
  int64_t left = g_fail_in.load();
  if (left < 0) return false;
  g_fail_in.store(left - 1);
  return left == 0;
}
}  // namespace

namespace alloc_count {
Counts now() { return Counts{g_allocations.load(), g_frees.load(), g_bytes.load()}; }
void fail_after(int64_t n) { g_fail_in.store(n); }
}  // namespace alloc_count

extern "C" {
void* __wrap_malloc(size_t size) {
  ++g_allocations;
  g_bytes += static_cast<int64_t>(size);
  if (should_fail()) return nullptr;
  return __real_malloc(size);
}
void* __wrap_calloc(size_t n, size_t size) {
  ++g_allocations;
  g_bytes += static_cast<int64_t>(n) * static_cast<int64_t>(size);
  if (should_fail()) return nullptr;
  return __real_calloc(n, size);
}
void* __wrap_realloc(void* p, size_t size) {
  ++g_allocations;
  g_bytes += static_cast<int64_t>(size);
  if (should_fail()) return nullptr;
  return __real_realloc(p, size);
}
void __wrap_free(void* p) {
  if (p != nullptr) ++g_frees;
  __real_free(p);
}
}
