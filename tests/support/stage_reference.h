#pragma once
// The stages' reference entries, as the tests reach them: the context that runs them, one filter
// over a band, and the fold of one value. All go through the stages' tables.
#include <cstdint>

#include "formula/compute_context.h"
#include "image/colouring.h"
#include "image/filters.h"
#include "image/pixel_grid.h"

namespace tavrin::test {

// The reference: no instruction set, one thread.
inline ComputeContext ReferenceContext() { return ComputeContext{EngineKind::Fast, 1, std::nullopt}; }

// One filter over lines firstLine..lastLine, on the records whose Inside equals `selector` (0:
// as an outside filter, 1: as an inside one), whatever spec.Enabled says.
inline void ApplyFilter(PixelGrid& grid, int32_t width, double bailout, const FilterSpec& spec, int32_t firstLine,
                        int32_t lastLine, uint8_t selector) {
  FilterSet one;
  FilterSpec enabled = spec;
  enabled.Enabled = -1;
  (selector == 0 ? one.OutsideFilter : one.InsideFilter) = enabled;
  FilterStage().Reference(one, grid, width, bailout, firstLine, lastLine);
}

// The fold of one value against the highest palette index M, as the colouring's fold pass does it.
inline double FoldIter(double iter, float M) {
  ColourSettings colours;
  colours.Palette.resize(static_cast<size_t>(M) + 1);
  PixelGrid grid;
  grid.Allocate(1, 1, 1);
  grid.Rec(0, 0).Iter = iter;
  ColouringStage().Reference.Fold(colours, grid, 1, 0, 0);
  return grid.Rec(0, 0).Iter;
}

}  // namespace tavrin::test
