#pragma once
// Turns the filtered records of one band into pixel colours in the band image.
#include <atomic>
#include <cstdint>
#include <vector>

#include "image/dib_image.h"
#include "image/pixel_grid.h"

namespace tavrin {

struct PaletteEntry {
  int32_t Blue = 0;
  int32_t Green = 0;
  int32_t Red = 0;
};

// How iteration values become colours: the palette (its size is the palette count) and the two
// switches of the parameter file.
struct ColourSettings {
  std::vector<PaletteEntry> Palette;
  bool InterpolatePalette = false;
  bool CycleFromMinimum = false;  // colour cycling measures offsets from the smallest value
};

// Values at or beyond this size (and NaN or infinity) fold to 0.
inline constexpr float kFoldLimit = 2000000000.0f;

// Colours lines firstLine..lastLine (both included, columns 0..width - 1):
//  1. fold pass: every Iter is brought into 0..M (M = palette size - 1) and written back into the
//     record and into the grid's screen-wide Iter, which colour cycling reads later;
//  2. colour pass: palette lookup (plain or blended) into `bandImage` at
//     RowOffset[y - firstLine] + ColumnOffset[x]; bytes 0, 1, 2 get blue, green, red, byte 3 is
//     not written.
// Does nothing when firstLine > lastLine or width <= 0. It looks at no stop flag and colours all
// its lines once called: the band loop (RenderImage) checks StopRequested after the pump that
// follows a band's computation and leaves the band uncoloured when a stop came there.
// Errors: a palette of one entry folds a positive value by dividing by zero
// (TavrinError(DivisionByZero)); an empty palette, or lines outside the band window or the band
// image, raise TavrinError(Subscript); a blended channel beyond 32 bits raises TavrinError(Overflow).
void ColourLines(const ColourSettings& colours, PixelGrid& grid, int32_t width, DibImage& bandImage, int32_t firstLine,
                 int32_t lastLine);

// The same on up to `threads` threads: the fold pass over all lines, then the colour pass, each
// pass sharing its lines among the threads (common/parallel.h). Same values, same bytes, and the
// same error as ColourLines (that of the earliest failing line; a failing fold pass colours
// nothing). When `cancel` turns true, lines not yet started are left as they are.
void ColourLinesParallel(const ColourSettings& colours, PixelGrid& grid, int32_t width, DibImage& bandImage,
                         int32_t firstLine, int32_t lastLine, int threads, const std::atomic<bool>& cancel);

// The fold of one value against the highest palette index M (single precision), as the fold pass
// does it. Exposed for colour-cycling tools and tests.
double FoldIter(double iter, float M);

}  // namespace tavrin
