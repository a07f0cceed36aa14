/*
 * Converts between palette text and colour triples, and paints triples as a picture. Both parsers
 * cut the bytes into line views, pass colour lines to one shared reader and hand the collected
 * list to a common count check. The first line that fails ends the parse, and its message comes
 * back in the result's Error instead of being thrown. The views point into the caller's bytes, so
 * those must stay alive until the parser returns.
 */
#include "image/palette_formats.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace tavrin::palette_formats {

namespace {

constexpr std::string_view kGplMagic = "GIMP Palette";
// The carriage return counts as a blank because lines are split at the line feed only; trimming is
// what drops it from files with CRLF endings.
constexpr std::string_view kBlanks = " \t\r";

std::string_view TrimLeft(std::string_view s) {
  const size_t at = s.find_first_not_of(kBlanks);
  return at == std::string_view::npos ? std::string_view() : s.substr(at);
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  const size_t end = s.find_last_not_of(kBlanks);
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// Splits off the first blank-separated word of `s`.
std::string_view NextWord(std::string_view& s) {
  s = TrimLeft(s);
  // A word that runs to the end of `s` makes the search return npos, which the minimum turns into
  // the remaining length. An empty or all-blank `s` gives an empty word.
  const size_t end = std::min(s.find_first_of(kBlanks), s.size());
  const std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The casts matter: tolower is undefined for negative values, which bytes above 127 become
    // where char is signed.
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// The text as lines (without their line breaks), a leading UTF-8 byte-order mark left out.
std::vector<std::string_view> Lines(std::span<const uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    lines.push_back(text.substr(0, end));
    // Skips the line feed too, but stops at the end for a last line without one. "a\nb" and
    // "a\nb\n" both give two lines.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

std::string Quoted(std::string_view word) {
  constexpr size_t kLongest = 40;
  std::string q = "\"";
  // The word comes straight from the file, so bytes that cannot be printed become '?' and the
  // message stays on one line.
  for (const char c : word.substr(0, kLongest)) q += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
  return q + (word.size() > kLongest ? "...\"" : "\"");
}

// A colour line: three whole numbers 0..255, red, green, blue; the rest of the line is free.
// Returns an error text, empty when the colour was taken.
std::string TakeColour(std::string_view line, std::vector<PaletteTriple>& colours) {
  uint8_t rgb[3];
  for (uint8_t& channel : rgb) {
    const std::string_view word = NextWord(line);
    if (word.empty()) return "expected three numbers R G B";
    long long value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // A leading minus passes here so that "-5" is reported as outside the range, while "+5", "1.5"
    // and a lone "-" are reported as not whole numbers.
    const bool digits = std::all_of(word.begin() + (word[0] == '-' ? 1 : 0), word.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || word == "-") return Quoted(word) + " is not a whole number";
    // Digits too many for a long long make from_chars fail with an error code, so they also end up
    // as outside the range.
    if (ec != std::errc() || end != word.data() + word.size() || value < 0 || value > 255) {
      return "value " + Quoted(word) + " outside 0..255";
    }
    channel = static_cast<uint8_t>(value);
  }
  // Reached only after all three channels have passed, so a bad line adds nothing. The initialiser
  // takes the channels in reverse: the line "255 128 0" passes 0, 128, 255.
  colours.push_back(PaletteTriple{rgb[2], rgb[1], rgb[0]});
  return "";
}

PaletteResult Failed(size_t lineIndex, const std::string& what) {
  PaletteResult r;
  r.Error = lineIndex == SIZE_MAX ? what : "line " + std::to_string(lineIndex + 1) + ": " + what;
  return r;
}

// The count rules both formats share.
PaletteResult Finished(std::vector<PaletteTriple> colours) {
  if (colours.size() < kMinPaletteEntries) {
    return Failed(SIZE_MAX, std::to_string(colours.size()) + (colours.size() == 1 ? " colour" : " colours") +
                                ": a palette needs at least " + std::to_string(kMinPaletteEntries));
  }
  PaletteResult r;
  r.Colours = std::move(colours);
  return r;
}

}  // namespace

std::optional<PaletteFormat> PaletteFormatOf(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = path.substr(dot);
  // The length test turns the prefix comparison into an equality: ".GPL" matches, ".gplx" does
  // not.
  if (extension.size() == 4 && StartsWithNoCase(extension, ".gpl")) return PaletteFormat::Gpl;
  if (extension.size() == 4 && StartsWithNoCase(extension, ".map")) return PaletteFormat::Map;
  return std::nullopt;
}

PaletteResult ParseGpl(std::span<const uint8_t> bytes) {
  const std::vector<std::string_view> lines = Lines(bytes);
  if (lines.empty() || Trim(lines[0]) != kGplMagic) {
    return Failed(0, "not a GIMP palette (the first line must be \"GIMP Palette\")");
  }
  std::vector<PaletteTriple> colours;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = TrimLeft(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    // Header lines are accepted only before the first colour. After it, "Name:" goes to TakeColour
    // and fails as not a number.
    if (colours.empty() && StartsWithNoCase(line, "Name:")) continue;
    if (colours.empty() && StartsWithNoCase(line, "Columns:")) {
      std::string_view rest = line.substr(8);
      const std::string_view word = NextWord(rest);
      int columns = 0;
      const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), columns);
      // The column count is checked but not kept; it has no effect on the colours.
      if (word.empty() || ec != std::errc() || end != word.data() + word.size() || columns < 0 || columns > 256 ||
          !Trim(rest).empty()) {
        return Failed(i, "\"Columns:\" expects a whole number from 0 to 256");
      }
      continue;
    }
    // Tested before the line is parsed, so exactly kMaxPaletteCount colours pass, and comments or
    // empty lines after them do no harm.
    if (colours.size() == static_cast<size_t>(kMaxPaletteCount)) {
      return Failed(i, "more than " + std::to_string(kMaxPaletteCount) + " colours");
    }
    const std::string error = TakeColour(line, colours);
    if (!error.empty()) return Failed(i, error);
  }
  return Finished(std::move(colours));
}

PaletteResult ParseMap(std::span<const uint8_t> bytes) {
  const std::vector<std::string_view> lines = Lines(bytes);
  std::vector<PaletteTriple> colours;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Only blank lines are skipped. This format has no comment lines here, so one starting with
    // '#' fails in TakeColour.
    if (Trim(lines[i]).empty()) continue;
    if (colours.size() == kMapEntries) {
      return Failed(i, "more than " + std::to_string(kMapEntries) + " colours; a map file has exactly " +
                           std::to_string(kMapEntries));
    }
    const std::string error = TakeColour(lines[i], colours);
    if (!error.empty()) return Failed(i, error);
  }
  if (colours.size() != kMapEntries) {
    return Failed(SIZE_MAX, std::to_string(colours.size()) + " colours; a map file has exactly " +
                                std::to_string(kMapEntries));
  }
  return Finished(std::move(colours));
}

PaletteResult ParsePalette(PaletteFormat format, std::span<const uint8_t> bytes) {
  return format == PaletteFormat::Gpl ? ParseGpl(bytes) : ParseMap(bytes);
}

std::string FormatGpl(std::span<const PaletteTriple> colours, std::string_view name) {
  std::string oneLine(name);
  // A line break inside the name would start a new line, which ParseGpl would then try to read as
  // a colour.
  std::replace_if(oneLine.begin(), oneLine.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  std::string out = std::string(kGplMagic) + "\nName: " + oneLine + "\nColumns: 16\n#\n";
  // With channels up to 255 a line takes 19 characters plus the digits of its index, so 24 covers
  // indexes of up to five digits.
  out.reserve(out.size() + colours.size() * 24);
  char line[64];
  for (size_t i = 0; i < colours.size(); ++i) {
    const PaletteTriple& c = colours[i];
    const int n = std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %zu\n", c.Red, c.Green, c.Blue, i);
    out.append(line, static_cast<size_t>(n));
  }
  return out;
}

RgbPicture PaletteStrip(std::span<const PaletteTriple> colours) {
  constexpr size_t kRowWidth = 1024;
  constexpr size_t kTallestRow = 16;
  RgbPicture picture;
  if (colours.empty()) return picture;
  const size_t perRow = std::min(colours.size(), kRowWidth);
  // Whole pixels only, so the picture can be narrower than kRowWidth: 256 colours get cells 4 wide
  // and fill 1024, while 300 get cells 3 wide and make 900.
  const size_t cellWidth = kRowWidth / perRow;
  const size_t rows = (colours.size() + perRow - 1) / perRow;
  // Rows shrink once there are more than 64 of them: 100 rows are 10 pixels high each. The lower
  // bound keeps a row visible when the division gives 0.
  const size_t rowHeight = std::clamp<size_t>(kRowWidth / rows, 1, kTallestRow);
  const size_t width = perRow * cellWidth;
  const size_t height = rows * rowHeight;
  picture.Width = static_cast<int32_t>(width);
  picture.Height = static_cast<int32_t>(height);
  // The zero fill leaves unused cells of the last row black: 3000 colours take three rows of 1024,
  // and the last 72 cells stay black.
  picture.Rgb.assign(width * height * 3, 0);
  for (size_t i = 0; i < colours.size(); ++i) {
    const size_t top = i / perRow * rowHeight;
    const size_t left = i % perRow * cellWidth;
    for (size_t y = top; y < top + rowHeight; ++y) {
      for (size_t x = left; x < left + cellWidth; ++x) {
        uint8_t* pixel = &picture.Rgb[(y * width + x) * 3];
        pixel[0] = colours[i].Red;
        pixel[1] = colours[i].Green;
        pixel[2] = colours[i].Blue;
      }
    }
  }
  return picture;
}

}  // namespace tavrin::palette_formats
