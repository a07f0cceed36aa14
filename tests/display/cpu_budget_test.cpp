#include "display/cpu_budget.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(CpuBudget, AProgramThatDoesWhatItWaitsForKeepsItsShare) {
  // Work of 10 ms at every look, a look every 100 ms of work or waiting: over a long run, the
  // CPU time used is the share of the time passed (plus at most the burst).
  CpuBudget budget(0.05, 30);
  double now = 0, cpu = 0;
  budget.Account(now, cpu);
  for (int i = 0; i < 1000; ++i) {
    now += 10;
    cpu += 10;  // busy
    const double wait = budget.Account(now, cpu);
    EXPECT_GE(wait, 0);
    now += wait;  // the program waits as told
  }
  EXPECT_LE(cpu, 0.05 * now + 30 + 1e-6);
  EXPECT_GE(cpu, 0.05 * now - 10);  // and it is not held back more than one step's work
}

TEST(CpuBudget, WaitsOnlyWhenTheBurstIsSpentAndThenForTheDebtOverTheShare) {
  struct Case {
    const char* what;
    double elapsedMs, usedMs, expectedWaitMs;
  };
  // One account after the start, share 4 %, burst 40 ms.
  const Case cases[] = {
      {"idle", 1000, 0, 0},
      {"within the burst", 10, 40, 0},
      {"10 ms beyond the burst: 10 / 0.04", 0, 50, 250},
      {"time brings no allowance beyond the burst", 500, 60, 20 / 0.04},
      {"a second of full use", 1000, 1000, (1000 - 40) / 0.04},
  };
  for (const Case& c : cases) {
    CpuBudget budget(0.04, 40);
    budget.Account(5000, 700);
    EXPECT_DOUBLE_EQ(budget.Account(5000 + c.elapsedMs, 700 + c.usedMs), c.expectedWaitMs) << c.what;
  }
}

TEST(CpuBudget, ALongQuietSpellBuysNoMoreThanTheBurst) {
  CpuBudget budget(0.03, 30);
  budget.Account(0, 0);
  EXPECT_EQ(budget.Account(3'600'000, 0), 0);   // an hour without work
  EXPECT_EQ(budget.Account(3'600'000, 30), 0);  // the burst, at once
  EXPECT_DOUBLE_EQ(budget.Account(3'600'000, 33), 3 / 0.03);
}

TEST(CpuBudget, ClocksThatStandStillOrGoBackCountAsNoTimeAndNoWork) {
  CpuBudget budget(0.05, 20);
  budget.Account(100, 100);
  EXPECT_EQ(budget.Account(50, 90), 0);
  EXPECT_EQ(budget.Account(50, 90), 0);
  EXPECT_DOUBLE_EQ(budget.Account(50, 115), 5 / 0.05);  // 25 ms of work from 90, burst 20
}

}  // namespace
}  // namespace tavrin
