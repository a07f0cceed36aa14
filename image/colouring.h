#pragma once
// Turns the filtered records of one band into pixel colours in BandDib.
#include <cstdint>

#include "image/render_params.h"

namespace tavrin {

// Values at or beyond this size (and NaN or infinity) fold to 0.
inline constexpr float kFoldLimit = 2000000000.0f;

// Colours lines firstLine..lastLine (both included, all ScreenWidth columns):
//  1. fold pass: every Iter is brought into 0..M (M = PaletteCount - 1) and written back into the
//     record and into the grid's screen-wide Iter, which colour cycling reads later;
//  2. colour pass: palette lookup (plain or blended) into BandDib at
//     RowOffset[y - firstLine] + ColumnOffset[x]; bytes 0, 1, 2 get blue, green, red, byte 3 is
//     not written.
// Does nothing while StopRequested or RenderAborted is set, or when firstLine > lastLine.
// Errors: a palette of one entry folds a positive value by dividing by zero
// (TavrinError(DivisionByZero)); a missing palette, or lines outside the band window or BandDib,
// raise TavrinError(Subscript); a blended channel beyond 32 bits raises TavrinError(Overflow).
void ColourLines(RenderParams& p, int32_t firstLine, int32_t lastLine);

// The fold of one value against the highest palette index M (single precision), as the fold pass
// does it. Exposed for colour-cycling tools and tests.
double FoldIter(double iter, float M);

}  // namespace tavrin
