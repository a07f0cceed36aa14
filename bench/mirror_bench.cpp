// CPU time of bringing one whole show frame onto another monitor: the filtered scaling of the
// frame's pixels to the monitor's picture size (the Windows layer adds reading the frame back
// from the show window and copying the result onto the monitor's window).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "display/picture_scaler.h"

namespace {

using namespace tavrin;

void BM_ScaleFrame(benchmark::State& state) {
  const auto sw = static_cast<int32_t>(state.range(0)), sh = static_cast<int32_t>(state.range(1));
  const auto tw = static_cast<int32_t>(state.range(2)), th = static_cast<int32_t>(state.range(3));
  std::vector<uint32_t> source(static_cast<size_t>(sw) * sh);
  uint32_t x = 1;
  for (uint32_t& v : source) v = (x = x * 1664525u + 1013904223u);
  std::vector<uint32_t> target(static_cast<size_t>(tw) * th);
  PictureScaler scaler(sw, sh, tw, th);
  for (auto _ : state) {
    scaler.Scale(source.data(), sw, target.data(), tw, {0, 0, tw, th});
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sw) * sh);
}

// Source size, then the picture's size on the other monitor.
BENCHMARK(BM_ScaleFrame)
    ->Args({1280, 720, 1024, 576})     // the end-to-end test's two monitors
    ->Args({1920, 1080, 1024, 576})    // 1080p beside a 1024 x 768 monitor
    ->Args({1920, 1080, 1920, 1080})   // two equal monitors: a copy
    ->Args({1920, 1080, 2560, 1440})   // onto a larger monitor
    ->Args({3840, 2160, 1920, 1080})   // 4K beside 1080p
    ->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
