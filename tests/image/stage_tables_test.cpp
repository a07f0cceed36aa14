// The image stages' tables through the stage check: the filters, the colouring and colour
// cycling's lookup, each entry (and each threaded driver) against the stage's reference on random
// inputs, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "image/colour_cycling.h"
#include "image/colouring.h"
#include "image/filters.h"
#include "tests/image/pipeline_fixture.h"
#include "tests/support/stage_check.h"

namespace tavrin {
namespace {

using testing::MakeTestParams;

// A value of every kind the stages meet: ordinary ones, negative ones, halves, huge ones, NaN
// and infinities.
double RandomValue(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double u = unit(rng);
  if (u < 0.05) return std::numeric_limits<double>::quiet_NaN();
  if (u < 0.08) return u < 0.065 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  if (u < 0.15) return std::floor(unit(rng) * 600) + 0.5;
  if (u < 0.2) return (unit(rng) - 0.5) * 5e9;
  return (unit(rng) - 0.3) * 800;
}

TEST(StageTables, FiltersMatchTheReference) {
  const auto run = [](const ComputeContext& ctx, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> width(1, 29), lines(1, 9), id(0, 22), coin(0, 1);
    const int32_t w = width(rng), h = lines(rng);
    RenderParams p = MakeTestParams(w, h, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        PixelRecord& r = p.Grid.Rec(y, x);
        r = PixelRecord{RandomValue(rng), RandomValue(rng) / 300, RandomValue(rng) / 300, RandomValue(rng) / 300,
                        RandomValue(rng) / 300, coin(rng), RandomValue(rng) / 200, RandomValue(rng) / 200};
      }
    p.OutsideFilter = FilterSpec{static_cast<int16_t>(id(rng)), static_cast<int16_t>(-coin(rng)), 1.5, -0.25};
    p.InsideFilter = FilterSpec{static_cast<int16_t>(id(rng)), static_cast<int16_t>(-coin(rng)), 0.75, 2};
    for (int i = lines(rng); i > 0; --i) {
      AddFilter(p, static_cast<int16_t>(coin(rng) ? id(rng) : 13 + coin(rng)), coin(rng) == 1, RandomValue(rng) / 100,
                RandomValue(rng) / 100, 0, 0, 0);
    }
    ApplyBandFilters(p, p.Grid, w, 4.0, 0, h - 1, ctx);
    return test::BytesOf(&p.Grid.Rec(0, 0), static_cast<size_t>(w) * static_cast<size_t>(h));
  };
  EXPECT_GE(test::CheckStage("filters", FilterStage(), 40, 7100, run), 40);
}

// The vector maths' edge arguments in every lane position, next to ordinary ones: zeros, tiny,
// near and past the reduction's limit (where a lane leaves the vector for the long reduction),
// huge, NaN and infinities, through the filters that take sine and cosine of X0, X1 - X0 and Y1 - Y0.
TEST(StageTables, SineAndCosineOfEdgeArgumentsMatchTheReference) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> edges = {0.0,        -0.0,   1e-300, -4.9e-324, 0.5,      -1.5707963267948966,
                                     3.14159,   1e6,    1048575.9, 1048576.0, 1048576.5, -3e7,
                                     1e22,       -1e300, 1.7e308, inf,       -inf,     std::numeric_limits<double>::quiet_NaN()};
  const int16_t kinds[] = {9, 11, 22, 14};
  const auto run = [&](const ComputeContext& ctx, uint64_t round) {
    const int32_t w = static_cast<int32_t>(edges.size());
    RenderParams p = MakeTestParams(w, 3, 3);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // Each line shifts the arguments by one column, so each meets every lane position.
        const double a = edges[static_cast<size_t>((x + y) % w)], b = edges[static_cast<size_t>((x + 2 * y + 5) % w)];
        p.Grid.Rec(y, x) = PixelRecord{0.0, a, b, b, a, 0, a, b};
      }
    p.OutsideFilter = FilterSpec{kinds[round % 4], -1, 1.0, 1.0};
    ApplyBandFilters(p, p.Grid, w, 4.0, 0, 2, ctx);
    return test::BytesOf(&p.Grid.Rec(0, 0), static_cast<size_t>(w) * 3);
  };
  EXPECT_GE(test::CheckStage("filters on edge arguments", FilterStage(), 4, 0, run), 4);
}

TEST(StageTables, ColouringMatchesTheReference) {
  const auto run = [](const ComputeContext& ctx, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> width(1, 29), lines(1, 9), palette(2, 600), coin(0, 1);
    const int32_t w = width(rng), h = lines(rng);
    RenderParams p = MakeTestParams(w, h, h, palette(rng));
    p.InterpolatePalette = coin(rng) == 1;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) p.Grid.Rec(y, x).Iter = RandomValue(rng);
    ColourLines(p, p.Grid, w, p.BandDib, 0, h - 1, ctx);
    std::vector<uint8_t> bytes = test::BytesOf(p.Grid.IterValues().data(), static_cast<size_t>(w) * h);
    bytes.insert(bytes.end(), p.BandDib.Bits.begin(), p.BandDib.Bits.end());
    return bytes;
  };
  EXPECT_GE(test::CheckStage("colouring", ColouringStage(), 40, 7200, run), 40);
}

TEST(StageTables, CycleLookupMatchesTheReference) {
  const auto run = [](const ComputeContext& ctx, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> pixels(1, 3000), coin(0, 1);
    const size_t tableSize = coin(rng) ? 256 + static_cast<size_t>(pixels(rng)) : 65536 + static_cast<size_t>(pixels(rng));
    std::uniform_int_distribution<int32_t> offset(0, static_cast<int32_t>(tableSize) - 41);
    CycleOffsets o;
    for (int i = pixels(rng); i > 0; --i) o.Offsets.push_back(offset(rng));
    o.MaxOffset = *std::max_element(o.Offsets.begin(), o.Offsets.end());
    std::vector<uint32_t> table(tableSize);
    for (uint32_t& entry : table) entry = static_cast<uint32_t>(rng()) & 0xFFFFFFu;
    const CycleLookup lookup(o, tableSize);
    const int32_t shift = std::uniform_int_distribution<int32_t>(0, static_cast<int32_t>(tableSize) - 1 - o.MaxOffset)(rng);
    std::vector<uint32_t> out(o.Offsets.size(), 0xDEADBEEFu);
    const size_t begin = std::min<size_t>(out.size(), static_cast<size_t>(pixels(rng) % 7));
    lookup.Draw(ctx, table.data(), shift, out.data(), begin, out.size());
    return test::BytesOf(out.data(), out.size());
  };
  EXPECT_GE(test::CheckStage("colour cycling lookup", CycleLookupStage(), 40, 7300, run), 40);
}

}  // namespace
}  // namespace tavrin
