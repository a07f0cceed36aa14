#include "image/dib_image.h"

#include <limits>

#include "common/errors.h"

namespace tavrin {

DibImage MakeDibImage(int32_t width, int32_t height, bool withBits) {
  if (width < 0 || height < 0) Raise(ErrorKind::Subscript, "image size below 0");
  // Every byte offset of the image is a 32-bit value (Stride, RowOffset + ColumnOffset), so an
  // image is at most 2 GB; a larger one cannot be held, whatever memory the machine has.
  if (int64_t{width} * (height > 0 ? height : 1) * 4 > std::numeric_limits<int32_t>::max()) {
    Raise(ErrorKind::OutOfMemory, "image too large");
  }
  DibImage d;
  d.InfoHeader.biWidth = width;
  d.InfoHeader.biHeight = height;
  d.InfoHeader.biSizeImage = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4u;
  // Zero at creation, without writing the zeros (ZeroedArray).
  if (withBits) d.Bits = ZeroedArray<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
  d.Width = width;
  d.Height = height;
  d.Stride = width * 4;
  d.RowOffset.resize(static_cast<size_t>(height));
  d.ColumnOffset.resize(static_cast<size_t>(width));
  for (int32_t i = 0; i < height; ++i) d.RowOffset[i] = (height - i - 1) * d.Stride;
  for (int32_t i = 0; i < width; ++i) d.ColumnOffset[i] = i * 4;
  return d;
}

void FreeDibImage(DibImage& image) {
  image.Bits = {};
  image.ColumnOffset = {};
  image.RowOffset = {};
}

}  // namespace tavrin
