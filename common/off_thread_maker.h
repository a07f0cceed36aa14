#pragma once
// Something slow to make (a graphics device can take a good part of a second), made on a thread of
// its own and handed over once, complete, to the thread that asked for it. Until the hand-over the
// asker never sees the object; after it only the asker does: nothing is shared while written.
//
// The end of the program waits for the maker a bounded time (WaitFor), so that it can tell whether
// the thread is still inside code that must not be cut short.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tavrin {

template <typename T>
class OffThreadMaker {
 public:
  OffThreadMaker() = default;
  // Waits for a maker still running: it writes into this object.
  ~OffThreadMaker() {
    if (thread_.joinable()) thread_.join();
  }
  OffThreadMaker(const OffThreadMaker&) = delete;
  OffThreadMaker& operator=(const OffThreadMaker&) = delete;

  // Starts making with `make` on a new thread, unless a maker is already running or its object
  // has not been taken yet (false then).
  bool Start(std::function<T()> make) {
    if (thread_.joinable()) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      made_.reset();
    }
    thread_ = std::thread([this, make = std::move(make)]() mutable {
      T made = make();
      std::lock_guard<std::mutex> lock(mutex_);
      made_ = std::move(made);
      finished_.notify_all();
    });
    return true;
  }

  // A maker was started and its object not yet taken.
  bool Started() const { return thread_.joinable(); }

  // The object once its maker has finished, exactly once; nothing while it is still being made
  // or when no maker was started.
  std::optional<T> Take() {
    if (!thread_.joinable()) return std::nullopt;
    std::optional<T> made;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!made_) return std::nullopt;
      made = std::move(made_);
      made_.reset();
    }
    thread_.join();  // the thread has nothing left to do but end
    return made;
  }

  // Waits at most `limit` for a running maker to finish; true when none is running (any more).
  // The object stays to be taken.
  bool WaitFor(std::chrono::milliseconds limit) {
    if (!thread_.joinable()) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    return finished_.wait_for(lock, limit, [this] { return made_.has_value(); });
  }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::optional<T> made_;  // written by the maker's thread once, under the mutex
};

}  // namespace tavrin
