#pragma once
// Small render parameters for the pipeline's tests: a screen of a few pixels, a grid and images
// sized for it, and a palette whose entries are easy to tell apart.
#include <algorithm>
#include <cstdint>

#include "image/dib_image.h"
#include "image/render_params.h"

namespace tavrin::testing {

// Entry i: Blue i, Green 255 - i, Red (3 i) mod 256, all distinct for 256 entries by Blue.
inline PaletteEntry TestColour(int32_t i) { return PaletteEntry{i & 0xFF, (255 - i) & 0xFF, (3 * i) & 0xFF}; }

inline RenderParams MakeTestParams(int32_t width, int32_t height, int32_t bandHeight, int32_t paletteCount = 256) {
  RenderParams p;
  p.ScreenWidth = width;
  p.ScreenHeight = height;
  p.BandHeight = bandHeight;
  p.XMin = -2;
  p.YMin = -2;
  p.XMax = 2;
  p.YMax = 2;
  p.Bailout = 4;
  p.MaxIter = 20;
  const int32_t bandRows = std::max(1, std::min(bandHeight, height));
  p.Grid.Allocate(width, height, bandRows);
  p.BandDib = MakeDibImage(width, std::max(bandHeight, 1), true);
  p.ScreenDib = MakeDibImage(width, height, true);
  p.Palette.resize(static_cast<size_t>(paletteCount));
  for (int32_t i = 0; i < paletteCount; ++i) p.Palette[static_cast<size_t>(i)] = TestColour(i);
  return p;
}

// Pixel (x, y) of the band image in p.BandDib, as blue, green, red, fourth byte.
inline const uint8_t* BandPixel(const RenderParams& p, int32_t x, int32_t bandLine) {
  return p.BandDib.Bits.data() + p.BandDib.RowOffset[static_cast<size_t>(bandLine)] +
         p.BandDib.ColumnOffset[static_cast<size_t>(x)];
}

// The headless window's 0x00RRGGBB value of a palette entry.
inline uint32_t WindowColour(const PaletteEntry& e) {
  return (static_cast<uint32_t>(e.Red & 0xFF) << 16) | (static_cast<uint32_t>(e.Green & 0xFF) << 8) |
         static_cast<uint32_t>(e.Blue & 0xFF);
}

}  // namespace tavrin::testing
