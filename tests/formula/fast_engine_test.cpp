// The fast engine against the scalar engine: every record bit for bit, for every formula, every
// instruction set this machine has, one and several threads, and screens whose width leaves
// vectors partly filled. TAVRIN_ISA caps the set the engine picks by itself (ctest runs this
// program once per set, see CMakeLists.txt beside this file).
#include "formula/engine_fast.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "engine_fixture.h"
#include "formula/engine_select.h"

namespace tavrin {
namespace {

using test::FormulaSetup;
using test::Image;
using test::SameRecord;

constexpr uint8_t kFormulas[] = {0, 1, 2, 3, 4, 5, 8, 12, 15, 16, 17, 18, 23, 24, 25, 26, 27, 28};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One picture: the formula's settings, the view and the screen.
struct Picture {
  FormulaSetup setup;
  double xMin = -2, yMin = -2, xMax = 2, yMax = 2;
  int32_t width = 1, height = 1;
};

std::string Describe(const Picture& c) {
  const FormulaSetup& s = c.setup;
  return "formula " + std::to_string(s.formula) + " bailout " + std::to_string(s.bailout) + " maxIter " +
         std::to_string(s.maxIter) + " P1 (" + std::to_string(s.p1Re) + ", " + std::to_string(s.p1Im) + ") P2Re " +
         std::to_string(s.p2Re) + " view [" + std::to_string(c.xMin) + ", " + std::to_string(c.yMin) + ", " +
         std::to_string(c.xMax) + ", " + std::to_string(c.yMax) + "] " + std::to_string(c.width) + "x" +
         std::to_string(c.height);
}

// The sets to compare: every one the machine has, and none (the scalar kernels on the fast
// engine's threads).
std::vector<std::optional<VectorIsa>> IsasToTest() {
  std::vector<std::optional<VectorIsa>> isas;
  for (VectorIsa isa : SupportedIsas()) isas.emplace_back(isa);
  isas.emplace_back(std::nullopt);
  return isas;
}

std::string Name(std::optional<VectorIsa> isa) { return isa ? IsaName(*isa) : "scalar kernels"; }

// The fast engine over the grid's band window, which moves to firstLine (as ComputeLinesWith).
void ComputeFast(RenderParams& p, int32_t firstLine, int32_t lastLine, int threads, const std::atomic<bool>& cancel,
                 std::optional<VectorIsa> isa) {
  ComputeRecordsFast(p, firstLine, lastLine, p.Grid.WindowRecords(), threads, cancel, isa);
  if (firstLine <= lastLine) p.Grid.SetWindow(firstLine);
}

// Computes the picture with both engines (the fast one on a grid full of a pattern) and compares
// every record; returns false after the first difference.
bool SameAsScalar(const Picture& c, std::optional<VectorIsa> isa, int threads) {
  RenderParams scalar = Image(c.width, c.height, c.setup, c.xMin, c.yMin, c.xMax, c.yMax);
  ComputeLines(scalar, 0, c.height - 1, 0);
  RenderParams fast = Image(c.width, c.height, c.setup, c.xMin, c.yMin, c.xMax, c.yMax);
  test::FillPattern(fast.Grid);
  const std::atomic<bool> cancel{false};
  ComputeFast(fast, 0, c.height - 1, threads, cancel, isa);
  for (int32_t r = 0; r < c.height; ++r) {
    for (int32_t k = 0; k < c.width; ++k) {
      if (!SameRecord(fast.Grid.Rec(r, k), scalar.Grid.Rec(r, k))) {
        ADD_FAILURE() << Name(isa) << ", " << threads << " threads, " << Describe(c) << ": line " << r << " column "
                      << k << "\n  fast   " << test::Describe(fast.Grid.Rec(r, k)) << "\n  scalar "
                      << test::Describe(scalar.Grid.Rec(r, k));
        return false;
      }
    }
  }
  return true;
}

void ExpectSameEverywhere(const Picture& c) {
  for (std::optional<VectorIsa> isa : IsasToTest()) {
    for (int threads : {1, 3}) {
      if (!SameAsScalar(c, isa, threads)) return;
    }
  }
}

// Random pictures: views from the whole plane down to tiny windows, depths from none to a few
// hundred steps, odd screen widths, parameters where each formula reads them.
Picture RandomPicture(std::mt19937_64& rng, uint8_t formula) {
  std::uniform_real_distribution<double> unit(0, 1);
  const auto pick = [&](std::initializer_list<double> values) {
    return *(values.begin() + static_cast<size_t>(unit(rng) * static_cast<double>(values.size())));
  };
  Picture c;
  FormulaSetup& s = c.setup;
  s.formula = formula;
  s.maxIter = pick({-2, 0, 1, 2.5, 9, 40, 150, 400});
  s.bailout = pick({4, 4, 1, 16, 1e6});
  s.p1Re = unit(rng) * 2 - 1;
  s.p1Im = unit(rng) * 2 - 1;
  s.p2Re = unit(rng) * 12;
  switch (formula) {
    case 1: case 3: s.p2Re = pick({0.5, 2, 2.5, 3, 5, 7.5, 12, 250}); break;
    case 8: s.p1Re = pick({-1, 0, 0.02, 0.1, 0.3}); s.maxIter = pick({1, 1.5, 9, 60, 150}); break;
    case 15: s.p1Im = unit(rng) * 1.5; break;
    case 27: s.p1Re = pick({0, 1, 2, 3, 3.5, 4, 5, 7}); s.bailout = pick({1e-20, 1e-12, 1e-6}); break;
    case 28: s.bailout = pick({1e-20, 1e-12, 1e-6}); break;
    default: break;
  }
  const double span = std::pow(10.0, unit(rng) * 4 - 3.3);  // 5e-4 .. 5
  const double cx = unit(rng) * 3 - 1.5, cy = unit(rng) * 3 - 1.5;
  c.xMin = cx - span / 2;
  c.xMax = cx + span / 2;
  c.yMin = cy - span / 2;
  c.yMax = cy + span / 2;
  c.width = 1 + 2 * static_cast<int32_t>(unit(rng) * 20);  // odd: 1 .. 39
  c.height = 1 + static_cast<int32_t>(unit(rng) * 7);
  return c;
}

TEST(FastEngine, RandomPicturesOfEveryFormula) {
  std::mt19937_64 rng(20240611);
  for (uint8_t formula : kFormulas) {
    for (int i = 0; i < 12; ++i) ExpectSameEverywhere(RandomPicture(rng, formula));
  }
}

// The built-in scenes' formulas on their own views and parameters, on a screen wide enough that
// lanes take pixels of the next line, at the depths the show uses.
TEST(FastEngine, ScenePictures) {
  struct Scene {
    uint8_t formula;
    double xMin, yMin, xMax, yMax, p1Re, p1Im, bailout;
  };
  const Scene scenes[] = {
      {0, -2, -2, 2, 2, 0, 0, 4},       {2, -2, -2, 2, 2, 0.4, 0.3, 4},      {4, -2, -2, 2, 2, 0, 0, 4},
      {5, -2, -2, 2, 2, 0, 0, 4},       {8, -2, -2, 2, 2, 0.02, 0, 4},      {12, -2, -2, 2, 2, 0, 0, 4},
      {15, -2, -2, 2, 2, 0, 1, 4},      {16, -3.5, -3.5, 3.5, 3.5, 1, 0.1, 4}, {17, -3.5, -3.5, 3.5, 3.5, 0.7, 0.73, 4},
      {18, -2, -2, 2, 2, 0, 0, 4},      {23, -2, -2, 2, 2, 0.4, 0.3, 4},    {25, -2, -3, 4, 3, 0, 0, 4},
      {26, -2, -2, 2, 2, 0, 0, 4},      {27, -2, -2, 2, 2, 3, 0, 1e-20},
  };
  for (const Scene& s : scenes) {
    for (double depth : {10.0, 200.0}) {
      Picture c;
      c.setup = FormulaSetup{s.formula, s.bailout, s.formula == 27 ? 700.0 : depth, s.p1Re, s.p1Im, 0};
      c.xMin = s.xMin;
      c.yMin = s.yMin;
      c.xMax = s.xMax;
      c.yMax = s.yMax;
      c.width = 61;
      c.height = 23;
      ExpectSameEverywhere(c);
    }
  }
}

// Values where a comparison decides: exact equality with Bailout, real parts of exactly 0 and
// exactly P1Re, NaN and infinity in the parameters, no step at all, the scalar fallbacks.
TEST(FastEngine, EdgeValues) {
  const auto view = [](FormulaSetup s, double xMin, double yMin, double xMax, double yMax, int32_t w, int32_t h) {
    Picture c;
    c.setup = s;
    c.xMin = xMin;
    c.yMin = yMin;
    c.xMax = xMax;
    c.yMax = yMax;
    c.width = w;
    c.height = h;
    return c;
  };
  const Picture cases[] = {
      view({0, 4, 50}, -2, -2, 2, 2, 4, 4),                    // c = -2 stays at 2: |z1|^2 equals Bailout
      view({23, 4, 50}, -2, -2, 2, 2, 8, 8),                   // real parts of exactly 0
      view({23, 4, 50, 1.25, 0}, 0, 0, 3, 3, 3, 3),            // c = 0: z1 = 1 + 1 = 2, |z1|^2 equals Bailout
      view({12, 4, 50}, -2, -2, 2, 2, 8, 8),                   // u of a real part 0
      view({16, 4, 50, 1, 0.1}, -2, -2, 2, 2, 8, 8),
      view({17, 4, 50, 0.7, 0.73}, -2, -2, 2, 2, 8, 8),
      view({18, 4, 50}, -2, -2, 2, 2, 8, 8),
      view({15, 4, 50, 0.5, 0.3}, -2, -2, 2, 2, 8, 8),         // a real part equal to P1Re
      view({26, 4, 50}, -1, -1, 1, 1, 8, 8),                   // exactly 0.5
      view({0, 4, 50, kNaN, 0}, -2, -2, 2, 2, 5, 3),           // NaN orbits never escape
      view({2, 4, 50, kInf, -kInf}, -2, -2, 2, 2, 5, 3),
      view({15, 4, 50, kNaN, kNaN}, -2, -2, 2, 2, 5, 3),
      view({17, 4, 50, kNaN, 1}, -2, -2, 2, 2, 5, 3),
      view({25, kNaN, 50}, -2, -3, 4, 3, 5, 3),                // NaN Bailout: nothing escapes
      view({28, 1e-12, 50, kInf, 0}, -2, -2, 2, 2, 5, 3),
      view({27, 1e-20, 50, 3}, -1, -1, 1, 1, 4, 4),            // z = -1 and z = 0: step length 0
      view({27, 1e-20, 50, 1}, -1, -1, 1, 1, 4, 4),            // n = 1, m = 0: z1 = -1/z
      view({27, 1e-20, 40, -3}, -2, -2, 2, 2, 7, 3),           // exponents below 1 return z
      view({27, 1e-20, 30, 300}, -1.2, -1.2, 1.2, 1.2, 9, 5),  // long walks: cycles skipped by the scalar walk
      view({27, 1e-20, 30, 5000}, -1.2, -1.2, 1.2, 1.2, 5, 3), // walks left to the scalar engine
      view({8, 4, 0.5, -1}, -2, -2, 2, 2, 5, 3),               // MaxIter below 1: no step
      view({8, 4, 0, 0.2}, -2, -2, 2, 2, 5, 3),
      view({8, 4, 30.5, -1}, -0.1, -0.1, 0.1, 0.1, 7, 5),      // R = 0.2; c near 0 keeps adding to S
      view({8, 2, 60, 0.3}, -2, -2, 2, 2, 8, 8),               // c = -2: |z| stays at 2, equal to Bailout
      view({8, 4, 80, 0.5}, -1e-160, -1e-160, 1e-160, 1e-160, 5, 5),  // squares of the ring's edges underflow
      view({8, 1e300, 30, 1e200}, -1e200, -1e200, 1e200, 1e200, 5, 5),  // and overflow
      view({24, 4, 200}, -0.5, -0.5, 0.5, 0.5, 9, 9),
      view({1, 4, 80, 0, 0, 200}, -1.1, -1.1, 1.1, 1.1, 9, 9), // the largest exponent
      view({3, 4, 40, 0.3, 0.5, 2.5}, -1.5, -1.5, 1.5, 1.5, 9, 9),
      view({0, 4, -1}, -2, -2, 2, 2, 5, 3),                    // negative limit: no step
      view({5, 1e300, 20}, -2, -2, 2, 2, 9, 9),                // orbits overflow to infinity and NaN
      view({4, 4, 100}, -1e-300, -1e-300, 1e-300, 1e-300, 9, 3),  // subnormal values
  };
  for (const Picture& c : cases) ExpectSameEverywhere(c);
}

// A band of a grid whose window holds fewer lines than the screen, and more threads than lines.
TEST(FastEngine, BandsOfTheScreen) {
  const FormulaSetup s{0, 4, 120, -0.1, 0.05};
  RenderParams whole = Image(45, 30, s);
  ComputeLines(whole, 0, 29, 0);
  const std::atomic<bool> cancel{false};
  for (std::optional<VectorIsa> isa : IsasToTest()) {
    RenderParams band = Image(45, 30, s);
    band.Grid.Allocate(45, 30, 7);
    for (int32_t first : {0, 7, 28, 29}) {
      const int32_t last = std::min(first + 6, 29);
      test::FillPattern(band.Grid);
      ComputeFast(band, first, last, 16, cancel, isa);
      EXPECT_EQ(band.Grid.WindowFirst(), first);
      for (int32_t r = first; r <= last; ++r)
        for (int32_t k = 0; k < 45; ++k)
          ASSERT_TRUE(SameRecord(band.Grid.Rec(r, k), whole.Grid.Rec(r, k))) << Name(isa) << " line " << r;
    }
  }
}

// The engine's own choice (the set TAVRIN_ISA allows) and the dispatch by engine kind.
TEST(FastEngine, ChosenEngineMatchesTheScalarEngine) {
  const FormulaSetup s{5, 4, 90, 0.1, -0.1};
  RenderParams scalar = Image(33, 9, s);
  ComputeLines(scalar, 0, 8, 0);
  const std::atomic<bool> cancel{false};
  for (EngineKind kind : {EngineKind::Fast, EngineKind::Scalar}) {
    RenderParams p = Image(33, 9, s);
    test::FillPattern(p.Grid);
    ComputeLinesWith(kind, p, 0, 8, 2, cancel);
    for (int32_t r = 0; r < 9; ++r)
      for (int32_t k = 0; k < 33; ++k) ASSERT_TRUE(SameRecord(p.Grid.Rec(r, k), scalar.Grid.Rec(r, k)));
  }
  const char* requested = std::getenv("TAVRIN_ISA");
  EXPECT_EQ(ActiveIsa(), ChooseIsa(SupportedIsas(), requested));
  if (requested != nullptr && ParseIsa(requested) && ActiveIsa()) {
    EXPECT_LE(*ActiveIsa(), *ParseIsa(requested));
  }
}

TEST(FastEngine, ErrorsComeBeforeAnyRecord) {
  const std::atomic<bool> cancel{false};
  for (std::optional<VectorIsa> isa : IsasToTest()) {
    RenderParams p = Image(16, 12, FormulaSetup{0, 4, 100});
    test::FillPattern(p.Grid);
    p.MaxIter = 1e10;  // every error leaves the records as they were
    EXPECT_THROW(ComputeFast(p, 0, 11, 2, cancel, isa), TavrinError);
    p.MaxIter = 100;
    p.FormulaId = 27;
    p.P1Re = -1e10;
    EXPECT_THROW(ComputeFast(p, 0, 11, 2, cancel, isa), TavrinError);
    p.P1Re = 3;
    EXPECT_THROW(ComputeFast(p, 0, 12, 2, cancel, isa), TavrinError);  // 13 lines, window of 12
    p.ScreenWidth = 17;
    EXPECT_THROW(ComputeFast(p, 0, 11, 2, cancel, isa), TavrinError);  // wider than the grid
    p.ScreenWidth = 16;
    ComputeFast(p, 5, 4, 2, cancel, isa);  // no lines
    EXPECT_TRUE(test::HoldsPattern(p.Grid)) << Name(isa);
    p.FormulaId = 6;  // no formula: the lines' records become empty ones
    ComputeFast(p, 0, 11, 2, cancel, isa);
    for (int32_t r = 0; r < 12; ++r)
      for (int32_t k = 0; k < 16; ++k) ASSERT_TRUE(SameRecord(p.Grid.Rec(r, k), PixelRecord{})) << Name(isa);
    // A negative limit takes no step, so formula 27's exponent is never rounded.
    p.FormulaId = 27;
    p.P1Re = 1e10;
    p.MaxIter = -1;
    EXPECT_NO_THROW(ComputeFast(p, 0, 11, 2, cancel, isa));
    EXPECT_EQ(p.Grid.Rec(3, 3).Inside, 1);
  }
}

// A cancel set before the call computes nothing. One set while the kernels run stops them
// although every pixel of the set would run two billion steps: the kernels look at the flag
// between steps, not only between pixels.
TEST(FastEngine, Cancel) {
  for (std::optional<VectorIsa> isa : IsasToTest()) {
    std::atomic<bool> cancel{true};
    RenderParams p = Image(16, 12, FormulaSetup{0, 4, 100});
    test::FillPattern(p.Grid);
    ComputeFast(p, 0, 11, 2, cancel, isa);
    EXPECT_TRUE(test::HoldsPattern(p.Grid)) << Name(isa);
    if (!isa) continue;  // the scalar kernels look between pixels (EngineParallel tests them)

    cancel = false;
    RenderParams q = Image(64, 48, FormulaSetup{0, 4, 2e9});
    test::FillPattern(q.Grid);
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      cancel = true;
    });
    ComputeFast(q, 0, 47, 2, cancel, isa);  // returns at all only because of the cancel
    stopper.join();
    int untouched = 0;
    for (int32_t r = 0; r < 48; ++r)
      for (int32_t k = 0; k < 64; ++k) untouched += q.Grid.Rec(r, k).Inside == 77;
    EXPECT_GT(untouched, 0) << Name(isa);
  }
}

TEST(EngineSelect, ChoiceOfTheInstructionSet) {
  using enum VectorIsa;
  const std::vector<VectorIsa> all{Sse2, Avx2, Avx512}, sse2Only{Sse2}, none{};
  struct Case {
    const std::vector<VectorIsa>& supported;
    const char* requested;
    std::optional<VectorIsa> chosen;
  };
  const Case cases[] = {
      {all, nullptr, Avx512},   {all, "sse2", Sse2},       {all, "avx2", Avx2},      {all, "avx512", Avx512},
      {sse2Only, "avx512", Sse2}, {sse2Only, nullptr, Sse2}, {all, "bogus", Avx512},  {all, "", Avx512},
      {all, "AVX2", Avx512},    {none, "sse2", std::nullopt}, {none, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseIsa(c.supported, c.requested), c.chosen) << (c.requested ? c.requested : "(unset)");
  }
  for (VectorIsa isa : all) EXPECT_EQ(ParseIsa(IsaName(isa)), isa);
#if defined(__x86_64__)
  ASSERT_FALSE(SupportedIsas().empty());  // every 64-bit x86 processor has SSE2
  EXPECT_EQ(SupportedIsas().front(), Sse2);
#endif
}

TEST(EngineSelect, EngineChoiceAndThreads) {
  const EngineChoice before = CurrentEngineChoice();
  EXPECT_EQ(EngineChoice{}.Kind, EngineKind::Fast);
  EXPECT_EQ(EngineChoice{}.Threads, 0);
  SetEngineChoice({EngineKind::Scalar, 3});
  EXPECT_EQ(CurrentEngineChoice().Kind, EngineKind::Scalar);
  EXPECT_EQ(ResolvedThreads(CurrentEngineChoice()), 3);
  EXPECT_GE(ResolvedThreads(EngineChoice{EngineKind::Fast, 0}), 1);
  EXPECT_GE(ResolvedThreads(EngineChoice{EngineKind::Fast, -4}), 1);
  SetEngineChoice(before);
}

}  // namespace
}  // namespace tavrin
