#pragma once
// What the vector kernels share (see vector_kernels.h for the instruction-set contract): the idle
// lane's values, the state of the lanes, a finished pixel's outcome, and the frame most formulas
// build on. Included only through vector_kernels.h; everything has internal linkage.
#include <cstddef>
#include <cstdint>

#include "formula/pixel_record.h"
#include "formula/formula_job.h"

namespace tavrin::vec {
namespace {

#define TAVRIN_UNROLL _Pragma("GCC unroll 16")

constexpr double kIdleZ = __builtin_nan("");
constexpr double kIdleMark = __builtin_inf();
constexpr int kCancelEvery = 256;  // steps between two looks at the cancel flag
constexpr int kOutBatch = 64;      // finished records written at a time
constexpr int kOutCapacity = kOutBatch + kMaxLanes;

// A vector and a double: the double on every lane (each instruction set's Broadcast).
using Vec = decltype(Broadcast(0.0));
inline Vec operator+(Vec a, double b) { return a + Broadcast(b); }
inline Vec operator+(double a, Vec b) { return Broadcast(a) + b; }
inline Vec operator-(Vec a, double b) { return a - Broadcast(b); }
inline Vec operator*(Vec a, double b) { return a * Broadcast(b); }
inline Vec operator/(Vec a, double b) { return a / Broadcast(b); }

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

  explicit Frame(const FormulaConstants& job)
      : limit(job.limit), bailout(job.bailout), p1Re(job.p1Re), p1Im(job.p1Im) {}

  // Most formulas start at c + P1 (FrameAtC: at c).
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V*) const {
    zx = cx + p1Re;
    zy = cy + p1Im;
  }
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

struct FrameAtC : Frame {
  using Frame::Frame;
  template <class I>
  void Start(typename I::V cx, typename I::V cy, typename I::V& zx, typename I::V& zy, typename I::V*) const {
    zx = cx;
    zy = cy;
  }
};

// |z1|^2 above Bailout: the exit test of most formulas.
template <class I>
inline typename I::M Escapes(typename I::V x1, typename I::V y1, typename I::V b) {
  return (x1 * x1 + y1 * y1) > b;
}

// The usual step on every vector: next(u, x, y, x1, y1) computes z1 from z = (x, y), may change
// x and y to what an escape record stores as X0/Y0, and returns the exit test; z becomes z1.
template <class I, int K, class Next>
inline void EachVector(Lanes<I, K>& s, typename I::V* rx0, typename I::V* ry0, typename I::M* exit, Next&& next) {
  TAVRIN_UNROLL for (int u = 0; u < I::U; ++u) {
    typename I::V x = s.zx[u], y = s.zy[u], x1, y1;
    exit[u] = next(u, x, y, x1, y1);
    rx0[u] = x;
    ry0[u] = y;
    s.zx[u] = x1;
    s.zy[u] = y1;
  }
}

}  // namespace
}  // namespace tavrin::vec
