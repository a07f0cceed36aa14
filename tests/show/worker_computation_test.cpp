#include "show/worker_computation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace tavrin {
namespace {

// A platform wait in memory: "done" is a flag under a lock; an event is a function a test posts,
// handled on the waiting thread as a window's message would be.
class FakeWait : public WorkerWait {
 public:
  bool canWait = true;
  bool failStart = false;
  int waits = 0, resets = 0, starts = 0;

  void Post(std::function<void()> event) {
    std::lock_guard lock(mutex_);
    event_ = std::move(event);
    changed_.notify_all();
  }

  bool CanWait() override { return canWait; }
  void ResetDone() override {
    std::lock_guard lock(mutex_);
    done_ = false;
    ++resets;
  }
  void SignalDone() override {
    std::lock_guard lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }
  bool WaitForDoneOrEvents() override {
    ++waits;
    std::function<void()> event;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return done_ || event_; });
      if (!event_) return true;
      event = std::exchange(event_, nullptr);
    }
    event();
    return false;
  }
  void StartWorker(const std::function<void()>& start) override {
    ++starts;
    if (failStart) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    start();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::function<void()> event_;
};

// Spins (yielding) until `ready` says so: the worker's side of a handshake with the test.
void Await(const std::atomic<bool>& ready) {
  while (!ready) std::this_thread::yield();
}

TEST(WorkerComputation, RunsTheWorkOnAThreadWhileEventsAreHandledOnTheCaller) {
  FakeWait wait;
  WorkerComputation computation(wait);
  const auto caller = std::this_thread::get_id();
  std::thread::id worker, handler;
  std::atomic<bool> handled{false};
  computation.Run([&](const std::atomic<bool>&) {
    worker = std::this_thread::get_id();
    wait.Post([&] {
      handler = std::this_thread::get_id();
      handled = true;
    });
    Await(handled);  // the work ends only once the caller has handled the event
  });
  EXPECT_NE(worker, caller);
  EXPECT_EQ(handler, caller);
  EXPECT_GE(wait.waits, 2);
  EXPECT_FALSE(computation.Computing());
}

TEST(WorkerComputation, TheWorksErrorReachesTheCaller) {
  FakeWait wait;
  WorkerComputation computation(wait);
  EXPECT_THROW(computation.Run([](const std::atomic<bool>&) { throw std::runtime_error("band"); }), std::runtime_error);
  // The next run starts clean: no old error, no old signal.
  int runs = 0;
  EXPECT_NO_THROW(computation.Run([&](const std::atomic<bool>&) { ++runs; }));
  EXPECT_EQ(runs, 1);
}

TEST(WorkerComputation, AHandlerThatCancelsJoinsTheWorkerAndTheRunReturnsAtOnce) {
  FakeWait wait;
  WorkerComputation computation(wait);
  std::atomic<bool> started{false};
  bool sawCancel = false;
  computation.Run([&](const std::atomic<bool>& cancel) {
    wait.Post([&] { computation.Cancel(); });  // a key that ends the show, handled mid-band
    started = true;
    while (!cancel) std::this_thread::yield();
    sawCancel = true;
    throw std::runtime_error("abandoned band");  // dropped: the show is ending
  });
  EXPECT_TRUE(started);
  EXPECT_TRUE(sawCancel);  // joined before Cancel returned
  EXPECT_FALSE(computation.Computing());
}

TEST(WorkerComputation, AbandonAsksTheWorkToEndWithoutWaiting) {
  FakeWait wait;
  WorkerComputation computation(wait);
  computation.Abandon();  // nothing runs: nothing to tell
  bool endedEarly = false;
  computation.Run([&](const std::atomic<bool>& cancel) {
    EXPECT_FALSE(cancel);
    wait.Post([&] { computation.Abandon(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cancel && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    endedEarly = cancel;
  });
  EXPECT_TRUE(endedEarly);
}

TEST(WorkerComputation, RunsOnTheCallerWhenNoWorkerCanBeHad) {
  struct Case {
    const char* what;
    bool canWait, failStart;
  };
  for (const Case c : {Case{"no wait", false, false}, Case{"no thread", true, true}}) {
    FakeWait wait;
    wait.canWait = c.canWait;
    wait.failStart = c.failStart;
    WorkerComputation computation(wait);
    std::thread::id ranOn;
    computation.Run([&](const std::atomic<bool>& cancel) {
      EXPECT_FALSE(cancel) << c.what;
      ranOn = std::this_thread::get_id();
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id()) << c.what;
    EXPECT_EQ(wait.waits, 0) << c.what;
  }
}

TEST(WorkerComputation, WorkStartedFromInsideAHandlerRunsThere) {
  FakeWait wait;
  WorkerComputation computation(wait);
  std::thread::id inner;
  std::atomic<bool> handled{false};
  computation.Run([&](const std::atomic<bool>&) {
    wait.Post([&] {
      computation.Run([&](const std::atomic<bool>&) { inner = std::this_thread::get_id(); });
      handled = true;
    });
    Await(handled);
  });
  EXPECT_EQ(inner, std::this_thread::get_id());
  EXPECT_EQ(wait.starts, 1);
}

}  // namespace
}  // namespace tavrin
