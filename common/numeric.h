#pragma once
// The program's numeric conventions, in one place:
// - conversions to 16/32-bit integers round half to even and fail with Overflow outside the range;
// - Floor is the largest integer not above x;
// - Single is a 32-bit float step;
// - the strict parse takes the whole text as a number (blanks around it allowed),
//   the lenient parse takes a leading number and gives 0 when there is none;
// - decimal formatting puts one blank before a number that is not negative.
//
// The conversions sit in the colouring's and colour cycling's per-pixel loops, so they are inline
// and take one instruction in the common case: the processor's own conversion rounds half to even
// (the default rounding mode, which nothing in the program changes). Only a value at or beyond
// the edge of the 32-bit range, or NaN, goes the long way, to the exact check and the error.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define TAVRIN_NUMERIC_SSE2 1
#endif

namespace tavrin {

// Round to the nearest integer, ties to even (no range check). NaN and infinities stay as they
// are; a value rounding to zero gives +0 unless it was -0 itself.
inline double RoundHalfEven(double x) {
  // Below 2^52 the sum's rounding is the rounding to a whole number, ties to even; from 2^52 on
  // every double is whole already.
  constexpr double kTwo52 = 4503599627370496.0;
  const double magnitude = std::fabs(x);
  if (!(magnitude < kTwo52)) return x;  // whole, infinite or NaN
  const double r = std::copysign((magnitude + kTwo52) - kTwo52, x);
  if (r == 0.0) return x == 0.0 ? x : 0.0;
  return r;
}

namespace numeric_detail {
// The exact conversion with its range check; throws TavrinError(Overflow).
[[noreturn]] void RaiseOverflow16();
[[noreturn]] void RaiseOverflow32();
int32_t ToInt32Exact(double x);
int16_t ToInt16Exact(double x);
}  // namespace numeric_detail

// Round half to even into the target; throws TavrinError(Overflow) outside the range or for NaN.
inline int32_t ToInt32(double x) {
#if defined(TAVRIN_NUMERIC_SSE2)
  // Out of range and NaN give the "indefinite" value INT32_MIN, as does -2^31 itself.
  const int32_t i = _mm_cvtsd_si32(_mm_set_sd(x));
  if (i != INT32_MIN) return i;
  return numeric_detail::ToInt32Exact(x);
#else
  return numeric_detail::ToInt32Exact(x);
#endif
}

inline int16_t ToInt16(double x) {
#if defined(TAVRIN_NUMERIC_SSE2)
  const int32_t i = _mm_cvtsd_si32(_mm_set_sd(x));
  if (i >= INT16_MIN && i <= INT16_MAX) return static_cast<int16_t>(i);
  if (i != INT32_MIN) numeric_detail::RaiseOverflow16();
  return numeric_detail::ToInt16Exact(x);
#else
  return numeric_detail::ToInt16Exact(x);
#endif
}

// Largest whole number not above x, as a double.
double Floor(double x);

// One single-precision step.
inline float ToSingle(double x) { return static_cast<float>(x); }

// Strict: the whole text must be a number, blanks (space, tab) around it allowed.
// Accepts an optional sign, digits with an optional decimal point, and an optional exponent.
std::optional<double> ParseStrict(std::string_view text);

// Lenient: skip leading blanks, read the longest leading number; text without one gives 0.
double ParseLenient(std::string_view text);

// Decimal text of an integer with the sign position: " 5", "-5", " 0".
std::string FormatSigned(long long value);

// Plain decimal text, no blanks: "5", "-5".
std::string FormatPlain(long long value);

}  // namespace tavrin
