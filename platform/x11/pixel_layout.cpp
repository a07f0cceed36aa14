/*
 * Turns 0x00RRGGBB values into the bytes a window's images hold. CheckPixelLayout comes first: the
 * conversions shift by the position of each mask's lowest bit and rely on the masks it accepts.
 * ConvertRow then copies whole values where the layout allows it, and otherwise builds each pixel
 * with WindowPixelValue and writes it byte by byte with Store.
 */
#include "platform/x11/pixel_layout.h"

#include <bit>
#include <cstring>

namespace tavrin::x11 {

namespace {

bool IsEightBitChannel(uint32_t mask) {
  // A zero mask would give a shift of 32, which is undefined for a 32-bit value. 0x00FF00 shifts
  // by 8 to 0xFF and passes; 0xF800 shifts by 11 to 0x1F and fails.
  if (mask == 0) return false;
  const int shift = std::countr_zero(mask);
  return (mask >> shift) == 0xFFu;
}

// The common layout: the value itself, little-endian in 32 bits.
bool StoresValueAsIs(const PixelLayout& l) {
  return l.bitsPerPixel == 32 && l.redMask == 0xFF0000u && l.greenMask == 0x00FF00u && l.blueMask == 0x0000FFu &&
         l.msbFirst == (std::endian::native == std::endian::big);
}

uint32_t AlphaBits(const PixelLayout& l) {
  if (l.depth != 32) return 0;
  return ~(l.redMask | l.greenMask | l.blueMask);
}

void Store(const PixelLayout& l, uint8_t* at, uint32_t value) {
  const int bytes = l.BytesPerPixel();
  for (int i = 0; i < bytes; ++i) {
    // For 0x112233 in three bytes, most significant first gives 11 22 33, the other order 33 22
    // 11.
    const int byte = l.msbFirst ? bytes - 1 - i : i;
    at[i] = static_cast<uint8_t>(value >> (8 * byte));
  }
}

}  // namespace

bool TakesShowPixels(const PixelLayout& l) { return l.depth == 24 && StoresValueAsIs(l) && AlphaBits(l) == 0; }

std::string CheckPixelLayout(const PixelLayout& l) {
  if (l.depth != 24 && l.depth != 32) return "a depth of " + std::to_string(l.depth) + " bits (24 or 32 needed)";
  if (l.bitsPerPixel != 24 && l.bitsPerPixel != 32) {
    return std::to_string(l.bitsPerPixel) + " bits per pixel (24 or 32 needed)";
  }
  if (!IsEightBitChannel(l.redMask) || !IsEightBitChannel(l.greenMask) || !IsEightBitChannel(l.blueMask) ||
      (l.redMask & l.greenMask) != 0 || (l.redMask & l.blueMask) != 0 || (l.greenMask & l.blueMask) != 0) {
    return "colour masks that are not three separate 8-bit channels";
  }
  if (l.bitsPerPixel == 24 && ((l.redMask | l.greenMask | l.blueMask) >> 24) != 0) {
    return "colour masks beyond 24 bits per pixel";
  }
  return "";
}

uint32_t WindowPixelValue(const PixelLayout& l, uint32_t rgb) {
  // With red in 0x0000FF and blue in 0xFF0000, 0x112233 becomes 0x332211.
  const uint32_t r = (rgb >> 16) & 0xFFu, g = (rgb >> 8) & 0xFFu, b = rgb & 0xFFu;
  return (r << std::countr_zero(l.redMask)) | (g << std::countr_zero(l.greenMask)) |
         (b << std::countr_zero(l.blueMask)) | AlphaBits(l);
}

void ConvertRow(const PixelLayout& l, const uint32_t* rgb, uint8_t* out, size_t count) {
  if (StoresValueAsIs(l)) {
    const uint32_t alpha = AlphaBits(l);
    // Written through a local value: `out` need not be aligned for 32-bit access.
    for (size_t i = 0; i < count; ++i) {
      // Clears the top byte first, so whatever it held cannot mix with the alpha bits.
      const uint32_t v = (rgb[i] & 0x00FFFFFFu) | alpha;
      std::memcpy(out + 4 * i, &v, 4);
    }
    return;
  }
  const int bytes = l.BytesPerPixel();
  for (size_t i = 0; i < count; ++i) Store(l, out + static_cast<size_t>(bytes) * i, WindowPixelValue(l, rgb[i]));
}

}  // namespace tavrin::x11
