#pragma once
// The process's one pseudo-random source: uniform numbers 0 <= r < 1.
// Before it is first seeded it gives a fixed sequence; the show seeds it from the time of day
// (seconds since midnight as a single) where it needs a fresh order. Tests seed it directly.
#include <cstdint>

namespace tavrin {

class RandomSource {
 public:
  RandomSource() { Seed(0x5EED5EEDu); }
  void Seed(uint64_t seed);
  // Seed from the time of day: seconds since midnight, held as a single-precision number.
  void SeedFromTimeOfDay(float secondsSinceMidnight);
  double Next();  // 0 <= r < 1

 private:
  uint64_t state_ = 0;
};

// The process-wide generator.
RandomSource& ProcessRandom();

}  // namespace tavrin
