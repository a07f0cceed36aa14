#include "common/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace tavrin {
namespace {

// Work shared out the way the engines share lines: each run takes pieces until none is left.
struct Pieces {
  explicit Pieces(int count) : left(count) {}
  std::atomic<int> left;
  std::atomic<int> done{0};
  std::mutex lock;
  std::set<std::thread::id> threads;
  void Run() {
    {
      const std::lock_guard<std::mutex> hold(lock);
      threads.insert(std::this_thread::get_id());
    }
    while (left.fetch_sub(1) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      done++;
    }
  }
};

// Every piece is done, and none is still being done, when the call returns; a count of 1 or less
// (or the calling thread alone) runs on the calling thread; more threads than asked for never run.
TEST(RunOnThreads, ReturnsWithAllWorkDoneOnAtMostCountThreads) {
  for (const int count : {-3, 0, 1, 2, 3, 8, 200}) {
    for (int round = 0; round < 5; ++round) {
      Pieces p(40);
      RunOnThreads(count, [&] { p.Run(); });
      EXPECT_EQ(p.done.load(), 40) << count;
      EXPECT_LE(static_cast<int>(p.threads.size()), std::max(1, std::min(count, 64))) << count;
      if (count <= 1) {
        EXPECT_EQ(p.threads, std::set<std::thread::id>{std::this_thread::get_id()}) << count;
      }
      EXPECT_TRUE(p.threads.count(std::this_thread::get_id())) << "the calling thread takes part";
    }
  }
}

// The helpers are really used: over many calls with slow pieces, some run on another thread.
TEST(RunOnThreads, HelpersTakePart) {
  std::set<std::thread::id> seen;
  for (int round = 0; round < 20 && seen.size() < 2; ++round) {
    Pieces p(20);
    RunOnThreads(2, [&] { p.Run(); });
    seen.insert(p.threads.begin(), p.threads.end());
  }
  EXPECT_GE(seen.size(), 2u);
}

// A call from inside a run, and calls from two threads at once, neither wait on each other for
// ever nor lose work.
TEST(RunOnThreads, NestedAndConcurrentCallsFinish) {
  Pieces outer(8), inner(30);
  RunOnThreads(3, [&] {
    outer.Run();
    RunOnThreads(3, [&] { inner.Run(); });
  });
  EXPECT_EQ(outer.done.load(), 8);
  EXPECT_EQ(inner.done.load(), 30);

  Pieces a(50), b(50);
  std::thread other([&] { RunOnThreads(2, [&] { a.Run(); }); });
  RunOnThreads(2, [&] { b.Run(); });
  other.join();
  EXPECT_EQ(a.done.load(), 50);
  EXPECT_EQ(b.done.load(), 50);
}

}  // namespace
}  // namespace tavrin
