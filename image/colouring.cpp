#include "image/colouring.h"

#include <cmath>

#include "common/errors.h"
#include "common/numeric.h"

namespace tavrin {

double FoldIter(double iter, float M) {
  float v = ToSingle(iter);
  // Not a number has no place in the palette: it takes entry 0, like the values too large to fold.
  if (std::isnan(v)) return 0.0;
  double folded = iter;
  if (iter < 0) {
    v = -v;
    folded = v;
  }
  if (v > M) {
    if (v < kFoldLimit) {  // infinity (and anything that became infinite in single) fails this
      const float i = static_cast<float>(Floor(v));
      const float f = v - i;
      const int32_t divisor = ToInt32(M);
      if (divisor == 0) Raise(ErrorKind::DivisionByZero, "division by zero (palette of one entry)");
      const int32_t remainder = ToInt32(i) % divisor;
      // remainder < M and f < 1: the sum and the difference are exact in double.
      folded = static_cast<double>(M) - (static_cast<double>(remainder) + static_cast<double>(f));
    } else {
      folded = 0.0;
    }
  }
  return folded;
}

namespace {

void RequireColourable(const ColourSettings& colours, const PixelGrid& grid, int32_t width, const DibImage& dib,
                       int32_t firstLine, int32_t lastLine) {
  if (colours.Palette.empty()) Raise(ErrorKind::Subscript, "no palette to colour with");
  if (!grid.Allocated() || !grid.InWindow(firstLine) || !grid.InWindow(lastLine) || width > grid.Width() ||
      lastLine >= grid.Height()) {
    Raise(ErrorKind::Subscript, "colour lines outside the grid's band window");
  }
  const int64_t lines = static_cast<int64_t>(lastLine) - firstLine + 1;
  if (lines > static_cast<int64_t>(dib.RowOffset.size()) || width > static_cast<int64_t>(dib.ColumnOffset.size()) ||
      dib.Bits.size() < static_cast<size_t>(dib.Width) * static_cast<size_t>(dib.Height) * 4u || dib.Width < width ||
      dib.Height < lines) {
    Raise(ErrorKind::Subscript, "band image too small for the band");
  }
}

inline uint8_t LowByte(int32_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

void ColourLines(const ColourSettings& colours, PixelGrid& grid, int32_t width, DibImage& bandImage, int32_t firstLine,
                 int32_t lastLine) {
  if (firstLine > lastLine || width <= 0) return;  // no pixels
  RequireColourable(colours, grid, width, bandImage, firstLine, lastLine);

  const int32_t top = static_cast<int32_t>(colours.Palette.size()) - 1;
  const float M = static_cast<float>(top);

  // Fold pass over the whole band first.
  for (int32_t y = firstLine; y <= lastLine; ++y) {
    PixelRecord* row = grid.RecordRow(y);
    for (int32_t x = 0; x < width; ++x) {
      const double folded = FoldIter(row[x].Iter, M);
      row[x].Iter = folded;
      grid.Iter(y, x) = folded;
    }
  }

  // Colour pass. After the fold every value lies in 0..M; the range test below only keeps a value
  // the fold could not place from indexing outside the palette (it takes entry 0).
  const PaletteEntry* palette = colours.Palette.data();
  uint8_t* bits = bandImage.Bits.data();
  const int32_t* columnOffset = bandImage.ColumnOffset.data();
  for (int32_t y = firstLine; y <= lastLine; ++y) {
    const PixelRecord* row = grid.RecordRow(y);
    uint8_t* line = bits + bandImage.RowOffset[static_cast<size_t>(y - firstLine)];
    if (!colours.InterpolatePalette) {
      for (int32_t x = 0; x < width; ++x) {
        const double k = Floor(row[x].Iter);
        const PaletteEntry& e = (k >= 0.0 && k <= top) ? palette[static_cast<int32_t>(k)] : palette[0];
        uint8_t* px = line + columnOffset[x];
        px[0] = LowByte(e.Blue);
        px[1] = LowByte(e.Green);
        px[2] = LowByte(e.Red);
      }
    } else {
      for (int32_t x = 0; x < width; ++x) {
        const float v = ToSingle(row[x].Iter);
        const float i = static_cast<float>(Floor(v));
        float f = v - i;
        int32_t index = 0;
        if (i >= 0.0f && i <= static_cast<float>(top)) {
          index = static_cast<int32_t>(i);
        } else {
          f = 0.0f;
        }
        const PaletteEntry& lower = palette[index];
        const PaletteEntry& upper = (f > 0.0f && index < top) ? palette[index + 1] : lower;
        const double t = f;
        uint8_t* px = line + columnOffset[x];
        px[0] = LowByte(ToInt32((static_cast<double>(upper.Blue) - lower.Blue) * t + lower.Blue));
        px[1] = LowByte(ToInt32((static_cast<double>(upper.Green) - lower.Green) * t + lower.Green));
        px[2] = LowByte(ToInt32((static_cast<double>(upper.Red) - lower.Red) * t + lower.Red));
      }
    }
  }
}

}  // namespace tavrin
