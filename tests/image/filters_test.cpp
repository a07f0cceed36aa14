#include "image/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "common/errors.h"
#include "tests/image/pipeline_fixture.h"
#include "tests/support/error_kind.h"
#include "tests/support/stage_reference.h"

namespace tavrin {
namespace {

using testing::MakeTestParams;
using testing::RaisedKind;
using test::ApplyFilter;

// A 3 x 2 band whose every record is `r`; the filter runs over both lines.
double FilterOne(const FilterSpec& spec, const PixelRecord& r, double bailout = 4.0) {
  RenderParams p = MakeTestParams(3, 2, 2);
  p.Bailout = bailout;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) p.Grid.Rec(y, x) = r;
  ApplyFilter(p.Grid, p.ScreenWidth, p.Bailout, spec, 0, 1, static_cast<uint8_t>(r.Inside));
  // Every record of the band got the same treatment.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const double v = p.Grid.Rec(y, x).Iter;
      EXPECT_TRUE(v == p.Grid.Rec(0, 0).Iter || (std::isnan(v) && std::isnan(p.Grid.Rec(0, 0).Iter)));
    }
  return p.Grid.Rec(0, 0).Iter;
}

FilterSpec Spec(int16_t id, double p1 = 0, double p2 = 0) {
  FilterSpec s;
  s.FilterId = id;
  s.Enabled = -1;
  s.P1 = p1;
  s.P2 = p2;
  return s;
}

// One record with every field different, run through each kind. The expected values were worked
// out apart from this code, term by term in the order written.
TEST(ApplyFilter, EveryKindOnOneRecord) {
  PixelRecord r;
  r.Iter = 10;
  r.X0 = 0.5;
  r.Y0 = -1.25;
  r.X1 = 1.5;
  r.Y1 = 2.25;
  r.Xpos = -0.75;
  r.Ypos = 1.5;
  r.Inside = 0;
  const struct {
    int16_t id;
    double expected;
  } cases[] = {
      {0, 10.0},   {1, 10.397727272727273}, {2, 1.8125},  {3, 12.0},
      {4, 20.0},   {5, 11.0},               {6, 12.5},    {7, 13.0},
      {8, 14.5},   {9, 11.755165123780746}, {10, 10.630644724790537},
      {11, 10.958851077208406},             {12, 11.897969238711173},
      {13, 14.937721600456037},             {14, 10.044903161107662},
      {15, 9.25},  {16, 5.0},               {17, 12.5},   {18, 6.25},
      {19, 12.553191489361701},             {20, 15.0},   {21, -11.25},
      {22, 9.858155541481274},
      // No such kind: nothing changes.
      {23, 10.0},  {-1, 10.0},              {32767, 10.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("filter " + std::to_string(c.id));
    const double got = FilterOne(Spec(c.id, 2.0, 3.0), r);
    if (c.id == 9 || c.id == 10 || c.id == 11 || c.id == 12 || c.id == 13 || c.id == 14 || c.id == 22) {
      EXPECT_NEAR(got, c.expected, 1e-12);  // the platform's sine and cosine
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST(ApplyFilter, EdgeCases) {
  PixelRecord r;
  r.Inside = 0;

  // 15 adds the coordinates with their signs: 10 + (-1) + (-2).
  r.Iter = 10;
  r.X0 = -1;
  r.Y0 = -2;
  EXPECT_EQ(FilterOne(Spec(15), r), 7.0);

  // 4 with P1 = 0 makes the value 0.
  EXPECT_EQ(FilterOne(Spec(4, 0.0), r), 0.0);

  // 1 with bailout 4, A = 3, B = 5, I = 7: 7 + (4 - 3) / (5 - 3).
  r = PixelRecord{.Iter = 7, .X0 = 1, .Y0 = std::sqrt(2.0), .X1 = 1, .Y1 = 2};
  EXPECT_DOUBLE_EQ(FilterOne(Spec(1), r, 4.0), 7.5);
  // A = B (the orbit never escaped): unchanged.
  r.X1 = r.X0;
  r.Y1 = r.Y0;
  EXPECT_EQ(FilterOne(Spec(1), r, 4.0), 7.0);

  // 19 with P2 = 0 divides by 0.1: 1 + (4 + 3 + 1 + 2) / 0.1 x 2.
  r = PixelRecord{.Iter = 1, .X0 = 1, .Y0 = 2, .X1 = 3, .Y1 = 4, .Xpos = 5};
  EXPECT_DOUBLE_EQ(FilterOne(Spec(19, 2.0, 0.0), r), 201.0);

  // 14 divides by B - A + 0.01: with B = A that is 0.01 alone, although Y1 differs from Y0.
  r = PixelRecord{.Iter = 1, .X0 = 0.6, .Y0 = 0.8, .X1 = 0.8, .Y1 = 0.6};
  EXPECT_NEAR(FilterOne(Spec(14, 2.0), r), 1.251139457685062, 1e-12);

  // 2 replaces the value.
  r.Iter = 1e9;
  r.X0 = 3;
  r.Y0 = 4;
  EXPECT_EQ(FilterOne(Spec(2), r), 25.0);
}

TEST(ApplyFilter, NotANumberFollowsFloatingPointRules) {
  PixelRecord r;
  r.Iter = 1;
  r.X0 = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(std::isnan(FilterOne(Spec(9, 1.0), r)));  // cos of infinity
}

TEST(ApplyFilter, SelectorReachesOnlyItsPixels) {
  RenderParams p = MakeTestParams(4, 3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      p.Grid.Rec(y, x).Iter = 1;
      p.Grid.Rec(y, x).Inside = (x + y) % 2;
    }
  ApplyFilter(p.Grid, p.ScreenWidth, p.Bailout, Spec(3, 100.0), 0, 2, 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p.Grid.Rec(y, x).Iter, (x + y) % 2 == 1 ? 101.0 : 1.0) << x << "," << y;
  ApplyFilter(p.Grid, p.ScreenWidth, p.Bailout, Spec(4, 3.0), 0, 2, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p.Grid.Rec(y, x).Iter, (x + y) % 2 == 1 ? 101.0 : 3.0) << x << "," << y;
}

TEST(ApplyFilter, TouchesOnlyTheLinesAskedForAndNeverTheScreenWideValues) {
  RenderParams p = MakeTestParams(2, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) {
      p.Grid.Rec(y, x).Iter = 1;
      p.Grid.Iter(y, x) = 1;
    }
  ApplyFilter(p.Grid, p.ScreenWidth, p.Bailout, Spec(3, 1.0), 1, 2, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(p.Grid.Rec(y, x).Iter, (y == 1 || y == 2) ? 2.0 : 1.0);
      EXPECT_EQ(p.Grid.Iter(y, x), 1.0);
    }
  // Nothing at all for an empty range.
  ApplyFilter(p.Grid, p.ScreenWidth, p.Bailout, Spec(3, 1.0), 3, 2, 0);
  EXPECT_EQ(p.Grid.Rec(3, 0).Iter, 1.0);
}

TEST(ApplyFilter, LinesOutsideTheBandWindowAreRefused) {
  RenderParams p = MakeTestParams(2, 8, 2);  // records for 2 lines only
  p.Grid.SetWindow(4);
  EXPECT_NO_THROW(ApplyFilter(p.Grid, p.ScreenWidth, p.Bailout, Spec(3, 1.0), 4, 5, 0));
  EXPECT_EQ(RaisedKind([&] { ApplyFilter(p.Grid, p.ScreenWidth, p.Bailout, Spec(3, 1.0), 4, 6, 0); }),
            ErrorKind::Subscript);
  EXPECT_THROW(ApplyFilter(p.Grid, p.ScreenWidth, p.Bailout, Spec(3, 1.0), 3, 4, 0), TavrinError);
}

TEST(FilterCatalogue, TwentyThreeKindsWithTheirNamesAndCounts) {
  const auto c = FilterCatalogue();
  ASSERT_EQ(c.size(), 23u);
  EXPECT_EQ(FilterCatalogueCount, 23);
  const struct {
    int id;
    const char* name;
    int kind;
    int params;
  } rows[] = {
      {0, "Iterations", 6, 0},
      {1, "Continous Iterations", 6, 0},
      {2, "X0^2 + Y0^2", 6, 0},
      {3, "Add P1", 2, 1},
      {9, "Add P1 x Abs(Cos(X0))", 2, 1},
      {13, "Add P1 x Cos(X0^2) + P2 x Sin(Y0^2)", 2, 2},
      {14, "Add P1 x < Swirl >", 2, 1},
      {15, "I + Abs(X0) + Abs(Y0)", 6, 0},
      {18, "I x Abs(X0) x Abs(Y0)", 6, 0},
      {19, "Multiply with Xpos", 2, 2},
      {20, "Multiply with Ypos", 2, 0},
      {21, "Multiply with Xpos and Ypos", 2, 0},
      {22, "Test Mapping Filter", 6, 0},
  };
  for (const auto& r : rows) {
    EXPECT_STREQ(c[r.id].Name, r.name);
    EXPECT_EQ(c[r.id].Kind, r.kind) << r.id;
    EXPECT_EQ(c[r.id].ParamCount, r.params) << r.id;
  }
  int kind6 = 0;
  for (const auto& k : c) {
    EXPECT_STRNE(k.Name, "");
    kind6 += k.Kind == 6;
  }
  EXPECT_EQ(kind6, 8);
}

TEST(AddFilter, AppendsEnabledEntriesWithTheCataloguesParamCount) {
  RenderParams p = MakeTestParams(1, 1, 1);
  ResetFilterLists(p);
  AddFilter(p, 13, true, 1, 2, 3, 4, 5);
  AddFilter(p, 4, true, 8, 0, 1, 1, 1);
  AddFilter(p, 20, false, 6, 0, 0, 0, 0);
  ASSERT_EQ(p.OutsideFilters.size(), 2u);
  ASSERT_EQ(p.InsideFilters.size(), 1u);
  const FilterSpec& first = p.OutsideFilters[0];
  EXPECT_EQ(first.FilterId, 13);
  EXPECT_NE(first.Enabled, 0);
  EXPECT_EQ((std::array{first.P1, first.P2, first.P3, first.P4, first.P5}), (std::array<double, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(first.ParamCount, 2);
  EXPECT_EQ(p.OutsideFilters[1].FilterId, 4);
  EXPECT_EQ(p.OutsideFilters[1].ParamCount, 1);
  EXPECT_EQ(p.InsideFilters[0].FilterId, 20);
  EXPECT_EQ(p.InsideFilters[0].ParamCount, 0);
}

TEST(AddFilter, IdOutsideTheCatalogueIsASubscriptErrorAndTheListStays) {
  RenderParams p = MakeTestParams(1, 1, 1);
  ResetFilterLists(p);
  AddFilter(p, 3, false, 1, 0, 0, 0, 0);
  for (const int16_t id : {int16_t{23}, int16_t{-1}}) {
    EXPECT_EQ(RaisedKind([&] { AddFilter(p, id, false, 1, 0, 0, 0, 0); }), ErrorKind::Subscript) << id;
    EXPECT_EQ(p.InsideFilters.size(), 1u);
  }
  // The next good entry lands right after the first one.
  AddFilter(p, 4, false, 2, 0, 0, 0, 0);
  EXPECT_EQ(p.InsideFilters.size(), 2u);
  EXPECT_EQ(p.InsideFilters[1].FilterId, 4);
}

TEST(ResetFilterLists, EmptiesBothLists) {
  RenderParams p = MakeTestParams(1, 1, 1);
  p.OutsideFilters.assign(5, Spec(4, 2));
  p.InsideFilters.assign(3, Spec(3, 1));
  ResetFilterLists(p);
  EXPECT_TRUE(p.OutsideFilters.empty());
  EXPECT_TRUE(p.InsideFilters.empty());
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// A band of varied records, escaped and not, with every kind of filter on both lists: on any
// number of threads the parallel pass leaves exactly the records of the serial one.
TEST(ApplyBandFilters, SameRecordsAsTheSerialPass) {
  const auto fill = [](RenderParams& p) {
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x) {
        PixelRecord& r = p.Grid.Rec(y, x);
        const double t = y * 13 + x;
        r = PixelRecord{t * 0.37, std::sin(t) * 2, std::cos(t * 1.3), std::sin(t * 0.7) * 3, t * 0.01 - 0.4,
                        (x + y) % 3 == 0 ? 1 : 0, t * 0.05 - 2, 1.5 - t * 0.02};
      }
  };
  FilterSet filters;
  filters.OutsideFilter = Spec(1);
  filters.InsideFilter = Spec(2);
  for (int16_t id = 0; id <= 23; ++id) AddFilter(filters, std::min<int16_t>(id, 22), id % 2 == 0, 1.25, -0.5, 0, 0, 0);
  filters.OutsideFilters[3].Enabled = 0;  // skipped, the rest still apply
  // Filters 13 and 14 over the same pixels share their sin(Y0^2): both lists get both, twice.
  for (const bool outside : {true, false}) {
    AddFilter(filters, 14, outside, 0.75, 2, 0, 0, 0);
    AddFilter(filters, 13, outside, -1.5, 0.5, 0, 0, 0);
    AddFilter(filters, 14, outside, 3, 0, 0, 0, 0);
  }

  RenderParams serial = MakeTestParams(13, 7, 7);
  fill(serial);
  FilterStage().Reference(filters, serial.Grid, 13, 4.0, 0, 6);
  for (const int threads : {1, 2, 5}) {
    RenderParams parallel = MakeTestParams(13, 7, 7);
    fill(parallel);
    ApplyBandFilters(filters, parallel.Grid, 13, 4.0, 0, 6, ComputeContext{EngineKind::Fast, threads});
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x) {
        const double a = serial.Grid.Rec(y, x).Iter, b = parallel.Grid.Rec(y, x).Iter;
        ASSERT_TRUE(std::memcmp(&a, &b, sizeof a) == 0) << x << "," << y << " threads " << threads;
      }
  }
}

TEST(ApplyBandFilters, RefusesLinesOutsideTheWindowBeforeChangingAnything) {
  RenderParams p = MakeTestParams(4, 8, 2);
  p.Grid.Rec(0, 0).Iter = 5;
  FilterSet filters;
  filters.OutsideFilter = Spec(3, 1);
  EXPECT_THROW(ApplyBandFilters(filters, p.Grid, 4, 4.0, 0, 3, ComputeContext{EngineKind::Fast, 2}), TavrinError);
  EXPECT_EQ(p.Grid.Rec(0, 0).Iter, 5);
  // With no filter that changes pixels there is nothing to refuse, as in the serial pass.
  filters.OutsideFilter.Enabled = 0;
  EXPECT_NO_THROW(ApplyBandFilters(filters, p.Grid, 4, 4.0, 0, 3, ComputeContext{EngineKind::Fast, 2}));
}

}  // namespace
}  // namespace tavrin
