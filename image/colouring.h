#pragma once
// Turns the filtered records of one band into pixel colours in the band image.
#include <cstdint>
#include <vector>

#include "formula/compute_context.h"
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

// The record fields the colouring reads: only the filtered Iter (the fold writes it back).
inline constexpr RecordFields kColouringFieldsRead = kIterField;

// Values at or beyond this size (and NaN or infinity) fold to 0.
inline constexpr float kFoldLimit = 2000000000.0f;

// Colours lines firstLine..lastLine (both included, columns 0..width - 1):
//  1. fold pass: every Iter is brought into 0..M (M = palette size - 1) and written back into the
//     record and into the grid's screen-wide Iter, which colour cycling reads later;
//  2. colour pass: palette lookup (plain or blended) into `bandImage` at
//     RowOffset[y - firstLine] + ColumnOffset[x]; bytes 0, 1, 2 get blue, green, red, byte 3 is
//     not written.
// Each pass runs the entry of ctx.Isa (ColouringStage) over the lines on the context's threads
// (common/parallel.h), so the values and bytes are those of the reference entries over the whole
// band. Does nothing when firstLine > lastLine or width <= 0. When ctx.Cancel turns true, lines
// not yet started are left as they are; the band loop (RenderImage) checks StopRequested after
// the pump that follows a band's computation and leaves the band uncoloured when a stop came there.
// Errors, made before anything changes or of the earliest failing line (a failing fold pass colours
// nothing): a palette of one entry folds a positive value by dividing by zero
// (TavrinError(DivisionByZero)); an empty palette, or lines outside the band window or the band
// image, raise TavrinError(Subscript); a blended channel beyond 32 bits raises TavrinError(Overflow).
void ColourLines(const ColourSettings& colours, PixelGrid& grid, int32_t width, DibImage& bandImage,
                 int32_t firstLine, int32_t lastLine, const ComputeContext& ctx);

// The colouring's entries, each over lines firstLine..lastLine on the calling thread, after
// ColourLines' checks: the fold pass, and the colour pass (bandFirstLine: the line at the top of
// the band image).
struct ColouringEntry {
  void (*Fold)(const ColourSettings& colours, PixelGrid& grid, int32_t width, int32_t firstLine, int32_t lastLine);
  void (*Paint)(const ColourSettings& colours, const PixelGrid& grid, int32_t width, DibImage& bandImage,
                int32_t bandFirstLine, int32_t firstLine, int32_t lastLine);
  bool operator==(const ColouringEntry&) const = default;
};
const StageTable<ColouringEntry>& ColouringStage();

}  // namespace tavrin
