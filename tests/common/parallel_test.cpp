#include "common/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin {
namespace {

TEST(ForEachLine, EveryLineOnceOnAnyNumberOfThreads) {
  for (const int threads : {1, 2, 3, 8, 100}) {
    std::vector<std::atomic<int>> seen(41);
    const std::atomic<bool> never{false};
    ForEachLine(10, 50, threads, never, [&](int32_t line) { seen[static_cast<size_t>(line - 10)]++; });
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].load(), 1) << "line " << i + 10 << ", " << threads;
  }
  const std::atomic<bool> never{false};
  int calls = 0;
  ForEachLine(5, 4, 4, never, [&](int32_t) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// Several lines fail: the caller gets the error of the earliest, as from the plain loop, and every
// line before it has been done.
TEST(ForEachLine, TheEarliestFailingLineIsTheErrorAndTheLinesBeforeItAreDone) {
  for (const int threads : {1, 2, 4, 16}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<std::atomic<int>> done(200);
      const std::atomic<bool> never{false};
      try {
        ForEachLine(0, 199, threads, never, [&](int32_t line) {
          if (line == 170 || line == 57 || line == 120) throw std::runtime_error("line " + std::to_string(line));
          done[static_cast<size_t>(line)] = 1;
        });
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "line 57") << threads;
      }
      for (int line = 0; line < 57; ++line) ASSERT_EQ(done[static_cast<size_t>(line)].load(), 1) << line;
    }
  }
}

TEST(ForEachLine, ACancelStopsHandingOutLines) {
  for (const int threads : {1, 3}) {
    std::atomic<bool> cancel{false};
    std::atomic<int> calls{0};
    ForEachLine(0, 999, threads, cancel, [&](int32_t line) {
      calls++;
      if (line == 10) cancel = true;
    });
    // Only the lines already in hand when the cancel came are finished.
    EXPECT_GE(calls.load(), 11);
    EXPECT_LE(calls.load(), 11 + 2 * threads);  // each other thread: the line in hand and one more
  }
}

}  // namespace
}  // namespace tavrin
