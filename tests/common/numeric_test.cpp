/*
 * Pins down how doubles become integers, how text becomes numbers and back, and which exceptions
 * the error-skipping wrapper absorbs. The narrowing conversions are checked twice: first against
 * hand-picked values, then against a slow reference rounding over thousands of points around the
 * ties and range limits. The reference result also decides whether a conversion must return or
 * throw, so an error in it would shift both expectations. The tests share no state and can run in
 * any order.
 */
#include "common/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "common/errors.h"

namespace tavrin {
namespace {

TEST(Numeric, RoundsHalfToEvenIntoRange) {
  struct Case { double in; int32_t out; };
  for (const Case c : {Case{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2},
                       {199.5, 200}, {200.5, 200}, {-3.7, -4}, {2147483647.4, 2147483647}}) {
    EXPECT_EQ(ToInt32(c.in), c.out) << c.in;
  }
  EXPECT_EQ(ToInt16(32767.4), 32767);
  EXPECT_EQ(ToInt16(-32768.5), -32768);  // ties to even stays in range
}

TEST(Numeric, OverflowOutsideTheTarget) {
  // 32767.5 is a tie between 32767 and 32768; the even neighbour is 32768, so it overflows,
  // although -32768.5 is accepted.
  for (double v : {32767.5, 32768.0, -32769.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    try {
      ToInt16(v);
      // Reached only when nothing was thrown; the explicit try is there because the error's kind
      // is checked too.
      ADD_FAILURE() << v;
    } catch (const TavrinError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Overflow);
    }
  }
  EXPECT_THROW(ToInt32(2147483647.5), TavrinError);
  EXPECT_THROW(ToInt32(-2147483649.0), TavrinError);
}

// Rounding half to even the long way: floor, then up past the half, a tie to the even neighbour.
double ReferenceRound(double x) {
  if (!std::isfinite(x)) return x;
  // For -2.5 the floor is -3 and the difference 0.5; -3 is odd, so the result is -2. For -0.5 the
  // sum -1 + 1 gives +0.0, while -0.0 passes through with its sign kept.
  double r = std::floor(x);
  const double diff = x - r;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  return r;
}

// The conversions take the processor's rounding in the common case; they must agree with the
// long way everywhere, bit for bit, and raise Overflow exactly where it leaves the range.
TEST(Numeric, FastRoundingAgreesWithTheLongWay) {
  std::vector<double> values = {0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 0.7, -0.7, 1e-300, -1e-300,
                                4503599627370495.5, -4503599627370495.5, 4503599627370496.0, 9007199254740993.0,
                                2147483646.5, 2147483647.0, 2147483647.4999998, 2147483647.5, 2147483648.0,
                                -2147483647.5, -2147483648.0, -2147483648.4999998, -2147483648.5,
                                -2147483648.5000005, -2147483649.0, 32766.5, 32767.5, -32768.5, -32769.5,
                                1e300, -1e300, std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), std::nan("")};
  // Every half from -1000 to 1000 with its closest doubles on either side: 2.5 goes to 2, but the
  // next double above it goes to 3.
  for (int k = -2000; k <= 2000; ++k) {
    values.push_back(k / 2.0);
    values.push_back(std::nextafter(k / 2.0, 1e9));
    values.push_back(std::nextafter(k / 2.0, -1e9));
  }
  for (const double x : values) {
    const double expected = ReferenceRound(x);
    const double got = RoundHalfEven(x);
    if (std::isnan(x)) {
      EXPECT_TRUE(std::isnan(got));
    } else {
      // The sign is compared separately because 0.0 == -0.0 holds.
      EXPECT_EQ(std::signbit(got), std::signbit(expected)) << x;
      EXPECT_EQ(got, expected) << x;
    }
    // The range is tested on the rounded value, not on x, so -2147483648.5 fits. NaN fails both
    // comparisons and so lands in the throwing branch.
    const bool fits32 = expected >= -2147483648.0 && expected <= 2147483647.0;
    const bool fits16 = expected >= -32768.0 && expected <= 32767.0;
    if (fits32) {
      EXPECT_EQ(ToInt32(x), static_cast<int32_t>(expected)) << x;
    } else {
      EXPECT_THROW(ToInt32(x), TavrinError) << x;
    }
    if (fits16) {
      EXPECT_EQ(ToInt16(x), static_cast<int16_t>(expected)) << x;
    } else {
      EXPECT_THROW(ToInt16(x), TavrinError) << x;
    }
  }
}

TEST(Numeric, FloorGoesDown) {
  EXPECT_EQ(Floor(2.9), 2.0);
  EXPECT_EQ(Floor(-0.5), -1.0);
  EXPECT_EQ(Floor(-3.0), -3.0);
}

TEST(Numeric, StrictParseTakesTheWholeText) {
  struct Case { const char* text; bool ok; double value; };
  for (const Case c : {Case{"3", true, 3}, {" 3 ", true, 3}, {"\t-0.5", true, -0.5}, {"3.9", true, 3.9},
                       {"+7", true, 7}, {".5", true, 0.5}, {"5.", true, 5}, {"1e3", true, 1000},
                       {"", false, 0}, {"   ", false, 0}, {"abc", false, 0}, {"3x", false, 0},
                       {"1 2", false, 0}, {"-", false, 0}, {"e5", false, 0}}) {
    const auto v = ParseStrict(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << '"' << c.text << '"';
    // Rejected texts carry a placeholder 0 that is not compared; testing v as well avoids reading
    // an empty optional after a failed expectation.
    if (c.ok && v) {
      EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
  }
}

TEST(Numeric, LenientParseTakesTheLeadingNumber) {
  struct Case { const char* text; double value; };
  // Text without a leading number gives 0, the same as a real zero, and the incomplete exponent in
  // "12e" is dropped.
  for (const Case c : {Case{"1234", 1234}, {" 1234", 1234}, {"1234abc", 1234}, {"abc", 0}, {"", 0},
                       {"-12.5x", -12.5}, {":1234", 0}, {"12e", 12}}) {
    EXPECT_DOUBLE_EQ(ParseLenient(c.text), c.value) << c.text;
  }
}

TEST(Numeric, SignedFormatLeavesRoomForTheSign) {
  EXPECT_EQ(FormatSigned(10), " 10");
  EXPECT_EQ(FormatSigned(0), " 0");
  EXPECT_EQ(FormatSigned(-5), "-5");
  EXPECT_EQ(FormatPlain(10), "10");
}

TEST(Numeric, SkipOnErrorSwallowsRunTimeErrorsOnly) {
  int after = 0;
  // False means an error was swallowed, true that the callable ran to its end.
  EXPECT_FALSE(SkipOnError([] { Raise(ErrorKind::Overflow, "x"); }));
  EXPECT_FALSE(SkipOnError([] { throw std::bad_alloc(); }));
  EXPECT_FALSE(SkipOnError([] { std::vector<int>().at(3); }));  // any standard-library error
  EXPECT_TRUE(SkipOnError([&] { after = 1; }));
  EXPECT_EQ(after, 1);
  struct Ended {};  // not an error: the headless host's "the program ended here"
  EXPECT_THROW(SkipOnError([] { throw Ended{}; }), Ended);
}

}  // namespace
}  // namespace tavrin
