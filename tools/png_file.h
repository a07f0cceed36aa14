#pragma once
// Writing PNG files (8-bit RGB) through libpng, for the tools.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

// Writes `rgb` (rows top-down, red, green, blue a pixel) as a PNG file. Returns an error text,
// empty on success.
std::string WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width, int32_t height);

}  // namespace tavrin
