// The oracle's frame, which every formula shares: pixel mapping, the iteration limit, the exit
// test, what is stored, the band window, errors and the priority hooks. (Every other engine is
// compared with the oracle in fast_engine_test.cpp.)
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <tuple>

#include "common/errors.h"
#include "formula/formula_table.h"
#include "tests/support/engine_fixture.h"

namespace tavrin {
namespace {

using namespace test;

TEST(EngineFrame, MapsColumnsAndLinesToPoints) {
  RenderParams p = Image(800, 600, FormulaSetup{}, -2, -1.5, 2, 1.5);
  ComputeLines(p, 0, 0);
  EXPECT_EQ(p.Grid.Rec(0, 0).Xpos, -2);
  EXPECT_EQ(p.Grid.Rec(0, 0).Ypos, -1.5);
  EXPECT_DOUBLE_EQ(p.Grid.Rec(0, 799).Xpos, 1.995);
  EXPECT_EQ(p.Grid.Rec(0, 799).Xpos, ((799.0 * 4.0) / 800.0) + -2.0);  // in that order of operations
  EXPECT_EQ(p.Grid.Rec(0, 400).Xpos, 0);

  // Lines are absolute screen lines, wherever the band starts; the imaginary part grows downwards.
  ComputeLines(p, 597, 599);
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
    double maxIter, bailout;
    int32_t inside;
    double iter, x1;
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
  struct Case {
    const char* what;
    FormulaSetup setup;
    double cx, cy;
    std::tuple<double, int32_t, double, double, double, double> want;  // Iter, Inside, X0, Y0, X1, Y1
  };
  for (const Case& c : {
           Case{"the first step escapes (9 + 3 = 12): Iter 0, Inside 0", {0, 4, 50}, 3, 0, {0, 0, 3, 0, 12, 0}},
           Case{"never escapes: Iter 0 as well, told apart by Inside 1", {0, 4, 50}, 0, 0, {0, 1, 0, 0, 0, 0}},
           Case{"equal to Bailout does not escape: c = -2 stays at 2", {0, 4, 50}, -2, 0, {0, 1, 2, 0, 2, 0}},
           Case{"a negative limit runs no step: the start value in both pairs", {0, 4, -3, 0.25, -0.5}, 1, 1,
                {0, 1, 1.25, 0.5, 1.25, 0.5}},
       }) {
    const PixelRecord r = Pixel(c.setup, c.cx, c.cy);
    EXPECT_EQ(std::tuple(r.Iter, r.Inside, r.X0, r.Y0, r.X1, r.Y1), c.want) << c.what;
    EXPECT_EQ(std::tuple(r.Xpos, r.Ypos), std::tuple(c.cx, c.cy)) << c.what;
  }
}

// Invariants of every record of every formula: limit-reached pairs equal with Iter 0, escape
// counts whole and within the limit, the point as mapped.
TEST(EngineFrame, RecordInvariantsOfEveryFormula) {
  for (const FormulaRow& row : FormulaTable()) {
    const uint8_t f = row.Id;
    // The scenes' parameters where a scene uses the formula.
    FormulaSetup s{f, 4, 40, 0.4, 0.3, 3};
    if (f == 8) s.p1Re = 0.02;
    if (f == 16) s.p1Re = 1, s.p1Im = 0.1;
    if (f == 17) s.p1Re = 0.7, s.p1Im = 0.73;
    if (f == 27) s = FormulaSetup{27, 1e-12, 40, 3, 0, 0};
    if (f == 28) s = FormulaSetup{28, 1e-12, 40, 0, 0, 0};
    RenderParams p = Image(40, 30, s);
    ComputeLines(p, 0, 29);
    int inside = 0, outside = 0;
    for (int32_t r = 0; r < 30; ++r) {
      for (int32_t k = 0; k < 40; ++k) {
        const PixelRecord& rec = p.Grid.Rec(r, k);
        ASSERT_EQ(rec.Xpos, ((k * 4.0) / 40.0) + -2.0) << int(f);
        ASSERT_EQ(rec.Ypos, ((r * 4.0) / 30.0) + -2.0) << int(f);
        ASSERT_TRUE(rec.Inside == 0 || rec.Inside == 1) << int(f);
        (rec.Inside ? inside : outside)++;
        if (f == 8) {
          ASSERT_TRUE(SameBits(rec.X0, rec.X1) && SameBits(rec.Y0, rec.Y1));
          continue;
        }
        if (rec.Inside == 1 || f == 12) {
          ASSERT_TRUE(SameBits(rec.X0, rec.X1) && SameBits(rec.Y0, rec.Y1))
              << int(f) << " " << Describe(rec);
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
    EXPECT_GT(outside, 0) << "formula " << int(f) << " (" << row.Name << ") drew no escaping pixel";
  }
}

TEST(EngineFrame, UnknownFormulaLeavesEmptyRecordsAndNoLinesLeaveThemAlone) {
  const auto empty = [](const PixelRecord& r) { return SameRecord(r, PixelRecord{}); };
  for (uint8_t f : {6, 7, 9, 29, 255}) {
    ASSERT_EQ(FindFormula(f), nullptr);
    for (const bool parallel : {false, true}) {
      RenderParams p = Image(8, 6, FormulaSetup{f});
      FillPattern(p.Grid);
      if (parallel) {
        ComputeLinesWith({EngineKind::Fast, 2}, p, 2, 3);
      } else {
        ComputeLines(p, 2, 3);
      }
      EXPECT_EQ(p.Grid.WindowFirst(), 2);  // moved, so that readers of lines 2..3 stay inside it
      for (int32_t line = 2; line <= 3; ++line)
        for (int32_t x = 0; x < 8; ++x) ASSERT_TRUE(empty(p.Grid.Rec(line, x))) << int(f) << " " << line << "," << x;
      // Rows of the window past the band keep what they held.
      EXPECT_FALSE(empty(p.Grid.Rec(4, 0))) << int(f);
    }
  }
  RenderParams p = Image(8, 6, FormulaSetup{0});
  FillPattern(p.Grid);
  ComputeLines(p, 3, 2);
  EXPECT_TRUE(HoldsPattern(p.Grid));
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
    FillPattern(p.Grid);
    try {
      ComputeLines(p, c.first, c.last);
      ADD_FAILURE() << "no error for formula " << int(c.setup.formula) << " MaxIter " << c.setup.maxIter;
    } catch (const TavrinError& e) {
      EXPECT_EQ(e.kind(), c.kind) << int(c.setup.formula);
    }
    EXPECT_TRUE(HoldsPattern(p.Grid)) << int(c.setup.formula);
    EXPECT_EQ(p.Grid.WindowFirst(), 0);
  }
  // A screen wider than the grid.
  RenderParams p = Image(8, 6, FormulaSetup{0});
  p.ScreenWidth = 9;
  EXPECT_THROW(ComputeLines(p, 0, 0), TavrinError);
  // Formula 27 rounds its exponents only when a step runs: a negative limit raises nothing.
  RenderParams q = Image(4, 3, FormulaSetup{27, 1e-9, -1, 3e9});
  ComputeLines(q, 0, 2);
  EXPECT_EQ(q.Grid.Rec(2, 3).Inside, 1);
  EXPECT_EQ(q.Grid.Rec(2, 3).Xpos, 1);
}

TEST(EngineFrame, BandWindowAndSingleRow) {
  // Full records only for a band of 4 lines on a 20-line screen.
  RenderParams p = Image(6, 20, FormulaSetup{0, 4, 30}, -2, -2, 2, 2, 4);
  RenderParams whole = Image(6, 20, FormulaSetup{0, 4, 30});
  ComputeLines(whole, 0, 19);
  for (int32_t first : {0, 4, 16, 17}) {
    ComputeLines(p, first, std::min(first + 3, 19));
    EXPECT_EQ(p.Grid.WindowFirst(), first);
    EXPECT_EQ(FirstDifference(p.Grid, whole.Grid, first, std::min(first + 3, 19)), "");
  }
  // Single row: every line goes to the window's first row, the last one computed stays.
  RenderParams s = Image(6, 20, FormulaSetup{0, 4, 30}, -2, -2, 2, 2, 4);
  FillPattern(s.Grid);
  ComputeLines(s, 7, 12, true);
  EXPECT_EQ(s.Grid.WindowFirst(), 0);
  for (int32_t k = 0; k < 6; ++k) EXPECT_TRUE(SameRecord(s.Grid.Rec(0, k), whole.Grid.Rec(12, k))) << k;
  EXPECT_EQ(s.Grid.Rec(1, 0).Inside, 77);  // other rows untouched
}

}  // namespace
}  // namespace tavrin
