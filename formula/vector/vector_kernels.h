#pragma once
// The 18 formulas as vector kernels, written once over a small vector type and instantiated by
// each instruction set's file (vector_sse2.cpp, vector_avx2.cpp, vector_avx512.cpp), which defines
// before including this header:
//
//   struct Isa {
//     using V = ...;  using M = ...;              // N doubles, and a mask of N lanes
//     static constexpr int N = ...;                // lanes per vector
//     static constexpr int U = ...;                // independent vectors in flight
//     static V Set1(double); static V Load(const double*); static void Store(double*, V);
//     static V Iota();                             // 0, 1, ..., N - 1
//     static constexpr bool kWritesRecords;        // WriteRecords(base, fields) writes N records
//   };
//   V + - * / V (and with a double);  Sqrt(V);  Abs(V);
//   V > V, V >= V, V < V, V == V (ordered: false with a NaN, like the scalar comparisons);
//   IsNan(V);  M | M, M & M;  AndNot(a, b) = a and not b;  Bits(M) (lane l is bit l);  PopCount(M);
//   Select(M, a, b) = lanes of a where the mask is set, of b elsewhere;
//   Compress(v, m): the set lanes of v packed to the front;  Expand(v, m): the front of v spread
//   over the set lanes.
//
// Bit-identity with the scalar engine: every kernel does the scalar kernel's operations, each
// rounded to double, in the same order and with the same operands (products are never fused: the
// files are compiled without FMA and with -ffp-contract=off). Division and square root are
// correctly rounded in the vector units too. Three rewrites keep the bits: x / 2 is computed as
// x * 0.5 (the same exact value, rounded the same way); a square of z that the scalar code
// computes in one step's exit test and again in the next step is computed once and carried; and
// formula 8 compares x^2 + y^2 with exact thresholds instead of comparing its square root (see
// SqrtThreshold).
//
// Lanes: every lane holds one pixel. A step runs on all lanes; when a lane's pixel finishes (limit
// or exit) its record goes to a small queue and the lane takes the next pixel of the worker's
// lines, so the lanes stay busy until the lines run out. The queue holds the records' fields as
// arrays and writes them out in batches (where the instruction set can, whole records at a time).
// An idle lane holds z = NaN and a step mark of +infinity: it never reaches its limit and no exit
// test is true for NaN. (Formula 27 divides NaN by NaN into (0, 0), which converges: such a lane
// is simply made idle again.)
//
// Everything here has internal linkage: each instruction set's file gets its own copy, compiled
// with its own flags, and nothing of it can be picked by the linker for code that runs before the
// instruction set was checked.
#include <cstddef>
#include <cstdint>

#include "formula/pixel_record.h"
#include "formula/vector/vector_job.h"

namespace tavrin::vec {
namespace {

#define TAVRIN_UNROLL _Pragma("GCC unroll 16")

constexpr double kIdleZ = __builtin_nan("");
constexpr double kIdleMark = __builtin_inf();
constexpr int kCancelEvery = 256;  // steps between two looks at the cancel flag

static_assert(sizeof(PixelRecord) == 64 && offsetof(PixelRecord, X0) == 8 && offsetof(PixelRecord, Y1) == 32 &&
                  offsetof(PixelRecord, Inside) == 40 && offsetof(PixelRecord, Xpos) == 48 &&
                  offsetof(PixelRecord, Ypos) == 56,
              "WriteRecords stores whole records: the fields in order, Inside in the low half of a double's slot");

// The state of U vectors of lanes: z, the pixel's point c, the lane's step mark (from which the
// formula tells the step count; see Frame), where the pixel's record goes (-1: an idle lane) and
// K values of the formula's own.
template <class I, int K>
struct Lanes {
  using V = typename I::V;
  V zx[I::U], zy[I::U], cx[I::U], cy[I::U], mark[I::U], at[I::U];
  V ex[K > 0 ? K : 1][I::U];
};

// A finished pixel's record as vectors: Iter, X0, Y0, X1, Y1, Inside (0 or 1).
template <class I>
struct Outcome {
  typename I::V iter, x0, y0, x1, y1, inside;
};

// What most formulas share. A formula provides:
//   kExtras, Start(cx, cy, zx, zy, ex): the start of the pixels at c;
//   Step(lanes, S, lim, rx0, ry0, exit): step number S on all lanes; z becomes z1, (rx0, ry0) is
//     what an escape record stores as X0/Y0, exit the formula's exit test; lim marks lanes whose
//     count passed the limit (their step is thrown away);
//   Finish(...): the records of finished pixels.
//
// Steps are numbered for all lanes at once (S, one vector add per step). A lane records the
// number of its pixel's last allowed step (its mark: first step + IterLimit), so the limit test
// is S > mark and the count of steps taken so far is S - mark + IterLimit, whole numbers far
// below 2^53, so exact. An idle lane's mark is +infinity.
struct Frame {
  static constexpr int kExtras = 0;
  double limit = 0;  // IterLimit
  double bailout = 0;
  double p1Re = 0, p1Im = 0;

  explicit Frame(const VectorJob& job)
      : limit(job.limit), bailout(job.bailout), p1Re(job.p1Re), p1Im(job.p1Im) {}

  template <class I>
  typename I::V Mark(typename I::V firstStep) const {
    return firstStep + limit;
  }
  template <class I>
  typename I::M Limited(typename I::V step, typename I::V mark) const {
    return step > mark;
  }
  template <class I>
  typename I::V Count(typename I::V step, typename I::V mark) const {
    return (step - mark) + limit;
  }

  // Limit reached: the current z in both pairs. Escaped: the count before the step, what the step
  // worked on and z1.
  template <class I>
  Outcome<I> Finish(typename I::M limited, typename I::V count, typename I::V ox, typename I::V oy,
                    typename I::V rx0, typename I::V ry0, typename I::V x1, typename I::V y1,
                    const typename I::V*) const {
    const typename I::V zero = I::Set1(0), one = I::Set1(1);
    return {Select(limited, zero, count), Select(limited, ox, rx0), Select(limited, oy, ry0),
            Select(limited, ox, x1),      Select(limited, oy, y1),  Select(limited, one, zero)};
  }
};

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
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      const V x = s.zx[u], y = s.zy[u];
      const V x1 = (s.ex[0][u] - s.ex[1][u]) + (kJulia ? kr : s.cx[u]);
      const V y1 = ((two * x) * y) + (kJulia ? ki : s.cy[u]);
      const V x2 = x1 * x1, y2 = y1 * y1;
      exit[u] = (x2 + y2) > b;
      rx0[u] = x;
      ry0[u] = y;
      s.zx[u] = x1;
      s.zy[u] = y1;
      s.ex[0][u] = x2;
      s.ex[1][u] = y2;
    }
  }
};

// Formulas 1 (z^n + c, start c + P1) and 3 (z^n + P1, start c): the power by n - 1 products.
template <bool kJulia>
struct Power : Frame {
  int32_t n;
  Power(const VectorJob& job) : Frame(job), n(job.n) {}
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
    for (int32_t p = 1; p < n; ++p) {
      TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
        const V x = s.zx[u], y = s.zy[u];
        const V re = wr[u] * x - wi[u] * y;
        const V im = wr[u] * y + wi[u] * x;
        wr[u] = re;
        wi[u] = im;
      }
    }
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      const V x1 = wr[u] + (kJulia ? kr : s.cx[u]);
      const V y1 = wi[u] + (kJulia ? ki : s.cy[u]);
      exit[u] = (x1 * x1 + y1 * y1) > b;
      rx0[u] = s.zx[u];
      ry0[u] = s.zy[u];
      s.zx[u] = x1;
      s.zy[u] = y1;
    }
  }
};

// Formula 4: z^3 + c, start c + P1.
struct Cube : Frame {
  using Frame::Frame;
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V*) const {
    zx = cx + p1Re;
    zy = cy + p1Im;
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V three = I::Set1(3), b = I::Set1(bailout);
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      const V x = s.zx[u], y = s.zy[u];
      const V x2 = x * x, x3 = x2 * x;
      const V y2 = y * y, y3 = y2 * y;
      const V x1 = (x3 - (three * x) * y2) + s.cx[u];
      const V y1 = ((three * x2) * y - y3) + s.cy[u];
      exit[u] = (x1 * x1 + y1 * y1) > b;
      rx0[u] = x;
      ry0[u] = y;
      s.zx[u] = x1;
      s.zy[u] = y1;
    }
  }
};

// Formula 5: z^4 + c, start c + P1.
struct Fourth : Frame {
  using Frame::Frame;
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V*) const {
    zx = cx + p1Re;
    zy = cy + p1Im;
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V four = I::Set1(4), six = I::Set1(6), b = I::Set1(bailout);
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      const V x = s.zx[u], y = s.zy[u];
      const V x2 = x * x, x3 = x2 * x, x4 = x3 * x;
      const V y2 = y * y, y3 = y2 * y, y4 = y3 * y;
      const V x1 = ((x4 - (six * x2) * y2) + y4) + s.cx[u];
      const V y1 = ((four * x3) * y - (four * x) * y3) + s.cy[u];
      exit[u] = (x1 * x1 + y1 * y1) > b;
      rx0[u] = x;
      ry0[u] = y;
      s.zx[u] = x1;
      s.zy[u] = y1;
    }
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
  explicit Ring(const VectorJob& job)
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
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      const V x = s.zx[u], y = s.zy[u];
      const V x1 = (s.ex[0][u] - s.ex[1][u]) + s.cx[u];
      const V y1 = ((two * x) * y) + s.cy[u];
      const V x2 = x1 * x1, y2 = y1 * y1;
      n[u] = x2 + y2;
      // Near the ring from the second step on; a lane past its count leaves S as it was.
      near[u] = AndNot((n[u] > s.ex[5][u]) & (n[u] < s.ex[6][u]) & (step > s.mark[u]), lim[u]);  // k > 1
      anyNear = anyNear | near[u];
      exit[u] = n[u] >= out;
      rx0[u] = x;
      ry0[u] = y;
      s.zx[u] = x1;
      s.zy[u] = y1;
      s.ex[0][u] = x2;
      s.ex[1][u] = y2;
    }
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
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V*) const {
    zx = cx + p1Re;
    zy = cy + p1Im;
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V zero = I::Set1(0), one = I::Set1(1), b = I::Set1(bailout);
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      const V x = s.zx[u], y = s.zy[u], cx = s.cx[u], cy = s.cy[u];
      const V w = Select(x >= zero, x - one, x + one);
      const V x1 = w * cx - y * cy;
      const V y1 = w * cy + y * cx;
      exit[u] = (x1 * x1 + y1 * y1) > b;
      rx0[u] = x1;
      ry0[u] = y1;
      s.zx[u] = x1;
      s.zy[u] = y1;
    }
  }
};

// Formula 15: z^2 + c after a fold of the real part, start c + P1.
struct Fold : Frame {
  using Frame::Frame;
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V*) const {
    zx = cx + p1Re;
    zy = cy + p1Im;
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V two = I::Set1(2), b = I::Set1(bailout), edge = I::Set1(p1Re), width = I::Set1(p1Im);
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      V x = s.zx[u];
      const V y = s.zy[u];
      x = Select(x < edge, x + width, x);
      x = Select(x > edge, x - width, x);
      const V x1 = (x * x - y * y) + s.cx[u];
      const V y1 = (two * x) * y + s.cy[u];
      exit[u] = (x1 * x1 + y1 * y1) > b;
      rx0[u] = x;
      ry0[u] = y;
      s.zx[u] = x1;
      s.zy[u] = y1;
    }
  }
};

// Formulas 16 and 17: Barnsley types 1 and 2 with parameter P1, start c. The shift of the real
// part depends on its sign (16) or on the sign of t = X0*P1Im + Y0*P1Re (17).
template <bool kType2>
struct BarnsleyP : Frame {
  using Frame::Frame;
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V*) const {
    zx = cx;
    zy = cy;
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V zero = I::Set1(0), one = I::Set1(1), b = I::Set1(bailout), pr = I::Set1(p1Re), pi = I::Set1(p1Im);
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      V x = s.zx[u];
      const V y = s.zy[u];
      const V t = kType2 ? x * pi + y * pr : x;
      x = Select(t >= zero, x - one, x + one);
      const V x1 = x * pr - y * pi;
      const V y1 = x * pi + y * pr;
      exit[u] = (x1 * x1 + y1 * y1) > b;
      rx0[u] = x;
      ry0[u] = y;
      s.zx[u] = x1;
      s.zy[u] = y1;
    }
  }
};

// Formula 18: Barnsley type 3 with parameter P1, start c.
struct Barnsley3 : Frame {
  using Frame::Frame;
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V*) const {
    zx = cx;
    zy = cy;
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    using M = typename I::M;
    const V zero = I::Set1(0), one = I::Set1(1), two = I::Set1(2), b = I::Set1(bailout);
    const V pr = I::Set1(p1Re), pi = I::Set1(p1Im);
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      const V x = s.zx[u], y = s.zy[u];
      const V t = (x * x - y * y) - one;
      const V xy = (two * x) * y;
      const M positive = x > zero;
      const V x1 = Select(positive, t, t + pr * x);
      const V y1 = Select(positive, xy, xy + pi * x);
      exit[u] = (x1 * x1 + y1 * y1) > b;
      rx0[u] = x;
      ry0[u] = y;
      s.zx[u] = x1;
      s.zy[u] = y1;
    }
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
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      V x = s.zx[u];
      const V y = s.zy[u];
      x = Select(x > zero, x - one, x + one);
      const V wr = x * x - y * y, wi = x * y + y * x;  // the two products of CPow(z, 3)
      const V x1 = (wr * x - wi * y) + s.ex[0][u];
      const V y1 = (wr * y + wi * x) + s.ex[1][u];
      exit[u] = (x1 * x1 + y1 * y1) >= b;
      rx0[u] = x;
      ry0[u] = y;
      s.zx[u] = x1;
      s.zy[u] = y1;
    }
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
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      const V x = s.zx[u], y = s.zy[u], kr = s.ex[0][u], ki = s.ex[1][u];
      const V x1 = (s.ex[2][u] - s.ex[3][u]) + kr;
      const V y1 = ki + (two * x) * y;
      s.ex[0][u] = kr * half + x1;
      s.ex[1][u] = ki * half + y1;
      const V x2 = x1 * x1, y2 = y1 * y1;
      exit[u] = (x2 + y2) > b;
      rx0[u] = x;
      ry0[u] = y;
      s.zx[u] = x1;
      s.zy[u] = y1;
      s.ex[2][u] = x2;
      s.ex[3][u] = y2;
    }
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
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      const V x = s.zx[u], y = s.zy[u], cr = s.cx[u], ci = s.cy[u];
      const V tr = x * cr - ci * y, ti = y * cr + ci * x;  // CMul(z, C)
      const V ur = one - x, ui = zero - y;                // CSub((1, 0), z)
      const V x1 = tr * ur - ui * ti;                     // CMul(t, u)
      const V y1 = ti * ur + ui * tr;
      exit[u] = (x1 * x1 + y1 * y1) > b;
      rx0[u] = x;
      ry0[u] = y;
      s.zx[u] = x1;
      s.zy[u] = y1;
    }
  }
};

// Formula 26: Sierpinski triangle folding, start c.
struct Sierpinski : Frame {
  using Frame::Frame;
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V*) const {
    zx = cx;
    zy = cy;
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    using M = typename I::M;
    const V half = I::Set1(0.5), one = I::Set1(1), two = I::Set1(2), b = I::Set1(bailout);
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      const V x = s.zx[u], y = s.zy[u];
      const V x2 = two * x, y2 = two * y;
      const M upper = y > half;
      const M right = AndNot(x > half, upper);
      const V x1 = Select(right, x2 - one, x2);
      const V y1 = Select(upper, y2 - one, y2);
      exit[u] = (x1 * x1 + y1 * y1) > b;
      rx0[u] = x;
      ry0[u] = y;
      s.zx[u] = x1;
      s.zy[u] = y1;
    }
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
struct Newton : Frame {
  int32_t n, m;
  explicit Newton(const VectorJob& job) : Frame(job), n(job.n), m(job.m) {}
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V*) const {
    zx = cx;
    zy = cy;
  }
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
    for (int32_t p = 0; p < first; ++p) {
      TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
        const V x = s.zx[u], y = s.zy[u];
        const V re = wr[u] * x - wi[u] * y;
        const V im = wr[u] * y + wi[u] * x;
        wr[u] = re;
        wi[u] = im;
      }
    }
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      vr[u] = wr[u];
      vi[u] = wi[u];
    }
    for (int32_t p = first; p < second; ++p) {
      TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
        const V x = s.zx[u], y = s.zy[u];
        const V re = vr[u] * x - vi[u] * y;
        const V im = vr[u] * y + vi[u] * x;
        vr[u] = re;
        vi[u] = im;
      }
    }
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      const V x = s.zx[u], y = s.zy[u];
      // w is the shorter walk's end, v the longer one's.
      const V nr = pn <= pm ? wr[u] : vr[u], ni = pn <= pm ? wi[u] : vi[u];
      const V mr = pn <= pm ? vr[u] : wr[u], mi = pn <= pm ? vi[u] : wi[u];
      const V ar = nr * sm - one, ai = ni * sm;  // CScale(z^n, m), then A.Re - 1
      const V br = mr * sn, bi = mi * sn;        // CScale(z^m, n)
      V x1, y1;
      Divide<I>(ar, ai, br, bi, x1, y1);
      exit[u] = StepLengthExits<I>(x, y, x1, y1, b);
      rx0[u] = x;
      ry0[u] = y;
      s.zx[u] = x1;
      s.zy[u] = y1;
    }
  }
};

// Formula 28: the Newton step for z^3 - 1, then P1 is added; start c.
struct Newton3 : Frame {
  using Frame::Frame;
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V*) const {
    zx = cx;
    zy = cy;
  }
  template <class I>
  void Step(Lanes<I, kExtras>& s, typename I::V, const typename I::M*, typename I::V* rx0, typename I::V* ry0,
            typename I::M* exit) const {
    using V = typename I::V;
    const V zero = I::Set1(0), one = I::Set1(1), three = I::Set1(3), b = I::Set1(bailout);
    const V kr = I::Set1(p1Re), ki = I::Set1(p1Im);
    TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
      const V x = s.zx[u], y = s.zy[u];
      const V qr = x * x - y * y, qi = y * x + y * x;   // CMul(z, z)
      const V ar = (x * qr - qi * y) - one;             // CSub(CMul(z, q), (1, 0))
      const V ai = (y * qr + qi * x) - zero;
      const V br = qr * three, bi = qi * three;         // CScale(q, 3)
      V fr, fi;
      Divide<I>(ar, ai, br, bi, fr, fi);
      const V x1 = (x - fr) + kr;                       // CSub(z, f) + P1
      const V y1 = (y - fi) + ki;
      exit[u] = StepLengthExits<I>(x, y, x1, y1, b);
      rx0[u] = x;
      ry0[u] = y;
      s.zx[u] = x1;
      s.zy[u] = y1;
    }
  }
};

// Where the pixels of one worker come from: its lines, one after the other, column by column.
// Lanes whose pixels finished take the next pixels together: within a line that is one vector
// load of column points; lanes that reach past the line's end are filled one by one.
template <class I>
class PixelSource {
  using V = typename I::V;
  using M = typename I::M;

 public:
  PixelSource(const VectorJob& job, const LineFeed& feed) : job_(job), feed_(feed) {}

  // Points and record places for the lanes of `d` (idle entries, place -1, once the lines ran out).
  void Take(M d, V& cx, V& cy, V& at) {
    const int n = PopCount(d);
    if (column_ + n <= job_.width) {  // the columns table has room for a whole vector past its end
      cx = Expand(I::Load(job_.columns + column_), d);
      cy = I::Set1(cy_);
      at = Expand(I::Iota() + (first_ + static_cast<double>(column_)), d);
      column_ += n;
      return;
    }
    double tcx[I::N] = {}, tcy[I::N] = {}, tat[I::N] = {};
    for (int i = 0; i < n; ++i) {
      if (column_ == job_.width && !NextLine()) {
        tcx[i] = tcy[i] = 0;
        tat[i] = -1;
        continue;
      }
      tcx[i] = job_.columns[column_];
      tcy[i] = cy_;
      tat[i] = first_ + static_cast<double>(column_);
      ++column_;
    }
    cx = Expand(I::Load(tcx), d);
    cy = Expand(I::Load(tcy), d);
    at = Expand(I::Load(tat), d);
  }

  bool Ended() const { return ended_; }

 private:
  bool NextLine() {
    int32_t row = 0;
    if (ended_ || !feed_.next(feed_.ctx, &row, &cy_)) {
      ended_ = true;
      return false;
    }
    first_ = static_cast<double>(row) * static_cast<double>(job_.stride);
    column_ = 0;
    return true;
  }

  const VectorJob& job_;
  const LineFeed& feed_;
  double cy_ = 0, first_ = 0;   // the line's imaginary part and the place of its first record
  int32_t column_ = job_.width;  // no line yet
  bool ended_ = false;
};

// Finished pixels' records, gathered as arrays (Iter, X0, Y0, X1, Y1, Inside, Xpos, Ypos and the
// record's place) and written to the records in small batches, while they are in the cache.
template <class I>
class RecordQueue {
 public:
  static constexpr int kFields = 9;
  explicit RecordQueue(const VectorJob& job) : job_(job) {}
  double* Field(int i) { return fields_[i] + count_; }
  void Added(int count) { count_ += count; }
  bool Full(int lanes) const { return count_ + lanes > kOutBatch; }
  void Flush() {
    int32_t j = 0;
    if constexpr (I::kWritesRecords) {
      for (; j + I::N <= count_; j += I::N) {
        const double* f[kFields];
        for (int i = 0; i < kFields; ++i) f[i] = fields_[i] + j;
        I::WriteRecords(job_.records, f);
      }
    }
    for (; j < count_; ++j) {
      if (fields_[8][j] < 0) continue;  // an idle lane
      PixelRecord* rec = job_.records + static_cast<long long>(fields_[8][j]);
      rec->Iter = fields_[0][j];
      rec->X0 = fields_[1][j];
      rec->Y0 = fields_[2][j];
      rec->X1 = fields_[3][j];
      rec->Y1 = fields_[4][j];
      rec->Inside = static_cast<int32_t>(fields_[5][j]);
      rec->Xpos = fields_[6][j];
      rec->Ypos = fields_[7][j];
    }
    count_ = 0;
  }

 private:
  const VectorJob& job_;
  double fields_[kFields][kOutCapacity];
  int32_t count_ = 0;
};

// The lane loop of one formula on one worker's lines.
template <class I, class F>
void Drive(const F& f, const VectorJob& job, const LineFeed& feed) {
  using V = typename I::V;
  using M = typename I::M;
  constexpr int N = I::N, U = I::U, K = F::kExtras;
  static_assert(N * U <= kMaxLanes);

  PixelSource<I> pixels(job, feed);
  RecordQueue<I> records(job);
  Lanes<I, K> s;
  int active = 0;  // lanes holding a pixel

  const V idleZ = I::Set1(kIdleZ), idleMark = I::Set1(kIdleMark);
  const V zero = I::Set1(0), one = I::Set1(1);
  V step = I::Set1(-1);  // the number of the step being taken; new pixels start with the next one
  // Lanes `d` of vector u take the next pixels of the queue (or become idle).
  const auto refill = [&](int u, M d) {
    V cx, cy, at;
    pixels.Take(d, cx, cy, at);
    V zx, zy, ex[K > 0 ? K : 1];
    f.template Start<I>(cx, cy, zx, zy, ex);
    V mark = f.template Mark<I>(step + one);
    if (pixels.Ended()) {  // idle lanes exist only once the lines ran out
      const M idle = at < zero;
      active += PopCount(AndNot(d, idle)) - PopCount(AndNot(d, s.at[u] < zero));
      zx = Select(idle, idleZ, zx);
      zy = Select(idle, idleZ, zy);
      mark = Select(idle, idleMark, mark);
    }
    s.zx[u] = Select(d, zx, s.zx[u]);
    s.zy[u] = Select(d, zy, s.zy[u]);
    s.mark[u] = Select(d, mark, s.mark[u]);
    s.cx[u] = Select(d, cx, s.cx[u]);
    s.cy[u] = Select(d, cy, s.cy[u]);
    s.at[u] = Select(d, at, s.at[u]);
    for (int k = 0; k < K; ++k) s.ex[k][u] = Select(d, ex[k], s.ex[k][u]);
  };

  const M all = I::Set1(0) == zero;
  active = N * U;  // idle lanes are counted off as they are found
  TAVRIN_UNROLL for (int u = 0; u < U; ++u) {
    s.at[u] = zero;  // as if holding a pixel, see `active`
    s.zx[u] = s.zy[u] = s.cx[u] = s.cy[u] = zero;
    s.mark[u] = idleMark;
    for (int k = 0; k < K; ++k) s.ex[k][u] = zero;
    refill(u, all);
  }

  step = zero;
  while (active > 0) {
    for (int n = 0; n < kCancelEvery; ++n, step = step + one) {
      V ox[U], oy[U], rx0[U], ry0[U];
      M lim[U], exit[U], done[U];
      TAVRIN_UNROLL for (int u = 0; u < U; ++u) {
        ox[u] = s.zx[u];
        oy[u] = s.zy[u];
        lim[u] = f.template Limited<I>(step, s.mark[u]);
      }
      f.template Step<I>(s, step, lim, rx0, ry0, exit);
      M any = lim[0] | exit[0];
      TAVRIN_UNROLL for (int u = 0; u < U; ++u) {
        done[u] = lim[u] | exit[u];
        any = any | done[u];
      }
      if (Bits(any) == 0) [[likely]] continue;

      // Finished lanes: their records to the queue, the next pixels into the lanes.
      if (records.Full(N * U)) records.Flush();
      TAVRIN_UNROLL for (int u = 0; u < U; ++u) {
        const M d = done[u];
        if (Bits(d) == 0) continue;
        V e[K > 0 ? K : 1];
        for (int k = 0; k < K; ++k) e[k] = s.ex[k][u];
        const Outcome<I> o = f.template Finish<I>(lim[u], f.template Count<I>(step, s.mark[u]), ox[u], oy[u], rx0[u],
                                                  ry0[u], s.zx[u], s.zy[u], e);
        I::Store(records.Field(0), Compress(o.iter, d));
        I::Store(records.Field(1), Compress(o.x0, d));
        I::Store(records.Field(2), Compress(o.y0, d));
        I::Store(records.Field(3), Compress(o.x1, d));
        I::Store(records.Field(4), Compress(o.y1, d));
        I::Store(records.Field(5), Compress(o.inside, d));
        I::Store(records.Field(6), Compress(s.cx[u], d));
        I::Store(records.Field(7), Compress(s.cy[u], d));
        I::Store(records.Field(8), Compress(s.at[u], d));
        records.Added(PopCount(d));
        refill(u, d);
      }
      if (active == 0) break;
    }
    if (feed.cancelled(feed.ctx)) break;
  }
  records.Flush();
}

// Runs the job's formula; the formula is chosen once per call.
template <class I>
void RunJob(const VectorJob& job, const LineFeed& feed) {
  switch (job.formula) {
    case 0: Drive<I>(Square<false>(job), job, feed); break;
    case 1: Drive<I>(Power<false>(job), job, feed); break;
    case 2: Drive<I>(Square<true>(job), job, feed); break;
    case 3: Drive<I>(Power<true>(job), job, feed); break;
    case 4: Drive<I>(Cube(job), job, feed); break;
    case 5: Drive<I>(Fourth(job), job, feed); break;
    case 8: Drive<I>(Ring(job), job, feed); break;
    case 12: Drive<I>(Barnsley1C(job), job, feed); break;
    case 15: Drive<I>(Fold(job), job, feed); break;
    case 16: Drive<I>(BarnsleyP<false>(job), job, feed); break;
    case 17: Drive<I>(BarnsleyP<true>(job), job, feed); break;
    case 18: Drive<I>(Barnsley3(job), job, feed); break;
    case 23: Drive<I>(ShiftedCube(job), job, feed); break;
    case 24: Drive<I>(Spider(job), job, feed); break;
    case 25: Drive<I>(Logistic(job), job, feed); break;
    case 26: Drive<I>(Sierpinski(job), job, feed); break;
    case 27: Drive<I>(Newton(job), job, feed); break;
    case 28: Drive<I>(Newton3(job), job, feed); break;
    default: break;
  }
}

#undef TAVRIN_UNROLL

}  // namespace
}  // namespace tavrin::vec
