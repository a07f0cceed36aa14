#include "formula/complex.h"

#include <cstring>

namespace tavrin {

namespace {

// One product of the power walk: w * z, each part rounded to double.
inline Complex MulStep(Complex w, Complex z) {
  return {w.Re * z.Re - w.Im * z.Im, w.Re * z.Im + w.Im * z.Re};
}

// Short-cut. The walk w <- w * z with z fixed is a function of the bits of w alone, so once a
// value of w comes back, everything after it repeats with the same period, and whole periods can
// be skipped without changing a single bit. Formula 27 does not limit its exponent, and its walks
// do end in short cycles: orbits with |z| < 1 sink into the subnormals and zeros of either sign,
// orbits with |z| > 1 overflow to infinity and then NaN, and z = 1, -1, i, -i repeat at once.
// Only exact repetition of the bits is used (Brent's cycle finding: compare each value with a
// checkpoint taken at steps 1, 2, 4, 8, ... after the last one); nothing is assumed about the
// values, so the result is the plain walk's, bit for bit. Points near the unit circle that never
// repeat still cost their n - 1 products.

inline bool SameBits(Complex a, Complex b) {
  uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, &a.Re, 8);
  std::memcpy(&a1, &a.Im, 8);
  std::memcpy(&b0, &b.Re, 8);
  std::memcpy(&b1, &b.Im, 8);
  return a0 == b0 && a1 == b1;
}

// Set by the parallel engine's workers: when it turns true the program is ending and nobody will
// read the result, so a long walk may stop early instead of keeping the process alive.
thread_local const std::atomic<bool>* t_abandon = nullptr;
constexpr uint64_t kAbandonCheckEvery = 4096;

// Applies `steps` products w <- w * z, exactly as the plain loop would.
Complex Advance(Complex w, Complex z, uint64_t steps) {
  Complex checkpoint = w;
  uint64_t sinceCheckpoint = 0;
  uint64_t window = 1;
  for (uint64_t done = 1; done <= steps; ++done) {
    w = MulStep(w, z);
    ++sinceCheckpoint;
    if (SameBits(w, checkpoint)) {
      // The walk repeats with period sinceCheckpoint: only the remainder of the products left
      // changes the value.
      uint64_t rest = (steps - done) % sinceCheckpoint;
      while (rest > 0) {
        w = MulStep(w, z);
        --rest;
      }
      return w;
    }
    if (done % kAbandonCheckEvery == 0 && t_abandon != nullptr && t_abandon->load(std::memory_order_relaxed)) {
      return w;
    }
    if (sinceCheckpoint == window) {
      checkpoint = w;
      sinceCheckpoint = 0;
      window *= 2;
    }
  }
  return w;
}

// Number of products for z^n.
inline uint64_t Products(int32_t n) { return n <= 1 ? 0 : static_cast<uint64_t>(n) - 1; }

}  // namespace

void SetPowerAbandonFlag(const std::atomic<bool>* flag) { t_abandon = flag; }

Complex CPow(Complex z, int32_t n) { return Advance(z, z, Products(n)); }

void CPowPair(Complex z, int32_t n1, int32_t n2, Complex& out1, Complex& out2) {
  const uint64_t a = Products(n1);
  const uint64_t b = Products(n2);
  if (a <= b) {
    out1 = Advance(z, z, a);
    out2 = Advance(out1, z, b - a);
  } else {
    out2 = Advance(z, z, b);
    out1 = Advance(out2, z, a - b);
  }
}

}  // namespace tavrin
