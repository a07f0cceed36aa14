#include "common/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrin {

namespace {

constexpr int64_t kMostThreads = 64;
// How long a thread keeps looking before it sleeps: waking a sleeping thread takes about a tenth
// of a millisecond on some machines (virtual ones above all), as long as a narrow band's work, and
// bands come back to back. Spinning this long after each piece of work costs little processor time.
constexpr auto kSpin = std::chrono::microseconds(200);

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins until `ready` says yes or kSpin has passed; whether it said yes.
template <class Ready>
bool SpinFor(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (int i = 0;; ++i) {
    if (ready()) return true;
    if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until) return false;
    Pause();
  }
}

// New threads for one call, joined before it returns.
void RunOnNewThreads(int64_t helpers, const std::function<void()>& run) {
  std::vector<std::thread> threads;
  for (int64_t t = 0; t < helpers; ++t) {
    try {
      threads.emplace_back(run);
    } catch (...) {
      break;  // fewer threads: the calling thread and those started share the work
    }
  }
  run();
  for (auto& thread : threads) thread.join();
}

class Pool {
 public:
  void Run(int64_t helpers, const std::function<void()>& run) {
    if (busy_.exchange(true, std::memory_order_acquire)) {  // another call (or this one, nested)
      RunOnNewThreads(helpers, run);
      return;
    }
    struct Free {
      std::atomic<bool>& busy;
      ~Free() { busy.store(false, std::memory_order_release); }
    } free{busy_};
    {
      const std::lock_guard<std::mutex> hold(lock_);
      while (static_cast<int64_t>(threads_.size()) < helpers) {
        try {
          threads_.emplace_back([this] { Serve(); });
        } catch (...) {
          break;  // as many as could be started
        }
      }
      job_ = &run;
      waiting_.store(std::min<int64_t>(helpers, static_cast<int64_t>(threads_.size())), std::memory_order_release);
    }
    wake_.notify_all();
    run();
    // Helpers that have not taken the job up yet would find nothing left: they are let off. Those
    // running finish their last piece, which is short, so it is waited for by spinning first.
    {
      const std::lock_guard<std::mutex> hold(lock_);
      waiting_.store(0, std::memory_order_relaxed);
    }
    if (!SpinFor([this] { return running_.load(std::memory_order_acquire) == 0; })) {
      std::unique_lock<std::mutex> hold(lock_);
      done_.wait(hold, [this] { return running_.load(std::memory_order_relaxed) == 0; });
    }
    const std::lock_guard<std::mutex> hold(lock_);
    job_ = nullptr;
  }

 private:
  void Serve() {
    for (;;) {
      SpinFor([this] { return waiting_.load(std::memory_order_acquire) > 0; });
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return waiting_.load(std::memory_order_relaxed) > 0; });
      waiting_.fetch_sub(1, std::memory_order_relaxed);
      running_.fetch_add(1, std::memory_order_relaxed);
      const std::function<void()>* job = job_;
      hold.unlock();
      (*job)();
      hold.lock();
      if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) done_.notify_all();
    }
  }

  std::atomic<bool> busy_{false};  // a caller is using the helpers
  std::mutex lock_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void()>* job_ = nullptr;
  std::atomic<int64_t> waiting_{0};  // helpers still to take up the job (changed under lock_)
  std::atomic<int64_t> running_{0};  // helpers running it (changed under lock_)
};

// Never destroyed: its threads wait for work until the process ends.
Pool& ThePool() {
  static Pool* const pool = new Pool;
  return *pool;
}

}  // namespace

void RunOnThreads(int64_t count, const std::function<void()>& run) {
  const int64_t helpers = std::clamp<int64_t>(count, 1, kMostThreads) - 1;
  if (helpers == 0) {
    run();
    return;
  }
  ThePool().Run(helpers, run);
}

}  // namespace tavrin
