// Threads that may fail to start: under a memory or process limit a thread
// that cannot be made leaves its work to the others, down to the calling
// thread alone, instead of ending the process.
#ifndef QOR_REPLAY_THREADS_HPP
#define QOR_REPLAY_THREADS_HPP

#include <cstddef>
#include <functional>
#include <future>
#include <system_error>
#include <utility>

namespace qor_replay {

// The cores of this machine, at least one.
unsigned CoreCount();

// False when no further thread may be started now (the test limit below is
// spent); true otherwise.
bool MayStartThread();

// Lets only the next n threads start, as if the system refused the rest
// (n < 0: no limit). For tests.
void LimitThreadsForTesting(int n);

// Runs task(0) ... task(count - 1) on up to `threads` threads. While they
// run, the calling thread calls waiting() every 50 ms when given.
void RunParallel(size_t count, unsigned threads, const std::function<void(size_t)>& task,
                 const std::function<void()>& waiting = nullptr);

// std::async on a thread of its own when one can be started, else deferred
// until its result is asked for.
template <class F, class... A>
auto Launch(F&& f, A&&... a) {
  if (MayStartThread()) {
    try {
      return std::async(std::launch::async, std::forward<F>(f), std::forward<A>(a)...);
    } catch (const std::system_error&) {
    }
  }
  return std::async(std::launch::deferred, std::forward<F>(f), std::forward<A>(a)...);
}

}  // namespace qor_replay

#endif  // QOR_REPLAY_THREADS_HPP
