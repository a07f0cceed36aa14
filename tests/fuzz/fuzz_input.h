#pragma once
// A fuzz input in two parts: choices (screen sizes, settings, when a key comes), taken one by one
// from its end, and the rest, which a target hands on whole (a parameter file, an ini text). So a
// seed made from a real file stays that file, and mutating one part leaves the other alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

namespace tavrin::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // A whole number in lo..hi (both included), from as many bytes as the span needs; lo once the
  // input is used up.
  int64_t Range(int64_t lo, int64_t hi) {
    const auto span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
    uint64_t value = 0;
    for (unsigned bits = 0; bits < 64 && (span >> bits) != 0 && size_ > 0; bits += 8) {
      value = (value << 8) | data_[--size_];
    }
    if (span != UINT64_MAX) value %= span + 1;
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + value);
  }
  bool Flag() { return Range(0, 1) == 1; }

  // What is left once the choices are taken.
  std::span<const uint8_t> Rest() const { return {data_, size_}; }
  std::string_view RestText() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  const uint8_t* data_;
  size_t size_;
};

// A property of the program did not hold: says which and stops, as a sanitizer finding would.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "fuzz target: broken: %s\n", what);
  std::abort();
}

}  // namespace tavrin::fuzz
