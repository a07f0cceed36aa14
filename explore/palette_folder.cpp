/*
 * Turns a folder of palette files into a name-sorted list and maps a seed to one of the names.
 * ReadPaletteFolder picks files by name, NameFitsViewFile and then ReadOne accept or refuse each,
 * and the outcome lands in Palettes or Skipped. The sorted order is part of the contract:
 * ApplyView searches the list by halving, and ChoosePalette turns a drawn number into an index, so
 * another order would change which palette a seed gets.
 */
#include "explore/palette_folder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>
#include <system_error>

#include "explore/explore_random.h"
#include "image/palette_formats.h"

namespace tavrin {

namespace {

namespace pf = palette_formats;

// Whether the view file (explore/view.cpp writes the name as it is, between quotes) gives the
// name back unchanged: well-formed UTF-8 with no quote, backslash or control character.
bool NameFitsViewFile(const std::string& name) {
  size_t i = 0;
  while (i < name.size()) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      // Plain ASCII is its own code point, so the forbidden characters are tested here and nowhere
      // below.
      if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') return false;
      ++i;
      continue;
    }
    // The lead byte gives the sequence length. 0x80 to 0xC1 fall through to 0, and bytes above
    // 0xF4 come out as 3, which the next line refuses through its 0xEF test.
    const size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (length == 0 || (length == 3 && c > 0xEF) || i + length > name.size()) return false;
    // The shift leaves the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4. C3 A9 gives
    // 3, then 3 << 6 | 0x29 = 0xE9.
    uint32_t code = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto t = static_cast<unsigned char>(name[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      code = code << 6 | (t & 0x3F);
    }
    const uint32_t lowest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // Refuses a code written longer than it needs (E0 80 AF would decode to 0x2F, below 0x800),
    // one past the end of Unicode, and the surrogate halves.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return !name.empty();
}

// The palette in `file`, or why not.
std::string ReadOne(const std::filesystem::path& file, pf::PaletteFormat format, std::vector<PaletteEntry>& colours) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return "cannot be read";
  // Tested before the file is opened, so an oversized file costs no memory.
  if (size > kLargestPaletteFile) return "larger than any palette file";
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) return "cannot be read";
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return "cannot be read";
  const pf::PaletteResult parsed = pf::ParsePalette(format, bytes);
  if (!parsed.Error.empty()) return parsed.Error;
  // Reached after a successful parse, so a failure above leaves the caller's colours as they were.
  colours.clear();
  colours.reserve(parsed.Colours.size());
  for (const PaletteTriple& c : parsed.Colours) colours.push_back(PaletteEntry{c.Blue, c.Green, c.Red});
  return "";
}

}  // namespace

PaletteFolderContents ReadPaletteFolder(const std::filesystem::path& folder) {
  PaletteFolderContents result;
  if (folder.empty()) return result;
  std::error_code ec;
  // The error_code forms end the loop instead of throwing; palettes read before an error are kept.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    try {
      // As UTF-8: the name the view file keeps, and a narrow conversion may fail on Windows.
      const std::u8string wide = it->path().filename().u8string();
      const std::string name(wide.begin(), wide.end());
      const std::optional<pf::PaletteFormat> format = pf::PaletteFormatOf(name);
      std::error_code kind;
      // A folder named like a palette is passed over without a note in Skipped.
      if (!format || it->is_directory(kind)) continue;
      NamedPalette palette{name, {}};
      // The name is checked first, so a file the view could not refer to is not opened.
      const std::string why = NameFitsViewFile(name) ? ReadOne(it->path(), *format, palette.Colours)
                                                      : "the name must be UTF-8 without quotes, backslashes or "
                                                        "control characters";
      if (why.empty()) {
        result.Palettes.push_back(std::move(palette));
      } else {
        result.Skipped.push_back(name + ": " + why);
      }
    } catch (const std::bad_alloc&) {
      result.Skipped.emplace_back("a palette too large for memory");
    }
  }
  // Directory order is unspecified; sorting by the names' bytes makes the result independent of
  // it.
  std::sort(result.Palettes.begin(), result.Palettes.end(),
            [](const NamedPalette& a, const NamedPalette& b) { return a.Name < b.Name; });
  std::sort(result.Skipped.begin(), result.Skipped.end());
  return result;
}

std::vector<std::string> PaletteNames(std::span<const NamedPalette> palettes) {
  std::vector<std::string> names;
  names.reserve(palettes.size());
  for (const NamedPalette& p : palettes) names.push_back(p.Name);
  return names;
}

std::string ChoosePalette(uint64_t seed, std::span<const std::string> names) {
  // A stream of its own: FindView's draws from the seed stay as they were without palettes.
  ExploreRandom random(MixBits(seed ^ 0xC2B2AE3D27D4EB4Full));
  // One outcome more than there are names: with 3 names, 0 stands for the file's own palette and 1
  // to 3 for names[0] to names[2]. The cap keeps the cast to int in range.
  const int pick = random.Below(static_cast<int>(std::min<size_t>(names.size(), 1 << 20)) + 1);
  return pick == 0 ? std::string(kFilePalette) : names[static_cast<size_t>(pick - 1)];
}

}  // namespace tavrin
