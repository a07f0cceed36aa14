#pragma once
// How a TrueColor window stores a pixel, and the conversion of the show's pixels into it. No X
// here, so every layout can be checked without a server.
//
// The show's pixels are 32-bit values 0x00RRGGBB (blue in the lowest byte). A window of depth 24
// or 32 takes 24 or 32 bits per pixel, in the server's byte order, with its own masks for the
// three channels; on a depth-32 visual the bits outside the masks are alpha and are set, so the
// picture is opaque wherever a compositor puts it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin::x11 {

struct PixelLayout {
  int depth = 24;          // 24 or 32
  int bitsPerPixel = 32;   // 24 or 32
  bool msbFirst = false;   // the image's byte order (MSBFirst)
  uint32_t redMask = 0xFF0000u;
  uint32_t greenMask = 0x00FF00u;
  uint32_t blueMask = 0x0000FFu;

  int BytesPerPixel() const { return bitsPerPixel / 8; }
};

// Empty when the show can draw with this layout; otherwise why not (one line).
std::string CheckPixelLayout(const PixelLayout& layout);

// The window's pixel value of the show's 0x00RRGGBB value (alpha set on depth 32).
uint32_t WindowPixelValue(const PixelLayout& layout, uint32_t rgb);

// True when the window stores the show's values as they are: 32 bits a pixel, blue in the lowest
// byte in this machine's byte order, no alpha to set. The show can then draw straight into the
// window's images, with no conversion.
bool TakesShowPixels(const PixelLayout& layout);

// Writes `count` pixels of the show's values as the window stores them, bytesPerPixel each.
void ConvertRow(const PixelLayout& layout, const uint32_t* rgb, uint8_t* out, size_t count);

}  // namespace tavrin::x11
