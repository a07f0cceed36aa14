// The frame every formula shares: pixel mapping, the iteration limit, the exit test, what is
// stored, the band window, errors and the priority hooks; and the parallel variant.
#include "formula/engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "common/errors.h"
#include "engine_fixture.h"

namespace tavrin {
namespace {

using test::Image;
using test::Pixel;
using test::SameRecord;
using test::FormulaSetup;

constexpr uint8_t kFormulas[] = {0, 1, 2, 3, 4, 5, 8, 12, 15, 16, 17, 18, 23, 24, 25, 26, 27, 28};

TEST(EngineFrame, MapsColumnsAndLinesToPoints) {
  RenderParams p = Image(800, 600, FormulaSetup{}, -2, -1.5, 2, 1.5);
  ComputeLines(p, 0, 0, 0);
  EXPECT_EQ(p.Grid.Rec(0, 0).Xpos, -2);
  EXPECT_EQ(p.Grid.Rec(0, 0).Ypos, -1.5);
  EXPECT_DOUBLE_EQ(p.Grid.Rec(0, 799).Xpos, 1.995);
  EXPECT_EQ(p.Grid.Rec(0, 799).Xpos, ((799.0 * 4.0) / 800.0) + -2.0);  // in that order of operations
  EXPECT_EQ(p.Grid.Rec(0, 400).Xpos, 0);

  // Lines are absolute screen lines, wherever the band starts; the imaginary part grows downwards.
  ComputeLines(p, 597, 599, 0);
  EXPECT_EQ(p.Grid.WindowFirst(), 597);
  EXPECT_EQ(p.Grid.Rec(599, 3).Ypos, ((599.0 * 3.0) / 600.0) + -1.5);
  EXPECT_EQ(p.Grid.Rec(597, 3).Ypos, ((597.0 * 3.0) / 600.0) + -1.5);
  EXPECT_LT(p.Grid.Rec(599, 3).Ypos, 1.5);  // YMax itself is never sampled
}

// Formula 3 with exponent 1 and P1 = 1 is a translation: from c = 0 the orbit is 1, 2, 3, ...;
// with Bailout N^2 the value N equals Bailout (stays) and N + 1 escapes on step N + 1.
FormulaSetup Counting(double maxIter, double bailout) { return FormulaSetup{3, bailout, maxIter, 1, 0, 1}; }

TEST(EngineFrame, LimitIsMaxIterRoundedHalfToEven) {
  struct Case {
    double maxIter;
    double bailout;
    int32_t inside;
    double iter;
    double x1;
  };
  for (const Case& c : {
           Case{99.5, 100 * 100, 0, 100, 101},   // limit 100: escape on step 101 is stored with Iter 100
           Case{100.5, 100 * 100, 0, 100, 101},  // 100.5 rounds to 100 as well
           Case{99.5, 101 * 101, 1, 0, 101},     // still bounded after 101 steps: limit reached at z = 101
           Case{100.5, 101 * 101, 1, 0, 101},
           Case{101.5, 101 * 101, 0, 101, 102},  // 101.5 rounds to 102
           Case{0, 0.5, 0, 0, 1},                // limit 0: one step, which escapes
           Case{0, 1, 1, 0, 1},                  // limit 0, equal to Bailout: one step, then the limit
           Case{-1, 0.5, 1, 0, 0},               // negative limit: no step at all
       }) {
    const PixelRecord r = Pixel(Counting(c.maxIter, c.bailout), 0, 0);
    EXPECT_EQ(r.Inside, c.inside) << c.maxIter << " " << c.bailout;
    EXPECT_EQ(r.Iter, c.iter) << c.maxIter << " " << c.bailout;
    EXPECT_EQ(r.X1, c.x1) << c.maxIter << " " << c.bailout;
    EXPECT_EQ(r.X0, c.inside ? c.x1 : c.x1 - 1) << c.maxIter << " " << c.bailout;
  }
}

TEST(EngineFrame, OutcomesAndTheirRecords) {
  // The first step escapes: Iter 0, Inside 0 (c = 3: 9 + 3 = 12).
  PixelRecord r = Pixel(FormulaSetup{0, 4, 50}, 3, 0);
  EXPECT_EQ(r.Iter, 0);
  EXPECT_EQ(r.Inside, 0);
  EXPECT_EQ(r.X0, 3);
  EXPECT_EQ(r.X1, 12);
  // Never escapes: Iter 0 as well, told apart by Inside 1.
  r = Pixel(FormulaSetup{0, 4, 50}, 0, 0);
  EXPECT_EQ(r.Iter, 0);
  EXPECT_EQ(r.Inside, 1);
  // Equal to Bailout does not escape: c = -2 stays at 2, |z|^2 = 4.
  r = Pixel(FormulaSetup{0, 4, 50}, -2, 0);
  EXPECT_EQ(r.Inside, 1);
  EXPECT_EQ(r.X0, 2);
  EXPECT_EQ(r.X1, 2);
  EXPECT_EQ(r.Xpos, -2);
  EXPECT_EQ(r.Ypos, 0);
  // A negative limit runs no step: the start value fills both pairs.
  r = Pixel(FormulaSetup{0, 4, -3, 0.25, -0.5}, 1, 1);
  EXPECT_EQ(r.Inside, 1);
  EXPECT_EQ(r.Iter, 0);
  EXPECT_EQ(r.X0, 1.25);
  EXPECT_EQ(r.X1, 1.25);
  EXPECT_EQ(r.Y0, 0.5);
  EXPECT_EQ(r.Y1, 0.5);
}

// Invariants of every record of every formula: limit-reached pairs equal with Iter 0, escape
// counts whole and within the limit, the point as mapped.
TEST(EngineFrame, RecordInvariantsOfEveryFormula) {
  for (uint8_t f : kFormulas) {
    // The scenes' parameters where a scene uses the formula.
    FormulaSetup s{f, 4, 40, 0.4, 0.3, 3};
    if (f == 8) s.p1Re = 0.02;
    if (f == 16) s.p1Re = 1, s.p1Im = 0.1;
    if (f == 17) s.p1Re = 0.7, s.p1Im = 0.73;
    if (f == 27) s = FormulaSetup{27, 1e-12, 40, 3, 0, 0};
    if (f == 28) s = FormulaSetup{28, 1e-12, 40, 0, 0, 0};
    RenderParams p = Image(40, 30, s);
    ComputeLines(p, 0, 29, 0);
    int inside = 0, outside = 0;
    for (int32_t r = 0; r < 30; ++r) {
      for (int32_t k = 0; k < 40; ++k) {
        const PixelRecord& rec = p.Grid.Rec(r, k);
        ASSERT_EQ(rec.Xpos, ((k * 4.0) / 40.0) + -2.0) << int(f);
        ASSERT_EQ(rec.Ypos, ((r * 4.0) / 30.0) + -2.0) << int(f);
        ASSERT_TRUE(rec.Inside == 0 || rec.Inside == 1) << int(f);
        (rec.Inside ? inside : outside)++;
        if (f == 8) {
          ASSERT_TRUE(test::SameBits(rec.X0, rec.X1) && test::SameBits(rec.Y0, rec.Y1));
          continue;
        }
        if (rec.Inside == 1 || f == 12) {
          ASSERT_TRUE(test::SameBits(rec.X0, rec.X1) && test::SameBits(rec.Y0, rec.Y1))
              << int(f) << " " << test::Describe(rec);
        }
        if (rec.Inside == 1) {
          ASSERT_EQ(rec.Iter, 0) << int(f);
        } else {
          ASSERT_EQ(rec.Iter, std::floor(rec.Iter)) << int(f);
          ASSERT_GE(rec.Iter, 0) << int(f);
          ASSERT_LE(rec.Iter, 40) << int(f);
        }
      }
    }
    EXPECT_GT(outside, 0) << "formula " << int(f) << " drew no escaping pixel";
  }
}

TEST(EngineFrame, UnknownFormulaLeavesEmptyRecordsAndNoLinesLeaveThemAlone) {
  const auto empty = [](const PixelRecord& r) { return test::SameRecord(r, PixelRecord{}); };
  for (uint8_t f : {6, 7, 9, 29, 255}) {
    for (const bool parallel : {false, true}) {
      RenderParams p = Image(8, 6, FormulaSetup{f});
      test::FillPattern(p.Grid);
      const std::atomic<bool> cancel{false};
      if (parallel) {
        ComputeLinesParallel(p, 2, 3, 2, cancel);
      } else {
        ComputeLines(p, 2, 3, 0);
      }
      EXPECT_EQ(p.Grid.WindowFirst(), 2);  // moved, so that readers of lines 2..3 stay inside it
      for (int32_t line = 2; line <= 3; ++line)
        for (int32_t x = 0; x < 8; ++x) ASSERT_TRUE(empty(p.Grid.Rec(line, x))) << int(f) << " " << line << "," << x;
      // Rows of the window past the band keep what they held.
      EXPECT_FALSE(empty(p.Grid.Rec(4, 0))) << int(f);
    }
  }
  RenderParams p = Image(8, 6, FormulaSetup{0});
  test::FillPattern(p.Grid);
  ComputeLines(p, 3, 2, 0);
  EXPECT_TRUE(test::HoldsPattern(p.Grid));
  EXPECT_EQ(p.Grid.WindowFirst(), 0);
  for (double v : p.Grid.IterValues()) ASSERT_EQ(v, 0);  // the screen-wide values are the colouring's
}

TEST(EngineFrame, ErrorsComeBeforeAnyRecord) {
  struct Case {
    FormulaSetup setup;
    int32_t first, last;
    ErrorKind kind;
  };
  const double nan = std::nan("");
  for (const Case& c : {
           Case{FormulaSetup{0, 4, 2147483647.5}, 0, 5, ErrorKind::Overflow},
           Case{FormulaSetup{0, 4, -2147483649.0}, 0, 5, ErrorKind::Overflow},
           Case{FormulaSetup{0, 4, nan}, 0, 5, ErrorKind::Overflow},
           Case{FormulaSetup{6, 4, 3e9}, 0, 5, ErrorKind::Overflow},       // the limit is read before the formula
           Case{FormulaSetup{8, 4, 3e9}, 0, 5, ErrorKind::Overflow},       // formula 8 does not use it, still read
           Case{FormulaSetup{27, 1e-9, 50, 3e9}, 0, 5, ErrorKind::Overflow},  // exponent n
           Case{FormulaSetup{27, 1e-9, 50, -2147483648.0}, 0, 5, ErrorKind::Overflow},  // m = P1Re - 1
           Case{FormulaSetup{27, 1e-9, 50, nan}, 0, 5, ErrorKind::Overflow},
           Case{FormulaSetup{0, 4, 50}, 0, 6, ErrorKind::InvalidCall},  // 7 lines, window of 6
       }) {
    RenderParams p = Image(8, 6, c.setup);
    test::FillPattern(p.Grid);
    try {
      ComputeLines(p, c.first, c.last, 0);
      ADD_FAILURE() << "no error for formula " << int(c.setup.formula) << " MaxIter " << c.setup.maxIter;
    } catch (const TavrinError& e) {
      EXPECT_EQ(e.kind(), c.kind) << int(c.setup.formula);
    }
    EXPECT_TRUE(test::HoldsPattern(p.Grid)) << int(c.setup.formula);
    EXPECT_EQ(p.Grid.WindowFirst(), 0);
  }
  // A screen wider than the grid.
  RenderParams p = Image(8, 6, FormulaSetup{0});
  p.ScreenWidth = 9;
  EXPECT_THROW(ComputeLines(p, 0, 0, 0), TavrinError);
  // Formula 27 rounds its exponents only when a step runs: a negative limit raises nothing.
  RenderParams q = Image(4, 3, FormulaSetup{27, 1e-9, -1, 3e9});
  ComputeLines(q, 0, 2, 0);
  EXPECT_EQ(q.Grid.Rec(2, 3).Inside, 1);
  EXPECT_EQ(q.Grid.Rec(2, 3).Xpos, 1);
}

TEST(EngineFrame, BandWindowAndSingleRow) {
  // Full records only for a band of 4 lines on a 20-line screen.
  RenderParams p = Image(6, 20, FormulaSetup{0, 4, 30}, -2, -2, 2, 2);
  p.Grid.Allocate(6, 20, 4);
  RenderParams whole = Image(6, 20, FormulaSetup{0, 4, 30}, -2, -2, 2, 2);
  ComputeLines(whole, 0, 19, 0);
  for (int32_t first : {0, 4, 16, 17}) {
    ComputeLines(p, first, std::min(first + 3, 19), 0);
    EXPECT_EQ(p.Grid.WindowFirst(), first);
    for (int32_t r = first; r <= std::min(first + 3, 19); ++r)
      for (int32_t k = 0; k < 6; ++k) ASSERT_TRUE(SameRecord(p.Grid.Rec(r, k), whole.Grid.Rec(r, k))) << r;
  }
  // Single row: every line goes to the window's first row, the last one computed stays.
  RenderParams s = Image(6, 20, FormulaSetup{0, 4, 30}, -2, -2, 2, 2);
  s.Grid.Allocate(6, 20, 4);
  test::FillPattern(s.Grid);
  ComputeLines(s, 7, 12, 1);
  EXPECT_EQ(s.Grid.WindowFirst(), 0);
  for (int32_t k = 0; k < 6; ++k) EXPECT_TRUE(SameRecord(s.Grid.Rec(0, k), whole.Grid.Rec(12, k))) << k;
  EXPECT_EQ(s.Grid.Rec(1, 0).Inside, 77);  // other rows untouched
}

int g_raised = 0;
int g_restored = 0;
void CountRaise() { ++g_raised; }
void CountRestore() { ++g_restored; }

TEST(EngineFrame, PriorityRaisedForEveryCallAndRestored) {
  SetComputePriorityHooks(CountRaise, CountRestore);
  g_raised = g_restored = 0;
  RenderParams p = Image(4, 3, FormulaSetup{0});
  ComputeLines(p, 0, 2, 0);  // a formula
  p.FormulaId = 6;
  ComputeLines(p, 0, 2, 0);  // no formula
  ComputeLines(p, 2, 1, 0);  // no lines
  p.FormulaId = 0;
  p.MaxIter = 1e12;
  EXPECT_THROW(ComputeLines(p, 0, 2, 0), TavrinError);  // an error
  EXPECT_EQ(g_raised, 4);
  EXPECT_EQ(g_restored, 4);
  SetComputePriorityHooks(nullptr, nullptr);
  p.MaxIter = 10;
  ComputeLines(p, 0, 2, 0);
  EXPECT_EQ(g_raised, 4);
}

// The parallel variant must give the scalar engine's records bit for bit.
TEST(EngineParallel, SameRecordsAsTheScalarEngine) {
  const FormulaSetup setups[] = {{0, 4, 200}, {8, 4, 100, 0.02}, {12, 4, 60}, {17, 4, 80, 0.7, 0.73}, {23, 4, 60, 0.1, -0.2},
                          {25, 4, 70}, {27, 1e-20, 200, 3}, {28, 1e-12, 60}, {1, 4, 30, 0, 0, 5}};
  std::atomic<bool> cancel{false};
  for (const FormulaSetup& s : setups) {
    RenderParams scalar = Image(64, 48, s);
    ComputeLines(scalar, 0, 47, 0);
    for (int threads : {1, 3, 8}) {
      RenderParams par = Image(64, 48, s);
      ComputeLinesParallel(par, 0, 47, threads, cancel);
      for (int32_t r = 0; r < 48; ++r)
        for (int32_t k = 0; k < 64; ++k)
          ASSERT_TRUE(SameRecord(par.Grid.Rec(r, k), scalar.Grid.Rec(r, k)))
              << "formula " << int(s.formula) << " threads " << threads << " at " << r << "," << k;
    }
    // A band of a band-window grid.
    RenderParams band = Image(64, 48, s);
    band.Grid.Allocate(64, 48, 16);
    ComputeLinesParallel(band, 16, 31, 2, cancel);
    EXPECT_EQ(band.Grid.WindowFirst(), 16);
    for (int32_t r = 16; r < 32; ++r)
      for (int32_t k = 0; k < 64; ++k) ASSERT_TRUE(SameRecord(band.Grid.Rec(r, k), scalar.Grid.Rec(r, k)));
  }
}

// Cancelling while the workers run: the call returns without finishing the picture (which would
// take seconds: every pixel of the set runs two million steps).
TEST(EngineParallel, CancelStopsRunningWorkers) {
  RenderParams p = Image(64, 48, FormulaSetup{0, 4, 2e6});
  test::FillPattern(p.Grid);
  std::atomic<bool> cancel{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancel = true;
  });
  ComputeLinesParallel(p, 0, 47, 2, cancel);
  stopper.join();
  int untouched = 0;
  for (int32_t r = 0; r < 48; ++r)
    for (int32_t k = 0; k < 64; ++k) untouched += p.Grid.Rec(r, k).Inside == 77;
  EXPECT_GT(untouched, 0);
}

// One step of formula 27 with an exponent near 2^31 costs billions of products when the point lies
// near the unit circle (no repetition to skip), and such an orbit neither converges nor diverges:
// the first pixel alone would take about half an hour. A cancel must stop the walk itself, or an
// ending program would wait for the worker (here: until the test runner's time-out).
TEST(EngineParallel, CancelStopsAHugePowerWalk) {
  RenderParams p = Image(4, 3, FormulaSetup{27, 1e-20, 100, 2147483000.0});
  p.XMin = 0.6;  // the first pixel is 0.6 + 0.8i: |z| = 1, no cycle to skip
  p.XMax = 1.0;
  p.YMin = 0.8;
  p.YMax = 1.0;
  test::FillPattern(p.Grid);
  std::atomic<bool> cancel{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel = true;
  });
  ComputeLinesParallel(p, 0, 2, 1, cancel);  // returns at all only if the walk was abandoned
  stopper.join();
  int untouched = 0;
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t k = 0; k < 4; ++k) untouched += p.Grid.Rec(r, k).Inside == 77;
  EXPECT_GT(untouched, 0);
}

TEST(EngineParallel, CancelAndErrors) {
  std::atomic<bool> cancel{true};
  RenderParams p = Image(16, 12, FormulaSetup{0, 4, 100});
  test::FillPattern(p.Grid);
  ComputeLinesParallel(p, 0, 11, 4, cancel);
  EXPECT_TRUE(test::HoldsPattern(p.Grid));  // cancelled before the first pixel

  cancel = false;
  p.MaxIter = 1e10;
  EXPECT_THROW(ComputeLinesParallel(p, 0, 11, 4, cancel), TavrinError);
  p.MaxIter = 100;
  p.FormulaId = 27;
  p.P1Re = -1e10;
  EXPECT_THROW(ComputeLinesParallel(p, 0, 11, 4, cancel), TavrinError);
  EXPECT_THROW(ComputeLinesParallel(p, 0, 12, 4, cancel), TavrinError);  // 13 lines, window of 12
  EXPECT_TRUE(test::HoldsPattern(p.Grid));
  p.FormulaId = 6;  // no formula: empty records, unless cancelled first
  cancel = true;
  ComputeLinesParallel(p, 0, 11, 4, cancel);
  EXPECT_TRUE(test::HoldsPattern(p.Grid));
  cancel = false;
  ComputeLinesParallel(p, 0, 11, 4, cancel);
  EXPECT_TRUE(test::SameRecord(p.Grid.Rec(11, 15), PixelRecord{}));
}

}  // namespace
}  // namespace tavrin
