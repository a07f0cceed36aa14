// The deep engine: the view's points and the reference orbits in arbitrary precision (one of a
// few fixed binary precisions, the only place the multiprecision type appears), then every pixel
// as a difference from a reference in double or FloatExp (deep/floatexp.h).
#include "deep/deep_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <regex>
#include <type_traits>
#include <vector>

#include <boost/multiprecision/cpp_bin_float.hpp>

#include "common/errors.h"
#include "common/numeric.h"
#include "common/parallel.h"
#include "deep/floatexp.h"
#include "formula/formula_table.h"
#include "formula/pixel_record.h"

namespace tavrin {

namespace {

using deep::CxD;
using deep::CxF;
using Quad = __float128;
using deep::FloatExp;
namespace mp = boost::multiprecision;

template <unsigned Bits>
using Big = mp::number<mp::cpp_bin_float<Bits, mp::digit_base_2>, mp::et_off>;

// The precisions a view is worked out in; the largest reaches widths of about 1e-2400.
constexpr int kTiers[] = {128, 256, 512, 1024, 2048, 4096, 8192};
constexpr int kMarginBits = 96;

// Calls f with the tier's precision as a compile-time constant.
template <class F>
auto WithTier(int bits, F&& f) {
  switch (bits) {
    case 128: return f(std::integral_constant<unsigned, 128>{});
    case 256: return f(std::integral_constant<unsigned, 256>{});
    case 512: return f(std::integral_constant<unsigned, 512>{});
    case 1024: return f(std::integral_constant<unsigned, 1024>{});
    case 2048: return f(std::integral_constant<unsigned, 2048>{});
    case 4096: return f(std::integral_constant<unsigned, 4096>{});
    default: return f(std::integral_constant<unsigned, 8192>{});
  }
}

// A decimal number: sign, digits with at most one point, an exponent of at most 9 digits.
void CheckDecimal(const std::string& text, const char* what) {
  static const std::regex kDecimal(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]{1,9})?)");
  if (!std::regex_match(text, kDecimal)) {
    Raise(ErrorKind::InvalidCall, std::string("deep view: the ") + what + " \"" + text.substr(0, 40) +
                                      "\" is not a decimal number");
  }
}

template <unsigned Bits>
FloatExp ToFloatExp(const Big<Bits>& x) {
  if (x == 0) return FloatExp{};
  if (!mp::isfinite(x)) return FloatExp(x.template convert_to<double>());
  int e = 0;
  const Big<Bits> m = mp::frexp(x, &e);
  return FloatExp(m.template convert_to<double>(), e);
}

// The view's numbers at one precision.
template <unsigned Bits>
struct ViewNumbers {
  Big<Bits> re, im, width, xMin, xSpan, yMin, ySpan;
  ViewNumbers(const DeepView& v, ScreenSize size)
      : re(v.Re), im(v.Im), width(v.Width) {
    const Big<Bits> w = size.ScreenWidth, h = size.ScreenHeight;
    xMin = re - width / 2;
    const Big<Bits> xMax = re + width / 2;
    xSpan = xMax - xMin;
    const Big<Bits> halfHeight = (width * h) / (2 * w);
    yMin = im - halfHeight;
    const Big<Bits> yMax = im + halfHeight;
    ySpan = yMax - yMin;
  }
  // The point of pixel `index` of `count` along a side: (index * span) / count + min.
  static Big<Bits> Point(int32_t index, const Big<Bits>& min, const Big<Bits>& span, int32_t count) {
    return (Big<Bits>(index) * span) / Big<Bits>(count) + min;
  }
};

// The view checked: decimal strings, a width above 0, a screen of at least one pixel.
void CheckView(const DeepView& view, ScreenSize size) {
  CheckDecimal(view.Re, "centre's real part");
  CheckDecimal(view.Im, "centre's imaginary part");
  CheckDecimal(view.Width, "width");
  if (size.ScreenWidth < 1 || size.ScreenHeight < 1) Raise(ErrorKind::InvalidCall, "deep view: no pixels");
  if (!(Big<64>(view.Width) > 0)) Raise(ErrorKind::InvalidCall, "deep view: the width is not above 0");
}

// Binary exponents of the view's size and spacing, roughly (64-bit numbers suffice for them).
struct ViewScale {
  int64_t centreBits;   // binary places of the centre's larger part above 1 (0 below 1)
  int64_t spacingBits;  // binary places below 1 of the pixel spacing
};

ViewScale ScaleOf(const DeepView& view, ScreenSize size) {
  CheckView(view, size);
  const Big<64> re(view.Re), im(view.Im), width(view.Width);
  const Big<64> larger = std::max(mp::abs(re), mp::abs(im));
  int centre = 0, spacing = 0;
  if (larger > 1) mp::frexp(larger, &centre);
  mp::frexp(width / std::max(size.ScreenWidth, size.ScreenHeight), &spacing);
  return {centre, -static_cast<int64_t>(spacing)};
}

// Binary places below 1 of a start value s that is not the critical point: its first step
// squares it, and the pixels' differences, s times the spacing, must still be kept (at most the
// spacing's own places more).
int64_t StartBits(const Big<64>& sr, const Big<64>& si, int64_t spacingBits) {
  const Big<64> larger = std::max(mp::abs(sr), mp::abs(si));
  if (larger >= 1) return 0;
  if (larger == 0) return spacingBits;
  int e = 0;
  mp::frexp(larger, &e);
  return std::min<int64_t>(-e, spacingBits);
}

int PrecisionFor(int64_t wanted) {
  for (const int bits : kTiers)
    if (bits >= wanted) return bits;
  Raise(ErrorKind::InvalidCall, "deep view: too deep (the pixel spacing needs more than " +
                                    std::to_string(kTiers[std::size(kTiers) - 1] - kMarginBits) + " binary places)");
}

// ----------------------------------------------------------------------------------------------
// Linear steps: dz after `length` steps from reference index m is A dz + B dc while |dz| < R.

struct Bla {
  CxF a, b;
  FloatExp r, r2;
  CxD ad, bd;    // the same as doubles (infinite or 0 out of their range)
  double r2d;    // 0 below a double's range: never taken in double
};

struct Orbit {
  std::vector<CxD> xd;
  std::vector<CxF> xf;
  std::vector<CxD> xlo;  // the next binary places after xd's, for the wider steps (Impl::Precise)
  // Level L: entries from m = first + j * 2^L, 2^L steps each. The critical orbit's table starts
  // at 1, where pixels start and where a rebased pixel is after its first step (0 is the
  // critical point: no linear step holds there), so a pixel climbs the levels from its start.
  std::vector<std::vector<Bla>> levels;
  int64_t first = 0;
  int64_t Last() const { return static_cast<int64_t>(xd.size()) - 1; }

  // The longest table step from m that holds for a difference of squared size dz2 and takes at
  // most `most` steps: each level's entry lies inside the one below it, so the search climbs
  // while the entries hold.
  struct Step {
    const Bla* entry = nullptr;
    int64_t length = 0;
  };
  template <class T>
  Step Find(int64_t m, const T& dz2, int64_t most) const {
    Step found;
    const int64_t at = m - first;
    if (at < 0) return found;
    for (size_t level = 0; level < levels.size(); ++level) {
      const int64_t length = int64_t{1} << level;
      if ((at & (length - 1)) != 0 || length > most) break;
      const auto j = static_cast<size_t>(at >> level);
      if (j >= levels[level].size()) break;
      const Bla& e = levels[level][j];
      if constexpr (std::is_same_v<T, double>) {
        if (!(dz2 < e.r2d)) break;
      } else {
        if (!deep::LessMagnitude(dz2, e.r2)) break;
      }
      found = {&e, length};
    }
    return found;
  }
};

// A single step's linear part drops dz^2 against 2 X dz: taken while |dz| < eps |X|, which keeps
// the dropped part below the double's own rounding.
const FloatExp kBlaEpsilon(1.0, -53);

void FinishBla(Bla& e) {
  e.r2 = e.r * e.r;
  e.ad = deep::ToDouble(e.a);
  e.bd = deep::ToDouble(e.b);
  e.r2d = e.r2.ToDouble();
}

void BuildBla(Orbit& o, int64_t first, bool addDc, const FloatExp& dcMax) {
  o.first = first;
  const int64_t steps = o.Last() - 1 - first;  // the last step ends before the orbit's last point
  if (steps < 1) return;
  std::vector<Bla> level(static_cast<size_t>(steps));
  for (int64_t m = 0; m < steps; ++m) {
    Bla& e = level[static_cast<size_t>(m)];
    const CxF& x = o.xf[static_cast<size_t>(first + m)];
    e.a = {deep::Twice(x.Re), deep::Twice(x.Im)};
    e.b = {FloatExp(addDc ? 1.0 : 0.0), FloatExp{}};
    e.r = kBlaEpsilon * deep::Sqrt(deep::Norm(x));
    FinishBla(e);
  }
  o.levels.push_back(std::move(level));
  while (o.levels.back().size() >= 2) {
    const std::vector<Bla>& below = o.levels.back();
    std::vector<Bla> up(below.size() / 2);
    for (size_t j = 0; j < up.size(); ++j) {
      const Bla& x = below[2 * j];
      const Bla& y = below[2 * j + 1];
      Bla& e = up[j];
      e.a = y.a * x.a;
      e.b = y.a * x.b + y.b;
      // After x, |dz| is at most |Ax| |dz| + |Bx| |dc|, which y needs below Ry.
      const FloatExp ax = deep::Sqrt(deep::Norm(x.a)), bx = deep::Sqrt(deep::Norm(x.b));
      FloatExp room = y.r - bx * dcMax;
      if (room.Mant <= 0 || ax.IsZero()) room = FloatExp{};
      else room = room / ax;
      e.r = deep::LessMagnitude(room, x.r) ? room : x.r;
      FinishBla(e);
    }
    o.levels.push_back(std::move(up));
  }
}

// The orbit of z under z^2 + k, kept up to its first escaped point (but at least `leastPoints`
// points: a pixel's first step from the orbit's start needs the point after it) or `mostPoints`.
template <unsigned Bits>
void MakeOrbit(Big<Bits> zr, Big<Bits> zi, const Big<Bits>& kr, const Big<Bits>& ki, int64_t leastPoints,
               int64_t mostPoints, double bailout, const std::atomic<bool>* cancel, Orbit& o) {
  constexpr int64_t kPointsBetweenLooks = 1024;
  for (;;) {
    if (cancel != nullptr && o.xd.size() % kPointsBetweenLooks == 0 && cancel->load(std::memory_order_relaxed)) {
      Raise(ErrorKind::InvalidCall, "deep view: given up while making the reference orbit");
    }
    const CxF f{ToFloatExp(zr), ToFloatExp(zi)};
    const CxD d = deep::ToDouble(f);
    o.xf.push_back(f);
    o.xd.push_back(d);
    o.xlo.push_back({Big<Bits>(zr - d.Re).template convert_to<double>(), Big<Bits>(zi - d.Im).template convert_to<double>()});
    const auto n = static_cast<int64_t>(o.xd.size());
    if ((n >= leastPoints && d.Re * d.Re + d.Im * d.Im > bailout) || n >= mostPoints) return;
    const Big<Bits> t = zr * zr - zi * zi + kr;
    zi = 2 * zr * zi + ki;
    zr = t;
  }
}

inline void Store(PixelRecord& rec, double iter, CxD z0, CxD z1, int32_t inside, double x, double y) {
  rec = PixelRecord{iter, z0.Re, z0.Im, z1.Re, z1.Im, inside, x, y};
}

// Below this squared size a difference goes on in FloatExp (a double would lose it or its
// square); above the second it comes back to double.
constexpr double kToFloatExp = 0x1p-1000;
const FloatExp kToDouble(1.0, -800);

// The error a pixel's double steps carry is estimated as they go (squared, in z's units): every
// step multiplies it by the step's derivative 2z (a table step by its A) and adds the step's own
// rounding, a few units of the last place of the new difference. Where an orbit wanders near the
// set for hundreds of steps after leaving the reference, the derivative multiplies that error by
// 10^13 and more, and the count depends on places a double does not have: such a pixel is drawn
// again in long double (Impl::Precise).
constexpr double kRounding2 = 0x1p-100;  // (8 units of the last place)^2, relative
// Past this (an error of 0.1) the estimate no longer follows the error: the orbit may have
// parted from the true one at an earlier step, where no margin was looked at. Measured on the
// dive's views against the oracle: 1e-4 sent twice as many pixels to the 113-bit steps for no
// count more.
constexpr double kMostError2 = 1e-2;

// v * 2^e in a type wider than a double (long double or Quad), by powers a double holds.
template <class W>
W Scaled(W v, int64_t e) {
  e = std::clamp<int64_t>(e, -20000, 20000);  // past every wide type's range either way
  for (; e > 960; e -= 960) v *= W(0x1p960);
  for (; e < -960; e += 960) v *= W(0x1p-960);
  return v * W(std::ldexp(1.0, static_cast<int>(e)));
}

// A value of the reference kept as a double plus the places after it (106 in all); below a
// double's range, the FloatExp's 53.
template <class W>
W Wide(double hi, double lo, const FloatExp& f) {
  if (std::fabs(hi) >= 0x1p-900 || f.IsZero()) return W(hi) + W(lo);
  return Scaled(W(f.Mant), f.Exp);
}
template <class W>
deep::Cx<W> WideRef(const Orbit& o, int64_t m) {
  const auto at = static_cast<size_t>(m);
  const CxD& hi = o.xd[at];
  const CxD& lo = o.xlo[at];
  return {Wide<W>(hi.Re, lo.Re, o.xf[at].Re), Wide<W>(hi.Im, lo.Im, o.xf[at].Im)};
}
template <class W>
CxD Narrow(const deep::Cx<W>& z) {
  return {static_cast<double>(z.Re), static_cast<double>(z.Im)};
}

// A number of the view to 106 binary places in a Quad.
template <unsigned Bits>
Quad ToQuad(const Big<Bits>& x) {
  if (x == 0) return 0;
  int e = 0;
  const Big<Bits> m = mp::frexp(x, &e);
  const double hi = m.template convert_to<double>();
  const double lo = Big<Bits>(m - hi).template convert_to<double>();
  return Scaled(Quad(hi) + Quad(lo), e);
}

// x87 long double arithmetic with its full 64-bit mantissa while it lives: Windows starts
// threads with the precision control at 53 bits.
class LongDoublePrecision {
 public:
#if defined(__i386__) || defined(__x86_64__)
  LongDoublePrecision() {
    asm volatile("fnstcw %0" : "=m"(saved_));
    const uint16_t extended = saved_ | 0x300;
    asm volatile("fldcw %0" : : "m"(extended));
  }
  ~LongDoublePrecision() { asm volatile("fldcw %0" : : "m"(saved_)); }

 private:
  uint16_t saved_ = 0;
#endif
};

}  // namespace

struct DeepPicture::Impl {
  int bits = 0;
  bool addDc = true;  // z^2 + c: the pixel's own c; the Julia form adds the same P1 everywhere
  double limit = 0, bailout = 0;
  bool useBla = true;
  int32_t width = 0, height = 0;
  std::vector<FloatExp> dcx, dcy;  // each column's and row's offset from the centre
  std::vector<Quad> dcxq, dcyq;     // the same to 106 binary places
  std::vector<double> xpos, ypos;
  Orbit critical;  // from the critical point 0: where a pixel rebases to
  Orbit start;     // from the centre's start value, when that is not on the critical orbit
  const Orbit* startOrbit = nullptr;
  int64_t startIndex = 0;

  // Where the pixel is: which orbit, which point of it, and its difference from that point.
  // e2 is the estimated squared error of z (see kRounding2) and nz the last |z|^2, in double; in
  // FloatExp, where the difference follows the reference closely and the error grows with it, e2
  // is the error squared relative to |dz|^2 and `rounds` counts the roundings taken since.
  template <class T>
  struct State {
    const Orbit* o;
    int64_t m;
    double i;
    deep::Cx<T> dz;
    double e2 = 0, nz = 0, rounds = 0;
    bool doubtful = false;
  };

  // Whether the error estimate leaves the count in doubt: it could carry |z|^2 across the bailout
  // at the last step or the one before, or it has grown past what it follows.
  bool Doubtful(double e2, double nzBefore, double nzAfter) const {
    if (!(e2 < kMostError2)) return true;
    const double over = nzAfter - bailout, under = bailout - nzBefore;
    return over * over <= 4 * nzAfter * e2 || under * under <= 4 * nzBefore * e2;
  }

  static CxD Ref(const Orbit& o, int64_t m, double) { return o.xd[static_cast<size_t>(m)]; }
  static CxF Ref(const Orbit& o, int64_t m, const FloatExp&) { return o.xf[static_cast<size_t>(m)]; }
  static CxD AsDouble(const CxD& z) { return z; }
  static CxD AsDouble(const CxF& z) { return deep::ToDouble(z); }

  // Steps in T until the pixel is done (true) or its difference wants the other representation.
  template <class T>
  bool Run(State<T>& s, const deep::Cx<T>& dc, PixelRecord& rec, double x, double y) const {
    constexpr bool kDouble = std::is_same_v<T, double>;
    // Whether a difference of squared size dz2 has left this representation's range (a linear
    // step may shrink it as well as a single one).
    const auto leaves = [](const T& dz2) {
      if constexpr (kDouble) {
        return dz2 < kToFloatExp;
      } else {
        return deep::LessMagnitude(kToDouble, dz2);
      }
    };
    // The estimate in registers; State keeps it between representations.
    double e2 = s.e2, nz = s.nz, rounds = s.rounds;
    const auto keep = [&](bool done) {
      s.e2 = e2;
      s.nz = nz;
      s.rounds = rounds;
      return done;
    };
    for (;;) {
      if (s.i > limit) {
        const CxD z = AsDouble(Ref(*s.o, s.m, T{}) + s.dz);
        Store(rec, 0, z, z, 1, x, y);
        s.doubtful = kDouble && !(e2 < kMostError2);
        return keep(true);
      }
      if (useBla) {
        const int64_t most = static_cast<int64_t>(limit - s.i) + 1;
        if (const Orbit::Step step = s.o->Find(s.m, deep::Norm(s.dz), most); step.entry != nullptr) {
          const Bla* e = step.entry;
          // A level-L entry's coefficients took L roundings more than a single step's.
          const double stepRounds = 1 + std::countr_zero(static_cast<uint64_t>(step.length));
          if constexpr (kDouble) {
            s.dz = e->ad * s.dz + (addDc ? e->bd * dc : CxD{});
          } else {
            s.dz = e->a * s.dz + (addDc ? e->b * dc : CxF{});
          }
          const T dz2 = deep::Norm(s.dz);
          s.m += step.length;
          s.i += static_cast<double>(step.length);
          if constexpr (kDouble) {
            e2 = deep::Norm(e->ad) * e2 + stepRounds * kRounding2 * dz2;
            nz = deep::Norm(Ref(*s.o, s.m, T{}));  // dz is small against the reference here
          } else {
            rounds += stepRounds;
          }
          if (leaves(dz2)) return keep(false);
          continue;
        }
      }
      const deep::Cx<T> ref = Ref(*s.o, s.m, T{});
      const CxD z0 = AsDouble(ref + s.dz);
      s.dz = (ref + ref + s.dz) * s.dz;  // 2 X dz + dz^2
      if (addDc) s.dz = s.dz + dc;
      ++s.m;
      const deep::Cx<T> z1t = Ref(*s.o, s.m, T{}) + s.dz;
      const CxD z1 = AsDouble(z1t);
      const double nz1 = z1.Re * z1.Re + z1.Im * z1.Im;
      const T dz2 = deep::Norm(s.dz);
      if constexpr (kDouble) {
        e2 = 4 * nz * e2 + kRounding2 * dz2;
      } else {
        rounds += 1;
      }
      if (nz1 > bailout) {
        Store(rec, s.i, z0, z1, 0, x, y);
        // In FloatExp the pixel is as near the reference as 2^-500: its error cannot decide.
        s.doubtful = kDouble && Doubtful(e2, nz, nz1);
        return keep(true);
      }
      nz = nz1;
      s.i += 1;
      if (s.m == s.o->Last() || deep::NormLess(deep::Norm(z1t), dz2)) {
        s.o = &critical;
        s.m = 0;
        s.dz = z1t;
        if (leaves(deep::Norm(s.dz))) return keep(false);
      } else if (leaves(dz2)) {
        return keep(false);
      }
    }
  }

  void Pixel(int32_t k, int32_t r, PixelRecord& rec) const {
    const CxF dcF{dcx[static_cast<size_t>(k)], dcy[static_cast<size_t>(r)]};
    const CxD dcD = deep::ToDouble(dcF);
    const double x = xpos[static_cast<size_t>(k)], y = ypos[static_cast<size_t>(r)];
    const double nz = deep::Norm(startOrbit->xd[static_cast<size_t>(startIndex)]);
    // The offset itself is rounded once.
    State<double> d{startOrbit, startIndex, 0, dcD, kRounding2 * deep::Norm(dcD), nz};
    State<FloatExp> f{startOrbit, startIndex, 0, dcF, 0, nz, 1};
    bool inDouble = !(deep::Norm(dcD) < kToFloatExp);
    bool doubtful = false;
    for (;;) {
      if (inDouble) {
        if (Run(d, dcD, rec, x, y)) {
          doubtful = d.doubtful;
          break;
        }
        f = {d.o, d.m, d.i, deep::ToFloatExp(d.dz)};
        f.e2 = d.e2 == 0 ? 0 : (FloatExp(d.e2) / deep::Norm(f.dz)).ToDouble();
      } else {
        if (Run(f, dcF, rec, x, y)) {
          doubtful = f.doubtful;
          break;
        }
        d = {f.o, f.m, f.i, deep::ToDouble(f.dz)};
        d.e2 = (f.e2 + f.rounds * kRounding2) * deep::Norm(d.dz);
        d.nz = deep::Norm(AsDouble(Ref(*d.o, d.m, FloatExp{}) + f.dz));
      }
      inDouble = !inDouble;
    }
    if (doubtful) {
      const LongDoublePrecision extended;
      if (Precise<long double>(k, r, rec, x, y)) Precise<Quad>(k, r, rec, x, y);
    }
  }

  // The pixel again, step by step in a wider type W: long double (64 binary places, x87 on
  // both builds), and where its own estimate still leaves the count in doubt, Quad (113, in
  // software: about 50 times slower). Both have exponents wide enough for every difference. The
  // reference and the offset come with 106 places. Returns whether the count is still in doubt.
  template <class W>
  bool Precise(int32_t k, int32_t r, PixelRecord& rec, double x, double y) const {
    constexpr double kWideRounding2 = std::is_same_v<W, Quad> ? 0 : 0x1p-122;  // (8 units of the last place)^2
    const deep::Cx<W> dc{W(dcxq[static_cast<size_t>(k)]), W(dcyq[static_cast<size_t>(r)])};
    const Orbit* o = startOrbit;
    int64_t m = startIndex;
    deep::Cx<W> dz = dc;
    double e2 = 0;
    for (double i = 0;; i += 1) {
      if (i > limit) {
        const CxD z = Narrow(WideRef<W>(*o, m) + dz);
        Store(rec, 0, z, z, 1, x, y);
        return !(e2 < kMostError2);
      }
      const deep::Cx<W> ref = WideRef<W>(*o, m);
      const deep::Cx<W> z0 = ref + dz;
      dz = (ref + ref + dz) * dz;
      if (addDc) dz = dz + dc;
      ++m;
      const deep::Cx<W> z1 = WideRef<W>(*o, m) + dz;
      const W nz1 = deep::Norm(z1);
      const auto nz0 = static_cast<double>(deep::Norm(z0));
      if constexpr (kWideRounding2 != 0) e2 = 4 * nz0 * e2 + kWideRounding2 * static_cast<double>(deep::Norm(dz));
      if (nz1 > bailout) {
        Store(rec, i, Narrow(z0), Narrow(z1), 0, x, y);
        return kWideRounding2 != 0 && Doubtful(e2, nz0, static_cast<double>(nz1));
      }
      if (m == o->Last() || nz1 < deep::Norm(dz)) {
        o = &critical;
        m = 0;
        dz = z1;
      }
    }
  }
};

bool HasDeepForm(uint8_t formulaId) { return formulaId == 0 || formulaId == 2; }

bool ViewFitsDouble(const DeepView& view, ScreenSize size) {
  const ViewScale s = ScaleOf(view, size);
  return s.spacingBits <= 40 - s.centreBits;
}

ViewRect DoubleViewRect(const DeepView& view, ScreenSize size) {
  CheckView(view, size);
  const ViewNumbers<128> n(view, size);
  ViewRect r;
  r.XMin = n.xMin.convert_to<double>();
  r.XMax = (n.xMin + n.xSpan).convert_to<double>();
  r.YMin = n.yMin.convert_to<double>();
  r.YMax = (n.yMin + n.ySpan).convert_to<double>();
  return r;
}

int DeepPrecisionBits(const DeepInputs& in) {
  const ViewScale s = ScaleOf(in.View, in);
  int64_t wanted = std::max<int64_t>(s.spacingBits, 0) + s.centreBits + kMarginBits;
  const bool seeded = in.P1Re != 0 || in.P1Im != 0;
  if (in.FormulaId == 2 || (HasDeepForm(in.FormulaId) && seeded)) {
    const Big<64> re(in.View.Re), im(in.View.Im);
    const bool julia = in.FormulaId == 2;
    wanted += StartBits(julia ? re : re + in.P1Re, julia ? im : im + in.P1Im, std::max<int64_t>(s.spacingBits, 0));
  }
  return PrecisionFor(wanted);
}

DeepPicture::DeepPicture(const DeepInputs& in, const DeepOptions& options) : impl_(std::make_unique<Impl>()) {
  if (!HasDeepForm(in.FormulaId)) {
    Raise(ErrorKind::InvalidCall, "deep view: formula " + std::to_string(in.FormulaId) + " has no deep form");
  }
  const FormulaRow* row = FindFormula(in.FormulaId);
  const int32_t iterLimit = ToInt32(in.MaxIter);  // Overflow as the double engine raises it
  if (iterLimit > kMostDeepIterations) {
    Raise(ErrorKind::InvalidCall, "deep view: more than " + std::to_string(kMostDeepIterations) + " iterations");
  }
  EngineInputs engineIn;
  static_cast<IterationSettings&>(engineIn) = in;
  static_cast<FormulaParams&>(engineIn) = in;
  static_cast<ScreenSize&>(engineIn) = in;
  const PreparedFormula k = PrepareFormula(*row, engineIn);
  Impl& p = *impl_;
  p.bits = DeepPrecisionBits(in);
  p.addDc = in.FormulaId == 0;
  p.limit = k.limit;
  p.bailout = k.bailout;
  p.useBla = options.UseBla;
  p.width = in.ScreenWidth;
  p.height = in.ScreenHeight;
  try {
    WithTier(p.bits, [&](auto tier) {
      constexpr unsigned kBits = decltype(tier)::value;
      using B = Big<kBits>;
      const ViewNumbers<kBits> n(in.View, in);
      // Each column's (row's) point, and its offset from the centre, the reference's c.
      const auto side = [](int32_t count, const B& min, const B& span, const B& centre, std::vector<FloatExp>& offsets,
                           std::vector<Quad>& wide, std::vector<double>& points) {
        offsets.resize(static_cast<size_t>(count));
        wide.resize(offsets.size());
        points.resize(offsets.size());
        for (int32_t i = 0; i < count; ++i) {
          const B point = ViewNumbers<kBits>::Point(i, min, span, count);
          offsets[static_cast<size_t>(i)] = ToFloatExp<kBits>(point - centre);
          wide[static_cast<size_t>(i)] = ToQuad<kBits>(point - centre);
          points[static_cast<size_t>(i)] = point.template convert_to<double>();
        }
      };
      side(p.width, n.xMin, n.xSpan, n.re, p.dcx, p.dcxq, p.xpos);
      side(p.height, n.yMin, n.ySpan, n.im, p.dcy, p.dcyq, p.ypos);
      // At most limit + 1 steps from any start: limit + 2 points.
      const int64_t mostPoints = std::max<int64_t>(int64_t{iterLimit} + 2, 2);
      const B p1r(in.P1Re), p1i(in.P1Im);
      const B kr = p.addDc ? n.re : p1r, ki = p.addDc ? n.im : p1i;
      // The critical orbit serves pixels from its second point when c is the start.
      MakeOrbit<kBits>(B(0), B(0), kr, ki, 3, mostPoints + 1, p.bailout, options.Cancel, p.critical);
      if (p.addDc && in.P1Re == 0 && in.P1Im == 0) {
        p.startOrbit = &p.critical;  // c itself is the critical orbit's second point
        p.startIndex = 1;
      } else {
        const B sr = p.addDc ? n.re + p1r : n.re, si = p.addDc ? n.im + p1i : n.im;
        MakeOrbit<kBits>(sr, si, kr, ki, 2, mostPoints, p.bailout, options.Cancel, p.start);
        p.startOrbit = &p.start;
      }
    });
    if (p.useBla) {
      FloatExp most2{};
      for (const FloatExp& v : p.dcx)
        if (deep::LessMagnitude(most2, v * v)) most2 = v * v;
      FloatExp mostY2{};
      for (const FloatExp& v : p.dcy)
        if (deep::LessMagnitude(mostY2, v * v)) mostY2 = v * v;
      const FloatExp dcMax = deep::Sqrt(most2 + mostY2);
      BuildBla(p.critical, 1, p.addDc, dcMax);
      if (p.startOrbit == &p.start) BuildBla(p.start, 0, p.addDc, dcMax);
    }
  } catch (const std::bad_alloc&) {
    Raise(ErrorKind::OutOfMemory, "deep view: the reference orbit does not fit in memory");
  }
}

DeepPicture::~DeepPicture() = default;

void DeepPicture::ComputeLines(int32_t firstLine, int32_t lastLine, const RecordBand& band,
                               const ComputeContext& ctx) const {
  const Impl& p = *impl_;
  if (firstLine > lastLine) return;
  if (firstLine < 0 || lastLine >= p.height) Raise(ErrorKind::InvalidCall, "deep view: lines outside the screen");
  if (int64_t{lastLine} - firstLine + 1 > band.Rows || p.width > band.Width) {
    Raise(ErrorKind::InvalidCall, "deep view: lines do not fit the band");
  }
  const std::atomic<bool>& cancel = ctx.CancelFlag();
  ForEachLine(firstLine, lastLine, ctx.ResolvedThreads(), cancel, [&](int32_t line) {
    PixelRecord* out = band.Row(line - firstLine);
    for (int32_t k = 0; k < p.width; ++k) {
      if (cancel.load(std::memory_order_relaxed)) return;
      p.Pixel(k, line, out[k]);
    }
  });
}

int DeepPicture::PrecisionBits() const { return impl_->bits; }

int64_t DeepPicture::ReferenceSteps() const {
  return static_cast<int64_t>(impl_->critical.xd.size() + impl_->start.xd.size());
}

int DeepPicture::BlaLevels() const { return static_cast<int>(impl_->critical.levels.size()); }

}  // namespace tavrin
