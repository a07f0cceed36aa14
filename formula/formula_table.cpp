#include "formula/formula_table.h"

#include <algorithm>
#include <array>

#include "common/numeric.h"
#include "formula/scalar_formulas.h"

namespace tavrin {

namespace {

// The line loop of one scalar kernel: the pixels of every line the feed hands out, column by
// column, looking at the cancel flag before every pixel. With some fields only, a pixel is
// computed whole aside and its wanted fields copied: the kernels stay the rules to the letter.
template <class Kernel>
void RunScalar(const FormulaJob& job, const LineFeed& feed) {
  const Kernel kernel(job);
  const bool whole = job.fields == kAllRecordFields;
  int32_t row = 0;
  double cy = 0;
  while (feed.next(feed.ctx, &row, &cy)) {
    PixelRecord* records = job.records + static_cast<ptrdiff_t>(row) * job.stride;
    for (int32_t k = 0; k < job.width; ++k) {
      if (feed.cancel->load(std::memory_order_relaxed)) return;
      if (whole) {
        kernel(job.columns[k], cy, records[k]);
      } else {
        PixelRecord computed;
        kernel(job.columns[k], cy, computed);
        CopyRecordFields(records[k], computed, job.fields);
      }
    }
  }
}

// ---- What the rows' formulas derive beyond the shared constants ----

void NoMore(const EngineInputs&, bool, PreparedFormula&) {}

// Formulas 1 and 3: P2Re when it lies in 1..200, else 1, rounded half to even.
void ClampedExponent(const EngineInputs& in, bool, PreparedFormula& k) {
  k.n = ToInt32((in.P2Re >= 1 && in.P2Re <= 200) ? in.P2Re : 1.0);
}

// Formula 8: the ring's radius (NaN takes 0.2 too). Without a step (MaxIter below 1, or NaN)
// there is nothing to put on lanes.
void RingRadius(const EngineInputs& in, bool, PreparedFormula& k) {
  k.ring = in.P1Re > 0 ? in.P1Re : 0.2;
  k.vectorCovers = in.MaxIter >= 1;
}

// Products of the power walk for z^n (n - 1, none for n <= 1).
int64_t Products(int32_t n) { return n <= 1 ? 0 : static_cast<int64_t>(n) - 1; }

// Formula 27: the exponents are rounded before every step, so an exponent outside 32 bits is an
// overflow as soon as one step runs, and no error at all when none does. The vector kernels walk
// every product; the scalar walk skips repeating cycles, which only pays for long walks.
void NewtonExponents(const EngineInputs& in, bool stepsRun, PreparedFormula& k) {
  if (stepsRun) {
    k.n = ToInt32(in.P1Re);
    k.m = ToInt32(in.P1Re - 1);
  }
  k.vectorCovers = std::max(Products(k.n), Products(k.m)) <= 512;
}

constexpr FormulaRow kScalarRows[] = {
#define TAVRIN_SCALAR_ROW(id, name, prepare, kernel) {id, name, &prepare, {&RunScalar<scalar::kernel>}},
    TAVRIN_FORMULA_TABLE(TAVRIN_SCALAR_ROW)
#undef TAVRIN_SCALAR_ROW
};
constexpr size_t kRowCount = std::size(kScalarRows);

// The rows with the vector kernels of every instruction set this build carries.
std::array<FormulaRow, kRowCount> MakeRows() {
  std::array<FormulaRow, kRowCount> rows;
  std::copy(std::begin(kScalarRows), std::end(kScalarRows), rows.begin());
  const auto fill = [&rows](VectorIsa isa, const FormulaKernel* kernels) {
    for (size_t i = 0; i < kRowCount; ++i) rows[i].Kernels.ByIsa[static_cast<size_t>(isa)] = kernels[i];
  };
#if TAVRIN_VECTOR_SSE2
  fill(VectorIsa::Sse2, vec::Sse2Kernels());
#endif
#if TAVRIN_VECTOR_AVX
  fill(VectorIsa::Avx2, vec::Avx2Kernels());
  fill(VectorIsa::Avx512, vec::Avx512Kernels());
#endif
  (void)fill;
  return rows;
}

const std::array<FormulaRow, kRowCount>& Rows() {
  static const std::array<FormulaRow, kRowCount> rows = MakeRows();
  return rows;
}

}  // namespace

std::span<const FormulaRow> FormulaTable() { return Rows(); }

const FormulaRow* FindFormula(uint8_t id) {
  for (const FormulaRow& row : Rows()) {
    if (row.Id == id) return &row;
  }
  return nullptr;
}

PreparedFormula PrepareFormula(const FormulaRow& row, const EngineInputs& in) {
  PreparedFormula k;
  const int32_t iterLimit = ToInt32(in.MaxIter);
  k.limit = static_cast<double>(iterLimit);
  k.maxIter = in.MaxIter;
  k.bailout = in.Bailout;
  k.p1Re = in.P1Re;
  k.p1Im = in.P1Im;
  row.Prepare(in, iterLimit >= 0 && in.ScreenWidth > 0, k);
  return k;
}

}  // namespace tavrin
