#include "common/parallel.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <mutex>

#include "common/worker_pool.h"

namespace tavrin {

void ForEachLine(int32_t firstLine, int32_t lastLine, int threads, const std::atomic<bool>& cancel,
                 const std::function<void(int32_t line)>& work) {
  if (firstLine > lastLine) return;
  const int64_t lineCount = static_cast<int64_t>(lastLine) - firstLine + 1;
  constexpr int kMostThreads = 64;
  const int64_t wanted = std::min<int64_t>(std::clamp(threads, 1, kMostThreads), lineCount);

  if (wanted == 1) {  // the plain loop: the first error ends it
    for (int64_t index = 0; index < lineCount; ++index) {
      if (cancel.load(std::memory_order_relaxed)) return;
      work(static_cast<int32_t>(firstLine + index));
    }
    return;
  }

  std::atomic<int64_t> next{0};
  std::atomic<int64_t> firstFailure{std::numeric_limits<int64_t>::max()};
  std::mutex failureLock;
  std::exception_ptr failure;
  auto run = [&]() {
    for (;;) {
      if (cancel.load(std::memory_order_relaxed)) return;
      const int64_t index = next.fetch_add(1, std::memory_order_relaxed);
      // Lines are handed out in order, so every line before a failing one is in someone's hands
      // and gets finished; lines after it are left alone.
      if (index >= lineCount || index > firstFailure.load(std::memory_order_relaxed)) return;
      try {
        work(static_cast<int32_t>(firstLine + index));
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failureLock);
        if (index < firstFailure.load(std::memory_order_relaxed)) {
          firstFailure.store(index, std::memory_order_relaxed);
          failure = std::current_exception();
        }
      }
    }
  };
  RunOnThreads(wanted, run);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tavrin
