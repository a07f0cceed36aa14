#pragma once
// The formulas as vector kernels over the Isa contract of vector_kernels.h: each does the
// operations of its scalar twin of the same name (formula/scalar_formulas.h) in the same order
// (see vector_kernels.h for the bit-identity rules). Included only through vector_kernels.h;
// everything has internal linkage.
#include <cstdint>

#include "formula/vector/vector_frame.h"

namespace tavrin::vec {
namespace {

// Formulas 0 (z^2 + c, start c + P1) and 2 (z^2 + P1, start c). Carries x^2 and y^2 of z.
template <bool kJulia>
struct Square : Frame {
  static constexpr int kExtras = 2;
  using Frame::Frame;
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V* ex) const {
    zx = kJulia ? cx : cx + p1Re;
    zy = kJulia ? cy : cy + p1Im;
    ex[0] = zx * zx;
    ex[1] = zy * zy;
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V two = I::Set1(2), b = I::Set1(bailout), kr = I::Set1(p1Re), ki = I::Set1(p1Im);
    EachVector(s, rx0, ry0, exit, [&](int u, V& x, V& y, V& x1, V& y1) {
      x1 = (s.ex[0][u] - s.ex[1][u]) + (kJulia ? kr : s.cx[u]);
      y1 = ((two * x) * y) + (kJulia ? ki : s.cy[u]);
      const V x2 = x1 * x1, y2 = y1 * y1;
      s.ex[0][u] = x2;
      s.ex[1][u] = y2;
      return (x2 + y2) > b;
    });
  }
};

// The power walk: w <- w * z on every vector, `products` times (none when it is not above 0).
template <class I, int K>
inline void Walk(const Lanes<I, K>& s, typename I::V* wr, typename I::V* wi, int32_t products) {
  using V = typename I::V;
  for (int32_t p = 0; p < products; ++p) {
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      const V x = s.zx[u], y = s.zy[u];
      const V re = wr[u] * x - wi[u] * y;
      const V im = wr[u] * y + wi[u] * x;
      wr[u] = re;
      wi[u] = im;
    }
  }
}

// Formulas 1 (z^n + c, start c + P1) and 3 (z^n + P1, start c): the power by n - 1 products.
template <bool kJulia>
struct Power : Frame {
  int32_t n;
  Power(const FormulaConstants& job) : Frame(job), n(job.n) {}
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V*) const {
    zx = kJulia ? cx : cx + p1Re;
    zy = kJulia ? cy : cy + p1Im;
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V b = I::Set1(bailout), kr = I::Set1(p1Re), ki = I::Set1(p1Im);
    V wr[I::U], wi[I::U];
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      wr[u] = s.zx[u];
      wi[u] = s.zy[u];
    }
    Walk(s, wr, wi, n - 1);
    EachVector(s, rx0, ry0, exit, [&](int u, V&, V&, V& x1, V& y1) {
      x1 = wr[u] + (kJulia ? kr : s.cx[u]);
      y1 = wi[u] + (kJulia ? ki : s.cy[u]);
      return Escapes<I>(x1, y1, b);
    });
  }
};

// Formula 4: z^3 + c, start c + P1.
struct Cube : Frame {
  using Frame::Frame;
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V three = I::Set1(3), b = I::Set1(bailout);
    EachVector(s, rx0, ry0, exit, [&](int u, V& x, V& y, V& x1, V& y1) {
      const V x2 = x * x, x3 = x2 * x;
      const V y2 = y * y, y3 = y2 * y;
      x1 = (x3 - (three * x) * y2) + s.cx[u];
      y1 = ((three * x2) * y - y3) + s.cy[u];
      return Escapes<I>(x1, y1, b);
    });
  }
};

// Formula 5: z^4 + c, start c + P1.
struct Fourth : Frame {
  using Frame::Frame;
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V four = I::Set1(4), six = I::Set1(6), b = I::Set1(bailout);
    EachVector(s, rx0, ry0, exit, [&](int u, V& x, V& y, V& x1, V& y1) {
      const V x2 = x * x, x3 = x2 * x, x4 = x3 * x;
      const V y2 = y * y, y3 = y2 * y, y4 = y3 * y;
      x1 = ((x4 - (six * x2) * y2) + y4) + s.cx[u];
      y1 = ((four * x3) * y - (four * x) * y3) + s.cy[u];
      return Escapes<I>(x1, y1, b);
    });
  }
};

// The least double t >= 0 whose correctly rounded square root is above v (with orEqual: not below
// v); NaN when there is none. Square roots of doubles are monotonic, so for every n >= 0 (and
// NaN) sqrt(n) > v is exactly n >= t (with orEqual: sqrt(n) >= v). A binary search over the bit
// patterns of 0 .. +infinity, which are ordered as the values are.
inline double SqrtThreshold(double v, bool orEqual) {
  const auto passes = [&](uint64_t bits) {
    double t;
    __builtin_memcpy(&t, &bits, 8);
    const double r = __builtin_sqrt(t);
    return orEqual ? r >= v : r > v;
  };
  uint64_t below = 0, above = 0x7FF0000000000000u;  // +0 and +infinity
  if (passes(below)) return 0;
  if (!passes(above)) return __builtin_nan("");
  while (above - below > 1) {  // !passes(below), passes(above)
    const uint64_t mid = below + (above - below) / 2;
    (passes(mid) ? above : below) = mid;
  }
  double t;
  __builtin_memcpy(&t, &above, 8);
  return t;
}

// Formula 8: z^2 + c with a ring accumulator around |c|. Its counter k starts at 1 and runs while
// k <= MaxIter (the engine sends MaxIter below 1, and NaN, to the scalar engine: no step at all,
// so here k > MaxIter is exactly "not k <= MaxIter"; for a whole k that is k - 1 > floor(MaxIter) - 1).
// The modulus m = sqrt(x^2 + y^2) is only taken where it matters: the exit test m > Bailout is
// the exact test x^2 + y^2 >= SqrtThreshold(Bailout), and the ring test lo < m < hi runs on m
// only in vectors where some lane's x^2 + y^2 lies within a safe margin of lo^2 .. hi^2.
// Extras: x^2, y^2, r0, lo, hi, the margins of lo^2 and hi^2, S.
struct Ring : Frame {
  static constexpr int kExtras = 8;
  double ring, lastK, exitAt;
  // Near lanes packed together: x^2 + y^2 (then t), r0 (then whether in the ring), lo, hi; one
  // vector longer than all lanes, since the last packed vector reads past the count.
  mutable double pack_[4][kMaxLanes + 8] = {};
  explicit Ring(const FormulaConstants& job)
      : Frame(job),
        ring(job.ring),
        lastK(__builtin_floor(job.maxIter) - 1),
        exitAt(SqrtThreshold(job.bailout, false)) {}
  // The mark is the number of the pixel's first step, so k - 1 = S - mark.
  template <class I>
  typename I::V Mark(typename I::V firstStep) const {
    return firstStep;
  }
  template <class I>
  typename I::M Limited(typename I::V step, typename I::V mark) const {
    return (step - mark) > I::Set1(lastK);
  }
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V* ex) const {
    using V = typename I::V;
    zx = cx;
    zy = cy;
    ex[0] = zx * zx;
    ex[1] = zy * zy;
    const V r0 = Sqrt(cy * cy + cx * cx);
    const V lo = r0 - ring, hi = r0 + ring;
    ex[2] = r0;
    ex[3] = lo;
    ex[4] = hi;
    // lo < m needs x^2 + y^2 > lo^2 (1 - 2^-52) and m < hi needs x^2 + y^2 < hi^2 (1 + 2^-51); the
    // margins below are wider, and values whose squares lose precision (or overflow) get no bound.
    const V tiny = I::Set1(1e-150), huge = I::Set1(1e150);
    ex[5] = Select(lo > tiny, (lo * lo) * (1 - 0x1p-48), I::Set1(-1));
    ex[6] = Select(hi > huge, I::Set1(__builtin_inf()),
                   Select(hi > tiny, (hi * hi) * (1 + 0x1p-48), Select(hi > I::Set1(0), I::Set1(1e-299), I::Set1(-1))));
    ex[7] = I::Set1(0);
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V step, const typename I::M* lim, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    using M = typename I::M;
    const V one = I::Set1(1), two = I::Set1(2), r = I::Set1(ring), out = I::Set1(exitAt);
    V n[I::U];
    M near[I::U];
    M anyNear = M{};
    EachVector(s, rx0, ry0, exit, [&](int u, V& x, V& y, V& x1, V& y1) {
      x1 = (s.ex[0][u] - s.ex[1][u]) + s.cx[u];
      y1 = ((two * x) * y) + s.cy[u];
      const V x2 = x1 * x1, y2 = y1 * y1;
      n[u] = x2 + y2;
      // Near the ring from the second step on; a lane past its count leaves S as it was.
      near[u] = AndNot((n[u] > s.ex[5][u]) & (n[u] < s.ex[6][u]) & (step > s.mark[u]), lim[u]);  // k > 1
      anyNear = anyNear | near[u];
      s.ex[0][u] = x2;
      s.ex[1][u] = y2;
      return n[u] >= out;
    });
    if (Bits(anyNear) != 0) {
      // Few lanes are near the ring at a time, and square roots and divisions cost the same for
      // one lane of a vector as for all. So the ring test and t = 1 - |m - r0| / R, which only
      // depend on this step, run on the near lanes of all vectors packed together; S <- t + sqrt(S)
      // then runs in each vector, so that S's chain from step to step stays in registers.
      int count = 0, first[I::U];
      TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
        first[u] = count;
        if (Bits(near[u]) == 0) continue;
        I::Store(pack_[0] + count, Compress(n[u], near[u]));
        I::Store(pack_[1] + count, Compress(s.ex[2][u], near[u]));
        I::Store(pack_[2] + count, Compress(s.ex[3][u], near[u]));
        I::Store(pack_[3] + count, Compress(s.ex[4][u], near[u]));
        count += PopCount(near[u]);
      }
      const V zero = I::Set1(0);
      for (int j = 0; j < count; j += I::N) {
        const V m = Sqrt(I::Load(pack_[0] + j)), r0 = I::Load(pack_[1] + j);
        const M inRing = (I::Load(pack_[2] + j) < m) & (m < I::Load(pack_[3] + j));
        I::Store(pack_[0] + j, one - Abs(m - r0) / r);
        I::Store(pack_[1] + j, Select(inRing, one, zero));
      }
      TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
        if (Bits(near[u]) == 0) continue;
        const V t = Expand(I::Load(pack_[0] + first[u]), near[u]);
        const M inRing = (Expand(I::Load(pack_[1] + first[u]), near[u]) > zero) & near[u];
        const V acc = s.ex[7][u];
        s.ex[7][u] = Select(inRing, t + Sqrt(acc), acc);
      }
    }
  }
  // Both pairs hold the final z; Iter and Inside come from S.
  template <class I>
  Outcome<I> Finish(typename I::M limited, typename I::V, typename I::V ox, typename I::V oy, typename I::V,
                    typename I::V, typename I::V x1, typename I::V y1, const typename I::V* ex) const {
    using V = typename I::V;
    const V zero = I::Set1(0), one = I::Set1(1), five = I::Set1(5);
    const V x = Select(limited, ox, x1), y = Select(limited, oy, y1);
    const V acc = ex[7];
    const typename I::M some = acc > zero;
    return {Select(some, five * Sqrt(acc), zero), x, y, x, y, Select(some, zero, one)};
  }
};

// Formula 12: Barnsley type 1 with parameter c, start c + P1; z1 in both pairs of the record.
struct Barnsley1C : Frame {
  using Frame::Frame;
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V zero = I::Set1(0), one = I::Set1(1), b = I::Set1(bailout);
    EachVector(s, rx0, ry0, exit, [&](int u, V& x, V& y, V& x1, V& y1) {
      const V cx = s.cx[u], cy = s.cy[u];
      const V w = Select(x >= zero, x - one, x + one);
      x1 = w * cx - y * cy;
      y1 = w * cy + y * cx;
      x = x1;
      y = y1;
      return Escapes<I>(x1, y1, b);
    });
  }
};

// Formula 15: z^2 + c after a fold of the real part, start c + P1.
struct Fold : Frame {
  using Frame::Frame;
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V two = I::Set1(2), b = I::Set1(bailout), edge = I::Set1(p1Re), width = I::Set1(p1Im);
    EachVector(s, rx0, ry0, exit, [&](int u, V& x, V& y, V& x1, V& y1) {
      x = Select(x < edge, x + width, x);
      x = Select(x > edge, x - width, x);
      x1 = (x * x - y * y) + s.cx[u];
      y1 = (two * x) * y + s.cy[u];
      return Escapes<I>(x1, y1, b);
    });
  }
};

// Formulas 16 and 17: Barnsley types 1 and 2 with parameter P1, start c. The shift of the real
// part depends on its sign (16) or on the sign of t = X0*P1Im + Y0*P1Re (17).
template <bool kType2>
struct BarnsleyP : FrameAtC {
  using FrameAtC::FrameAtC;
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V zero = I::Set1(0), one = I::Set1(1), b = I::Set1(bailout), pr = I::Set1(p1Re), pi = I::Set1(p1Im);
    EachVector(s, rx0, ry0, exit, [&](int, V& x, V& y, V& x1, V& y1) {
      const V t = kType2 ? x * pi + y * pr : x;
      x = Select(t >= zero, x - one, x + one);
      x1 = x * pr - y * pi;
      y1 = x * pi + y * pr;
      return Escapes<I>(x1, y1, b);
    });
  }
};

// Formula 18: Barnsley type 3 with parameter P1, start c.
struct Barnsley3 : FrameAtC {
  using FrameAtC::FrameAtC;
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    using M = typename I::M;
    const V zero = I::Set1(0), one = I::Set1(1), two = I::Set1(2), b = I::Set1(bailout);
    const V pr = I::Set1(p1Re), pi = I::Set1(p1Im);
    EachVector(s, rx0, ry0, exit, [&](int, V& x, V& y, V& x1, V& y1) {
      const V t = (x * x - y * y) - one;
      const V xy = (two * x) * y;
      const M positive = x > zero;
      x1 = Select(positive, t, t + pr * x);
      y1 = Select(positive, xy, xy + pi * x);
      return Escapes<I>(x1, y1, b);
    });
  }
};

// Formula 23: shifted cube plus a blend of P1 and c, start c; exits at >= Bailout. Extras: the
// blended constant.
struct ShiftedCube : Frame {
  static constexpr int kExtras = 2;
  using Frame::Frame;
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V* ex) const {
    zx = cx;
    zy = cy;
    ex[0] = (p1Re * 4 + cx) / 5;
    ex[1] = (p1Im * 4 + cy) / 5;
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V zero = I::Set1(0), one = I::Set1(1), b = I::Set1(bailout);
    EachVector(s, rx0, ry0, exit, [&](int u, V& x, V& y, V& x1, V& y1) {
      x = Select(x > zero, x - one, x + one);
      const V wr = x * x - y * y, wi = x * y + y * x;  // the two products of CPow(z, 3)
      x1 = (wr * x - wi * y) + s.ex[0][u];
      y1 = (wr * y + wi * x) + s.ex[1][u];
      return (x1 * x1 + y1 * y1) >= b;
    });
  }
};

// Formula 24: spider, z^2 + C with C <- C/2 + z1, start c + P1 and C = c. Extras: C, x^2, y^2.
struct Spider : Frame {
  static constexpr int kExtras = 4;
  using Frame::Frame;
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V* ex) const {
    zx = cx + p1Re;
    zy = cy + p1Im;
    ex[0] = cx;
    ex[1] = cy;
    ex[2] = zx * zx;
    ex[3] = zy * zy;
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V half = I::Set1(0.5), two = I::Set1(2), b = I::Set1(bailout);
    EachVector(s, rx0, ry0, exit, [&](int u, V& x, V& y, V& x1, V& y1) {
      const V kr = s.ex[0][u], ki = s.ex[1][u];
      x1 = (s.ex[2][u] - s.ex[3][u]) + kr;
      y1 = ki + (two * x) * y;
      s.ex[0][u] = kr * half + x1;
      s.ex[1][u] = ki * half + y1;
      const V x2 = x1 * x1, y2 = y1 * y1;
      s.ex[2][u] = x2;
      s.ex[3][u] = y2;
      return (x2 + y2) > b;
    });
  }
};

// Formula 25: logistic map C*z*(1 - z), start 0.5 + P1 and C = c.
struct Logistic : Frame {
  using Frame::Frame;
  template <class I>
  void Start(typename I::V, typename I::V, typename I::V& zx, typename I::V& zy, typename I::V*) const {
    zx = I::Set1(0.5 + p1Re);
    zy = I::Set1(p1Im);
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V zero = I::Set1(0), one = I::Set1(1), b = I::Set1(bailout);
    EachVector(s, rx0, ry0, exit, [&](int u, V& x, V& y, V& x1, V& y1) {
      const V cr = s.cx[u], ci = s.cy[u];
      const V tr = x * cr - ci * y, ti = y * cr + ci * x;  // CMul(z, C)
      const V ur = one - x, ui = zero - y;                // CSub((1, 0), z)
      x1 = tr * ur - ui * ti;                             // CMul(t, u)
      y1 = ti * ur + ui * tr;
      return Escapes<I>(x1, y1, b);
    });
  }
};

// Formula 26: Sierpinski triangle folding, start c.
struct Sierpinski : FrameAtC {
  using FrameAtC::FrameAtC;
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    using M = typename I::M;
    const V half = I::Set1(0.5), one = I::Set1(1), two = I::Set1(2), b = I::Set1(bailout);
    EachVector(s, rx0, ry0, exit, [&](int, V& x, V& y, V& x1, V& y1) {
      const V x2 = two * x, y2 = two * y;
      const M upper = y > half;
      const M right = AndNot(x > half, upper);
      x1 = Select(right, x2 - one, x2);
      y1 = Select(upper, y2 - one, y2);
      return Escapes<I>(x1, y1, b);
    });
  }
};

// CDiv(a, b): a divisor of squared modulus 0 or NaN gives (0, 0).
template <class I>
inline void Divide(typename I::V ar, typename I::V ai, typename I::V br, typename I::V bi, typename I::V& qr,
                   typename I::V& qi) {
  using V = typename I::V;
  using M = typename I::M;
  const V zero = I::Set1(0);
  const V d = br * br + bi * bi;
  const M none = (d == zero) | IsNan(d);
  qr = Select(none, zero, (ar * br + ai * bi) / d);
  qi = Select(none, zero, (br * ai - ar * bi) / d);
}

// The exit test of the root finders: the step length is below Bailout or above 1e20.
template <class I>
inline typename I::M StepLengthExits(typename I::V x0, typename I::V y0, typename I::V x1, typename I::V y1,
                                     typename I::V b) {
  const typename I::V dx = x1 - x0, dy = y1 - y0;
  const typename I::V d = dx * dx + dy * dy;
  return (d < b) | (d > I::Set1(1e20));
}

// Formula 27: Newton's method for z^n + 1, start c: z1 = (m z^n - 1) / (n z^m). Both powers are
// points of one walk of products w <- w * z, as in the scalar engine.
struct Newton : FrameAtC {
  int32_t n, m;
  explicit Newton(const FormulaConstants& job) : FrameAtC(job), n(job.n), m(job.m) {}
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const int32_t pn = n <= 1 ? 0 : n - 1, pm = m <= 1 ? 0 : m - 1;  // products of each power
    const int32_t first = pn < pm ? pn : pm, second = pn < pm ? pm : pn;
    const V one = I::Set1(1), b = I::Set1(bailout);
    const V sn = I::Set1(static_cast<double>(n)), sm = I::Set1(static_cast<double>(m));
    V wr[I::U], wi[I::U], vr[I::U], vi[I::U];
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      wr[u] = s.zx[u];
      wi[u] = s.zy[u];
    }
    Walk(s, wr, wi, first);
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      vr[u] = wr[u];
      vi[u] = wi[u];
    }
    Walk(s, vr, vi, second - first);
    EachVector(s, rx0, ry0, exit, [&](int u, V& x, V& y, V& x1, V& y1) {
      // w is the shorter walk's end, v the longer one's.
      const V nr = pn <= pm ? wr[u] : vr[u], ni = pn <= pm ? wi[u] : vi[u];
      const V mr = pn <= pm ? vr[u] : wr[u], mi = pn <= pm ? vi[u] : wi[u];
      const V ar = nr * sm - one, ai = ni * sm;  // CScale(z^n, m), then A.Re - 1
      const V br = mr * sn, bi = mi * sn;        // CScale(z^m, n)
      Divide<I>(ar, ai, br, bi, x1, y1);
      return StepLengthExits<I>(x, y, x1, y1, b);
    });
  }
};

// Formula 28: the Newton step for z^3 - 1, then P1 is added; start c.
struct Newton3 : FrameAtC {
  using FrameAtC::FrameAtC;
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V zero = I::Set1(0), one = I::Set1(1), three = I::Set1(3), b = I::Set1(bailout);
    const V kr = I::Set1(p1Re), ki = I::Set1(p1Im);
    EachVector(s, rx0, ry0, exit, [&](int, V& x, V& y, V& x1, V& y1) {
      const V qr = x * x - y * y, qi = y * x + y * x;   // CMul(z, z)
      const V ar = (x * qr - qi * y) - one;             // CSub(CMul(z, q), (1, 0))
      const V ai = (y * qr + qi * x) - zero;
      const V br = qr * three, bi = qi * three;         // CScale(q, 3)
      V fr, fi;
      Divide<I>(ar, ai, br, bi, fr, fi);
      x1 = (x - fr) + kr;                               // CSub(z, f) + P1
      y1 = (y - fi) + ki;
      return StepLengthExits<I>(x, y, x1, y1, b);
    });
  }
};

}  // namespace
}  // namespace tavrin::vec
