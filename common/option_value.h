#pragma once
// A command-line option's whole-number value, checked against the option's range: one rule for
// every program's command line (the Linux hack's options, tavrin-render's).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// A bad argument: one line that names it.
struct OptionError {
  std::string message;
};

// A whole decimal number, an optional minus sign and digits only (no blanks, no plus sign, no
// fraction or exponent); nothing for anything else or for more than 18 digits.
inline std::optional<long long> WholeDecimal(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = text.substr(negative ? 1 : 0);
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  long long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// The value of `option` from `text`, which must be a whole number from `low` to `high`; throws
// OptionError naming the option, the range and the text otherwise.
inline long long WholeOptionValue(const std::string& option, std::string_view text, long long low, long long high) {
  const std::optional<long long> value = WholeDecimal(text);
  if (!value || *value < low || *value > high) {
    throw OptionError{option + ": expected a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                      ", got \"" + std::string(text) + "\""};
  }
  return *value;
}

// A picture size "WxH" (or "WXH"), each side a whole number from 1 to `maxSide`; throws
// OptionError naming the option otherwise.
inline std::array<int32_t, 2> SizeOptionValue(const std::string& option, std::string_view text, long long maxSide) {
  size_t x = text.find('x');
  if (x == std::string_view::npos) x = text.find('X');
  if (x == std::string_view::npos || text.find_first_of("xX", x + 1) != std::string_view::npos) {
    throw OptionError{option + ": expected WxH, got \"" + std::string(text) + "\""};
  }
  return {static_cast<int32_t>(WholeOptionValue(option, text.substr(0, x), 1, maxSide)),
          static_cast<int32_t>(WholeOptionValue(option, text.substr(x + 1), 1, maxSide))};
}

}  // namespace tavrin
