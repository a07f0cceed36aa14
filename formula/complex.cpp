#include "formula/complex.h"

#include <cstring>

namespace tavrin {

namespace {

// One product of the power walk: w * z, each part rounded to double.
inline Complex MulStep(Complex w, Complex z) {
  return {w.Re * z.Re - w.Im * z.Im, w.Re * z.Im + w.Im * z.Re};
}

inline bool SameBits(Complex a, Complex b) {
  uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, &a.Re, 8);
  std::memcpy(&a1, &a.Im, 8);
  std::memcpy(&b0, &b.Re, 8);
  std::memcpy(&b1, &b.Im, 8);
  return a0 == b0 && a1 == b1;
}

// Zero (of either sign) or NaN.
inline bool ZeroOrNaN(double x) { return x == 0 || x != x; }

// Short-cuts. The walk w <- w * z with z fixed is a function of the bits of w alone, so once a
// value of w comes back, everything after it repeats with the same period, and whole periods can
// be skipped without changing a single bit. Two cases make huge exponents (formula 27 does not
// limit its exponent) cheap where they can be:
//  - w returns to the value it started from (z = 1, -1, i, -i exactly);
//  - w has become a pair of zeros and NaNs: a product of a zero with a finite number is a zero and
//    anything with a NaN is a NaN, so from there w only runs through a few sign patterns of zero
//    and a few NaNs, and soon repeats. Orbits with |z| != 1 end there after some hundreds or
//    thousands of products (underflow, or overflow to infinity and then NaN).
// Only bit-for-bit repetition is used; nothing is assumed about the values.

// Walks `steps` products from a zero/NaN pair, watching for a repeated value.
Complex SettleTail(Complex w, Complex z, uint64_t steps) {
  constexpr int kHistory = 32;
  Complex seen[kHistory];
  int count = 0;
  seen[count++] = w;
  while (steps > 0) {
    w = MulStep(w, z);
    --steps;
    for (int j = 0; j < count; ++j) {
      if (SameBits(seen[j], w)) {
        // w is seen[j] again; from here the walk cycles through seen[j..count-1].
        const uint64_t period = static_cast<uint64_t>(count - j);
        return seen[j + static_cast<int>(steps % period)];
      }
    }
    if (count == kHistory) break;  // no short cycle: finish plainly below
    seen[count++] = w;
  }
  while (steps > 0) {
    w = MulStep(w, z);
    --steps;
  }
  return w;
}

// Applies `steps` products w <- w * z, exactly as the plain loop would.
Complex Advance(Complex w, Complex z, uint64_t steps) {
  const Complex start = w;
  uint64_t done = 0;
  while (done < steps) {
    w = MulStep(w, z);
    ++done;
    if (ZeroOrNaN(w.Re) && ZeroOrNaN(w.Im)) return SettleTail(w, z, steps - done);
    if (SameBits(w, start)) {
      // Period `done`: the value after the remaining products is the one reached after
      // (remaining mod done) products from the start.
      uint64_t rest = (steps - done) % done;
      while (rest > 0) {
        w = MulStep(w, z);
        --rest;
      }
      return w;
    }
  }
  return w;
}

// Number of products for z^n.
inline uint64_t Products(int32_t n) { return n <= 1 ? 0 : static_cast<uint64_t>(n) - 1; }

}  // namespace

Complex CPow(Complex z, int32_t n) { return Advance(z, z, Products(n)); }

double CPowRe(double re, double im, int32_t n) { return CPow({re, im}, n).Re; }

double CPowIm(double re, double im, int32_t n) { return CPow({re, im}, n).Im; }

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
