#pragma once
// Reads a pixel the X window stores back as the show's 0x00RRGGBB value: how tests check what
// ConvertRow wrote, or what the server shows, in any layout. The show itself only writes pixels.
#include <bit>
#include <cstdint>

#include "platform/x11/pixel_layout.h"

namespace tavrin::x11 {

inline uint32_t ShowPixelValue(const PixelLayout& l, const uint8_t* stored) {
  const int bytes = l.BytesPerPixel();
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    const int byte = l.msbFirst ? bytes - 1 - i : i;
    v |= static_cast<uint32_t>(stored[i]) << (8 * byte);
  }
  const auto channel = [v](uint32_t mask) { return (v & mask) >> std::countr_zero(mask); };
  return (channel(l.redMask) << 16) | (channel(l.greenMask) << 8) | channel(l.blueMask);
}

}  // namespace tavrin::x11
