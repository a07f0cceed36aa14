// The program's own sine and cosine against the C library's, over the argument ranges the
// filters meet and beyond: the reduction's two paths (up to 2^20 and past it), tiny and huge
// arguments, both signs, and the values without a sine (NaN, infinities). That every instruction
// set's lanes give the scalar bits is checked through the filters (tests/image/stage_tables_test.cpp).
#include "common/vector_maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <algorithm>
#include <limits>
#include <random>

namespace tavrin {
namespace {

// The distance of `got` from `want` in units of want's last place.
double Ulps(double got, double want) {
  const double ulp = std::nextafter(std::fabs(want), std::numeric_limits<double>::infinity()) - std::fabs(want);
  return std::fabs(got - want) / ulp;
}

uint64_t BitsOf(double v) {
  uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct Range {
  const char* name;
  double low, high;
  bool logarithmic;  // magnitudes spread evenly over the exponents
};

// Where the results may be near zero (x next to a multiple of pi/2, which huge arguments come
// arbitrarily close to in relative terms) the error is bounded in absolute terms instead.
constexpr double kMaxUlps = 2.0;
constexpr double kNearZero = 0x1p-30;
constexpr double kMaxAbsolute = 0x1p-60;

TEST(VectorMaths, SineAndCosineStayWithinTwoUlpsOfTheLibrary) {
  const Range ranges[] = {
      {"tiny", 1e-300, 1e-8, true},          {"up to pi/4", 0, 0.7853981633974483, false},
      {"filter coordinates", 0, 10, false},  {"squares and swirls", 10, 1e4, false},
      {"up to 2^20", 1e4, 0x1p20, true},     {"2^20 to 2^40", 0x1p20, 0x1p40, true},
      {"2^40 to 1e300", 0x1p40, 1e300, true}, {"largest", 1e300, std::numeric_limits<double>::max(), true},
  };
  std::mt19937_64 rng(2026);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const Range& range : ranges) {
    double worstUlps = 0, worstAbsolute = 0;
    for (int i = 0; i < 20000; ++i) {
      const double u = unit(rng);
      double x = range.logarithmic ? std::exp(std::log(range.low) + u * (std::log(range.high) - std::log(range.low)))
                                   : range.low + u * (range.high - range.low);
      if (i % 2 == 1) x = -x;
      double s = 0, c = 0;
      SinCos<ScalarLanes>(x, s, c);
      ASSERT_EQ(BitsOf(s), BitsOf(Sin(x))) << x;  // one reduction, the same bits as alone
      ASSERT_EQ(BitsOf(c), BitsOf(Cos(x))) << x;
      for (const auto& [got, want] : {std::pair{s, std::sin(x)}, std::pair{c, std::cos(x)}}) {
        if (std::fabs(want) >= kNearZero) {
          worstUlps = std::max(worstUlps, Ulps(got, want));
        } else {
          worstAbsolute = std::max(worstAbsolute, std::fabs(got - want));
        }
      }
    }
    std::printf("%-20s worst %.2f ulps, %.3g absolute near zero\n", range.name, worstUlps, worstAbsolute);
    EXPECT_LE(worstUlps, kMaxUlps) << range.name;
    EXPECT_LE(worstAbsolute, kMaxAbsolute) << range.name;
  }
}

TEST(VectorMaths, ExactCasesAndValuesWithoutASine) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double tiny = 1e-200, denormal = std::numeric_limits<double>::denorm_min();
  struct Case {
    double x, sine, cosine;
  };
  const Case cases[] = {
      {0.0, 0.0, 1.0}, {tiny, tiny, 1.0}, {-tiny, -tiny, 1.0}, {denormal, denormal, 1.0},
      {1e22, std::sin(1e22), std::cos(1e22)},  // far past 2^20: the long reduction
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BitsOf(Sin(c.x)), BitsOf(c.sine)) << c.x;
    EXPECT_EQ(BitsOf(Cos(c.x)), BitsOf(c.cosine)) << c.x;
  }
  EXPECT_EQ(BitsOf(Sin(-0.0)), BitsOf(-0.0));  // the sign of zero is kept
  for (const double x : {nan, inf, -inf}) {
    EXPECT_TRUE(std::isnan(Sin(x))) << x;
    EXPECT_TRUE(std::isnan(Cos(x))) << x;
  }
}

}  // namespace
}  // namespace tavrin
