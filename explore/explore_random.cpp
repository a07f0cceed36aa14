/*
 * Adds a fixed odd constant to a 64-bit state and scrambles the sum into each draw's bits.
 */
#include "explore/explore_random.h"

namespace tavrin {

uint64_t MixBits(uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

uint64_t ExploreRandom::NextBits() {
  state_ += 0x9E3779B97F4A7C15ull;
  return MixBits(state_);
}

// The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53, never 1.
double ExploreRandom::Next() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }

double ExploreRandom::Uniform(double low, double high) { return low + (high - low) * Next(); }

int ExploreRandom::Below(int n) {
  if (n < 1) return 0;
  return static_cast<int>(NextBits() % static_cast<uint64_t>(n));
}

}  // namespace tavrin
