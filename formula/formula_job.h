#pragma once
// What the engine hands a formula's kernel, scalar or vector: the formula's constants, the points
// of the columns, the records, and where the lines come from. Plain data and function pointers
// only, because the vector kernels are compiled once per instruction set with that set's flags
// (formula/vector/vector_sse2.cpp, vector_avx2.cpp, vector_avx512.cpp) and must not share inline
// code with the rest of the program.
#include <atomic>
#include <cstdint>

#include "formula/pixel_record.h"

namespace tavrin {

// What one computation of a formula derives from its inputs, once (PrepareFormula,
// formula_table.h); the scalar and the vector kernel read the same values.
struct FormulaConstants {
  double limit = 0;    // IterLimit (MaxIter rounded half to even) as a double: a pixel stops when
                       // its count passes it
  double maxIter = 0;  // formula 8 counts against MaxIter itself
  double bailout = 0;
  double p1Re = 0, p1Im = 0;
  double ring = 0;     // formula 8: the ring radius R
  int32_t n = 1;       // formulas 1 and 3: the exponent; formula 27: n
  int32_t m = 0;       // formula 27: m
};

inline constexpr int kMaxLanes = 64;  // lanes of all vectors in flight, in any instruction set

struct FormulaJob : FormulaConstants {
  const double* columns = nullptr;  // Xpos of every column (PlanePoint), then kMaxLanes more values
                                    // for the vector kernels' whole-vector loads (read, never used)
  int32_t width = 0;                // columns per line (> 0)
  PixelRecord* records = nullptr;   // row r of the band starts at records + r * stride
  int32_t stride = 0;
  RecordFields fields = kAllRecordFields;  // the fields written; the others stay as they were
};

// The lines of one call, shared by its workers. next() hands out the band row of the next line
// and the imaginary part of its points, or false when no line is left or the computation is
// cancelled. The scalar kernels look at `cancel` before every pixel; the vector kernels ask
// cancelled() every few hundred steps (no atomics of their own in the instruction sets' files).
// Pixels not finished when either says stop keep their records.
struct LineFeed {
  void* ctx = nullptr;
  bool (*next)(void* ctx, int32_t* row, double* cy) = nullptr;
  bool (*cancelled)(void* ctx) = nullptr;
  const std::atomic<bool>* cancel = nullptr;
};

// Computes the pixels of the lines `feed` hands out, on the calling thread.
using FormulaKernel = void (*)(const FormulaJob& job, const LineFeed& feed);

}  // namespace tavrin
