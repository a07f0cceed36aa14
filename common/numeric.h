#pragma once
// The program's numeric conventions, in one place:
// - conversions to 16/32-bit integers round half to even and fail with Overflow outside the range;
// - Floor is the largest integer not above x;
// - Single is a 32-bit float step;
// - the strict parse takes the whole text as a number (blanks around it allowed),
//   the lenient parse takes a leading number and gives 0 when there is none;
// - decimal formatting puts one blank before a number that is not negative.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// Round to the nearest integer, ties to even (no range check). NaN stays NaN.
double RoundHalfEven(double x);

// Round half to even into the target; throws TavrinError(Overflow) outside the range or for NaN.
int16_t ToInt16(double x);
int32_t ToInt32(double x);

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
