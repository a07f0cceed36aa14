/*
 * Produces a repeatable sequence from one 64-bit state, which seeding replaces and each draw
 * advances.
 */
#include "common/random.h"

#include <cstring>

namespace tavrin {

void RandomSource::Seed(uint64_t seed) { state_ = seed; }

void RandomSource::SeedFromTimeOfDay(float secondsSinceMidnight) {
  uint32_t bits = 0;
  // Copies the float's bit pattern, not its rounded value, so times within the same second can
  // give different seeds.
  std::memcpy(&bits, &secondsSinceMidnight, sizeof bits);
  Seed(0x9E3779B97F4A7C15ull ^ bits);
}

double RandomSource::Next() {
  // splitmix64; the top 53 bits make a double in [0, 1).
  state_ += 0x9E3779B97F4A7C15ull;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

RandomSource& ProcessRandom() {
  static RandomSource source;
  return source;
}

}  // namespace tavrin
