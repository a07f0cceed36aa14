#include "image/colouring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

#include "common/errors.h"
#include "tests/image/pipeline_fixture.h"
#include "tests/support/stage_reference.h"

namespace tavrin {
namespace {

using testing::BandPixel;
using testing::MakeTestParams;
using test::FoldIter;
using testing::TestColour;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One line of pixels, one per value, coloured as a band of one line.
RenderParams ColourRow(const std::vector<double>& values, bool interpolate, int32_t paletteCount = 256) {
  RenderParams p = MakeTestParams(static_cast<int32_t>(values.size()), 1, 1, paletteCount);
  p.InterpolatePalette = interpolate;
  for (size_t x = 0; x < values.size(); ++x) p.Grid.Rec(0, static_cast<int32_t>(x)).Iter = values[x];
  ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, 0, 0, test::ReferenceContext());
  return p;
}

TEST(ColourLines, FoldBringsEveryValueIntoThePaletteRange) {
  const struct {
    double in, out;
  } cases[] = {
      {0, 0},       {4.9, 4.9},    {255, 255},  {255.5, 254.5}, {256, 254}, {509.75, 0.25},
      {510, 255},   {-3.5, 3.5},   {-256, 254}, {2.5e9, 0},     {-2.5e9, 0}, {2e9, 0},
      {1e300, 0},   // too large for single precision: infinite there, so 0
      {kNaN, 0},    {kInf, 0},     {-kInf, 0},
  };
  std::vector<double> values;
  for (const auto& c : cases) values.push_back(c.in);
  const RenderParams p = ColourRow(values, false);
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE("Iter " + std::to_string(cases[i].in));
    // Written back into the band's record and into the screen-wide value that cycling reads.
    EXPECT_EQ(p.Grid.Rec(0, static_cast<int32_t>(i)).Iter, cases[i].out);
    EXPECT_EQ(p.Grid.Iter(0, static_cast<int32_t>(i)), cases[i].out);
  }
}

TEST(ColourLines, NegativeValuesBecomeTheirSinglePrecisionMagnitude) {
  const RenderParams p = ColourRow({-0.1}, false);
  EXPECT_EQ(p.Grid.Rec(0, 0).Iter, static_cast<double>(0.1f));
}

TEST(FoldIter, JustBelowTheLimitStillFolds) {
  // 1 999 999 872 is the largest single below 2e9: 1999999872 mod 255 = 192.
  EXPECT_EQ(FoldIter(1999999872.0, 255.0f), 255.0 - 192.0);
  EXPECT_EQ(FoldIter(2000000000.0, 255.0f), 0.0);
}

TEST(ColourLines, PlainLookupTakesTheEntryBelow) {
  const RenderParams p = ColourRow({4.9, 0, 255, kNaN, 1e12}, false);
  const struct {
    int x, entry;
  } expect[] = {{0, 4}, {1, 0}, {2, 255}, {3, 0}, {4, 0}};
  for (const auto& e : expect) {
    const uint8_t* px = BandPixel(p, e.x, 0);
    const PaletteEntry c = TestColour(e.entry);
    EXPECT_EQ(px[0], c.Blue) << e.x;
    EXPECT_EQ(px[1], c.Green) << e.x;
    EXPECT_EQ(px[2], c.Red) << e.x;
    EXPECT_EQ(px[3], 0) << e.x;
  }
}

TEST(ColourLines, BlendRoundsEachChannelHalfToEven) {
  RenderParams p = MakeTestParams(4, 1, 1);
  p.InterpolatePalette = true;
  p.Palette[4] = {10, 100, 0};
  p.Palette[5] = {20, 101, 255};
  const double values[] = {4.25, 4.75, 4.5, 4.0};
  for (int x = 0; x < 4; ++x) p.Grid.Rec(0, x).Iter = values[x];
  ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, 0, 0, test::ReferenceContext());
  // 4.25: blue 12.5 -> 12, green 100.25 -> 100, red 63.75 -> 64.
  EXPECT_EQ(BandPixel(p, 0, 0)[0], 12);
  EXPECT_EQ(BandPixel(p, 0, 0)[1], 100);
  EXPECT_EQ(BandPixel(p, 0, 0)[2], 64);
  // 4.75: blue 17.5 -> 18, green 100.75 -> 101, red 191.25 -> 191.
  EXPECT_EQ(BandPixel(p, 1, 0)[0], 18);
  EXPECT_EQ(BandPixel(p, 1, 0)[1], 101);
  EXPECT_EQ(BandPixel(p, 1, 0)[2], 191);
  // 4.5: green 100.5 -> 100, red 127.5 -> 128.
  EXPECT_EQ(BandPixel(p, 2, 0)[0], 15);
  EXPECT_EQ(BandPixel(p, 2, 0)[1], 100);
  EXPECT_EQ(BandPixel(p, 2, 0)[2], 128);
  // A whole value takes its entry alone.
  EXPECT_EQ(BandPixel(p, 3, 0)[0], 10);
  EXPECT_EQ(BandPixel(p, 3, 0)[2], 0);
}

TEST(ColourLines, BlendAtTheTopEntryReadsNothingBeyondIt) {
  RenderParams p = MakeTestParams(2, 1, 1);
  p.InterpolatePalette = true;
  // A 257th colour lies in memory behind the 256 the palette counts; it must never show.
  p.Palette.push_back(PaletteEntry{99, 99, 99});
  p.Grid.Rec(0, 0).Iter = 255;
  p.Grid.Rec(0, 1).Iter = kNaN;
  ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, 0, 0, test::ReferenceContext());
  EXPECT_EQ(BandPixel(p, 0, 0)[0], TestColour(255).Blue);
  EXPECT_EQ(BandPixel(p, 0, 0)[1], TestColour(255).Green);
  EXPECT_EQ(BandPixel(p, 1, 0)[0], TestColour(0).Blue);  // NaN: entry 0
  EXPECT_EQ(BandPixel(p, 1, 0)[1], TestColour(0).Green);
}

TEST(ColourLines, WritesTheLowEightBitsAndLeavesTheFourthByte) {
  RenderParams p = MakeTestParams(1, 1, 1);
  p.Palette[3] = {300, -1, 256};
  std::fill(p.BandDib.Bits.begin(), p.BandDib.Bits.end(), uint8_t{0xAB});
  p.Grid.Rec(0, 0).Iter = 3;
  ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, 0, 0, test::ReferenceContext());
  const uint8_t* px = BandPixel(p, 0, 0);
  EXPECT_EQ(px[0], 44);
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(px[2], 0);
  EXPECT_EQ(px[3], 0xAB);
}

TEST(ColourLines, BandLinesLandInTheBandImageFromItsTop) {
  // Screen of 5 lines, bands of 2: lines 2 and 3 are band lines 0 and 1.
  RenderParams p = MakeTestParams(2, 5, 2);
  p.Grid.SetWindow(2);
  p.Grid.Rec(2, 0).Iter = 7;
  p.Grid.Rec(2, 1).Iter = 8;
  p.Grid.Rec(3, 0).Iter = 9;
  p.Grid.Rec(3, 1).Iter = 10;
  ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, 2, 3, test::ReferenceContext());
  EXPECT_EQ(BandPixel(p, 0, 0)[0], 7);
  EXPECT_EQ(BandPixel(p, 1, 0)[0], 8);
  EXPECT_EQ(BandPixel(p, 0, 1)[0], 9);
  EXPECT_EQ(BandPixel(p, 1, 1)[0], 10);
  // Bottom-up storage: the band's top line is the last row in memory.
  EXPECT_EQ(p.BandDib.Bits[4 * 2], 7);
  EXPECT_EQ(p.Grid.Iter(3, 1), 10.0);
  EXPECT_EQ(p.Grid.Iter(1, 1), 0.0);  // outside the band: untouched
}

// (A stop before a band is coloured is the band loop's business: see RenderImage's stop tests.)
TEST(ColourLines, EmptyRangesDoNothing) {
  for (const auto& [first, last, width] : {std::tuple{1, 0, 1}, std::tuple{0, 0, 0}}) {
    RenderParams p = MakeTestParams(1, 2, 2);
    p.Grid.Rec(0, 0).Iter = 300;
    ColourLines(p, p.Grid, width, p.BandDib, first, last, test::ReferenceContext());
    EXPECT_EQ(p.Grid.Rec(0, 0).Iter, 300.0) << first << " " << width;
    EXPECT_EQ(p.Grid.Iter(0, 0), 0.0);
    EXPECT_EQ(BandPixel(p, 0, 0)[1], 0);
  }
}

TEST(ColourLines, PaletteOfOneEntryDividesByZeroForPositiveValues) {
  RenderParams p = MakeTestParams(1, 1, 1, 1);
  p.Grid.Rec(0, 0).Iter = 0;
  EXPECT_NO_THROW(ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, 0, 0, test::ReferenceContext()));
  p.Grid.Rec(0, 0).Iter = 0.5;
  try {
    ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, 0, 0, test::ReferenceContext());
    FAIL() << "no error";
  } catch (const TavrinError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::DivisionByZero);
  }
}

TEST(ColourLines, MissingPaletteOrBandMemoryIsASubscriptError) {
  RenderParams p = MakeTestParams(2, 4, 2);
  const std::vector<PaletteEntry> palette = p.Palette;
  p.Palette.clear();
  EXPECT_THROW(ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, 0, 1, test::ReferenceContext()), TavrinError);
  p.Palette = palette;
  EXPECT_THROW(ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, 0, 2, test::ReferenceContext()), TavrinError);  // three lines: more than the band holds
  p.BandDib = MakeDibImage(2, 1, true);
  EXPECT_THROW(ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, 0, 1, test::ReferenceContext()), TavrinError);  // band image of one line
  EXPECT_NO_THROW(ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, 0, 0, test::ReferenceContext()));
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// Values of every kind the fold and the lookup meet, over a band of several lines: the parallel
// colouring leaves the same folded values and the same band image bytes as the serial one.
TEST(ColourLines, SameValuesAndBytesAsTheSerialColouring) {
  const double specials[] = {0.0, -0.0, 255.0, 255.5, 256.0, 509.75, 510.0, -3.5, 4.25, 4.75, 2.5e9, -2.5e9,
                             std::nan(""), std::numeric_limits<double>::infinity(), 1999999999.0, 0.999999};
  const auto fill = [&](RenderParams& p) {
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 11; ++x) {
        const int i = y * 11 + x;
        p.Grid.Rec(y, x).Iter = i < 16 ? specials[i] : std::sin(i) * 700.0 + i * 0.123;
      }
  };
  for (const bool blend : {false, true}) {
    RenderParams serial = MakeTestParams(11, 9, 9);
    serial.InterpolatePalette = blend;
    fill(serial);
    ColourLines(serial, serial.Grid, 11, serial.BandDib, 0, 8, test::ReferenceContext());
    for (const int threads : {2, 3, 9}) {
      RenderParams parallel = MakeTestParams(11, 9, 9);
      parallel.InterpolatePalette = blend;
      fill(parallel);
      ColourLines(parallel, parallel.Grid, 11, parallel.BandDib, 0, 8, ComputeContext{EngineKind::Fast, threads});
      ASSERT_EQ(0, std::memcmp(serial.Grid.IterValues().data(), parallel.Grid.IterValues().data(), 11 * 9 * 8));
      for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 11; ++x) {
          const double a = serial.Grid.Rec(y, x).Iter, b = parallel.Grid.Rec(y, x).Iter;
          ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a)) << x << "," << y;
        }
      ASSERT_EQ(0, std::memcmp(serial.BandDib.Bits.data(), parallel.BandDib.Bits.data(), serial.BandDib.Bits.size()))
          << "blend " << blend << ", threads " << threads;
    }
  }
}

// A fold that fails on a middle line: the same error as the serial colouring, the lines above it
// folded, and no pixel coloured.
TEST(ColourLines, AFailingFoldIsTheSerialErrorAndColoursNothing) {
  for (const int threads : {1, 2, 4}) {
    RenderParams p = MakeTestParams(5, 6, 6, 1);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 5; ++x) p.Grid.Rec(y, x).Iter = (y == 3 && x == 2) || y == 5 ? 0.5 : -0.0;
    std::fill(p.BandDib.Bits.begin(), p.BandDib.Bits.end(), uint8_t{0xAB});
    try {
      ColourLines(p, p.Grid, 5, p.BandDib, 0, 5, ComputeContext{EngineKind::Fast, threads});
      ADD_FAILURE() << "no error";
    } catch (const TavrinError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::DivisionByZero);
    }
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) EXPECT_TRUE(std::signbit(p.Grid.Iter(y, x))) << x << "," << y;  // -0 folded into the screen-wide values
    EXPECT_TRUE(std::all_of(p.BandDib.Bits.begin(), p.BandDib.Bits.end(), [](uint8_t b) { return b == 0xAB; }));
  }
}

}  // namespace
}  // namespace tavrin
