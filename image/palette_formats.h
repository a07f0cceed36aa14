#pragma once
// Palette files: GIMP palettes (.gpl) and map files (.map, 256 lines of "R G B"), and a picture of
// a palette. tavrin-params imports and exports them; Explore takes the user's palettes folder
// (explore/palette_folder.h). Bytes in, result out: nothing here touches a file.
//
// .gpl: the first line is "GIMP Palette"; then, before the first colour, optional "Name:" and
//   "Columns:" lines; blank lines and lines starting with '#' anywhere; one colour a line as three
//   whole numbers 0..255 (red, green, blue) separated by blanks, the rest of the line its name.
// .map: exactly 256 colours, one a line as three whole numbers 0..255 (red, green, blue), the
//   rest of the line a comment; blank lines are skipped.
// Either way a palette needs at least 2 colours (the colouring folds values into 0..count - 1)
// and at most kMaxPaletteCount.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/param_file.h"

namespace tavrin::palette_formats {

enum class PaletteFormat { Gpl, Map };

// The palette format a file name ends in (".gpl" or ".map", any case), if any.
std::optional<PaletteFormat> PaletteFormatOf(std::string_view path);

inline constexpr size_t kMapEntries = 256;
inline constexpr size_t kMinPaletteEntries = 2;

struct PaletteResult {
  std::vector<PaletteTriple> Colours;
  std::string Error;  // empty on success; otherwise one line, starting "line N: " where one applies
};

PaletteResult ParseGpl(std::span<const uint8_t> bytes);
PaletteResult ParseMap(std::span<const uint8_t> bytes);
PaletteResult ParsePalette(PaletteFormat format, std::span<const uint8_t> bytes);

// A GIMP palette of `colours`, called `name` (line breaks in it become blanks), each colour named
// "Index N" after its palette index. ParseGpl reads it back unchanged.
std::string FormatGpl(std::span<const PaletteTriple> colours, std::string_view name);

// A picture: rows top-down, three bytes (red, green, blue) a pixel.
struct RgbPicture {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Rgb;
};

// The palette as rows of cells, left to right and top to bottom in palette order: up to 1024
// colours a row, each cell 1024 / colours pixels wide when there are fewer, and rows
// 1024 / rows pixels high (1 to 16). Cells past the last colour are black. The shipped 65536
// colours give 1024 x 1024 pixels, a 256-colour map 1024 x 16.
RgbPicture PaletteStrip(std::span<const PaletteTriple> colours);

}  // namespace tavrin::palette_formats
