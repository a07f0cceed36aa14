#include "image/pixel_grid.h"

namespace tavrin {

void PixelGrid::Allocate(int32_t width, int32_t height, int32_t bandRows) {
  width_ = width;
  height_ = height;
  bandRows_ = bandRows;
  windowFirst_ = 0;
  iter_ = {};  // the old arrays go before the new ones are made
  records_ = {};
  iter_ = ZeroedArray<double>(static_cast<size_t>(width) * static_cast<size_t>(height));
  records_ = ZeroedArray<PixelRecord>(static_cast<size_t>(width) * static_cast<size_t>(bandRows));
}

void PixelGrid::Free() {
  width_ = height_ = bandRows_ = windowFirst_ = 0;
  iter_ = {};
  records_ = {};
}

}  // namespace tavrin
