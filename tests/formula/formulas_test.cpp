// The formulas one by one: start values, steps, exit tests and the record variants, mostly on
// orbits whose values are exact in binary so that the expected numbers can be written down.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <tuple>

#include "common/errors.h"
#include "formula/complex.h"
#include "tests/support/engine_fixture.h"

namespace tavrin {
namespace {

using namespace test;

constexpr double kInf = std::numeric_limits<double>::infinity();

// One pixel, what its record must hold.
struct Expect {
  const char* what;
  FormulaSetup setup;
  double cx, cy;
  double iter;
  int32_t inside;
  double x0, y0, x1, y1;
};

void Check(const Expect& e) {
  const PixelRecord r = Pixel(e.setup, e.cx, e.cy);
  const std::string at = std::string(e.what) + " (formula " + std::to_string(e.setup.formula) + "): got " +
                         Describe(r);
  EXPECT_EQ(std::tuple(r.Iter, r.Inside, r.X0, r.Y0, r.X1, r.Y1, r.Xpos, r.Ypos),
            std::tuple(e.iter, e.inside, e.x0, e.y0, e.x1, e.y1, e.cx, e.cy))
      << at;
}

// A Bailout below 0 makes the first step escape: the record shows that one step.
constexpr double kFirstStep = -1;

TEST(Formulas, Polynomial) {
  const Expect cases[] = {
      {"z^2+c stays at 2, equal to Bailout", {0, 4, 50}, -2, 0, 0, 1, 2, 0, 2, 0},
      {"z^2+c: 1 -> 2 -> 5, second step escapes", {0, 4, 50}, 1, 0, 1, 0, 2, 0, 5, 0},
      {"z^2+c starts at c + P1", {0, kFirstStep, 5, 0.5, -0.25}, 0.5, 0.5, 0, 0, 1, 0.25, 1.4375, 1},
      {"z^n+c with n = 2 as z^2+c", {1, 4, 50, 0, 0, 2}, 1, 0, 1, 0, 2, 0, 5, 0},
      {"z^n+c with P2Re 0.5 uses n = 1: 1 -> 2 -> 3", {1, 4, 50, 0, 0, 0.5}, 1, 0, 1, 0, 2, 0, 3, 0},
      {"z^n+c with P2Re 250 uses n = 1", {1, 4, 50, 0, 0, 250}, 1, 0, 1, 0, 2, 0, 3, 0},
      {"z^n+c with P2Re NaN uses n = 1", {1, 4, 50, 0, 0, std::nan("")}, 1, 0, 1, 0, 2, 0, 3, 0},
      {"z^n+c with P2Re 2.5 rounds to n = 2", {1, 4, 50, 0, 0, 2.5}, 1, 0, 1, 0, 2, 0, 5, 0},
      {"z^n+c with P2Re 1.5 rounds to n = 2", {1, 4, 50, 0, 0, 1.5}, 1, 0, 1, 0, 2, 0, 5, 0},
      {"z^n+c with n = 3: 1 -> 2 -> 9", {1, 4, 50, 0, 0, 3}, 1, 0, 1, 0, 2, 0, 9, 0},
      {"z^2+P1 from 0.5 never escapes", {2, 4, 200}, 0.5, 0, 0, 1, 0, 0, 0, 0},
      {"z^2+P1 adds P1, starts at c", {2, kFirstStep, 5, 0.25, -1}, 0.5, 1, 0, 0, 0.5, 1, -0.5, 0},
      {"z^n+P1 with n = 3", {3, kFirstStep, 5, 0.25, 0, 3}, 1, 1, 0, 0, 1, 1, -1.75, 2},
      {"z^3+c: 1 -> 2 -> 9", {4, 4, 50}, 1, 0, 1, 0, 2, 0, 9, 0},
      {"z^3+c: two steps from 0.5+0.5i", {4, 100, 1}, 0.5, 0.5, 0, 1, 0.09375, 0.21875, 0.09375, 0.21875},
      {"z^4+c: 1 -> 2 -> 17", {5, 4, 50}, 1, 0, 1, 0, 2, 0, 17, 0},
      {"z^4+c: two steps from 0.5+0.5i", {5, 100, 1}, 0.5, 0.5, 0, 1, 0.47265625, 0.40625, 0.47265625, 0.40625},
      {"spider from 0 stays at 0", {24, 4, 100}, 0, 0, 0, 1, 0, 0, 0, 0},
      {"spider: 1 -> 2 -> 6.5 (C becomes 2.5)", {24, 4, 50}, 1, 0, 1, 0, 2, 0, 6.5, 0},
  };
  for (const Expect& e : cases) Check(e);
}

TEST(Formulas, FoldOfFormula15) {
  // P1 = (0, 0.3): a real part below 0 is lifted by 0.3 and, if that takes it above 0, brought
  // back; one above 0 comes down by 0.3; 0 itself stays. X0 holds the value that was squared.
  const FormulaSetup s{15, kFirstStep, 5, 0, 0.3};
  const double liftedBack = (-0.2 + 0.3) - 0.3;
  // c.Im = -0.3 puts the start on the real axis; Y1 = 2 X0 0 + c.Im.
  Check({"lifted and brought back", s, -0.2, -0.3, 0, 0, liftedBack, 0, liftedBack * liftedBack + -0.2, -0.3});
  EXPECT_NEAR(liftedBack, -0.2, 1e-15);
  Check({"lowered", s, 0.5, -0.3, 0, 0, 0.5 - 0.3, 0, (0.5 - 0.3) * (0.5 - 0.3) + 0.5, -0.3});
  Check({"below, lifted but still below", s, -0.5, -0.3, 0, 0, -0.5 + 0.3, 0, (-0.5 + 0.3) * (-0.5 + 0.3) + -0.5,
         -0.3});
  Check({"equal to P1Re stays", s, 0, -0.3, 0, 0, 0, 0, 0, -0.3});
  // At the limit the record holds the last (unfolded) value in both pairs.
  const PixelRecord r = Pixel({15, 100, 0, 0, 0.3}, 0.5, -0.3);
  EXPECT_EQ(r.Inside, 1);
  EXPECT_EQ(r.X0, (0.5 - 0.3) * (0.5 - 0.3) + 0.5);
  EXPECT_EQ(r.X1, r.X0);
}

TEST(Formulas, RingAccumulatorOfFormula8) {
  // R = 0.2 for P1Re -1; at c = 0 the orbit stays at 0, inside the ring from the second step on:
  // S = 1, 2, 1 + sqrt(2) after four steps.
  PixelRecord r = Pixel({8, 4, 4, -1}, 0, 0);
  EXPECT_EQ(r.Inside, 0);
  EXPECT_EQ(r.Iter, 5 * std::sqrt(1 + std::sqrt(2.0)));
  EXPECT_EQ(r.X0, 0);
  EXPECT_EQ(r.X1, 0);
  // The count runs against MaxIter itself: 4.5 takes four steps too, 0.5 takes none.
  EXPECT_EQ(Pixel({8, 4, 4.5, -1}, 0, 0).Iter, r.Iter);
  r = Pixel({8, 4, 0.5, -1}, 0.25, 0.5);
  EXPECT_EQ(r.Inside, 1);
  EXPECT_EQ(r.Iter, 0);
  EXPECT_EQ(r.X0, 0.25);
  EXPECT_EQ(r.Y1, 0.5);

  // Escaping without touching the ring is stored with Inside 1, and the final z in both pairs.
  r = Pixel({8, 4, 50, 0.02}, 3, 0);
  EXPECT_EQ(r.Inside, 1);
  EXPECT_EQ(r.Iter, 0);
  EXPECT_EQ(r.X0, 12);
  EXPECT_EQ(r.X1, 12);

  // The step that crosses Bailout still counts when it lies in the ring (c = 0.1, Bailout 0.111:
  // the first step, 0.11, does not count; the second, 0.1121, counts and leaves).
  r = Pixel({8, 0.111, 50, -1}, 0.1, 0);
  const double z1 = 0.1 * 0.1 + 0.1;
  const double z2 = z1 * z1 + 0.1;
  const double m = std::sqrt(z2 * z2 + 0.0);
  const double s = (1 - std::fabs(m - 0.1) / 0.2) + std::sqrt(0.0);
  EXPECT_EQ(r.Inside, 0);
  EXPECT_EQ(r.Iter, 5 * std::sqrt(s));
  EXPECT_EQ(r.X1, z2);

  // The ring radius: P1Re 0, below 0 or NaN all mean 0.2; P1Im plays no part.
  const PixelRecord ref = Pixel({8, 4, 30, 0.2}, 0.1, 0.05);
  for (double p1 : {0.0, -1.0, std::nan("")}) {
    EXPECT_TRUE(SameRecord(Pixel({8, 4, 30, p1, 7}, 0.1, 0.05), ref)) << p1;
  }
  EXPECT_NE(Pixel({8, 4, 30, 0.5}, 0.1, 0.05).Iter, ref.Iter);
}

TEST(Formulas, BarnsleyShiftsAndRecords) {
  const Expect cases[] = {
      // 12: start c + P1, u = X0 - 1 or X0 + 1, z1 = (u + i Y0) c; both pairs hold z1.
      {"12: real part 0 uses u = -1", {12, kFirstStep, 5, -0.5, 0}, 0.5, 0.5, 0, 0, -0.75, -0.25, -0.75, -0.25},
      {"12: positive real part", {12, kFirstStep, 5}, 2, 1, 0, 0, 1, 3, 1, 3},
      {"12: negative real part", {12, kFirstStep, 5}, -2, 1, 0, 0, 1, -3, 1, -3},
      // 16: start c, z1 = shifted z times P1; X0 holds the shifted value.
      {"16: real part 0 goes to -1", {16, kFirstStep, 5, 1, 0.1}, 0, 0.5, 0, 0, -1, 0.5, -1.05, 0.4},
      {"16: positive real part", {16, kFirstStep, 5, 2, 0}, 3, 1, 0, 0, 2, 1, 4, 2},
      // 17: the side of the line decides; t = 0 moves by -1.
      {"17: t exactly 0", {17, kFirstStep, 5, 1, 1}, 0.5, -0.5, 0, 0, -0.5, -0.5, 0, -1},
      {"17: t negative", {17, kFirstStep, 5, 1, 1}, -0.5, -0.5, 0, 0, 0.5, -0.5, 1, 0},
      // 18: X0 > 0 without P1, otherwise with it; X0 holds z before the step.
      {"18: positive real part", {18, kFirstStep, 5, 2, 3}, 0.5, 0.5, 0, 0, 0.5, 0.5, -1, 0.5},
      {"18: negative real part", {18, kFirstStep, 5, 2, 3}, -0.5, 0.5, 0, 0, -0.5, 0.5, -2, -2},
  };
  for (const Expect& e : cases) Check(e);
  // 18 takes the branch with P1 when X0 is exactly 0: visible with an infinite P1 (inf * 0 = NaN).
  EXPECT_TRUE(std::isnan(Pixel({18, kFirstStep, 5, kInf, 0}, 0, 0.5).X1));
  EXPECT_FALSE(std::isnan(Pixel({18, kFirstStep, 5, kInf, 0}, 1e-300, 0.5).X1));
  // 12 keeps z1 in both pairs at the limit as well.
  const PixelRecord r = Pixel({12, 4, 30}, 0.3, 0.2);
  EXPECT_EQ(r.Inside, 1);
  EXPECT_EQ(r.X0, r.X1);
  EXPECT_EQ(r.Y0, r.Y1);
}

TEST(Formulas, ShiftedCubeOfFormula23) {
  // From c = 0 the real part 0 is shifted to +1; (1)^3 + 0 = 1 and |z1|^2 = 1 equals Bailout 1,
  // which escapes for this formula alone.
  Check({"shift of 0 to +1, equality escapes", {23, 1, 5}, 0, 0, 0, 0, 1, 0, 1, 0});
  // Just above: 0 -> 1 -> 0 -> 1 ... never escapes.
  EXPECT_EQ(Pixel({23, 1.0000001, 5}, 0, 0).Inside, 1);
  // The cube is CPow of the shifted value, the constant a blend of 4/5 P1 and 1/5 c.
  const double cx = 0.3, cy = 0.7, pr = 0.1, pi = -0.2;
  double x = cx, y = cy;
  for (int step = 0; step < 4; ++step) {
    x = x > 0 ? x - 1 : x + 1;
    const Complex cube = CPow({x, y}, 3);
    x = cube.Re + (pr * 4 + cx) / 5;
    y = cube.Im + (pi * 4 + cy) / 5;
  }
  const PixelRecord r = Pixel({23, 1e6, 3, pr, pi}, cx, cy);  // limit 3: four steps
  EXPECT_EQ(r.Inside, 1);
  EXPECT_EQ(r.X1, x);
  EXPECT_EQ(r.Y1, y);
}

TEST(Formulas, MapsOfFormulas25And26) {
  const Expect cases[] = {
      {"25: 0.5 -> 0 and stays", {25, 4, 100}, 0, 0, 0, 1, 0, 0, 0, 0},
      {"25: c = -2: 0.5 -> -0.5 -> 1.5, escapes Bailout 2", {25, 2, 100}, -2, 0, 1, 0, -0.5, 0, 1.5, 0},
      {"25: starts at 0.5 + P1", {25, kFirstStep, 5, 0.5, 0}, 2, 0, 0, 0, 1, 0, 0, 0},
      {"26: (0.25,0.25) -> (0.5,0.5) -> (1,1) -> (2,1)", {26, 4, 100}, 0.25, 0.25, 2, 0, 1, 1, 2, 1},
      {"26: Y0 above 0.5", {26, kFirstStep, 5}, 0.25, 0.75, 0, 0, 0.25, 0.75, 0.5, 0.5},
      {"26: X0 above 0.5", {26, kFirstStep, 5}, 0.75, 0.25, 0, 0, 0.75, 0.25, 0.5, 0.5},
  };
  for (const Expect& e : cases) Check(e);
}

TEST(Formulas, NewtonOfFormula27) {
  const Expect cases[] = {
      {"a root of z^3 + 1: step length 0", {27, 1e-20, 700, 3}, -1, 0, 0, 0, -1, 0, -1, 0},
      {"the origin: divisor 0 gives 0", {27, 1e-20, 700, 3}, 0, 0, 0, 0, 0, 0, 0, 0},
      // Limit 0: one step, then the limit; both pairs hold z1.
      {"P1Re 1: z1 = -1/z", {27, 1e-20, 0, 1}, 2, 0, 0, 1, -0.5, 0, -0.5, 0},
      {"P1Re 3.5: n = 4, m = 2", {27, 1e-20, 0, 3.5}, 2, 0, 0, 1, 1.9375, 0, 1.9375, 0},
      {"P1Re 3: (2 * 8 - 1) / (3 * 4)", {27, 1e-20, 0, 3}, 2, 0, 0, 1, 1.25, 0, 1.25, 0},
      {"step length 0.5625 below Bailout 0.6", {27, 0.6, 700, 3}, 2, 0, 0, 0, 2, 0, 1.25, 0},
      {"step length equal to Bailout goes on", {27, 0.5625, 0, 3}, 2, 0, 0, 1, 1.25, 0, 1.25, 0},
      {"then 0.3969 below Bailout 0.5", {27, 0.5, 700, 3}, 2, 0, 1, 0, 1.25, 0, 0.62, 0},
  };
  for (const Expect& e : cases) Check(e);

  // Diverged (step above 1e20) is stored like converged: Inside 0.
  PixelRecord r = Pixel({27, 1e-20, 700, 3}, 1e-8, 0);
  EXPECT_EQ(r.Inside, 0);
  EXPECT_EQ(r.Iter, 0);
  EXPECT_LT(r.X1, -1e15);
  // Neither test within the limit: Inside 1, pairs equal.
  r = Pixel({27, 1e-20, 1, 3}, 2, 0);
  EXPECT_EQ(r.Inside, 1);
  EXPECT_EQ(r.X0, r.X1);
  // A converging orbit ends near a root of z^3 + 1 with a count above 0.
  r = Pixel({27, 1e-20, 700, 3}, 0.4, 0.9);
  EXPECT_EQ(r.Inside, 0);
  EXPECT_GT(r.Iter, 0);
  EXPECT_NEAR(r.X1, 0.5, 1e-9);
  EXPECT_NEAR(r.Y1, std::sqrt(0.75), 1e-9);

  // A huge exponent still ends: z = 2 overflows to NaN (quotient 0), then 0 converges at once;
  // below the unit circle the powers sink to 0 the same way.
  for (double cx : {2.0, -1.75, 0.25}) {
    r = Pixel({27, 1e-20, 700, 2e9}, cx, 0.125);
    EXPECT_EQ(r.Inside, 0) << cx;
    EXPECT_EQ(r.Iter, 1) << cx;
    EXPECT_EQ(r.X1, 0) << cx;
    EXPECT_EQ(r.Y1, 0) << cx;
  }
}

TEST(Formulas, NewtonOfFormula28DrawsBasins) {
  // Start at the pixel's point: near each cube root of 1 the orbit settles on that root.
  const double h = std::sqrt(0.75);
  struct Near {
    double cx, cy, rootRe, rootIm;
  };
  for (const Near& n : {Near{1.1, 0.05, 1, 0}, Near{-0.6, 0.9, -0.5, h}, Near{-0.45, -0.8, -0.5, -h}}) {
    const PixelRecord r = Pixel({28, 1e-24, 100}, n.cx, n.cy);
    EXPECT_EQ(r.Inside, 0);
    EXPECT_NEAR(r.X1, n.rootRe, 1e-9);
    EXPECT_NEAR(r.Y1, n.rootIm, 1e-9);
  }
  // Over an image the counts differ from pixel to pixel, and P1 shifts every step.
  RenderParams p = Image(48, 36, {28, 1e-12, 60});
  ComputeLines(p, 0, 35);
  std::set<double> counts;
  std::set<long> roots;
  for (int32_t r = 0; r < 36; ++r)
    for (int32_t k = 0; k < 48; ++k) {
      counts.insert(p.Grid.Rec(r, k).Iter);
      if (p.Grid.Rec(r, k).Inside == 0) roots.insert(std::lround(p.Grid.Rec(r, k).Y1 * 4));
    }
  EXPECT_GT(counts.size(), 5u);
  EXPECT_GE(roots.size(), 3u);  // three basins (and the origin's 0)
  EXPECT_FALSE(SameRecord(Pixel({28, 1e-12, 60, 0.1, 0}, 0.7, 0.3), Pixel({28, 1e-12, 60}, 0.7, 0.3)));
}

// Formula 1 with exponent 2 computes formula 0's orbits, image for image.
TEST(Formulas, GeneralPowerMatchesTheSquare) {
  RenderParams square = Image(32, 24, {0, 4, 60, 0.1, -0.05});
  RenderParams power = Image(32, 24, {1, 4, 60, 0.1, -0.05, 2});
  ComputeLines(square, 0, 23);
  ComputeLines(power, 0, 23);
  for (int32_t r = 0; r < 24; ++r)
    for (int32_t k = 0; k < 32; ++k) ASSERT_TRUE(SameRecord(square.Grid.Rec(r, k), power.Grid.Rec(r, k)));
}

}  // namespace
}  // namespace tavrin
