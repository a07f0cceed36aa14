#pragma once
// The formulas: one row each. Both engines find a formula here and nowhere else; tests and
// benchmarks loop over these rows. Adding a formula is one row below and its scalar kernel
// (formula/scalar_formulas.h, the rules to the letter), the row's reference entry. A vector twin
// of the same name (formula/vector/vector_formulas.h, the same operations in the same order on
// lanes) is an optional entry per instruction set: without one, the fast engine runs the scalar
// kernel on its threads.
#include <cstdint>
#include <optional>
#include <span>

#include "formula/engine_inputs.h"
#include "formula/formula_job.h"
#include "formula/instruction_sets.h"

namespace tavrin {

// id, name, what Prepare adds to the shared constants (formula_table.cpp), kernel. The vector
// kernel tables (one per instruction set, formula/vector/vector_kernels.h) follow the same order.
#define TAVRIN_FORMULA_TABLE(ROW)                                                 \
  ROW(0, "z^2 + c", NoMore, Square<false>)                                        \
  ROW(1, "z^n + c", ClampedExponent, Power<false>)                                \
  ROW(2, "z^2 + P1", NoMore, Square<true>)                                        \
  ROW(3, "z^n + P1", ClampedExponent, Power<true>)                                \
  ROW(4, "z^3 + c", NoMore, Cube)                                                 \
  ROW(5, "z^4 + c", NoMore, Fourth)                                               \
  ROW(8, "z^2 + c, ring around |c|", RingRadius, Ring)                            \
  ROW(12, "Barnsley type 1, parameter c", NoMore, Barnsley1C)                     \
  ROW(15, "z^2 + c after a fold", NoMore, Fold)                                   \
  ROW(16, "Barnsley type 1, parameter P1", NoMore, BarnsleyP<false>)              \
  ROW(17, "Barnsley type 2", NoMore, BarnsleyP<true>)                             \
  ROW(18, "Barnsley type 3", NoMore, Barnsley3)                                   \
  ROW(23, "shifted cube", NoMore, ShiftedCube)                                    \
  ROW(24, "spider", NoMore, Spider)                                               \
  ROW(25, "logistic map", NoMore, Logistic)                                       \
  ROW(26, "Sierpinski folding", NoMore, Sierpinski)                               \
  ROW(27, "Newton for z^n + 1", NewtonExponents, Newton)                          \
  ROW(28, "Newton for z^3 - 1, plus P1", NoMore, Newton3)

// The constants of one computation, and whether the vector kernels take them.
struct PreparedFormula : FormulaConstants {
  bool vectorCovers = true;  // false: the fast engine runs the scalar kernel for this call
};

struct FormulaRow {
  uint8_t Id;
  const char* Name;
  // What this formula derives beyond the shared constants; `stepsRun` is false when the call
  // takes no step at all (a negative limit, no columns).
  void (*Prepare)(const EngineInputs& in, bool stepsRun, PreparedFormula& k);
  // Reference: the scalar kernel; ByIsa: the vector kernels this build carries.
  StageTable<FormulaKernel> Kernels;
};

// The rows, in the table's order, made on the first call.
std::span<const FormulaRow> FormulaTable();

// The row of `id`; null when the id names no formula.
const FormulaRow* FindFormula(uint8_t id);

// The constants of one computation: MaxIter rounded into the limit, the parameters, and the row's
// own (exponents may raise TavrinError(Overflow), formula 27's only when a step runs).
PreparedFormula PrepareFormula(const FormulaRow& row, const EngineInputs& in);

namespace vec {
// Each instruction set's vector kernels, one per row in the table's order (each defined in that
// set's own file; null for a row without one).
const FormulaKernel* Sse2Kernels();
const FormulaKernel* Avx2Kernels();
const FormulaKernel* Avx512Kernels();
}  // namespace vec

}  // namespace tavrin
