#pragma once
// The show's one record of the image pipeline. It is an aggregate of what each stage reads, so
// every stage is handed only its own part:
//   EngineInputs    view, iteration settings, formula and its parameters, screen size (the engine)
//   FilterSet       the primary filters and the two extra lists (the filters)
//   ColourSettings  the palette and the colouring switches (the colouring and colour cycling)
// plus what the show itself keeps: the band height, the grid, the two images and the stop flags.
#include <cstdint>

#include "formula/engine.h"
#include "image/colour_cycling.h"
#include "image/colouring.h"
#include "image/dib_image.h"
#include "image/filters.h"
#include "image/pixel_grid.h"

namespace tavrin {

struct RenderParams : EngineInputs, FilterSet, ColourSettings {
  int32_t BandHeight = 0;
  PixelGrid Grid;
  DibImage ScreenDib;
  DibImage BandDib;
  CycleBuffers Cycling;  // colour cycling's arrays, kept for every scene of the screen size

  // Set by a stop (a key or a button) and when a drawing step ends.
  bool StopRequested = false;
  // The pipeline's second stop flag: set when a drawing buffer cannot be made and at exit.
  bool RenderAborted = false;
};

// The one place that says which record fields a picture needs: what its enabled filters and the
// colouring read. The engine writes only these for a render without an observer.
inline RecordFields PictureFieldsRead(const FilterSet& filters) {
  return FilterFieldsRead(filters) | kColouringFieldsRead;
}

// Makes the grid and the two images for a screen of width x height pixels (sizes below 0 count as
// 0), lets go of colour cycling's arrays of the old size and sets the screen size; everything
// else in `p` stays. The band window and BandDib are
// min(BandHeight, height) lines high (none for a BandHeight below 1): a band never shows more lines
// than the screen has, so a larger BandHeight draws as one band over the whole screen without
// allocating lines nobody sees. The images come first: they refuse a size their 32-bit offsets
// cannot reach (TavrinError(OutOfMemory)) before the larger grid is allocated. Everything is built
// aside, so memory that cannot be had (std::bad_alloc, or that error) leaves `p` as it was.
void AllocateForScreen(RenderParams& p, int32_t width, int32_t height);

}  // namespace tavrin
