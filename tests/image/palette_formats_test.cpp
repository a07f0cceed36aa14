// Palette files: what tavrin-params reads from .gpl and .map files, what it refuses and why, and
// the picture of a palette. Fixtures in tests/tools/fixtures.
#include "image/palette_formats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tavrin::palette_formats {
namespace {

// Binary mode keeps CR LF pairs and odd bytes as they are on disk. A file that can't be opened is
// only a non-fatal failure here, because ASSERT_TRUE can't be used in a function that returns a
// value; the caller then gets an empty vector.
std::vector<uint8_t> Fixture(const std::string& name) {
  std::ifstream in(TAVRIN_SOURCE_DIR "/tests/tools/fixtures/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies by the string's length, so a zero byte inside the text reaches the parser.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// PaletteTriple is filled blue first, so the arguments are swapped here and the tests can write
// colours in the usual red, green, blue order.
PaletteTriple Rgb(uint8_t r, uint8_t g, uint8_t b) { return PaletteTriple{b, g, r}; }

// The extension picks the parser, as for a real path. The Gpl fallback only keeps the test running
// after an unknown extension has been recorded as a failure.
PaletteResult ParseFixture(const std::string& name) {
  const std::optional<PaletteFormat> format = PaletteFormatOf(name);
  EXPECT_TRUE(format.has_value()) << name;
  return ParsePalette(format.value_or(PaletteFormat::Gpl), Fixture(name));
}

TEST(PaletteFormats, GoodFilesGiveTheirColoursInOrder) {
  const PaletteResult four = ParseFixture("four.gpl");
  ASSERT_EQ(four.Error, "");
  EXPECT_EQ(four.Colours, (std::vector<PaletteTriple>{Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(10, 20, 30), Rgb(255, 0, 128)}));

  const PaletteResult crlf = ParseFixture("crlf.gpl");
  ASSERT_EQ(crlf.Error, "");
  // A carriage return left on the line would end up in the last number, giving an error or a wrong
  // blue.
  EXPECT_EQ(crlf.Colours, (std::vector<PaletteTriple>{Rgb(1, 2, 3), Rgb(4, 5, 6)}));

  const PaletteResult grey = ParseFixture("grey.map");  // a comment after line 1's colour, blank lines at the end
  ASSERT_EQ(grey.Error, "");
  ASSERT_EQ(grey.Colours.size(), 256u);
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    EXPECT_EQ(grey.Colours[static_cast<size_t>(i)], Rgb(v, v, v)) << i;
  }
}

TEST(PaletteFormats, BadFilesAreRefusedWithTheLineAndTheReason) {
  struct Case {
    const char* file;
    const char* error;  // the whole error text
  };
  // Faults tied to one line carry its number, counted from 1 with the header included. Totals such
  // as 255 colours carry none.
  const Case cases[] = {
      {"bad_header.gpl", "line 1: not a GIMP palette (the first line must be \"GIMP Palette\")"},
      {"value_300.gpl", "line 3: value \"300\" outside 0..255"},
      {"negative.gpl", "line 3: value \"-1\" outside 0..255"},
      {"two_numbers.gpl", "line 3: expected three numbers R G B"},
      {"fraction.gpl", "line 3: \"3.5\" is not a whole number"},
      {"bad_columns.gpl", "line 2: \"Columns:\" expects a whole number from 0 to 256"},
      {"one_colour.gpl", "1 colour: a palette needs at least 2"},
      {"no_colours.gpl", "0 colours: a palette needs at least 2"},
      {"short.map", "255 colours; a map file has exactly 256"},
      {"long.map", "line 257: more than 256 colours; a map file has exactly 256"},
      {"value_256.map", "line 100: value \"256\" outside 0..255"},
      {"word.map", "line 10: \"nine\" is not a whole number"},
      {"empty.map", "0 colours; a map file has exactly 256"},
  };
  for (const Case& c : cases) {
    const PaletteResult r = ParseFixture(c.file);
    EXPECT_EQ(r.Error, c.error) << c.file;
    // A refused file hands back no colours, not even those read before the bad line.
    EXPECT_TRUE(r.Colours.empty()) << c.file;
  }
}

TEST(PaletteFormats, OddBytesAreRefusedNotMisread) {
  struct Case {
    const char* what;
    // A std::string, not a char pointer, so that the text can hold a zero byte.
    std::string text;
    const char* error;
  };
  // The length 26 is 13 bytes of header line, 6 of the first colour and 7 of the second, zero byte
  // included; without it the string would stop at that byte. The message shows the byte as a
  // question mark. The 23-digit number overflows 64 bits yet must still be reported as out of
  // range.
  const Case cases[] = {
      {"empty file", "", "line 1: not a GIMP palette (the first line must be \"GIMP Palette\")"},
      {"nul byte in a number", std::string("GIMP Palette\n1 2 3\n4 5\0 6\n", 26), "line 3: \"5?\" is not a whole number"},
      {"huge number", "GIMP Palette\n1 2 3\n4 5 99999999999999999999999\n", "line 3: value \"99999999999999999999999\" outside 0..255"},
      {"plus sign", "GIMP Palette\n1 2 3\n4 +5 6\n", "line 3: \"+5\" is not a whole number"},
      {"name line after the colours", "GIMP Palette\n1 2 3\nName: late\n4 5 6\n", "line 3: \"Name:\" is not a whole number"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseGpl(Bytes(c.text)).Error, c.error) << c.what;
  // A byte-order mark before the header is allowed.
  EXPECT_EQ(ParseGpl(Bytes("\xEF\xBB\xBFGIMP Palette\n1 2 3\n4 5 6\n")).Error, "");
}

// Only the last extension counts, in either case, and it must match whole: a bare "gpl" has no
// extension.
TEST(PaletteFormats, FormatsAreChosenByTheExtension) {
  EXPECT_EQ(PaletteFormatOf("a/b/x.gpl"), PaletteFormat::Gpl);
  EXPECT_EQ(PaletteFormatOf("X.GPL"), PaletteFormat::Gpl);
  EXPECT_EQ(PaletteFormatOf("fire.Map"), PaletteFormat::Map);
  EXPECT_EQ(PaletteFormatOf("fire.map.txt"), std::nullopt);
  EXPECT_EQ(PaletteFormatOf("gpl"), std::nullopt);
  EXPECT_EQ(PaletteFormatOf("x.gplx"), std::nullopt);
}

TEST(PaletteFormats, WrittenGimpPaletteReadsBackUnchanged) {
  std::vector<PaletteTriple> colours;
  // With 300 entries the casts wrap, so entry 256 equals entry 0 (red 0, green 255). Repeated
  // colours and a count above 256 must both survive the round trip.
  for (int i = 0; i < 300; ++i) colours.push_back(Rgb(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i % 256), 7));
  const std::string text = FormatGpl(colours, "two\nlines");
  // The line break in the name has to become a space, or "lines" would start a line of its own in
  // the header.
  EXPECT_EQ(text.substr(0, text.find("\n#\n")), "GIMP Palette\nName: two lines\nColumns: 16");
  const PaletteResult back = ParseGpl(Bytes(text));
  ASSERT_EQ(back.Error, "");
  EXPECT_EQ(back.Colours, colours);
}

TEST(PaletteFormats, StripDrawsEachColourInItsCell) {
  // Rows follow each other without padding, three bytes a pixel in red, green, blue order. In the
  // 1023-wide strip, pixel (0, 1) starts at byte 3069.
  auto pixel = [](const RgbPicture& p, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(p.Width) + static_cast<size_t>(x)) * 3;
    return Rgb(p.Rgb.at(at), p.Rgb.at(at + 1), p.Rgb.at(at + 2));
  };
  // Three colours: one row of cells 341 pixels wide, 16 high.
  const std::vector<PaletteTriple> three = {Rgb(1, 2, 3), Rgb(4, 5, 6), Rgb(7, 8, 9)};
  const RgbPicture small = PaletteStrip(three);
  ASSERT_EQ(small.Width, 1023);
  ASSERT_EQ(small.Height, 16);
  // A row is 3069 bytes, not a multiple of 4, so rows padded to 4 bytes would fail this size.
  ASSERT_EQ(small.Rgb.size(), 1023u * 16u * 3u);
  EXPECT_EQ(pixel(small, 0, 0), three[0]);
  // Cell 0 covers x from 0 to 340 and cell 1 starts at 341, so these checks sit on both sides of
  // the border.
  EXPECT_EQ(pixel(small, 340, 15), three[0]);
  EXPECT_EQ(pixel(small, 341, 0), three[1]);
  EXPECT_EQ(pixel(small, 1022, 15), three[2]);

  // 1025 colours: two rows of 1024 one-pixel cells; the second row holds one colour, then black.
  std::vector<PaletteTriple> many(1025, Rgb(200, 100, 50));
  // Entry 1023 is the last cell of the first row and entry 1024 the first of the second, so
  // distinct colours there reveal a wrap that is one off.
  many[1023] = Rgb(1, 1, 1);
  many[1024] = Rgb(9, 9, 9);
  const RgbPicture wrapped = PaletteStrip(many);
  ASSERT_EQ(wrapped.Width, 1024);
  ASSERT_EQ(wrapped.Height, 32);
  EXPECT_EQ(pixel(wrapped, 1023, 15), Rgb(1, 1, 1));
  EXPECT_EQ(pixel(wrapped, 0, 16), Rgb(9, 9, 9));
  EXPECT_EQ(pixel(wrapped, 1, 31), Rgb(0, 0, 0));

  // The shipped palette's size: 64 rows of 16 pixels.
  const RgbPicture shipped = PaletteStrip(std::vector<PaletteTriple>(65536));
  EXPECT_EQ(shipped.Width, 1024);
  EXPECT_EQ(shipped.Height, 1024);
}

}  // namespace
}  // namespace tavrin::palette_formats
