/*
 * Shares task indices among however many threads could be started, through one atomic counter,
 * under an optional process-wide cap on thread starts.
 */
#include "threads.hpp"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace qor_replay {

namespace {
std::atomic<int> g_threadsLeft{-1};
}  // namespace

unsigned CoreCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

bool MayStartThread() {
  int left = g_threadsLeft.load();
  while (left >= 0) {
    if (left == 0) return false;
    // A failed exchange reloads left, so with 1 left and two callers, one takes it to 0 and the
    // other returns false.
    if (g_threadsLeft.compare_exchange_weak(left, left - 1)) return true;
  }
  return true;
}

void LimitThreadsForTesting(int n) { g_threadsLeft = n; }

void RunParallel(size_t count, unsigned threads, const std::function<void(size_t)>& task,
                 const std::function<void()>& waiting) {
  std::atomic<size_t> next{0};
  std::atomic<size_t> finished{0};
  auto work = [&]() {
    for (size_t i = next++; i < count; i = next++) {
      task(i);
      ++finished;
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads && t < count; ++t) {
    if (!MayStartThread()) break;
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  // Without any pool thread the caller runs all tasks itself and never calls waiting.
  if (pool.empty()) {
    work();
  } else if (waiting) {
    while (finished.load() < count) {
      waiting();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // Must precede return: the threads use this function's locals by reference.
  for (std::thread& t : pool) t.join();
}

}  // namespace qor_replay
