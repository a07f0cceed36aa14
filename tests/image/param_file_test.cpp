#include "image/param_file.h"

#include "image/load_param_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "common/errors.h"
#include "image/builtin_params.h"
#include "image/colouring.h"
#include "tests/support/stage_reference.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_folder.h"

namespace tavrin {
namespace {

// A parameter file laid out by hand at the format's offsets, independent of the code under test.
class RawFile {
 public:
  // A well-formed file: `palette` entries (entry i = (i, i+1, i+2) as blue, green, red), the given
  // list counts with zeroed records, and ExtraUpper + 1 reserved records.
  explicit RawFile(int32_t palette = 2, int32_t bandHeight = 16, int32_t outside = 0, int32_t inside = 0,
                   int32_t extraUpper = 0) {
    const auto n = [](int32_t c) { return c > 0 ? static_cast<size_t>(c) : 0u; };
    bytes.assign(231 + 3 * n(palette) + 45 * (n(outside) + n(inside)) + 35 * (extraUpper >= 0 ? extraUpper + 1 : 0), 0);
    I32(111, bandHeight);
    I32(215, palette);
    I32(219, outside);
    I32(223, inside);
    I32(227, extraUpper);
    for (size_t i = 0; i < n(palette); ++i) {
      for (size_t ch = 0; ch < 3; ++ch) U8(231 + 3 * i + ch, static_cast<uint8_t>(i + ch));
    }
  }
  void U8(size_t at, uint8_t v) { bytes.at(at) = v; }
  void I16(size_t at, int16_t v) { Put(at, static_cast<uint16_t>(v), 2); }
  void I32(size_t at, int32_t v) { Put(at, static_cast<uint32_t>(v), 4); }
  void F64(size_t at, double v) { Put(at, std::bit_cast<uint64_t>(v), 8); }
  void Filter(size_t at, int16_t id, int16_t enabled, double p1, double p5, uint8_t paramCount) {
    I16(at, id);
    I16(at + 2, enabled);
    F64(at + 4, p1);
    F64(at + 36, p5);
    U8(at + 44, paramCount);
  }
  size_t FilterRecordOffset(int32_t palette, size_t index) const { return 231 + 3 * static_cast<size_t>(palette) + 45 * index; }

  std::vector<uint8_t> bytes;

 private:
  void Put(size_t at, uint64_t v, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
  }
};

constexpr int32_t kW = 8;
constexpr int32_t kH = 6;

TEST(ParamFile, FlagBytesAreTrueWhenNotZero) {
  struct Case { uint8_t byte; bool expected; };
  for (const Case c : {Case{0, false}, {1, true}, {2, true}, {255, true}}) {
    RawFile f;
    f.U8(70, c.byte);
    f.U8(209, c.byte);
    RenderParams p;
    p.InterpolatePalette = !c.expected;
    p.CycleFromMinimum = !c.expected;
    ASSERT_EQ(ParseParamBytes(p, f.bytes), std::nullopt);
    EXPECT_EQ(p.InterpolatePalette, c.expected) << int{c.byte};
    EXPECT_EQ(p.CycleFromMinimum, c.expected) << int{c.byte};
  }
}

TEST(ParamFile, HeaderFieldsAreCopiedFromTheirOffsets) {
  RawFile f(3, 12);
  f.U8(8, 27);  // FormulaId
  const double values[] = {-2.5, -1.25, 1.5, 2.75, 4.5, 700};  // XMin..MaxIter at 22..62
  for (size_t i = 0; i < 6; ++i) f.F64(22 + 8 * i, values[i]);
  f.F64(71, 0.4);   // P1Re
  f.F64(79, -0.3);  // P1Im
  f.F64(87, 3);     // P2Re
  f.F64(95, 99);    // P2Im: read and ignored
  f.F64(103, 77);   // SpareParam: read and ignored
  f.Filter(119, 1, -1, 0.5, 5.5, 0);
  f.F64(119 + 12, 1.25);  // the outside record's P2, P3, P4 and ParamCount, each at its own offset
  f.F64(119 + 20, 2.25);
  f.F64(119 + 28, 3.25);
  f.U8(119 + 44, 4);
  f.Filter(164, 2, 0, 7.0, -1.0, 1);
  f.U8(4, 0xAB);    // reserved bytes change nothing
  RenderParams p;
  ASSERT_EQ(ParseParamBytes(p, f.bytes), std::nullopt);
  EXPECT_EQ(p.FormulaId, 27);
  const double read[] = {p.XMin, p.YMin, p.XMax, p.YMax, p.Bailout, p.MaxIter};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(read[i], values[i]) << "the double at " << 22 + 8 * i;
  EXPECT_EQ(p.P1Re, 0.4);
  EXPECT_EQ(p.P1Im, -0.3);
  EXPECT_EQ(p.P2Re, 3);
  EXPECT_EQ(p.BandHeight, 12);
  EXPECT_EQ(p.OutsideFilter.FilterId, 1);
  EXPECT_EQ(p.OutsideFilter.Enabled, -1);
  EXPECT_EQ(p.OutsideFilter.P1, 0.5);
  EXPECT_EQ(p.OutsideFilter.P2, 1.25);
  EXPECT_EQ(p.OutsideFilter.P3, 2.25);
  EXPECT_EQ(p.OutsideFilter.P4, 3.25);
  EXPECT_EQ(p.OutsideFilter.P5, 5.5);
  EXPECT_EQ(p.OutsideFilter.ParamCount, 4);
  EXPECT_EQ(p.InsideFilter.FilterId, 2);
  EXPECT_EQ(p.InsideFilter.Enabled, 0);
  EXPECT_EQ(p.InsideFilter.P1, 7.0);
  EXPECT_EQ(p.InsideFilter.P5, -1.0);
  EXPECT_EQ(p.InsideFilter.ParamCount, 1);
  EXPECT_EQ(p.Palette.size(), 3u);
  // Parsing allocates nothing of the screen's size.
  EXPECT_FALSE(p.Grid.Allocated());
  EXPECT_TRUE(p.ScreenDib.Bits.empty());
}

TEST(ParamFile, PaletteTriplesAreBlueGreenRed) {
  RawFile f(3);
  f.U8(231 + 3, 10);
  f.U8(231 + 4, 20);
  f.U8(231 + 5, 30);
  RenderParams p;
  ASSERT_EQ(ParseParamBytes(p, f.bytes), std::nullopt);
  ASSERT_EQ(p.Palette.size(), 3u);
  EXPECT_EQ(p.Palette[1].Blue, 10);
  EXPECT_EQ(p.Palette[1].Green, 20);
  EXPECT_EQ(p.Palette[1].Red, 30);
  EXPECT_EQ(p.Palette[2].Blue, 2);  // entry 2 as RawFile lays it out
  EXPECT_EQ(p.Palette[2].Red, 4);

  // A pixel coloured with that entry holds the bytes 10, 20, 30 in this order.
  AllocateForScreen(p, kW, kH);
  p.Grid.SetWindow(0);
  for (int32_t x = 0; x < kW; ++x) p.Grid.Rec(0, x).Iter = 1;
  ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, 0, 0, test::ReferenceContext());
  const size_t at = static_cast<size_t>(p.BandDib.RowOffset[0] + p.BandDib.ColumnOffset[3]);
  EXPECT_EQ(p.BandDib.Bits[at], 10);
  EXPECT_EQ(p.BandDib.Bits[at + 1], 20);
  EXPECT_EQ(p.BandDib.Bits[at + 2], 30);
}

TEST(ParamFile, FilterListsFollowThePalette) {
  RawFile f(2, 16, 2, 1);
  f.Filter(f.FilterRecordOffset(2, 0), 13, -1, 1.5, 0, 2);
  f.Filter(f.FilterRecordOffset(2, 1), 4, 1, 8, 0, 1);
  f.Filter(f.FilterRecordOffset(2, 2), 4, -1, 20, 9, 1);
  RenderParams p;
  ASSERT_EQ(ParseParamBytes(p, f.bytes), std::nullopt);
  ASSERT_EQ(p.OutsideFilters.size(), 2u);
  ASSERT_EQ(p.InsideFilters.size(), 1u);
  ASSERT_EQ(p.OutsideFilters.size(), 2u);
  ASSERT_EQ(p.InsideFilters.size(), 1u);
  EXPECT_EQ(p.OutsideFilters[0].FilterId, 13);
  EXPECT_EQ(p.OutsideFilters[0].P1, 1.5);
  EXPECT_EQ(p.OutsideFilters[0].ParamCount, 2);
  EXPECT_EQ(p.OutsideFilters[1].FilterId, 4);
  EXPECT_EQ(p.OutsideFilters[1].Enabled, 1);
  EXPECT_EQ(p.InsideFilters[0].P1, 20);
  EXPECT_EQ(p.InsideFilters[0].P5, 9);
}

TEST(ParamFile, ListCountsOfZeroOrLessReadNoRecordsAndEmptyTheLists) {
  for (const int32_t count : {0, -1, std::numeric_limits<int32_t>::min()}) {
    RawFile f(2, 16, count, count, 0);
    // With no filter records the reserved record comes right after the palette.
    ASSERT_EQ(f.bytes.size(), 231u + 6 + 35) << count;
    f.U8(231 + 6, 0x5A);
    const ParamFileContents c = ReadParamFileContents(f.bytes);
    EXPECT_TRUE(c.OutsideFilters.empty());
    EXPECT_TRUE(c.InsideFilters.empty());
    ASSERT_EQ(c.ReservedRecords.size(), 1u);
    EXPECT_EQ(c.ReservedRecords[0][0], 0x5A);

    RenderParams p;
    p.OutsideFilters.assign(3, FilterSpec{7, 1, 1, 2, 3, 4, 5, 1});
    p.InsideFilters.assign(1, FilterSpec{9, 1, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(ParseParamBytes(p, f.bytes), std::nullopt);
    // A count of 0 or less is an empty list: nothing of the lists held before survives.
    EXPECT_TRUE(p.OutsideFilters.empty()) << count;
    EXPECT_TRUE(p.InsideFilters.empty()) << count;
  }
}

TEST(ParamFile, FileSizeFollowsTheCounts) {
  struct Case { int32_t palette, outside, inside, extraUpper; uint64_t size; };
  for (const Case c : {Case{2, 0, 0, 0, 231 + 6 + 35},  // ExtraUpper 0: one reserved record of 35 bytes
                       {256, 0, 0, 0, 231 + 768 + 35},
                       {256, 4, 1, 0, 231 + 768 + 225 + 35},
                       {2, 0, 0, 3, 231 + 6 + 140},
                       {2, -5, 2, -1, 231 + 6 + 90},
                       {-7, 0, 0, -2, 231},
                       {std::numeric_limits<int32_t>::max(), 0, 0, 0, 231 + 3ull * 2147483647 + 35}}) {
    EXPECT_EQ(ParamFileSize(c.palette, c.outside, c.inside, c.extraUpper), c.size)
        << c.palette << " " << c.outside << " " << c.inside << " " << c.extraUpper;
  }
  // A complete file of that size reads with nothing missing and nothing left over.
  const RawFile f(5, 16, 2, 1, 2);
  EXPECT_EQ(f.bytes.size(), ParamFileSize(5, 2, 1, 2));
  const ParamFileContents c = ReadParamFileContents(f.bytes);
  EXPECT_FALSE(c.FileSize.has_value());
  EXPECT_TRUE(c.Trailing.empty());
  EXPECT_EQ(c.Palette.size(), 5u);
  EXPECT_EQ(c.OutsideFilters.size(), 2u);
  EXPECT_EQ(c.InsideFilters.size(), 1u);
  EXPECT_EQ(c.ReservedRecords.size(), 3u);
}

TEST(ParamFile, ShortFileReadsAsZeros) {
  RawFile f(3, 16, 1, 0);
  f.U8(70, 1);
  f.Filter(f.FilterRecordOffset(3, 0), 5, -1, 2.5, 0, 1);
  // Cut inside the outside filter's record: its FilterId and Enabled survive, the rest reads 0.
  std::vector<uint8_t> cut(f.bytes.begin(), f.bytes.begin() + static_cast<long>(f.FilterRecordOffset(3, 0) + 6));
  RenderParams p;
  ASSERT_EQ(ParseParamBytes(p, cut), std::nullopt);
  EXPECT_TRUE(p.InterpolatePalette);
  ASSERT_EQ(p.OutsideFilters.size(), 1u);
  EXPECT_EQ(p.OutsideFilters[0].FilterId, 5);
  EXPECT_EQ(p.OutsideFilters[0].Enabled, -1);
  EXPECT_EQ(p.OutsideFilters[0].P1, 0.0);

  // Cut inside the palette: the missing channel bytes read as 0.
  cut.assign(f.bytes.begin(), f.bytes.begin() + 231 + 7);
  ASSERT_EQ(ParseParamBytes(p, cut), std::nullopt);
  EXPECT_EQ(p.Palette[2].Blue, 2);
  EXPECT_EQ(p.Palette[2].Green, 0);
  EXPECT_EQ(p.Palette[2].Red, 0);
  EXPECT_EQ(p.OutsideFilters[0].FilterId, 0);
}

TEST(AllocateForScreen, GridAndImagesForTheScreenWithTheBandCutToIt) {
  struct Case { int32_t width, height, bandHeight, w, h, bandLines; };
  for (const Case c : {Case{kW, kH, 4, kW, kH, 4}, {kW, kH, 6, kW, kH, 6}, {kW, kH, 1, kW, kH, 1},
                       {kW, kH, 100, kW, kH, kH},  // one band over the whole screen
                       {kW, kH, 0, kW, kH, 0}, {kW, kH, -3, kW, kH, 0},
                       {0, -4, 16, 0, 0, 0}}) {  // sizes below 0 count as 0
    RawFile f(2, 16);
    RenderParams p;
    ASSERT_EQ(ParseParamBytes(p, f.bytes), std::nullopt);
    p.BandHeight = c.bandHeight;
    p.P1Re = 0.25;
    AllocateForScreen(p, c.width, c.height);
    const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height) + " band " + std::to_string(c.bandHeight);
    EXPECT_EQ(p.BandHeight, c.bandHeight) << "the band height itself is kept";
    EXPECT_EQ(p.P1Re, 0.25) << "everything else stays";
    EXPECT_EQ(p.Palette.size(), 2u);
    EXPECT_EQ(p.ScreenWidth, c.w) << at;
    EXPECT_EQ(p.ScreenHeight, c.h) << at;
    EXPECT_EQ(p.Grid.Width(), c.w) << at;
    EXPECT_EQ(p.Grid.Height(), c.h) << at;
    EXPECT_EQ(p.Grid.BandRows(), c.bandLines) << at;
    EXPECT_EQ(p.BandDib.Width, c.w) << at;
    EXPECT_EQ(p.BandDib.Height, c.bandLines) << at;
    EXPECT_EQ(p.BandDib.Bits.size(), static_cast<size_t>(c.w * c.bandLines * 4)) << at;
    EXPECT_EQ(p.ScreenDib.Width, c.w) << at;
    EXPECT_EQ(p.ScreenDib.Height, c.h) << at;
    EXPECT_EQ(p.ScreenDib.Bits.size(), static_cast<size_t>(c.w * c.h * 4)) << at;
  }
}

TEST(AllocateForScreen, ASizeThatCannotBeHadLeavesTheOldGridAndImages) {
  RenderParams p;
  ASSERT_EQ(ParseParamBytes(p, RawFile(2, 4).bytes), std::nullopt);
  AllocateForScreen(p, kW, kH);
  EXPECT_THROW(AllocateForScreen(p, 65536, 65536), TavrinError);
  EXPECT_EQ(p.ScreenWidth, kW);
  EXPECT_EQ(p.Grid.Width(), kW);
  EXPECT_EQ(p.Grid.BandRows(), 4);
  EXPECT_EQ(p.ScreenDib.Height, kH);
}

TEST(ParamFile, FilesThatCannotServeChangeNothing) {
  using F = ParamFileFault;
  struct Case { int32_t palette, bandHeight, outside, inside; size_t keep; std::optional<F> fault; };
  const int32_t big = std::numeric_limits<int32_t>::max();
  const size_t all = SIZE_MAX;
  for (const Case c : {Case{0, 16, 0, 0, all, F::PaletteTooSmall},
                       {1, 16, 0, 0, all, F::PaletteTooSmall},
                       {-4, 16, 0, 0, all, F::PaletteTooSmall},
                       {kMaxPaletteCount + 1, 16, 0, 0, all, F::PaletteTooLarge},
                       {big, 16, 0, 0, all, F::PaletteTooLarge},
                       {2, 0, 0, 0, all, F::BandHeightTooSmall},
                       {2, -5, 0, 0, all, F::BandHeightTooSmall},
                       {2, 16, kMaxFilterListCount + 1, 0, all, F::FilterListTooLong},
                       {2, 16, 0, big, all, F::FilterListTooLong},
                       // Cut before the counts end: the cut is the reason, unless what is there serves.
                       {2, 16, 0, 0, 0, F::TooShort},
                       {2, 16, 0, 0, 100, F::TooShort},
                       {2, 16, 0, 0, 215, F::TooShort},
                       {2, 16, 0, 0, 216, std::nullopt}}) {  // a palette count of 2 needs its first byte only
    // Only the header and counts: the counts claim sections the bytes do not have.
    RawFile f(0, c.bandHeight);
    f.I32(215, c.palette);
    f.I32(219, c.outside);
    f.I32(223, c.inside);
    if (c.keep != all) f.bytes.resize(c.keep);
    const std::string at = std::to_string(c.palette) + " " + std::to_string(c.bandHeight) + " " + std::to_string(c.keep);
    EXPECT_EQ(CheckParamBytes(f.bytes), c.fault) << at;
    if (!c.fault) continue;
    RenderParams p;
    p.XMin = 123;
    p.Palette.resize(9);
    EXPECT_EQ(ParseParamBytes(p, f.bytes), c.fault) << at;
    EXPECT_EQ(p.XMin, 123);
    EXPECT_EQ(p.Palette.size(), 9u);
  }
  // The limits themselves are allowed.
  RawFile f(0, 1);
  f.I32(215, kMaxPaletteCount);
  f.I32(219, kMaxFilterListCount);
  f.I32(223, kMaxFilterListCount);
  EXPECT_EQ(CheckParamBytes(f.bytes), std::nullopt);
  EXPECT_EQ(ParamBytesNeeded(f.bytes), 231 + 3ull * kMaxPaletteCount + 45ull * 2 * kMaxFilterListCount);
}

TEST(ParamFile, BuiltinParametersServe) {
  RenderParams p;
  ASSERT_EQ(ParseParamBytes(p, BuiltinParamFile()), std::nullopt);
  EXPECT_GE(p.Palette.size(), 2u);
  EXPECT_GE(p.BandHeight, 1);
  // The scenes overwrite only the primary outside filter's kind: it must be on to be seen.
  EXPECT_NE(p.OutsideFilter.Enabled, 0);
}

// ---- Loading from disk --------------------------------------------------------------------

class LoadParamFileTest : public testing::TempFolderTest {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteText(Path(name), std::string(bytes.begin(), bytes.end()));
    return Path(name);
  }
  static std::vector<uint8_t> Read(const std::string& path) {
    const std::string text = ReadText(path);
    return {text.begin(), text.end()};
  }
  static RenderParams Builtin() {
    RenderParams p;
    ParseParamBytes(p, BuiltinParamFile());
    return p;
  }
  static void ExpectBuiltin(const RenderParams& p, const std::string& what) {
    const RenderParams expected = Builtin();
    EXPECT_EQ(p.XMin, expected.XMin) << what;
    EXPECT_EQ(p.BandHeight, expected.BandHeight) << what;
    EXPECT_EQ(p.Palette.size(), expected.Palette.size()) << what;
    EXPECT_EQ(p.Grid.Width(), kW) << what;
    EXPECT_EQ(p.ScreenDib.Height, kH) << what;
  }
};

TEST_F(LoadParamFileTest, GoodFileIsLoadedAndLeftUnchanged) {
  RawFile f(4, 3, 1, 0, 1);
  f.F64(22, -1.75);
  const std::string path = Write("Tavrin.fs1", f.bytes);
  for (const MissingParamFile missing : {MissingParamFile::Leave, MissingParamFile::CreateEmpty}) {
    EXPECT_EQ(CheckParamFile(path), std::nullopt);
    RenderParams p;
    const ParamLoadResult r = LoadParamFile(p, path, missing, kW, kH);
    EXPECT_EQ(r.Rejected, std::nullopt);
    EXPECT_FALSE(r.Created);
    EXPECT_EQ(p.XMin, -1.75);
    EXPECT_EQ(p.Palette.size(), 4u);
    EXPECT_EQ(p.BandHeight, 3);
    EXPECT_EQ(p.OutsideFilters.size(), 1u);
    EXPECT_EQ(p.Grid.BandRows(), 3);
    EXPECT_EQ(p.ScreenWidth, kW);
    EXPECT_EQ(Read(path), f.bytes);
  }
}

// The show beside the program creates a missing file empty (it always has); the preview, the hack
// and the tools leave it missing. Either way the built-in parameters serve.
TEST_F(LoadParamFileTest, AMissingFileIsCreatedEmptyOnlyWhenAsked) {
  for (const MissingParamFile missing : {MissingParamFile::Leave, MissingParamFile::CreateEmpty}) {
    const bool create = missing == MissingParamFile::CreateEmpty;
    const std::string path = (dir_ / (create ? "created.fs1" : "left.fs1")).string();
    EXPECT_EQ(CheckParamFile(path), (ParamFileRejection{ParamFileFault::Missing, path}));
    EXPECT_FALSE(std::filesystem::exists(path)) << "checking creates nothing";
    RenderParams p;
    const ParamLoadResult r = LoadParamFile(p, path, missing, kW, kH);
    EXPECT_EQ(r.Rejected, (ParamFileRejection{ParamFileFault::Missing, path}));
    EXPECT_EQ(r.Created, create);
    EXPECT_FALSE(r.OutOfMemory);
    EXPECT_EQ(std::filesystem::exists(path), create);
    if (create) EXPECT_EQ(std::filesystem::file_size(path), 0u);
    ExpectBuiltin(p, path);
  }
}

// Bad files, each with the reason the loader and the check give (the settings dialog names it).
TEST_F(LoadParamFileTest, AFileThatCannotServeIsNamedWithItsReasonAndLeftUnchanged) {
  using F = ParamFileFault;
  struct Case { const char* what; int32_t palette, bandHeight, outside; size_t keep; F fault; };
  for (const Case c : {Case{"one palette entry", 1, 16, 0, SIZE_MAX, F::PaletteTooSmall},
                       {"no palette", 0, 16, 0, SIZE_MAX, F::PaletteTooSmall},
                       {"band height 0", 2, 0, 0, SIZE_MAX, F::BandHeightTooSmall},
                       {"band height -5", 2, -5, 0, SIZE_MAX, F::BandHeightTooSmall},
                       {"huge palette count, short file", std::numeric_limits<int32_t>::max(), 16, 0, 400,
                        F::PaletteTooLarge},
                       {"huge filter count, short file", 2, 16, 1 << 30, 300, F::FilterListTooLong},
                       {"cut inside the header", 2, 16, 0, 100, F::TooShort},
                       {"empty", 2, 16, 0, 0, F::TooShort}}) {
    RawFile f(0, c.bandHeight);
    f.I32(215, c.palette);
    f.I32(219, c.outside);
    if (c.keep != SIZE_MAX) f.bytes.resize(c.keep, 0x77);  // cut, or garbage where sections belong
    const std::string path = Write("Tavrin.fs1", f.bytes);
    const ParamFileRejection expected{c.fault, path};
    EXPECT_EQ(CheckParamFile(path), expected) << c.what;
    RenderParams p;
    const ParamLoadResult r = LoadParamFile(p, path, MissingParamFile::CreateEmpty, kW, kH);
    EXPECT_EQ(r.Rejected, expected) << c.what;
    EXPECT_FALSE(r.Created) << c.what;
    ExpectBuiltin(p, c.what);
    EXPECT_EQ(Read(path), f.bytes) << c.what;
  }
}

TEST_F(LoadParamFileTest, APathThatCannotBeReadOrCreatedFallsBackToTheDefault) {
  // A path inside a folder that does not exist can be neither read nor created; a folder where
  // the file should be can be opened on some systems, but not read.
  const std::string inMissingFolder = (dir_ / "no such folder" / "Tavrin.fs1").string();
  const std::string folder = (dir_ / "folder.fs1").string();
  std::filesystem::create_directories(folder);
  struct Case { std::string path; ParamFileFault fault; };
  for (const Case& c : {Case{inMissingFolder, ParamFileFault::Missing}, Case{folder, ParamFileFault::Unreadable}}) {
    EXPECT_EQ(CheckParamFile(c.path), (ParamFileRejection{c.fault, c.path}));
    RenderParams p;
    const ParamLoadResult r = LoadParamFile(p, c.path, MissingParamFile::CreateEmpty, kW, kH);
    EXPECT_EQ(r.Rejected, (ParamFileRejection{c.fault, c.path}));
    EXPECT_FALSE(r.Created) << c.path;
    ExpectBuiltin(p, c.path);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no such folder"));
}

// The show loads the file once per run; between two runs it may go. The next run creates it
// empty and shows the built-in parameters, and so does every run after, leaving the empty file be.
TEST_F(LoadParamFileTest, AFileThatVanishesBetweenRunsGivesTheBuiltinDefault) {
  RawFile f(4, 3);
  f.F64(22, -1.75);
  const std::string path = Write("Tavrin.fs1", f.bytes);
  {
    RenderParams p;
    EXPECT_EQ(LoadParamFile(p, path, MissingParamFile::CreateEmpty, kW, kH).Rejected, std::nullopt);
    EXPECT_EQ(p.XMin, -1.75);
  }
  std::filesystem::remove(path);
  struct Run { bool created; ParamFileFault fault; };
  for (const Run run : {Run{true, ParamFileFault::Missing}, Run{false, ParamFileFault::TooShort}}) {
    RenderParams p;
    const ParamLoadResult r = LoadParamFile(p, path, MissingParamFile::CreateEmpty, kW, kH);
    EXPECT_EQ(r.Created, run.created);
    EXPECT_EQ(r.Rejected, (ParamFileRejection{run.fault, path}));
    EXPECT_FALSE(r.OutOfMemory);
    ExpectBuiltin(p, path);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
  }
}

// A screen whose images could not be addressed with 32-bit offsets, whatever the machine's memory:
// the loader says so instead of failing, allocates nothing and leaves the record as it was.
TEST_F(LoadParamFileTest, AScreenTooLargeForMemoryLeavesTheRecordAsItWas) {
  const std::string path = Write("Tavrin.fs1", RawFile(4, 3).bytes);
  for (const auto& [width, height] : {std::pair{65536, 65536}, {1 << 29, 1}, {std::numeric_limits<int32_t>::max(), 2}}) {
    RenderParams p;
    p.BandHeight = 77;
    const ParamLoadResult r = LoadParamFile(p, path, MissingParamFile::CreateEmpty, width, height);
    EXPECT_TRUE(r.OutOfMemory) << width << "x" << height;
    EXPECT_EQ(r.Rejected, (ParamFileRejection{ParamFileFault::OutOfMemory, path})) << "the built-in palette is tried too";
    EXPECT_EQ(p.BandHeight, 77);
    EXPECT_FALSE(p.Grid.Allocated());
    EXPECT_TRUE(p.ScreenDib.Bits.empty());
    EXPECT_TRUE(p.Palette.empty());
  }
}

TEST(MakeDibImage, ASizeItsOffsetsCannotReachIsOutOfMemory) {
  struct Case { int32_t width, height; ErrorKind error; };
  for (const Case c : {Case{65536, 65536, ErrorKind::OutOfMemory}, {1 << 29, 0, ErrorKind::OutOfMemory},
                       {std::numeric_limits<int32_t>::max(), 1, ErrorKind::OutOfMemory},
                       {-1, 4, ErrorKind::Subscript}, {4, -1, ErrorKind::Subscript}}) {
    try {
      MakeDibImage(c.width, c.height, true);
      ADD_FAILURE() << c.width << "x" << c.height << " was made";
    } catch (const TavrinError& e) {
      EXPECT_EQ(e.kind(), c.error) << c.width << "x" << c.height;
    }
  }
}

// A real allocation that fails: a child process whose address space is capped just above what it
// uses loads the file for an 8000 x 8000 screen (a 256 MB image and a 512 MB grid).
TEST_F(LoadParamFileTest, AnAllocationThatFailsIsAnAnswerNotACrash) {
#ifdef TAVRIN_ASAN
  GTEST_SKIP() << "under AddressSanitizer a failed allocation ends the program with a report";
#else
  const std::string path = Write("Tavrin.fs1", RawFile(4, 3).bytes);
  EXPECT_EXIT(
      {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        std::ifstream statm("/proc/self/statm");
        size_t pages = 0;
        statm >> pages;
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{128} << 20);
        setrlimit(RLIMIT_AS, &limit);
        RenderParams p;
        const ParamLoadResult r = LoadParamFile(p, path, MissingParamFile::Leave, 8000, 8000);
        std::exit(r.OutOfMemory && !p.Grid.Allocated() && p.Palette.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

TEST(ParamFile, BuiltinBytesAreTheShippedFile) {
  std::ifstream in(TAVRIN_BINARY_DIR "/data/Tavrin.fs1", std::ios::binary);
  ASSERT_TRUE(in) << "the build makes data/Tavrin.fs1";
  const std::vector<uint8_t> shipped{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::span<const uint8_t> builtin = BuiltinParamFile();
  EXPECT_TRUE(std::equal(shipped.begin(), shipped.end(), builtin.begin(), builtin.end()));
}

}  // namespace
}  // namespace tavrin
