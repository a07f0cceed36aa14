#pragma once
// A 32-bit bottom-up image held in program memory, with the tables that locate each pixel's
// bytes: byte offset of pixel (x, y) = RowOffset[y] + ColumnOffset[x], line 0 at the top.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/zeroed_array.h"

namespace tavrin {

// Same fields and layout as the Windows BITMAPINFOHEADER (40 bytes).
struct BitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: rows stored bottom-up
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 32;
  uint32_t biCompression = 0;  // BI_RGB
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct DibImage {
  BitmapInfoHeader InfoHeader;
  ZeroedArray<uint8_t> Bits;  // blue, green, red, 0 per pixel; empty when made without bits
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Stride = 0;
  std::vector<int32_t> ColumnOffset;  // x * 4
  std::vector<int32_t> RowOffset;     // (Height - 1 - y) * Stride
};

// A size below 0 raises TavrinError(Subscript); an image of more than 2^31 - 1 bytes, whose offsets
// would not fit their 32-bit tables, raises TavrinError(OutOfMemory). Nothing is allocated then.
DibImage MakeDibImage(int32_t width, int32_t height, bool withBits);
// Releases the pixel bytes and the tables; the header fields stay.
void FreeDibImage(DibImage& image);

}  // namespace tavrin
