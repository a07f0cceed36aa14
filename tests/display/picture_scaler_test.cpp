/*
 * Checks a picture scaler through the weights it reports and the pixels it writes. Its taps, the
 * source pixels and weights behind one target column or row, are first tested by themselves. They
 * then serve as the reference: a plain rescale built from them must match Scale bit for bit, and
 * the block form must hold the same taps. The last tests cover partial rescaling, where a source
 * change is mapped to a target area and only that area is scaled again, and empty input. The
 * pictures are generated from fixed seeds, so failures repeat.
 */
#include "display/picture_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>


namespace tavrin {
namespace {

using Taps = std::vector<PictureScaler::Tap>;

// The same seed gives the same picture on each run. The arithmetic relies on unsigned wrap-around,
// and the shift mixes high bits into the low ones, which vary with a short period in a generator
// of this kind.
std::vector<uint32_t> RandomPicture(int32_t w, int32_t h, uint32_t seed) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  uint32_t x = seed;
  for (uint32_t& v : p) {
    x = x * 1664525u + 1013904223u;
    v = x ^ (x >> 13);
  }
  return p;
}

std::vector<uint32_t> ScaleWhole(const std::vector<uint32_t>& src, int32_t sw, int32_t sh, int32_t tw, int32_t th) {
  PictureScaler scaler(sw, sh, tw, th);
  // The filler makes a pixel that Scale fails to write stand out in the comparison.
  std::vector<uint32_t> out(static_cast<size_t>(tw) * th, 0xDEADBEEFu);
  scaler.Scale(src.data(), sw, out.data(), tw, {0, 0, tw, th});
  return out;
}

// Order matters as well as content: taps are compared position by position.
bool SameTaps(const Taps& a, const Taps& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Source != b[i].Source || a[i].Weight != b[i].Weight) return false;
  return true;
}

TEST(PictureScaler, WeightsOfEveryColumnAndRowSumTo256OverNeighbouringSourcePixels) {
  const int32_t sizes[][2] = {{1920, 1024}, {1280, 1024}, {720, 576}, {1080, 1920}, {768, 720}, {7, 3},
                              {3, 7},       {1, 5},       {5, 1},     {3840, 97},  {64, 64}};
  for (const auto& s : sizes) {
    // With a height of 1 on both sides, only the column weights are under test here.
    PictureScaler scaler(s[0], 1, s[1], 1);
    int32_t previousFirst = 0;
    for (int32_t i = 0; i < s[1]; ++i) {
      const Taps taps = scaler.ColumnTaps(i);
      ASSERT_FALSE(taps.empty()) << s[0] << "->" << s[1] << " column " << i;
      uint32_t sum = 0;
      for (size_t k = 0; k < taps.size(); ++k) {
        EXPECT_GT(taps[k].Weight, 0u);
        EXPECT_GE(taps[k].Source, 0);
        EXPECT_LT(taps[k].Source, s[0]);
        if (k > 0) {
          EXPECT_EQ(taps[k].Source, taps[k - 1].Source + 1) << "taps are neighbours, in order";
        }
        sum += taps[k].Weight;
      }
      // The sum must be exact because blending divides by 256 with a shift: at 255 a solid white
      // would come out darker, and at 257 a byte could overflow into its neighbour.
      EXPECT_EQ(sum, 256u) << s[0] << "->" << s[1] << " column " << i;
      EXPECT_GE(taps.front().Source, previousFirst) << "the columns walk the source forward";
      previousFirst = taps.front().Source;
      // Shrinking reads at most ceil(ratio) + 1 pixels; enlarging at most two.
      const size_t most = s[0] > s[1] ? static_cast<size_t>((s[0] + s[1] - 1) / s[1] + 1) : 2u;
      // The extra pixel allows for a span that starts late in a source pixel. For 7 -> 3 the bound
      // is (7 + 3 - 1) / 3 + 1 = 4: column 1 covers 2.33 to 4.67 and reads 3 pixels, but a span of
      // 2.33 placed less evenly can touch 4.
      EXPECT_LE(taps.size(), most) << s[0] << "->" << s[1] << " column " << i;
    }
  }
}

TEST(PictureScaler, ShrinkingAveragesTheCoveredAreaAndEnlargingBlendsBilinearly) {
  // 3 -> 2: target 0 covers source [0, 1.5), target 1 covers [1.5, 3).
  PictureScaler shrink(3, 1, 2, 1);
  // Pixel 0 is covered whole and pixel 1 by half, out of 1.5: 256 / 1.5 = 170.67 gives 171 and 128
  // / 1.5 = 85.33 gives 85, which together make 256.
  EXPECT_TRUE(SameTaps(shrink.ColumnTaps(0), (Taps{{0, 171}, {1, 85}})));
  EXPECT_TRUE(SameTaps(shrink.ColumnTaps(1), (Taps{{1, 85}, {2, 171}})));
  // 4 -> 2: exact halves.
  PictureScaler halve(4, 1, 2, 1);
  EXPECT_TRUE(SameTaps(halve.ColumnTaps(1), (Taps{{2, 128}, {3, 128}})));
  // 2 -> 4: centres at -0.25 (edge: the first pixel alone), 0.25, 0.75, 1.25 (edge).
  PictureScaler enlarge(1, 2, 1, 4);
  EXPECT_TRUE(SameTaps(enlarge.RowTaps(0), (Taps{{0, 256}})));
  // Target 1 has its centre at 1.5 * 2 / 4 - 0.5 = 0.25, so the nearer pixel weighs 0.75 * 256 =
  // 192 and the other 64.
  EXPECT_TRUE(SameTaps(enlarge.RowTaps(1), (Taps{{0, 192}, {1, 64}})));
  EXPECT_TRUE(SameTaps(enlarge.RowTaps(2), (Taps{{0, 64}, {1, 192}})));
  EXPECT_TRUE(SameTaps(enlarge.RowTaps(3), (Taps{{1, 256}})));
  // Equal sizes: each pixel itself.
  PictureScaler same(5, 5, 5, 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(SameTaps(same.ColumnTaps(i), (Taps{{i, 256}})));
}

TEST(PictureScaler, EveryChannelIsFilteredOnItsOwn) {
  // 2 x 2 -> 1 x 1 is the average of four pixels, channel by channel, rounded; full-scale values
  // in every byte must not spill into the next.
  const std::vector<uint32_t> src = {0xFF000000u, 0x00FF00FFu, 0xFFFF00FFu, 0x0000FFFFu};
  const std::vector<uint32_t> out = ScaleWhole(src, 2, 2, 1, 1);
  // Across, the rows give (128, 128, 0, 128) and (128, 128, 128, 255) for channels 3..0, each
  // pass rounding halves up; down, their averages: 128, 128, 64, 192 (191.25 exactly, within 1).
  EXPECT_EQ(out[0], 0x808040C0u);
  // With weights summing to 256, a value v becomes (v * 256 + 128) >> 8 = v in both passes, so no
  // tolerance is needed at any size.
  for (const uint32_t colour : {0xFFFFFFFFu, 0x80402010u, 0u}) {
    const std::vector<uint32_t> solid(37 * 23, colour);
    for (const auto& t : {std::pair{11, 7}, std::pair{37, 23}, std::pair{90, 50}, std::pair{1, 1}}) {
      for (const uint32_t v : ScaleWhole(solid, 37, 23, t.first, t.second))
        ASSERT_EQ(v, colour) << "a solid picture stays solid at " << t.first << "x" << t.second;
    }
  }
}

// What the scaler should give, straight from its taps: rows blended first (rounded), then columns.
std::vector<uint32_t> ScaleByTaps(const std::vector<uint32_t>& src, int32_t sw, int32_t sh, int32_t tw, int32_t th) {
  PictureScaler scaler(sw, sh, tw, th);
  std::vector<uint32_t> out(static_cast<size_t>(tw) * th);
  for (int32_t y = 0; y < th; ++y) {
    for (int32_t x = 0; x < tw; ++x) {
      uint32_t pixel = 0;
      // Each byte is taken out and blended alone, so this reference cannot carry from one channel
      // into the next.
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t across = 0;
        for (const PictureScaler::Tap& column : scaler.ColumnTaps(x)) {
          uint32_t down = 0;
          for (const PictureScaler::Tap& row : scaler.RowTaps(y))
            down += ((src[static_cast<size_t>(row.Source) * sw + column.Source] >> shift) & 0xFFu) * row.Weight;
          // Rounding between the passes is part of the expected result. For the lowest channel of
          // the 2 x 2 picture above, the columns give 128 and 255, and then 191.5 rounds to 192;
          // rounding once at the end would turn 191.25 into 191.
          across += ((down + 128) >> 8) * column.Weight;
        }
        pixel |= ((across + 128) >> 8) << shift;
      }
      out[static_cast<size_t>(y) * tw + x] = pixel;
    }
  }
  return out;
}

TEST(PictureScaler, ThePictureIsTheTapWeightedSumOfTheSource) {
  // Ratios whose columns read 1, 2, 3, 4 and many source pixels, shrinking and enlarging.
  const int32_t sizes[][4] = {{48, 27, 48, 27}, {48, 27, 40, 20}, {48, 27, 25, 14}, {48, 27, 13, 9},
                              {100, 40, 7, 3},  {13, 9, 48, 27},  {1, 1, 5, 3},    {48, 27, 1, 1}};
  for (const auto& s : sizes) {
    const std::vector<uint32_t> src = RandomPicture(s[0], s[1], 3);
    // Equality is exact, so a faster path inside Scale has to round at the same two places as the
    // reference.
    EXPECT_EQ(ScaleWhole(src, s[0], s[1], s[2], s[3]), ScaleByTaps(src, s[0], s[1], s[2], s[3]))
        << s[0] << "x" << s[1] << "->" << s[2] << "x" << s[3];
  }
}

// The block form (for a scaler elsewhere, the graphics card) reads inside the source and holds
// exactly the taps, the others weighing 0.
TEST(PictureScaler, TapBlocksHoldTheTapsInsideTheSource) {
  const int32_t sizes[][4] = {{48, 27, 40, 20}, {48, 27, 13, 9}, {100, 40, 7, 3}, {13, 9, 48, 27}, {1, 1, 5, 3},
                              {1280, 720, 1024, 576}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << "->" << s[2] << "x" << s[3]);
    const PictureScaler scaler(s[0], s[1], s[2], s[3]);
    const auto check = [](const PictureScaler::TapBlocks& b, int32_t sourceSize, int32_t targetSize,
                          const std::function<Taps(int32_t)>& tapsOf) {
      // The sizes are asserted before the loop indexes both arrays. A failed assertion leaves just
      // this lambda, so the other axis is still checked.
      ASSERT_EQ(b.First.size(), static_cast<size_t>(targetSize));
      ASSERT_EQ(b.Weight.size(), static_cast<size_t>(targetSize) * b.Width);
      for (int32_t i = 0; i < targetSize; ++i) {
        EXPECT_GE(b.First[i], 0);
        // Near the far edge a block must start earlier than its first tap and pad with zeros. With
        // blocks 2 wide over 13 source columns, the last may start at 11 at the latest; when its
        // only tap is pixel 12, it holds 0 and 256.
        EXPECT_LE(b.First[i] + b.Width, sourceSize);
        Taps fromBlock;
        for (int32_t k = 0; k < b.Width; ++k) {
          const uint32_t w = b.Weight[static_cast<size_t>(i) * b.Width + k];
          // Padding is dropped before comparing, because the tap lists contain no zero weights.
          if (w != 0) fromBlock.push_back({b.First[i] + k, w});
        }
        EXPECT_TRUE(SameTaps(fromBlock, tapsOf(i))) << "index " << i;
      }
    };
    check(scaler.ColumnBlocks(), s[0], s[2], [&](int32_t i) { return scaler.ColumnTaps(i); });
    check(scaler.RowBlocks(), s[1], s[3], [&](int32_t i) { return scaler.RowTaps(i); });
  }
}

TEST(PictureScaler, EqualSizesCopyThePictureExactly) {
  const std::vector<uint32_t> src = RandomPicture(31, 17, 7);
  EXPECT_EQ(ScaleWhole(src, 31, 17, 31, 17), src);
}

TEST(PictureScaler, RedoingOnlyTheTargetAreaOfAChangeGivesTheWholeRescale) {
  // The show's other monitors redo only what a drawing changed: that must equal scaling anew.
  struct Case {
    int32_t sw, sh, tw, th;
    PixelRect change;
  };
  const Case cases[] = {
      {128, 72, 102, 58, {40, 10, 30, 5}},   // shrink by a ratio that is no whole number
      {128, 72, 102, 58, {0, 71, 128, 1}},   // the bottom row
      {64, 36, 150, 84, {63, 0, 1, 36}},     // enlarge; the right-most column
      {64, 36, 150, 84, {10, 10, 1, 1}},     // a single pixel
      {120, 60, 40, 20, {-10, -10, 25, 15}}, // reaching outside the source
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> src = RandomPicture(c.sw, c.sh, 1);
    PictureScaler scaler(c.sw, c.sh, c.tw, c.th);
    std::vector<uint32_t> target(static_cast<size_t>(c.tw) * c.th);
    scaler.Scale(src.data(), c.sw, target.data(), c.tw, {0, 0, c.tw, c.th});

    // A second seed gives the changed area new values, so target pixels left from the first
    // scaling can be noticed.
    const std::vector<uint32_t> fresh = RandomPicture(c.sw, c.sh, 2);
    // The test clips the change before writing, as {-10, -10, 25, 15} would index before the start
    // of src; it becomes {0, 0, 15, 5}. TargetAreaOf below still gets the unclipped rectangle and
    // has to cope with it.
    const PixelRect changed = Intersect(c.change, {0, 0, c.sw, c.sh});
    for (int32_t y = changed.Top; y < changed.Bottom(); ++y)
      for (int32_t x = changed.Left; x < changed.Right(); ++x) src[y * c.sw + x] = fresh[y * c.sw + x];

    const PixelRect redo = scaler.TargetAreaOf(c.change);
    ASSERT_FALSE(redo.Empty());
    const PixelRect read = scaler.SourceAreaOf(redo);
    EXPECT_EQ(Intersect(read, changed), changed) << "the redone part reads all of the change";
    // The target still holds the old picture, so a redo area that is too small leaves stale pixels
    // and fails the comparison below. One that is larger than needed would pass.
    scaler.Scale(src.data(), c.sw, target.data(), c.tw, redo);
    EXPECT_EQ(target, ScaleWhole(src, c.sw, c.sh, c.tw, c.th))
        << c.sw << "x" << c.sh << "->" << c.tw << "x" << c.th << ", change at " << c.change.Left << ","
        << c.change.Top;
  }
}

TEST(PictureScaler, NothingToDoForEmptySizesOrAreas) {
  PictureScaler none(0, 10, 10, 10);
  // An empty source makes the target empty too, although a width of 10 was asked for.
  EXPECT_EQ(none.TargetWidth(), 0);
  EXPECT_TRUE(none.TargetAreaOf({0, 0, 10, 10}).Empty());
  std::vector<uint32_t> out(4, 7u);
  const std::vector<uint32_t> src(4, 1u);
  PictureScaler scaler(2, 2, 2, 2);
  // The source holds 1s and the target 7s, so a single stray write by either call shows.
  scaler.Scale(src.data(), 2, out.data(), 2, {5, 5, 3, 3});  // outside the target
  scaler.Scale(src.data(), 2, out.data(), 2, {0, 0, 0, 2});  // empty
  EXPECT_EQ(out, std::vector<uint32_t>(4, 7u));
  // The source ends at column 2, exclusive, so a change starting there touches none of it;
  // likewise the area below, from -3 to 0, ends just before the target's first column.
  EXPECT_TRUE(scaler.TargetAreaOf({2, 0, 5, 5}).Empty());   // a change beside the source
  EXPECT_TRUE(scaler.SourceAreaOf({-3, 0, 3, 2}).Empty());  // an area beside the target
}

}  // namespace
}  // namespace tavrin
