#pragma once
// Complex arithmetic for the formulas whose steps are not written out in real arithmetic.
//
// Powers are repeated multiplication, rounded to double after every product, never logarithms or
// trigonometry: the pictures depend on those exact bits. An exponent of 1 or less returns z itself
// (z^0 and negative powers give z, not 1 or a reciprocal).
#include <atomic>
#include <cstdint>

namespace tavrin {

struct Complex {
  double Re = 0;
  double Im = 0;
};

// z^n by n - 1 multiplications w <- w * z starting from w = z.
Complex CPow(Complex z, int32_t n);

// CPow(z, n1) and CPow(z, n2) together: both are points of the same sequence of products, so one
// walk gives both, bit for bit as two separate calls would.
void CPowPair(Complex z, int32_t n1, int32_t n2, Complex& out1, Complex& out2);

// For the calling thread: while *flag is true, power walks may stop early with a meaningless
// result. The parallel engine sets it to its cancel flag, so a huge exponent cannot keep an ending
// program waiting; nullptr (the default) never stops a walk.
void SetPowerAbandonFlag(const std::atomic<bool>* flag);

inline Complex CMul(Complex a, Complex b) {
  return {a.Re * b.Re - b.Im * a.Im, a.Im * b.Re + b.Im * a.Re};
}

inline Complex CSub(Complex a, Complex b) { return {a.Re - b.Re, a.Im - b.Im}; }

inline Complex CScale(Complex a, double s) { return {a.Re * s, a.Im * s}; }

// a / b; a divisor of squared modulus 0 (or NaN) gives (0, 0) instead of an infinity.
inline Complex CDiv(Complex a, Complex b) {
  const double d = b.Re * b.Re + b.Im * b.Im;
  if (d == 0 || d != d) return {0, 0};
  return {(a.Re * b.Re + a.Im * b.Im) / d, (b.Re * a.Im - a.Re * b.Im) / d};
}

}  // namespace tavrin
