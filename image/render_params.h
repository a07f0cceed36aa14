#pragma once
// The one record of the image pipeline: view, iteration settings, colouring and cycling switches,
// band height, screen size, the grid, the two images, the palette and the filters, and the two
// stop flags. The show owns one instance for the process.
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

struct FilterSpec {
  int16_t FilterId = 0;
  int16_t Enabled = 0;  // not 0 = enabled
  double P1 = 0;
  double P2 = 0;
  double P3 = 0;
  double P4 = 0;
  double P5 = 0;
  uint8_t ParamCount = 0;
};

struct RenderParams {
  double XMin = 0;
  double YMin = 0;
  double XMax = 0;
  double YMax = 0;
  double Bailout = 0;
  double MaxIter = 0;
  bool InterpolatePalette = false;
  double P1Re = 0;
  double P1Im = 0;
  double P2Re = 0;
  uint8_t FormulaId = 0;
  int32_t BandHeight = 0;
  bool StopRequested = false;
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  PixelGrid Grid;
  DibImage ScreenDib;
  DibImage BandDib;
  std::vector<PaletteEntry> Palette;
  int32_t PaletteCount = 0;
  std::vector<FilterSpec> OutsideFilters;
  std::vector<FilterSpec> InsideFilters;
  FilterSpec OutsideFilter;
  FilterSpec InsideFilter;
  int32_t OutsideFilterCount = 0;
  int32_t InsideFilterCount = 0;
  bool CycleFromMinimum = false;

  // The pipeline's second stop flag: set when a drawing buffer cannot be made and at exit.
  bool RenderAborted = false;
};

}  // namespace tavrin
