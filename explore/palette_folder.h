#pragma once
// The user's palettes folder: every .gpl or .map file put there (by hand; image/palette_formats.h
// reads them) may colour an explored view, beside the parameter file's own palette. The folder
// sits beside the view history: %APPDATA%\Tavrin\palettes on Windows, $XDG_DATA_HOME/tavrin/palettes
// on Linux. A view names its palette by the file's name, so it draws again from the same folder.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "explore/view.h"

namespace tavrin {

// Far above any real palette file (the largest palette, 2^24 colours, is some 200 MB of .gpl text
// only with long colour names); a larger file is skipped unread.
inline constexpr uintmax_t kLargestPaletteFile = uintmax_t{512} << 20;

struct PaletteFolderContents {
  std::vector<NamedPalette> Palettes;  // the files that read, sorted by name
  std::vector<std::string> Skipped;    // one line for each palette file that did not: "NAME: why"
};

// Reads every .gpl and .map file of `folder` (other files and folders are not looked at). A file
// that does not read as a palette, or whose name a view file cannot hold as it is (a quote, a
// backslash, a control character, not UTF-8), is skipped and noted. A missing or unreadable folder
// gives no palettes. Never throws for what the folder holds; memory that runs out while reading a
// file skips that file.
PaletteFolderContents ReadPaletteFolder(const std::filesystem::path& folder);

// The names of the palettes, in their (sorted) order.
std::vector<std::string> PaletteNames(std::span<const NamedPalette> palettes);

// The palette of the view found from `seed`: the parameter file's own (kFilePalette) or one of
// `names` (sorted), each as likely as the others. It follows from the seed and the names alone,
// from its own stream of the seed: the rest of the view is the same with or without palettes.
std::string ChoosePalette(uint64_t seed, std::span<const std::string> names);

}  // namespace tavrin
