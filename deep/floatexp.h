#pragma once
// A double mantissa with its own integer exponent: the differences of a deep view (pixel offsets,
// orbit differences, the linear steps' coefficients) go far below 1e-308 and, for coefficients
// over thousands of steps, far above 1e308, where a double has no exponent left. The mantissa
// keeps a double's 53 bits; the value is Mant * 2^Exp with |Mant| in [0.5, 1), or Mant 0.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavrin::deep {

struct FloatExp {
  double Mant = 0;
  int64_t Exp = 0;

  FloatExp() = default;
  explicit FloatExp(double v) { Set(v, 0); }
  FloatExp(double mant, int64_t exp) { Set(mant, exp); }

  // Mant * 2^exp brought back to [0.5, 1); a zero keeps exponent 0 so that it compares small.
  // A normal double's exponent field is read and replaced directly (frexp's cost was most of a
  // deep pixel's); zeros, subnormals, infinities and NaN take the slow way.
  void Set(double mant, int64_t exp) {
    const auto bits = std::bit_cast<uint64_t>(mant);
    const auto field = static_cast<int64_t>((bits >> 52) & 0x7ff);
    if (field != 0 && field != 0x7ff) {
      Mant = std::bit_cast<double>((bits & ~(uint64_t{0x7ff} << 52)) | (uint64_t{1022} << 52));
      Exp = exp + field - 1022;
      return;
    }
    if (mant == 0 || !std::isfinite(mant)) {
      Mant = mant;
      Exp = 0;
      return;
    }
    int e = 0;
    Mant = std::frexp(mant, &e);
    Exp = exp + e;
  }

  // The nearest double: 0 below its range, infinity above it.
  double ToDouble() const {
    if (Mant == 0) return 0;
    if (Exp > 1100) return std::copysign(std::numeric_limits<double>::infinity(), Mant);
    if (Exp < -1100) return std::copysign(0.0, Mant);
    if (Exp > -1000 && Exp < 1000) return Mant * PowerOfTwo(Exp);
    return std::ldexp(Mant, static_cast<int>(Exp));
  }

  // 2^e for |e| < 1023, made from its bits.
  static double PowerOfTwo(int64_t e) { return std::bit_cast<double>(static_cast<uint64_t>(e + 1023) << 52); }

  bool IsZero() const { return Mant == 0; }
  FloatExp operator-() const { return Raw(-Mant, Exp); }

  // Without normalising: for values already in range.
  static FloatExp Raw(double mant, int64_t exp) {
    FloatExp f;
    f.Mant = mant;
    f.Exp = exp;
    return f;
  }
};

inline FloatExp operator*(const FloatExp& a, const FloatExp& b) { return FloatExp(a.Mant * b.Mant, a.Exp + b.Exp); }

inline FloatExp operator+(const FloatExp& a, const FloatExp& b) {
  if (a.Mant == 0) return b;
  if (b.Mant == 0) return a;
  const int64_t d = a.Exp - b.Exp;
  // Past 64 binary places the smaller one cannot change the larger one's rounded mantissa.
  if (d > 64) return a;
  if (d < -64) return b;
  if (d >= 0) return FloatExp(a.Mant + b.Mant * FloatExp::PowerOfTwo(-d), a.Exp);
  return FloatExp(a.Mant * FloatExp::PowerOfTwo(d) + b.Mant, b.Exp);
}

inline FloatExp operator-(const FloatExp& a, const FloatExp& b) { return a + (-b); }
inline FloatExp operator/(const FloatExp& a, const FloatExp& b) { return FloatExp(a.Mant / b.Mant, a.Exp - b.Exp); }
inline FloatExp Twice(const FloatExp& a) { return FloatExp::Raw(a.Mant, a.Mant == 0 ? 0 : a.Exp + 1); }

// a < b for values that are not negative (norms, radii).
inline bool LessMagnitude(const FloatExp& a, const FloatExp& b) {
  if (b.Mant == 0) return false;
  if (a.Mant == 0) return true;
  if (a.Exp != b.Exp) return a.Exp < b.Exp;
  return a.Mant < b.Mant;
}

inline FloatExp Abs(const FloatExp& a) { return FloatExp::Raw(std::fabs(a.Mant), a.Exp); }

// Square root of a value that is not negative.
inline FloatExp Sqrt(const FloatExp& a) {
  if (a.Mant <= 0) return FloatExp{};
  const bool odd = (a.Exp & 1) != 0;
  return FloatExp(std::sqrt(odd ? a.Mant * 2 : a.Mant), (odd ? a.Exp - 1 : a.Exp) / 2);
}

// A complex number in the two representations the perturbation runs in.
template <class T>
struct Cx {
  T Re{}, Im{};
};

using CxD = Cx<double>;
using CxF = Cx<FloatExp>;

template <class T>
inline Cx<T> operator+(const Cx<T>& a, const Cx<T>& b) {
  return {a.Re + b.Re, a.Im + b.Im};
}
template <class T>
inline Cx<T> operator-(const Cx<T>& a, const Cx<T>& b) {
  return {a.Re - b.Re, a.Im - b.Im};
}
template <class T>
inline Cx<T> operator*(const Cx<T>& a, const Cx<T>& b) {
  return {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re};
}
template <class T>
inline T Norm(const Cx<T>& a) {
  return a.Re * a.Re + a.Im * a.Im;
}

inline CxF ToFloatExp(const CxD& a) { return {FloatExp(a.Re), FloatExp(a.Im)}; }
inline CxD ToDouble(const CxF& a) { return {a.Re.ToDouble(), a.Im.ToDouble()}; }
inline bool NormLess(double a, double b) { return a < b; }
inline bool NormLess(const FloatExp& a, const FloatExp& b) { return LessMagnitude(a, b); }

}  // namespace tavrin::deep
