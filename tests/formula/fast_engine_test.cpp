// Every engine against the oracle: every record bit for bit, for every formula of the table, with
// the scalar engine on threads, the fast engine of the environment's choice and the fast engine
// with every instruction set this machine has, on one and several threads, and screens whose
// width leaves vectors partly filled; every row's kernel table through the stage check.
#include <cstddef>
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
#include "formula/compute_context.h"
#include "formula/formula_table.h"
#include "image/colour_cycling.h"
#include "show/scene_presets.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/stage_check.h"

namespace tavrin {
namespace {

using namespace test;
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

// The engines to compare with the oracle: the scalar kernels on the engine's threads, the fast
// engine of the environment's choice (as the show makes it), and the fast engine with every set
// the machine has.
std::vector<ComputeContext> EnginesToTest(int threads) {
  std::vector<ComputeContext> engines{{EngineKind::Scalar, threads},
                                      ComputeContextFromEnvironment().WithThreads(threads)};
  for (VectorIsa isa : SupportedIsas()) engines.push_back({EngineKind::Fast, threads, isa});
  return engines;
}

std::string Name(const ComputeContext& e) {
  return std::string(e.Kind == EngineKind::Scalar ? "scalar engine" : "fast engine") + ", " + ContextName(e);
}

// Computes the picture with the oracle and with `engine` (on a grid full of a pattern) and
// compares every record; false after the first difference.
bool SameAsOracle(const Picture& c, const ComputeContext& engine) {
  RenderParams oracle = Image(c.width, c.height, c.setup, c.xMin, c.yMin, c.xMax, c.yMax);
  ComputeLines(oracle, 0, c.height - 1);
  RenderParams p = Image(c.width, c.height, c.setup, c.xMin, c.yMin, c.xMax, c.yMax);
  FillPattern(p.Grid);
  ComputeLinesWith(engine, p, 0, c.height - 1);
  const std::string difference = FirstDifference(p.Grid, oracle.Grid, 0, c.height - 1);
  if (!difference.empty()) ADD_FAILURE() << Name(engine) << ", " << Describe(c) << ": " << difference;
  return difference.empty();
}

void ExpectSameEverywhere(const Picture& c) {
  for (int threads : {1, 3}) {
    for (const ComputeContext& engine : EnginesToTest(threads)) {
      if (!SameAsOracle(c, engine)) return;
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

// The records of a random picture of `row` with `ctx`, on a grid full of a pattern.
std::vector<uint8_t> RandomPictureRecords(const FormulaRow& row, const ComputeContext& ctx, uint64_t seed) {
  std::mt19937_64 rng(seed);
  const Picture c = RandomPicture(rng, row.Id);
  RenderParams p = Image(c.width, c.height, c.setup, c.xMin, c.yMin, c.xMax, c.yMax);
  FillPattern(p.Grid);
  ComputeRowRecords(row, p, 0, c.height - 1, p.Grid.WindowRecords(), ctx);
  std::vector<uint8_t> bytes = BytesOf(&p.Grid.Rec(0, 0), static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
  // The four bytes between Inside and Xpos hold nothing: a whole-record copy may carry whatever a
  // temporary's padding held (a sanitizer's fill, say), so they are left out of the comparison.
  constexpr size_t kPadFrom = offsetof(PixelRecord, Inside) + sizeof(int32_t);
  constexpr size_t kPadTo = offsetof(PixelRecord, Xpos);
  for (size_t at = 0; at + sizeof(PixelRecord) <= bytes.size(); at += sizeof(PixelRecord)) {
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at + kPadFrom),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + kPadTo), uint8_t{0});
  }
  return bytes;
}

// Every row's kernels, the reference and the entry of every set this machine runs, on random
// pictures; the reference is the oracle's kernel on one thread.
TEST(Engines, RandomPicturesOfEveryFormulaMatchTheOracle) {
  for (const FormulaRow& row : FormulaTable()) {
    const int compared = CheckStage("formula " + std::to_string(row.Id), row.Kernels, 12, 20240611 + row.Id * 100,
                                    [&](const ComputeContext& ctx, uint64_t seed) {
                                      return RandomPictureRecords(row, ctx, seed);
                                    });
    EXPECT_GE(compared, 12);
  }
  // The scalar engine on threads and the environment's choice, as well.
  std::mt19937_64 rng(20240611);
  for (const FormulaRow& row : FormulaTable()) {
    for (int i = 0; i < 4; ++i) ExpectSameEverywhere(RandomPicture(rng, row.Id));
  }
}

// A formula needs only its scalar kernel: a row with nothing but the reference entry runs on the
// fast engine (with any instruction set, on its threads) and gives the oracle's records.
TEST(Engines, ARowWithOnlyItsScalarKernelRunsOnTheFastEngine) {
  const FormulaRow& full = *FindFormula(0);
  const FormulaRow scalarOnly{full.Id, "z^2 + c, scalar only", full.Prepare, {full.Kernels.Reference}};
  for (VectorIsa isa : kAllIsas) EXPECT_FALSE(scalarOnly.Kernels.Has(isa));
  const Picture c{FormulaSetup{0, 4, 80, 0, 0, 0}, -2, -1.5, 1, 1.5, 37, 9};
  RenderParams oracle = Image(c.width, c.height, c.setup, c.xMin, c.yMin, c.xMax, c.yMax);
  ComputeLines(oracle, 0, c.height - 1);
  for (const ComputeContext& engine : EnginesToTest(3)) {
    RenderParams p = Image(c.width, c.height, c.setup, c.xMin, c.yMin, c.xMax, c.yMax);
    FillPattern(p.Grid);
    ComputeRowRecords(scalarOnly, p, 0, c.height - 1, p.Grid.WindowRecords(), engine);
    EXPECT_EQ(FirstDifference(p.Grid, oracle.Grid, 0, c.height - 1), "") << Name(engine);
  }
}

// The built-in scenes' formulas on their own views and parameters, on a screen wide enough that
// lanes take pixels of the next line, at the depths the show uses.
// (A P1 the scene keeps from before takes 0 here; the last one set would do as well.)
TEST(Engines, ScenePicturesMatchTheOracle) {
  for (const ScenePreset& s : ScenePresets()) {
    for (double depth : {10.0, 200.0}) {
      const FormulaSetup setup{s.FormulaId, s.Bailout, s.MaxIter.value_or(depth), s.P1Re.value_or(0),
                               s.P1Im.value_or(0), 0};
      ExpectSameEverywhere(Picture{setup, s.XMin, s.YMin, s.XMax, s.YMax, 61, 23});
    }
  }
}

// Values where a comparison decides: exact equality with Bailout, real parts of exactly 0 and
// exactly P1Re, NaN and infinity in the parameters, no step at all, the scalar fallbacks.
TEST(Engines, EdgeValuesMatchTheOracle) {
  const auto view = [](FormulaSetup s, double xMin, double yMin, double xMax, double yMax, int32_t w, int32_t h) {
    return Picture{s, xMin, yMin, xMax, yMax, w, h};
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
TEST(Engines, BandsOfTheScreenMatchTheOracle) {
  const FormulaSetup s{0, 4, 120, -0.1, 0.05};
  RenderParams whole = Image(45, 30, s);
  ComputeLines(whole, 0, 29);
  const std::atomic<bool> cancel{false};
  for (const ComputeContext& engine : EnginesToTest(16)) {
    RenderParams band = Image(45, 30, s, -2, -2, 2, 2, 7);
    for (int32_t first : {0, 7, 28, 29}) {
      const int32_t last = std::min(first + 6, 29);
      FillPattern(band.Grid);
      ComputeLinesWith(engine.WithCancel(cancel), band, first, last);
      EXPECT_EQ(band.Grid.WindowFirst(), first);
      EXPECT_EQ(FirstDifference(band.Grid, whole.Grid, first, last), "") << Name(engine);
    }
  }
}

TEST(Engines, ErrorsComeBeforeAnyRecord) {
  std::atomic<bool> cancel{false};
  for (const ComputeContext& engine : EnginesToTest(2)) {
    RenderParams p = Image(16, 12, FormulaSetup{0, 4, 100});
    FillPattern(p.Grid);
    p.MaxIter = 1e10;  // every error leaves the records as they were
    EXPECT_THROW(ComputeLinesWith(engine.WithCancel(cancel), p, 0, 11), TavrinError);
    p.MaxIter = 100;
    p.FormulaId = 27;
    p.P1Re = -1e10;
    EXPECT_THROW(ComputeLinesWith(engine.WithCancel(cancel), p, 0, 11), TavrinError);
    p.P1Re = 3;
    EXPECT_THROW(ComputeLinesWith(engine.WithCancel(cancel), p, 0, 12), TavrinError);  // 13 lines, window of 12
    p.ScreenWidth = 17;
    EXPECT_THROW(ComputeLinesWith(engine.WithCancel(cancel), p, 0, 11), TavrinError);  // wider than the grid
    p.ScreenWidth = 16;
    ComputeLinesWith(engine.WithCancel(cancel), p, 5, 4);  // no lines
    EXPECT_TRUE(HoldsPattern(p.Grid)) << Name(engine);
    p.FormulaId = 6;  // no formula: the lines' records become empty ones, unless cancelled first
    cancel = true;
    ComputeLinesWith(engine.WithCancel(cancel), p, 0, 11);
    EXPECT_TRUE(HoldsPattern(p.Grid)) << Name(engine);
    cancel = false;
    ComputeLinesWith(engine.WithCancel(cancel), p, 0, 11);
    for (int32_t r = 0; r < 12; ++r)
      for (int32_t k = 0; k < 16; ++k) ASSERT_TRUE(SameRecord(p.Grid.Rec(r, k), PixelRecord{})) << Name(engine);
    // A negative limit takes no step, so formula 27's exponent is never rounded.
    p.FormulaId = 27;
    p.P1Re = 1e10;
    p.MaxIter = -1;
    EXPECT_NO_THROW(ComputeLinesWith(engine.WithCancel(cancel), p, 0, 11));
    EXPECT_EQ(p.Grid.Rec(3, 3).Inside, 1);
  }
}

// Sets `cancel` after `ms` milliseconds while `run` runs.
template <class Run>
void CancelAfter(int ms, std::atomic<bool>& cancel, Run&& run) {
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    cancel = true;
  });
  run();
  stopper.join();
}

int UntouchedRecords(const RenderParams& p) {
  int untouched = 0;
  for (int32_t r = 0; r < p.ScreenHeight; ++r)
    for (int32_t k = 0; k < p.ScreenWidth; ++k) untouched += p.Grid.Rec(r, k).Inside == 77;
  return untouched;
}

// A cancel set before the call computes nothing. One set while the workers run stops them,
// although the picture would take hours: the scalar kernels look at the flag before every pixel
// (each pixel of the set runs two million steps), the vector kernels between steps (two billion).
TEST(Engines, CancelStopsRunningWorkers) {
  for (const ComputeContext& engine : EnginesToTest(2)) {
    std::atomic<bool> cancel{true};
    RenderParams p = Image(16, 12, FormulaSetup{0, 4, 100});
    FillPattern(p.Grid);
    ComputeLinesWith(engine.WithCancel(cancel), p, 0, 11);
    EXPECT_TRUE(HoldsPattern(p.Grid)) << Name(engine);

    cancel = false;
    RenderParams q = Image(64, 48, FormulaSetup{0, 4, engine.Kind == EngineKind::Scalar ? 2e6 : 2e9});
    FillPattern(q.Grid);
    CancelAfter(30, cancel, [&] { ComputeLinesWith(engine.WithCancel(cancel), q, 0, 47); });
    EXPECT_GT(UntouchedRecords(q), 0) << Name(engine);
  }
}

// One step of formula 27 with an exponent near 2^31 costs billions of products when the point lies
// near the unit circle (no repetition to skip), and such an orbit neither converges nor diverges:
// the first pixel alone would take about half an hour. A cancel must stop the walk itself, or an
// ending program would wait for the worker (here: until the test runner's time-out).
TEST(Engines, CancelStopsAHugePowerWalk) {
  for (const ComputeContext& engine : EnginesToTest(1)) {
    // The first pixel is 0.6 + 0.8i: |z| = 1, no cycle to skip.
    RenderParams p = Image(4, 3, FormulaSetup{27, 1e-20, 100, 2147483000.0}, 0.6, 0.8, 1.0, 1.0);
    FillPattern(p.Grid);
    std::atomic<bool> cancel{false};
    CancelAfter(50, cancel, [&] { ComputeLinesWith(engine.WithCancel(cancel), p, 0, 2); });  // returns only if abandoned
    EXPECT_GT(UntouchedRecords(p), 0) << Name(engine);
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

TEST(EngineSelect, ContextAndThreads) {
  EXPECT_EQ(ComputeContext{}.Kind, EngineKind::Fast);
  EXPECT_EQ(ComputeContext{}.Threads, 0);
  EXPECT_EQ(ComputeContext{}.Isa, std::nullopt);
  EXPECT_FALSE(ComputeContext{}.Cancelled());
  EXPECT_FALSE(ComputeContext{}.CancelFlag().load());
  EXPECT_EQ((ComputeContext{EngineKind::Scalar, 3}.ResolvedThreads()), 3);
  EXPECT_GE((ComputeContext{EngineKind::Fast, 0}.ResolvedThreads()), 1);
  EXPECT_GE((ComputeContext{EngineKind::Fast, -4}.ResolvedThreads()), 1);
  const std::atomic<bool> cancel{true};
  const ComputeContext copy = ComputeContext{EngineKind::Scalar, 2, VectorIsa::Avx2}.WithCancel(cancel).WithThreads(5);
  EXPECT_TRUE(copy.Cancelled());
  EXPECT_EQ(&copy.CancelFlag(), &cancel);
  EXPECT_EQ(copy.Kind, EngineKind::Scalar);
  EXPECT_EQ(copy.Isa, VectorIsa::Avx2);
  EXPECT_EQ(copy.Threads, 5);
  EXPECT_STREQ(IsaName(std::nullopt), "scalar");
  EXPECT_EQ(ParseIsa("scalar"), std::nullopt);
}

// ctest runs this once more with TAVRIN_ISA=sse2 (CMakeLists.txt beside this file): the one
// choice of the instruction set keeps the fast engine and colour cycling's lookup to that cap
// (no gathers below AVX2). Without the variable there is nothing to check.
TEST(EngineSelect, TavrinIsaCapsTheEngineAndColourCycling) {
  const char* requested = std::getenv("TAVRIN_ISA");
  if (requested == nullptr || std::string(requested) != "sse2") GTEST_SKIP() << "run with TAVRIN_ISA=sse2";
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_EQ(ComputeContextFromEnvironment().Isa, VectorIsa::Sse2);
#endif
  // The lookup of that context is the plain one (the gathers need AVX2).
  EXPECT_TRUE(CycleLookupStage().For(ComputeContextFromEnvironment().Isa) == CycleLookupStage().Reference);
}

}  // namespace
}  // namespace tavrin
