// The deep engine against its oracle (per-pixel MPFR iteration, tests/support/deep_oracle.h) at
// widths from 1e-20 to 1e-300 (1e-1000 in deep_long_check.cpp), with and without the linear-step tables; against the double
// engine where both reach; and its refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "deep/deep_engine.h"
#include "formula/engine.h"
#include "tests/deep/oracle_comparison.h"
#include "tests/support/error_kind.h"

namespace tavrin {
namespace {

using testing::CaseName;
using testing::Deep;
using testing::DeepAgainstOracle;
using testing::DeepCase;
using testing::DeepOracle;
using testing::DeepCaseInputs;
using testing::kDeepCases;
using testing::Mismatches;
using testing::RaisedKind;

INSTANTIATE_TEST_SUITE_P(Depths, DeepAgainstOracle, ::testing::ValuesIn(kDeepCases), CaseName);

// Where the double engine reaches, both give the same records (the deep engine's doubles are
// the same sums, so counts and orbit points agree but for pixels on an escape's edge).
TEST(DeepEngine, AgreesWithTheDoubleEngineWhereBothReach) {
  for (const DeepCase& c : {DeepCase{"whole", 0, "-0.5", "0", "3", 0, 0, 300},
                            DeepCase{"julia", 2, "0", "0", "3.2", -0.8, 0.156, 300}}) {
    SCOPED_TRACE(c.name);
    DeepInputs in = DeepCaseInputs(c, 64, 36);
    ASSERT_TRUE(ViewFitsDouble(in.View, in));
    EngineInputs plain;
    static_cast<ViewRect&>(plain) = DoubleViewRect(in.View, in);
    static_cast<IterationSettings&>(plain) = in;
    static_cast<FormulaParams&>(plain) = in;
    static_cast<ScreenSize&>(plain) = in;
    std::vector<PixelRecord> want(64 * 36);
    ComputeRecords(plain, 0, 35, RecordBand{want.data(), 64, 36}, ComputeContext{});
    const std::vector<PixelRecord> got = Deep(in, true);
    EXPECT_LE(Mismatches(got, want), 2);
    int far = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      // The deep points are rounded once; the double engine's by each operation.
      EXPECT_NEAR(got[i].Xpos, want[i].Xpos, 1e-15);
      EXPECT_NEAR(got[i].Ypos, want[i].Ypos, 1e-15);
      if (got[i].Iter == want[i].Iter && std::abs(got[i].X1 - want[i].X1) + std::abs(got[i].Y1 - want[i].Y1) > 1e-6)
        ++far;
    }
    EXPECT_LE(far, static_cast<int>(got.size()) / 100);  // chaotic orbits part in the last bits
  }
}

TEST(DeepEngine, TellsWhenAViewFitsADouble) {
  const ScreenSize size{1920, 1080};
  EXPECT_TRUE(ViewFitsDouble({"-0.75", "0.1", "1e-6"}, size));
  EXPECT_FALSE(ViewFitsDouble({"-0.75", "0.1", "1e-12"}, size));
  EXPECT_FALSE(ViewFitsDouble({"0", "0", "1.5e-640"}, size));
  DeepInputs in;
  static_cast<ScreenSize&>(in) = size;
  in.View = {"0", "1", "1e-20"};
  EXPECT_EQ(DeepPrecisionBits(in), 256);
  in.View.Width = "1.5e-640";
  EXPECT_EQ(DeepPrecisionBits(in), 4096);
  // A Julia view beside the critical point: the start's first step squares it.
  in.FormulaId = 2;
  in.View = {"2e-101", "-1e-101", "1e-100"};
  EXPECT_EQ(DeepPrecisionBits(in), 1024);
  in.View = {"0.5", "0", "1e-100"};
  EXPECT_EQ(DeepPrecisionBits(in), 512);
}

TEST(DeepEngine, RefusesWhatItCannotDraw) {
  DeepInputs good = DeepCaseInputs(kDeepCases[2], 8, 4);
  const auto kindOf = [](const DeepInputs& in) { return RaisedKind([&] { DeepPicture picture(in); }); };
  EXPECT_EQ(kindOf(good), std::nullopt);
  struct Bad {
    const char* what;
    void (*spoil)(DeepInputs&);
    ErrorKind kind;
  };
  const Bad bad[] = {
      {"not a number", [](DeepInputs& in) { in.View.Re = "0x1p3"; }, ErrorKind::InvalidCall},
      {"blank width", [](DeepInputs& in) { in.View.Width = ""; }, ErrorKind::InvalidCall},
      {"zero width", [](DeepInputs& in) { in.View.Width = "0e-5"; }, ErrorKind::InvalidCall},
      {"negative width", [](DeepInputs& in) { in.View.Width = "-1e-30"; }, ErrorKind::InvalidCall},
      {"too deep", [](DeepInputs& in) { in.View.Width = "1e-9000"; }, ErrorKind::InvalidCall},
      {"exponent too long", [](DeepInputs& in) { in.View.Width = "1e-99999999999"; }, ErrorKind::InvalidCall},
      {"no deep form", [](DeepInputs& in) { in.FormulaId = 5; }, ErrorKind::InvalidCall},
      {"no pixels", [](DeepInputs& in) { in.ScreenWidth = 0; }, ErrorKind::InvalidCall},
      {"limit past 32 bits", [](DeepInputs& in) { in.MaxIter = 1e10; }, ErrorKind::Overflow},
      {"limit past the orbit's memory", [](DeepInputs& in) { in.MaxIter = 1e9; }, ErrorKind::InvalidCall},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    DeepInputs in = good;
    b.spoil(in);
    EXPECT_EQ(kindOf(in), b.kind);
  }
}

TEST(DeepEngine, LimitBelowZeroAndTinyBailoutGiveTheDoubleEnginesRecords) {
  for (const double maxIter : {-1.0, 0.0}) {
    DeepInputs in = DeepCaseInputs(kDeepCases[2], 4, 2);
    in.MaxIter = maxIter;
    in.Bailout = maxIter < 0 ? 4 : -1;  // a negative bailout: every first step escapes
    for (const PixelRecord& r : Deep(in, true)) {
      EXPECT_EQ(r.Iter, 0);
      EXPECT_EQ(r.Inside, maxIter < 0 ? 1 : 0);
    }
  }
}

TEST(DeepEngine, ACancelledComputationLeavesItsRecords) {
  const DeepInputs in = DeepCaseInputs(kDeepCases[2], 8, 4);
  std::vector<PixelRecord> records(32);
  for (PixelRecord& r : records) r.Iter = -7;
  std::atomic<bool> cancel{true};
  DeepPicture(in).ComputeLines(0, 3, RecordBand{records.data(), 8, 4}, ComputeContext{}.WithCancel(cancel));
  for (const PixelRecord& r : records) EXPECT_EQ(r.Iter, -7);
  EXPECT_EQ(RaisedKind([&] { DeepPicture(in).ComputeLines(0, 4, RecordBand{records.data(), 8, 4}, {}); }),
            ErrorKind::InvalidCall);

  // Given up while the reference orbit is made: a centre inside the set at the largest limit
  // would take millions of steps in many bits.
  DeepInputs inside = in;
  inside.View = DeepView{"-0.1", "0.01", "1e-60"};
  inside.MaxIter = DeepPicture::kMostDeepIterations;
  DeepOptions options;
  options.Cancel = &cancel;
  EXPECT_EQ(RaisedKind([&] { DeepPicture(inside, options); }), ErrorKind::InvalidCall);
}

}  // namespace
}  // namespace tavrin
