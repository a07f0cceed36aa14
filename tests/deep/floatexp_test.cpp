// FloatExp far outside a double's exponents, where the deep engine's differences live; the
// values are chosen so that every result is exact.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "deep/floatexp.h"

namespace tavrin::deep {
namespace {

bool Same(const FloatExp& a, double mant, int64_t exp) {
  const FloatExp b(mant, exp);
  return a.Mant == b.Mant && a.Exp == b.Exp;
}

TEST(FloatExp, ArithmeticBeyondADoublesExponents) {
  const FloatExp tiny(1.5, -5000), huge(1.25, 4000);
  EXPECT_TRUE(Same(tiny * huge, 1.875, -1000));
  EXPECT_TRUE(Same(tiny / huge, 1.2, -9000));
  EXPECT_TRUE(Same(tiny + tiny, 3.0, -5000));
  EXPECT_TRUE(Same(tiny + FloatExp(1.0, -5002), 1.75, -5000));  // operands two places apart
  EXPECT_TRUE(Same(tiny - tiny, 0.0, 0));
  EXPECT_TRUE(Same(tiny + huge, 1.25, 4000));  // far apart: the smaller is below the rounding
  EXPECT_TRUE(Same(Sqrt(FloatExp(2.25, -3000)), 1.5, -1500));
  EXPECT_TRUE(Same(Sqrt(FloatExp(0.5, -2999)), 1.0, -1500));  // an odd exponent inside
  EXPECT_TRUE(Same(Twice(tiny), 1.5, -4999));
  EXPECT_TRUE(LessMagnitude(tiny, huge));
  EXPECT_FALSE(LessMagnitude(huge, tiny));
  EXPECT_TRUE(LessMagnitude(FloatExp{}, tiny));
  EXPECT_FALSE(LessMagnitude(tiny, FloatExp{}));
}

TEST(FloatExp, DoublesInAndOut) {
  for (const double v : {1.0, -0.75, 3e-300, 4.9e-324, -1.7e308, 0.0}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(FloatExp(v).ToDouble(), v);
  }
  EXPECT_EQ(FloatExp(1.0, 2000).ToDouble(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(FloatExp(-1.0, -2000).ToDouble(), 0.0);
  EXPECT_TRUE(std::signbit(FloatExp(-1.0, -2000).ToDouble()));
  EXPECT_TRUE(std::isnan(FloatExp(std::nan("")).ToDouble()));
  // A subnormal comes in normalised.
  const FloatExp sub(4.9e-324);
  EXPECT_EQ(sub.Mant, 0.5);
  EXPECT_EQ(sub.Exp, -1073);
}

}  // namespace
}  // namespace tavrin::deep
