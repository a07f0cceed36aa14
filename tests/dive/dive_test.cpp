// The dive's parts without a screen: its target, the frames it makes from keys, and its pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <random>
#include <set>
#include <thread>

#include "deep/deep_engine.h"
#include "dive/dive_frames.h"
#include "dive/dive_keys.h"
#include "dive/dive_plan.h"
#include "explore/explorer.h"
#include "formula/pixel_record.h"
#include "image/colour_cycling.h"
#include "tests/support/stage_check.h"

namespace tavrin {
namespace {

ExploreView MandelbrotView(double re, double im, double width) {
  ExploreView v;
  v.FormulaId = 0;
  v.CentreRe = re;
  v.CentreIm = im;
  v.Width = width;
  v.Depth = 300;
  return v;
}

// Distinct escape counts of a small deep picture of the target at `width`: a flat screen has one.
int DistinctCounts(const DivePlan& plan, const std::string& width, double maxIter) {
  DeepInputs in;
  in.FormulaId = 0;
  in.Bailout = 4;
  in.MaxIter = maxIter;
  in.ScreenWidth = 48;
  in.ScreenHeight = 27;
  in.View = {plan.TargetRe, plan.TargetIm, width};
  DeepPicture picture(in);
  std::vector<PixelRecord> records(48 * 27);
  picture.ComputeLines(0, 26, RecordBand{records.data(), 48, 27}, ComputeContext{});
  std::set<double> counts;
  for (const PixelRecord& r : records) counts.insert(r.Iter);
  return static_cast<int>(counts.size());
}

TEST(DivePlan, FindsAPrePeriodicBoundaryPointByTheViewThatStaysDetailedAtEveryDepth) {
  struct Case {
    double re, im, width;
  };
  for (const Case c : {Case{-0.743644786, 0.1318252536, 1e-4}, Case{-0.1, 0.9, 0.1}, Case{-1.77, 0.0, 0.05}}) {
    SCOPED_TRACE(c.re);
    const DivePlan plan = PlanDive(MandelbrotView(c.re, c.im, c.width), 3840);
    ASSERT_TRUE(plan.BoundaryTarget);
    EXPECT_LT(plan.FloorDoublings, 0);  // formula 0 has a deep form: no floor
    const std::complex<double> t(std::stod(plan.TargetRe), std::stod(plan.TargetIm));
    EXPECT_LE(std::abs(t - std::complex<double>(c.re, c.im)), c.width);  // the tip may stand a little out
    EXPECT_GT(plan.TargetRe.size(), 2000u);  // digits for the deepest widths
    // The same view gives the same plan.
    EXPECT_EQ(PlanDive(MandelbrotView(c.re, c.im, c.width), 3840).TargetRe, plan.TargetRe);
    for (const double doublings : {30.0, 160.0, 330.0}) {
      SCOPED_TRACE(doublings);
      EXPECT_GE(DistinctCounts(plan, DiveWidthAt(plan, doublings), DiveIterationLimitAt(plan, doublings)), 8);
    }
  }
}

TEST(DivePlan, WidthsHalvePerDoublingAndFormulasWithoutADeepFormStopAtDoublesFloor) {
  const DivePlan plan = PlanDive(MandelbrotView(-0.75, 0.1, 0.05), 3840);
  EXPECT_NEAR(std::stod(DiveWidthAt(plan, 0)), 0.05, 1e-15);
  EXPECT_NEAR(std::stod(DiveWidthAt(plan, 10)), 0.05 / 1024, 1e-15);
  EXPECT_NEAR(DiveLog10WidthAt(plan, 1000), std::log10(0.05) - 1000 * std::log10(2.0), 1e-9);
  EXPECT_EQ(DiveWidthAt(plan, 1000).substr(DiveWidthAt(plan, 1000).find('e')), "e-303");
  EXPECT_GT(DiveIterationLimitAt(plan, 300), DiveIterationLimitAt(plan, 30));

  ExploreView other = MandelbrotView(0.1, 0.2, 0.5);
  other.FormulaId = 5;
  ASSERT_FALSE(HasDeepForm(5));
  const DivePlan floored = PlanDive(other, 3840);
  EXPECT_FALSE(floored.BoundaryTarget);
  EXPECT_EQ(floored.TargetRe, "0.1");
  // At the floor a pixel of the key still spans explore's smallest spacing.
  EXPECT_NEAR(0.5 * std::exp2(-floored.FloorDoublings) / 3840, kMinPixelSpacing, 1e-16);
}

// A key of colour index `outer` with a centred square of index `inner`, `side` key pixels across.
DiveKey SquareKey(int32_t w, int32_t h, int32_t side, int32_t inner, int32_t outer, int32_t index = 0) {
  DiveKey key;
  key.Width = w;
  key.Height = h;
  key.Index = index;
  key.Table = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00};
  key.MaxOffset = 3;  // no room to shift: the colours stay put
  key.Offsets.assign(static_cast<size_t>(w) * h, outer);
  for (int32_t y = (h - side) / 2; y < (h + side) / 2; ++y)
    for (int32_t x = (w - side) / 2; x < (w + side) / 2; ++x) key.Offsets[static_cast<size_t>(y) * w + x] = inner;
  return key;
}

// Pixels of the frame's middle row that are exactly `colour`.
int CountInMiddleRow(const std::vector<uint32_t>& frame, int32_t w, int32_t h, uint32_t colour) {
  const auto row = frame.begin() + static_cast<ptrdiff_t>(h / 2) * w;
  return static_cast<int>(std::count(row, row + w, colour));
}

TEST(DiveFrames, AFrameIsTheKeysMiddleScaledDownByTheZoomAndBlendsIntoTheNextKeyAtTheEnd) {
  constexpr int32_t w = 160, h = 90;
  const DiveKey key = SquareKey(w * kDiveKeyScale, h * kDiveKeyScale, 80, 1, 0);
  const DiveKey next = SquareKey(w * kDiveKeyScale, h * kDiveKeyScale, 80, 2, 2, 1);
  DiveFrameComposer composer(w, h);
  std::vector<uint32_t> frame(w * h);
  struct Case {
    double fraction;
    int whiteAcross;  // the square: 80 key pixels times zoom / 2
  };
  for (const Case c : {Case{0.0, 40}, Case{std::log2(1.5), 60}, Case{std::log2(1.7), 68}}) {
    SCOPED_TRACE(c.fraction);
    composer.Compose(key, &next, c.fraction, 0, frame.data(), w, {});
    // The square's full pixels, give or take a partly covered one at each edge.
    EXPECT_NEAR(CountInMiddleRow(frame, w, h, 0xFFFFFF), c.whiteAcross, 2);
    EXPECT_EQ(frame[0], 0u);  // the corner shows the key's outside
  }
  // At the end of the halving the middle is the next key's.
  composer.Compose(key, &next, 0.999, 0, frame.data(), w, {});
  EXPECT_EQ(frame[static_cast<size_t>(h / 2) * w + w / 2], 0x0000FFu);
  EXPECT_EQ(DiveFrameComposer::BlendWeight(kDiveBlendFrom - 0.01), 0.0);
  EXPECT_EQ(DiveFrameComposer::BlendWeight(1.0), 1.0);
}

// Frames made with every instruction set's colour lookups are the reference's, with and without
// the blend into the next key, for screens of odd sizes and shifts up to the end of the tables.
TEST(DiveFrames, EveryLookupEntryMakesTheReferencesFrame) {
  const auto run = [](const ComputeContext& ctx, uint64_t seed) {
    std::mt19937_64 rng(seed);
    const int32_t w = 37 + static_cast<int32_t>(rng() % 40), h = 21 + static_cast<int32_t>(rng() % 30);
    DiveKey keys[2];
    for (DiveKey& key : keys) {
      key.Width = w * kDiveKeyScale;
      key.Height = h * kDiveKeyScale;
      key.MaxOffset = static_cast<int32_t>(rng() % 500);
      key.Table.resize(key.MaxOffset + 1 + rng() % 300);
      for (uint32_t& c : key.Table) c = static_cast<uint32_t>(rng());
      key.Offsets.resize(static_cast<size_t>(key.Width) * key.Height);
      for (int32_t& o : key.Offsets) o = static_cast<int32_t>(rng() % (key.MaxOffset + 1));
    }
    keys[1].Index = 1;
    DiveFrameComposer composer(w, h);
    std::vector<uint32_t> frames;
    std::vector<uint32_t> frame(static_cast<size_t>(w) * h);
    for (const double fraction : {0.0, 0.3, 0.85, 0.999}) {
      composer.Compose(keys[0], &keys[1], fraction, static_cast<int32_t>(rng() % 400), frame.data(), w, ctx);
      frames.insert(frames.end(), frame.begin(), frame.end());
    }
    return test::BytesOf(frames.data(), frames.size());
  };
  EXPECT_GE(test::CheckStage("dive frames", CycleLookupStage(), 6, 9100, run, 1), 6);
}

TEST(DiveFrames, CyclingShiftsTheColoursThroughEachKeysTable) {
  DiveKey key = SquareKey(8, 8, 4, 1, 0);
  key.MaxOffset = 1;  // room for shifts 0..2
  DiveFrameComposer composer(4, 4);
  std::vector<uint32_t> frame(16);
  composer.Compose(key, nullptr, 0, 2, frame.data(), 4, {});
  EXPECT_EQ(frame[0], 0x0000FFu);   // offset 0 + 2
  EXPECT_EQ(frame[5], 0x00FF00u);   // offset 1 + 2
  composer.Compose(key, nullptr, 0, 9, frame.data(), 4, {});  // past the table: held at the last shift
  EXPECT_EQ(frame[5], 0x00FF00u);
}

TEST(DiveKeys, StopEndsAKeyBeingMadeAndLeavesNothingToTake) {
  std::atomic<bool> making{false};
  BackgroundDiveKeys keys([&](int32_t index, const std::atomic<bool>& cancel) {
    making = true;
    while (!cancel.load()) std::this_thread::yield();  // a key that takes as long as it is let
    DiveKey key;
    key.Index = index;
    return key;
  });
  keys.Request(0);
  while (!making.load()) std::this_thread::yield();
  keys.Stop();
  EXPECT_EQ(keys.Take(0), nullptr);
  keys.Request(1);  // after the end: nothing is made, nothing fails
  keys.Stop();
  EXPECT_EQ(keys.Take(1), nullptr);
  EXPECT_FALSE(keys.Failed());
}

TEST(DivePacer, KeepsTheSetPaceWhileKeysAreThereAndEasesOffNeverStoppingWhenOneIsLate) {
  constexpr double dt = 1.0 / 60;
  DivePacer pacer(DiveSecondsPerHalving(kDefaultDivePace));
  EXPECT_DOUBLE_EQ(DiveSecondsPerHalving(kDefaultDivePace), 4.0);
  EXPECT_GT(DiveSecondsPerHalving(1), DiveSecondsPerHalving(9));
  for (int32_t outside : {0, -3, 10, 32767}) EXPECT_DOUBLE_EQ(DiveSecondsPerHalving(outside), 4.0) << outside;
  for (int f = 0; f < 8 * 60; ++f) pacer.Advance(dt, 100);
  EXPECT_NEAR(pacer.Depth(), 2.0, 1e-9);  // twice as deep every 4 s
  EXPECT_EQ(pacer.LateKeys(), 0);

  // Key 3 is late for 10 s: the depth keeps growing, ever more slowly, and never reaches the
  // point where key 3 would be needed.
  double before = pacer.Depth(), largestStep = 0;
  for (int f = 0; f < 10 * 60; ++f) {
    const double d = pacer.Advance(dt, 2);
    EXPECT_GT(d, before);
    largestStep = std::max(largestStep, d - before);
    before = d;
  }
  EXPECT_LT(pacer.Depth(), 2 + kDiveBlendFrom);
  EXPECT_EQ(pacer.LateKeys(), 1);
  // It arrives: the pace picks up without a jump, back to full within a second.
  for (int f = 0; f < 60; ++f) {
    const double d = pacer.Advance(dt, 100);
    largestStep = std::max(largestStep, d - before);
    before = d;
  }
  EXPECT_DOUBLE_EQ(pacer.Speed(), 1.0);
  EXPECT_LE(largestStep, dt / 4 + 1e-12);
}

}  // namespace
}  // namespace tavrin
