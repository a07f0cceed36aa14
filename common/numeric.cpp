/*
 * Turns doubles into range-checked integers, text into doubles and integers into text. The exact
 * conversions share one template that rounds first, then tests the range, and reports failure by
 * throwing. Both parsers measure a number with the same prefix scan and hand strtod only that
 * stretch, so they differ just in what they accept around it and in how they report failure.
 */
#include "common/numeric.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/errors.h"

namespace tavrin {

namespace numeric_detail {

namespace {
template <class T>
T RoundInto(double x, void (*overflow)()) {
  // The range applies to the rounded value: for 16 bits 32767.4 becomes 32767 and passes, while
  // 32767.5 ties to 32768 and overflows.
  const double r = RoundHalfEven(x);
  if (std::isnan(r) || r < static_cast<double>(std::numeric_limits<T>::min()) ||
      r > static_cast<double>(std::numeric_limits<T>::max())) {
    // The callback must throw, because casting NaN or an out-of-range double to an integer is
    // undefined.
    overflow();
  }
  return static_cast<T>(r);
}
}  // namespace

void RaiseOverflow16() { Raise(ErrorKind::Overflow, "overflow (16-bit)"); }
void RaiseOverflow32() { Raise(ErrorKind::Overflow, "overflow (32-bit)"); }
int32_t ToInt32Exact(double x) { return RoundInto<int32_t>(x, RaiseOverflow32); }
int16_t ToInt16Exact(double x) { return RoundInto<int16_t>(x, RaiseOverflow16); }

}  // namespace numeric_detail

double Floor(double x) { return std::floor(x); }

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Length of the number at the start of s (0 when none): [sign] digits [. digits] [e [sign] digits].
size_t NumberPrefix(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // The exponent is scanned with its own index, so "2e+" keeps length 1 and the lenient parse
    // still reads 2.
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++expDigits;
    if (expDigits > 0) i = j;
  }
  return i;
}

double ToDouble(std::string_view s) {
  // A string_view need not end in a null character, which strtod requires.
  const std::string copy(s);
  return std::strtod(copy.c_str(), nullptr);  // digits only reach here; "C" locale number form
}
}  // namespace

std::optional<double> ParseStrict(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  const std::string_view core = text.substr(b, e - b);
  const size_t n = NumberPrefix(core);
  if (n == 0 || n != core.size()) return std::nullopt;
  return ToDouble(core);
}

double ParseLenient(std::string_view text) {
  size_t b = 0;
  while (b < text.size() && IsBlank(text[b])) ++b;
  const std::string_view rest = text.substr(b);
  const size_t n = NumberPrefix(rest);
  if (n == 0) return 0.0;
  return ToDouble(rest.substr(0, n));
}

std::string FormatSigned(long long value) {
  std::string text = std::to_string(value);
  if (value >= 0) text.insert(text.begin(), ' ');
  return text;
}

std::string FormatPlain(long long value) { return std::to_string(value); }

}  // namespace tavrin
