/*
 * Sizes the pipeline's storage for a screen, building in locals and moving into the parameters
 * last.
 */
#include "image/render_params.h"

#include <algorithm>

namespace tavrin {

void AllocateForScreen(RenderParams& p, int32_t width, int32_t height) {
  width = std::max(width, 0);
  // std::clamp below needs an upper bound of at least 0; BandHeight 200 with height 120 gives 120.
  height = std::max(height, 0);
  const int32_t bandLines = std::clamp(p.BandHeight, 0, height);
  DibImage bandDib = MakeDibImage(width, bandLines, true);
  DibImage screenDib = MakeDibImage(width, height, true);
  PixelGrid grid;
  grid.Allocate(width, height, bandLines);
  p.ScreenWidth = width;
  p.ScreenHeight = height;
  p.Grid = std::move(grid);
  p.BandDib = std::move(bandDib);
  p.ScreenDib = std::move(screenDib);
  p.Cycling = {};
}

}  // namespace tavrin
