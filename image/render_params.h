#pragma once
// The show's one record of the image pipeline. It is an aggregate of what each stage reads, so
// every stage is handed only its own part:
//   EngineInputs    view, iteration settings, formula and its parameters, screen size (the engine)
//   FilterSet       the primary filters and the two extra lists (the filters)
//   ColourSettings  the palette and the colouring switches (the colouring and colour cycling)
// plus what the show itself keeps: the band height, the grid, the two images and the stop flags.
#include <cstdint>

#include "formula/engine.h"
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

  // Set by a stop (a key or a button) and when a drawing step ends.
  bool StopRequested = false;
  // The pipeline's second stop flag: set when a drawing buffer cannot be made and at exit.
  bool RenderAborted = false;
};

}  // namespace tavrin
