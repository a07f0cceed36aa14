#pragma once
// Sine and cosine written once over a "lane" type, so that the scalar reference code and every
// instruction set's vector code execute the same operations in the same order and get the same
// bits, and so that the Linux and Windows builds (whose C libraries differ) draw the same pictures.
//
// A lane type L provides, as the vector kernels' types do (formula/vector/vector_lanes_*.h):
//   using V (N doubles), using M (a mask of N lanes), static constexpr int N,
//   static V Set1(double), static V Load(const double*), static void Store(double*, V);
//   V + - * V;  Abs(V);  V > V (ordered: false with a NaN), V == V;  M | M;
//   Select(M, a, b) = lanes of a where the mask is set, of b elsewhere;  Bits(M) (lane l is bit l).
// ScalarLanes below is the one-lane type of the reference code.
//
// The method: n = x * 2/pi rounded to the nearest whole number (by adding and subtracting
// 1.5 * 2^52: exact for |x| < 2^51), r = x - n * pi/2 by Cody-Waite in three pieces (the first two
// with 33 significant bits, so n * piece is exact for |n| < 2^20), then Taylor polynomials of sine
// and cosine on |r| <= pi/4 (through r^17 and r^16: the truncation stays far below half an ulp),
// and n's quadrant picks and signs the result. Only +, -, * and comparisons, each rounded to double
// (the build forbids contracting them into fused multiply-adds); no division, no conversion.
//
// Range: for |x| <= kReduceLimit the reduction above holds; beyond it (and for infinities) each
// such lane goes alone through LargeReduce, a reduction with 2/pi to 1280 bits in whole numbers,
// correct for every finite double: the same function whatever the lane type, so still the same
// bits. Infinities and NaN give NaN. Accuracy against correctly rounded values: see
// tests/common/vector_maths_test.cpp (at most 2 ulps where |result| >= 2^-30, at most 2^-60 absolute
// where the result is nearer zero, i.e. x next to a multiple of pi/2).
#include <cstdint>

namespace tavrin {

// Beyond this |x| the lanes take LargeReduce.
inline constexpr double kReduceLimit = 0x1p20;

// x = q * pi/2 + r with |r| <= pi/4 (to within rounding), q in 0..3, for any finite x; NaN r (q 0)
// for infinities and NaN. Plain scalar code on whole numbers and doubles, the same in every build.
void LargeReduce(double x, double& r, double& q);

// The maths is inlined into each filter's loop: a call per vector costs as much as its polynomial.
#define TAVRIN_MATHS_INLINE inline __attribute__((always_inline))

// Everything below has internal linkage: a file compiled for a wider instruction set gets its own
// copy, which the linker cannot hand to code that runs on any processor.
namespace {

// The reference code's lane type: one double.
struct ScalarLanes {
  using V = double;
  using M = bool;
  static constexpr int N = 1;
  static V Set1(double x) { return x; }
  static V Load(const double* p) { return *p; }
  static void Store(double* p, V a) { *p = a; }
};
inline double Abs(double a) { return __builtin_fabs(a); }
inline double Select(bool m, double a, double b) { return m ? a : b; }
inline unsigned Bits(bool m) { return m ? 1u : 0u; }

namespace vector_maths_detail {

// pi/2 in three pieces: the first two of 33 significant bits, the third rounded to 53.
inline constexpr double kPio2_1 = 0x1.921fb544p+0;
inline constexpr double kPio2_2 = 0x1.0b4611a6p-34;
inline constexpr double kPio2_3 = 0x1.3198a2e037073p-69;
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
inline constexpr double kRound = 0x1.8p52;  // adding and subtracting it rounds to a whole number

// Taylor coefficients, each 1/k! rounded to double, with its sign.
inline constexpr double kS3 = -0x1.5555555555555p-3, kS5 = 0x1.1111111111111p-7, kS7 = -0x1.a01a01a01a01ap-13,
                        kS9 = 0x1.71de3a556c734p-19, kS11 = -0x1.ae64567f544e4p-26, kS13 = 0x1.6124613a86d09p-33,
                        kS15 = -0x1.ae7f3e733b81fp-41, kS17 = 0x1.952c77030ad4ap-49;
inline constexpr double kC4 = 0x1.5555555555555p-5, kC6 = -0x1.6c16c16c16c17p-10, kC8 = 0x1.a01a01a01a01ap-16,
                        kC10 = -0x1.27e4fb7789f5cp-22, kC12 = 0x1.1eed8eff8d898p-29,
                        kC14 = -0x1.93974a8c07c9dp-37, kC16 = 0x1.ae7f3e733b81fp-45;

// x reduced: r and the quadrant q (0..3, as a double).
template <class L>
TAVRIN_MATHS_INLINE void Reduce(typename L::V x, typename L::V& r, typename L::V& q) {
  using V = typename L::V;
  const V round = L::Set1(kRound);
  const V n = (x * L::Set1(kTwoOverPi) + round) - round;
  r = ((x - n * L::Set1(kPio2_1)) - n * L::Set1(kPio2_2)) - n * L::Set1(kPio2_3);
  // n - 4 * floor(n / 4): n / 4 - 3/8 lies within 3/8 of floor(n / 4), so rounding finds it.
  const V quarter = ((n * L::Set1(0.25) - L::Set1(0.375)) + round) - round;
  q = n - quarter * L::Set1(4.0);
  const auto large = Abs(x) > L::Set1(kReduceLimit);
  if (Bits(large) == 0) return;
  double xs[L::N], rs[L::N], qs[L::N];
  L::Store(xs, x);
  L::Store(rs, r);
  L::Store(qs, q);
  const unsigned lanes = Bits(large);
  for (int i = 0; i < L::N; ++i) {
    if ((lanes >> i) & 1u) LargeReduce(xs[i], rs[i], qs[i]);
  }
  r = L::Load(rs);
  q = L::Load(qs);
}

// sin(r) and cos(r) for |r| <= pi/4.
template <class L>
TAVRIN_MATHS_INLINE typename L::V SinPoly(typename L::V r, typename L::V z) {
  const auto c = [](double k) { return L::Set1(k); };
  const typename L::V p =
      c(kS3) + z * (c(kS5) + z * (c(kS7) + z * (c(kS9) + z * (c(kS11) + z * (c(kS13) + z * (c(kS15) + z * c(kS17)))))));
  // r + r * z * p turns -0 into +0; a zero is its own sine.
  return Select(r == L::Set1(0.0), r, r + r * z * p);
}
template <class L>
TAVRIN_MATHS_INLINE typename L::V CosPoly(typename L::V z) {
  const auto c = [](double k) { return L::Set1(k); };
  const typename L::V p =
      c(kC4) + z * (c(kC6) + z * (c(kC8) + z * (c(kC10) + z * (c(kC12) + z * (c(kC14) + z * c(kC16))))));
  return (c(1.0) - z * c(0.5)) + z * z * p;
}

// sin(q * pi/2 + r): s, c, -s, -c by quadrant.
template <class L>
TAVRIN_MATHS_INLINE typename L::V FromQuadrant(typename L::V r, typename L::V q) {
  using V = typename L::V;
  const V z = r * r;
  const auto q3 = q == L::Set1(3.0);
  const V base = Select((q == L::Set1(1.0)) | q3, CosPoly<L>(z), SinPoly<L>(r, z));
  return Select((q == L::Set1(2.0)) | q3, base * L::Set1(-1.0), base);  // -1 flips a zero's sign too
}

// cos(x) = sin(x + pi/2): the next quadrant.
template <class L>
TAVRIN_MATHS_INLINE typename L::V NextQuadrant(typename L::V q) {
  const typename L::V next = q + L::Set1(1.0);
  return Select(next == L::Set1(4.0), L::Set1(0.0), next);
}

}  // namespace vector_maths_detail

template <class L>
TAVRIN_MATHS_INLINE typename L::V Sin(typename L::V x) {
  typename L::V r, q;
  vector_maths_detail::Reduce<L>(x, r, q);
  return vector_maths_detail::FromQuadrant<L>(r, q);
}

template <class L>
TAVRIN_MATHS_INLINE typename L::V Cos(typename L::V x) {
  typename L::V r, q;
  vector_maths_detail::Reduce<L>(x, r, q);
  return vector_maths_detail::FromQuadrant<L>(r, vector_maths_detail::NextQuadrant<L>(q));
}

// Both at once: one reduction (and the compiler keeps one of each polynomial).
template <class L>
TAVRIN_MATHS_INLINE void SinCos(typename L::V x, typename L::V& sine, typename L::V& cosine) {
  typename L::V r, q;
  vector_maths_detail::Reduce<L>(x, r, q);
  sine = vector_maths_detail::FromQuadrant<L>(r, q);
  cosine = vector_maths_detail::FromQuadrant<L>(r, vector_maths_detail::NextQuadrant<L>(q));
}

// The reference code's forms.
inline double Sin(double x) { return Sin<ScalarLanes>(x); }
inline double Cos(double x) { return Cos<ScalarLanes>(x); }

}  // namespace
}  // namespace tavrin
