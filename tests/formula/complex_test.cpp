#include "formula/complex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <bit>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace tavrin {
namespace {

using test::SameBits;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// The power as plainly stated: n - 1 products w <- w * z from w = z, nothing skipped.
Complex PlainPow(Complex z, int64_t n) {
  Complex w = z;
  for (int64_t j = 1; j < n; ++j) {
    const double re = w.Re * z.Re - w.Im * z.Im;
    const double im = w.Re * z.Im + w.Im * z.Re;
    w = {re, im};
  }
  return w;
}

// Equal bits, or both NaN (which NaN comes out of an operation on two NaNs is up to the compiler).
bool SameValue(double a, double b) { return SameBits(a, b) || (std::isnan(a) && std::isnan(b)); }
bool SameValue(Complex a, Complex b) { return SameValue(a.Re, b.Re) && SameValue(a.Im, b.Im); }

TEST(Complex, PowersByRepeatedProducts) {
  struct Case {
    Complex z;
    int32_t n;
    Complex want;
  };
  for (const Case& c : {Case{{2, 0}, 0, {2, 0}}, Case{{2, 0}, 1, {2, 0}}, Case{{2, 0}, -3, {2, 0}},
                        Case{{0, 1}, 2, {-1, 0}}, Case{{0, 1}, 4, {1, 0}}, Case{{1, 1}, 3, {-2, 2}},
                        Case{{2, 0}, 10, {1024, 0}}, Case{{0.5, -0.5}, 2, {0, -0.5}}}) {
    const Complex got = CPow(c.z, c.n);
    EXPECT_EQ(got.Re, c.want.Re) << c.z.Re << "," << c.z.Im << " ^ " << c.n;
    EXPECT_EQ(got.Im, c.want.Im) << c.z.Re << "," << c.z.Im << " ^ " << c.n;
  }
}

TEST(Complex, ProductDifferenceScaleQuotient) {
  const Complex m = CMul({1, 2}, {3, -4});
  EXPECT_EQ(m.Re, 11);
  EXPECT_EQ(m.Im, 2);
  const Complex d = CSub({1, 2}, {3, -4});
  EXPECT_EQ(d.Re, -2);
  EXPECT_EQ(d.Im, 6);
  const Complex s = CScale({1, -2}, 3);
  EXPECT_EQ(s.Re, 3);
  EXPECT_EQ(s.Im, -6);

  struct Case {
    Complex a, b, want;
  };
  for (const Case& c : {Case{{1, 1}, {0, 0}, {0, 0}}, Case{{1, 0}, {0, 1}, {0, -1}}, Case{{11, 2}, {3, -4}, {1, 2}},
                        Case{{1, 1}, {kNaN, 0}, {0, 0}}, Case{{kInf, 1}, {0, 0}, {0, 0}},
                        Case{{1, 1}, {-0.0, 0.0}, {0, 0}}}) {
    const Complex q = CDiv(c.a, c.b);
    EXPECT_EQ(q.Re, c.want.Re) << c.b.Re << "," << c.b.Im;
    EXPECT_EQ(q.Im, c.want.Im) << c.b.Re << "," << c.b.Im;
  }
  // Only a zero or NaN divisor is guarded: an infinite one divides as floating point does.
  const Complex big = CDiv({1, 0}, {kInf, 0});
  EXPECT_TRUE(std::isnan(big.Re));  // inf / inf
}

// The power short-cuts (a walk that returns to its start, and zero/NaN pairs whose cycles are
// skipped) must give exactly the bits of the plain walk.
TEST(Complex, ShortCutsGiveThePlainWalkBitForBit) {
  const Complex zs[] = {{0.5, 0.3},   {-0.7, 0.2},     {1.3, -0.4},  {0, 0},       {-0.0, -0.0},   {-0.0, 0.0},
                        {1e-200, -1e-200}, {-1e-160, 3e-170}, {1e200, 1e200}, {-1e155, 2e150}, {kInf, 0},
                        {0, kInf},    {-kInf, -kInf},  {kNaN, 1},   {0, kNaN},    {1, 0},         {-1, 0},
                        {0, 1},       {0, -1},         {-0.0, 1},   {0.6, 0.8},   {1e-320, 0},    {-0.5, -0.0},
                        {2, -0.0},    {-3, 0.0},       {0.0, -0.25}};
  const int32_t ns[] = {-5, 0, 1, 2, 3, 4, 5, 7, 64, 200, 1000, 1077, 2500, 4099};
  for (const Complex& z : zs) {
    for (int32_t n : ns) {
      const Complex got = CPow(z, n);
      const Complex want = PlainPow(z, n);
      EXPECT_TRUE(SameValue(got, want)) << "(" << z.Re << "," << z.Im << ")^" << n << " gave (" << got.Re << ","
                                        << got.Im << ") not (" << want.Re << "," << want.Im << ")";
    }
  }
}

TEST(Complex, PairEqualsTwoPowers) {
  const Complex zs[] = {{0.5, 0.3}, {1.3, -0.4}, {0, 0}, {kNaN, 1}, {-1, 0}, {0.9, -0.1}};
  const int32_t pairs[][2] = {{3, 2}, {2, 3}, {4, 2}, {1, 0}, {0, -1}, {-7, 5}, {300, 299}, {1500, 1499}, {5, 5}};
  for (const Complex& z : zs) {
    for (const auto& pr : pairs) {
      Complex a, b;
      CPowPair(z, pr[0], pr[1], a, b);
      EXPECT_TRUE(SameValue(a, CPow(z, pr[0]))) << z.Re << "," << z.Im << " " << pr[0];
      EXPECT_TRUE(SameValue(b, CPow(z, pr[1]))) << z.Re << "," << z.Im << " " << pr[1];
    }
  }
}

// With the largest exponent the walk must still end, at the value of the plain walk. The plain
// walk of these points repeats within a few thousand products (zeros and subnormals below the unit
// circle, NaN above it, exact roots of unity on it), so the expected value is found by walking
// until a value comes back and then counting round the cycle.
Complex PlainPowFar(Complex z, int64_t n) {
  std::map<std::pair<uint64_t, uint64_t>, int64_t> seen;  // bits of w -> products done
  std::vector<Complex> walk;
  Complex w = z;
  const int64_t products = n - 1;
  for (int64_t done = 0; done <= products; ++done) {
    const auto key = std::make_pair(std::bit_cast<uint64_t>(w.Re), std::bit_cast<uint64_t>(w.Im));
    if (const auto it = seen.find(key); it != seen.end()) {
      const int64_t first = it->second, period = done - first;
      return walk[static_cast<size_t>(first + (products - done) % period)];
    }
    seen[key] = done;
    walk.push_back(w);
    if (done == products) break;
    w = Complex{w.Re * z.Re - w.Im * z.Im, w.Re * z.Im + w.Im * z.Re};
  }
  return w;
}

TEST(Complex, HugeExponentsEndOnTheirCycle) {
  constexpr int32_t kHuge = 2147483647;
  const Complex zs[] = {{0.5, 0.3}, {-0.4, -0.6}, {0.9, -0.3}, {1.5, 0.2}, {-2, 0.5}, {0, 0},
                        {1, 0},     {-1, 0},      {0, 1},      {0, -1},    {-0.0, 0.5}, {1e-300, 1e-300}};
  for (const Complex& z : zs) {
    const Complex got = CPow(z, kHuge);
    const Complex want = PlainPowFar(z, kHuge);
    EXPECT_TRUE(SameValue(got, want)) << z.Re << "," << z.Im << " gave " << got.Re << "," << got.Im << " not "
                                      << want.Re << "," << want.Im;
    Complex a, b;
    CPowPair(z, kHuge, kHuge - 1, a, b);
    EXPECT_TRUE(SameValue(a, want)) << z.Re << "," << z.Im;
    EXPECT_TRUE(SameValue(b, PlainPowFar(z, kHuge - 1))) << z.Re << "," << z.Im;
  }
}

}  // namespace
}  // namespace tavrin
