#pragma once
// The vector engine's lane loop over the formulas (vector_formulas.h, on the frame of
// vector_frame.h), written once over a small vector type and instantiated by each instruction
// set's file (vector_sse2.cpp, vector_avx2.cpp, vector_avx512.cpp), which defines
// before including this header:
//
//   struct Isa {
//     using V = ...;  using M = ...;              // N doubles, and a mask of N lanes
//     static constexpr int N = ...;                // lanes per vector
//     static constexpr int U = ...;                // independent vectors in flight
//     static V Set1(double); static V Load(const double*); static void Store(double*, V);
//     static V Iota();                             // 0, 1, ..., N - 1
//     static constexpr bool kWritesRecords;        // WriteRecords(base, values, fields) writes
//                                                  // the `fields` of N records
//   };
//   V + - * / V;  Broadcast(double) (vector_frame.h builds the forms with a double on it);
//   Sqrt(V);  Abs(V);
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
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "formula/formula_table.h"
#include "formula/vector/vector_formulas.h"

namespace tavrin::vec {
namespace {

// Where the pixels of one worker come from: its lines, one after the other, column by column.
// Lanes whose pixels finished take the next pixels together: within a line that is one vector
// load of column points; lanes that reach past the line's end are filled one by one.
template <class I>
class PixelSource {
  using V = typename I::V;
  using M = typename I::M;

 public:
  PixelSource(const FormulaJob& job, const LineFeed& feed) : job_(job), feed_(feed) {}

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

  const FormulaJob& job_;
  const LineFeed& feed_;
  double cy_ = 0, first_ = 0;   // the line's imaginary part and the place of its first record
  int32_t column_ = job_.width;  // no line yet
  bool ended_ = false;
};

// Finished pixels' records, gathered as arrays (Iter, X0, Y0, X1, Y1, Inside, Xpos, Ypos and the
// record's place) and written to the records in small batches, while they are in the cache. Only
// the job's fields are gathered and written; the arrays of the others hold zeros, so that a whole
// vector of fields is always defined, and no record gets them.
template <class I>
class RecordQueue {
 public:
  static constexpr int kFields = 9;
  explicit RecordQueue(const FormulaJob& job) : job_(job) {
    for (int i = 0; i < kFields - 1; ++i) {
      if (!Wanted(i)) std::fill(std::begin(fields_[i]), std::end(fields_[i]), 0.0);
    }
  }
  bool Wanted(int i) const { return (job_.fields >> i) & 1u; }
  double* Field(int i) { return fields_[i] + count_; }
  void Added(int count) { count_ += count; }
  bool Full(int lanes) const { return count_ + lanes > kOutBatch; }
  void Flush() {
    int32_t j = 0;
    if constexpr (I::kWritesRecords) {
      for (; j + I::N <= count_; j += I::N) {
        const double* f[kFields];
        for (int i = 0; i < kFields; ++i) f[i] = fields_[i] + j;
        I::WriteRecords(job_.records, f, job_.fields);
      }
    }
    for (; j < count_; ++j) {
      if (fields_[8][j] < 0) continue;  // an idle lane
      const PixelRecord finished{fields_[0][j], fields_[1][j], fields_[2][j],
                                 fields_[3][j], fields_[4][j], static_cast<int32_t>(fields_[5][j]),
                                 fields_[6][j], fields_[7][j]};
      CopyRecordFields(job_.records[static_cast<long long>(fields_[8][j])], finished, job_.fields);
    }
    count_ = 0;
  }

 private:
  const FormulaJob& job_;
  double fields_[kFields][kOutCapacity];
  int32_t count_ = 0;
};

// The lane loop of one formula on one worker's lines.
template <class I, class F>
void Drive(const F& f, const FormulaJob& job, const LineFeed& feed) {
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
        const V fields[RecordQueue<I>::kFields] = {o.iter, o.x0, o.y0, o.x1, o.y1, o.inside, s.cx[u], s.cy[u], s.at[u]};
        for (int i = 0; i < RecordQueue<I>::kFields; ++i) {
          if (i == RecordQueue<I>::kFields - 1 || records.Wanted(i)) I::Store(records.Field(i), Compress(fields[i], d));
        }
        records.Added(PopCount(d));
        refill(u, d);
      }
      if (active == 0) break;
    }
    if (feed.cancelled(feed.ctx)) break;
  }
  records.Flush();
}

// The kernel of one formula: its constants, then the lane loop.
template <class I, class F>
void RunFormula(const FormulaJob& job, const LineFeed& feed) {
  Drive<I>(F(job), job, feed);
}

// The kernels of every formula with the instruction set I, in the formula table's order.
template <class I>
const FormulaKernel* KernelTable() {
  static constexpr FormulaKernel kKernels[] = {
#define TAVRIN_VECTOR_ROW(id, name, prepare, kernel) &RunFormula<I, kernel>,
      TAVRIN_FORMULA_TABLE(TAVRIN_VECTOR_ROW)
#undef TAVRIN_VECTOR_ROW
  };
  return kKernels;
}

#undef TAVRIN_UNROLL

}  // namespace
}  // namespace tavrin::vec
