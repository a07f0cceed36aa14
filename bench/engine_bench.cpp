// Time of the formula engine per band and per megapixel, on a 1920 x 1080 screen cut into bands
// of 16 lines, for a few scenes' formulas at depth 10 and 200 (formula 27 always runs its scene's
// 700 steps). Each benchmark iteration computes the next band, going round the whole screen, so
// the figures average over the picture. "s_per_Mpix" is the time for one million pixels.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

#include "formula/engine.h"
#include "image/render_params.h"

namespace tavrin {
namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kBand = 16;

struct Scene {
  uint8_t formula;
  double xMin, yMin, xMax, yMax;
  double p1Re, p1Im;
  double bailout;
  bool fixedDepth;  // formula 27's scene sets 700 whatever the depth
};

// Views and parameters of the built-in scenes that use these formulas.
Scene SceneOf(uint8_t formula) {
  switch (formula) {
    case 8: return {8, -2, -2, 2, 2, 0.02, 0, 4, false};
    case 16: return {16, -3.5, -3.5, 3.5, 3.5, 1, 0.1, 4, false};
    case 23: return {23, -2, -2, 2, 2, 0.4, 0.3, 4, false};
    case 25: return {25, -2, -3, 4, 3, 0, 0, 4, false};
    case 27: return {27, -2, -2, 2, 2, 3, 0, 1e-20, true};
    case 28: return {28, -2, -2, 2, 2, 0, 0, 1e-12, false};
    default: return {formula, -2, -2, 2, 2, 0, 0, 4, false};
  }
}

RenderParams Prepare(const Scene& s, double depth) {
  RenderParams p;
  p.FormulaId = s.formula;
  p.XMin = s.xMin;
  p.YMin = s.yMin;
  p.XMax = s.xMax;
  p.YMax = s.yMax;
  p.P1Re = s.p1Re;
  p.P1Im = s.p1Im;
  p.Bailout = s.bailout;
  p.MaxIter = s.fixedDepth ? 700 : depth;
  p.ScreenWidth = kWidth;
  p.ScreenHeight = kHeight;
  p.Grid.Allocate(kWidth, kHeight, kBand);
  return p;
}

void Report(benchmark::State& state) {
  const double pixels = static_cast<double>(state.iterations()) * kWidth * kBand;
  state.SetItemsProcessed(static_cast<int64_t>(pixels));
  // Seconds per million pixels (printed with an SI prefix: "7.5m" is 7.5 ms).
  state.counters["s_per_Mpix"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Args: formula, depth.
void BM_ComputeBand(benchmark::State& state) {
  RenderParams p = Prepare(SceneOf(static_cast<uint8_t>(state.range(0))), static_cast<double>(state.range(1)));
  int32_t first = 0;
  for (auto _ : state) {
    ComputeLines(p, first, std::min(first + kBand - 1, kHeight - 1), 0);
    benchmark::DoNotOptimize(p.Grid.Rec(first, 0));
    first = first + kBand >= kHeight ? 0 : first + kBand;
  }
  Report(state);
}

// Args: formula, depth, threads.
void BM_ComputeBandParallel(benchmark::State& state) {
  RenderParams p = Prepare(SceneOf(static_cast<uint8_t>(state.range(0))), static_cast<double>(state.range(1)));
  const std::atomic<bool> cancel{false};
  int32_t first = 0;
  for (auto _ : state) {
    ComputeLinesParallel(p, first, std::min(first + kBand - 1, kHeight - 1), static_cast<int>(state.range(2)), cancel);
    benchmark::DoNotOptimize(p.Grid.Rec(first, 0));
    first = first + kBand >= kHeight ? 0 : first + kBand;
  }
  Report(state);
}

BENCHMARK(BM_ComputeBand)
    ->ArgNames({"formula", "depth"})
    ->ArgsProduct({{0, 2, 5, 8, 16, 23, 25, 28}, {10, 200}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeBand)->ArgNames({"formula", "depth"})->Args({27, 700})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeBandParallel)
    ->ArgNames({"formula", "depth", "threads"})
    ->Args({0, 200, 1})
    ->Args({0, 200, 2})
    ->Args({27, 700, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tavrin

BENCHMARK_MAIN();
