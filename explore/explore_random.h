#pragma once
// Explore's own pseudo-random numbers: a view is found again from its seed alone, so nothing here
// may read the process's shared source (common/random.h), whose state the show moves elsewhere.
#include <cstdint>

namespace tavrin {

// SplitMix64: tiny, every seed is a good seed, and the sequence is the same on every platform.
class ExploreRandom {
 public:
  explicit ExploreRandom(uint64_t seed) : state_(seed) {}
  uint64_t NextBits();
  double Next();                          // 0 <= r < 1
  double Uniform(double low, double high);  // low <= r < high
  int Below(int n);                       // 0 .. n - 1 (0 when n < 1)

 private:
  uint64_t state_;
};

// One bijective scramble of 64 bits (SplitMix64's finaliser).
uint64_t MixBits(uint64_t x);

// The seeds of an endless sequence of views: the same sequence seed gives the same view seeds,
// and the seed of view i depends on i alone, so a sequence can be resumed at any view.
class ExploreSequence {
 public:
  explicit ExploreSequence(uint64_t seed) : seed_(seed) {}
  uint64_t SeedOf(uint64_t index) const { return MixBits(seed_ ^ MixBits(index + 0x9E3779B97F4A7C15ull)); }
  uint64_t NextSeed() { return SeedOf(next_++); }
  uint64_t NextIndex() const { return next_; }

 private:
  uint64_t seed_;
  uint64_t next_ = 0;
};

}  // namespace tavrin
