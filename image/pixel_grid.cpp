#include "image/pixel_grid.h"

namespace tavrin {

void PixelGrid::Allocate(int32_t width, int32_t height, int32_t bandRows) {
  width_ = width;
  height_ = height;
  bandRows_ = bandRows;
  windowFirst_ = 0;
  iter_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0);
  records_.assign(static_cast<size_t>(width) * static_cast<size_t>(bandRows), PixelRecord{});
}

void PixelGrid::Free() {
  width_ = height_ = bandRows_ = windowFirst_ = 0;
  iter_ = {};
  records_ = {};
}

}  // namespace tavrin
