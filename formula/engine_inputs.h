#pragma once
// What one computation of the records reads (a view, iteration settings, formula parameters, the
// screen size) and the records it fills: the types the engine, its oracle and the formula table
// share.
#include <cstddef>
#include <cstdint>

#include "formula/pixel_record.h"

namespace tavrin {

// The rectangle of the complex plane the screen shows: pixel (k, r) maps to
// (k * (XMax - XMin) / width + XMin, r * (YMax - YMin) / height + YMin).
struct ViewRect {
  double XMin = 0, YMin = 0;
  double XMax = 0, YMax = 0;
};

struct IterationSettings {
  double Bailout = 0;  // escape threshold (a step-length threshold for the root finders)
  double MaxIter = 0;  // rounded half to even into 32 bits when a computation starts
};

struct FormulaParams {
  uint8_t FormulaId = 0;  // a row of the formula table (formula/formula_table.h); any other id computes nothing
  double P1Re = 0, P1Im = 0, P2Re = 0;
};

struct ScreenSize {
  int32_t ScreenWidth = 0, ScreenHeight = 0;
};

// Everything one computation reads.
struct EngineInputs : ViewRect, IterationSettings, FormulaParams, ScreenSize {};

// The records to fill: `Rows` rows of `Width` records each, row after row.
struct RecordBand {
  PixelRecord* Records = nullptr;
  int32_t Width = 0;
  int32_t Rows = 0;
  PixelRecord* Row(int32_t r) const { return Records + static_cast<ptrdiff_t>(r) * Width; }
};

}  // namespace tavrin
