// CPU time of one colour-cycling frame: the palette lookup for every pixel, its transfer into a
// memory surface, and (separately) the copy of the whole frame onto a memory window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "common/random.h"
#include "image/colour_cycling.h"
#include "image/dib_image.h"
#include "platform/headless/headless_host.h"

namespace {

using namespace tavrin;

struct Frame {
  std::vector<int32_t> offsets;
  std::vector<uint32_t> table;
  std::vector<uint32_t> pixels;
  DibImage image;
};

Frame MakeFrame(int32_t w, int32_t h) {
  Frame f;
  RandomSource random;
  f.offsets.resize(static_cast<size_t>(w) * h);
  for (int32_t& o : f.offsets) o = static_cast<int32_t>(random.Next() * 200);
  f.table.resize(256);
  for (size_t e = 0; e < f.table.size(); ++e) f.table[e] = static_cast<uint32_t>(e * 0x010203u) & 0xFFFFFFu;
  f.pixels.resize(f.offsets.size());
  f.image = MakeDibImage(w, h, true);
  return f;
}

// Pixels per second appear as items_per_second.
void SetSize(benchmark::State& state, int32_t w, int32_t h) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w) * h);
}

void BM_CycleLookup(benchmark::State& state) {
  const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  Frame f = MakeFrame(w, h);
  int32_t shift = 0;
  for (auto _ : state) {
    DrawCycleFrame(f.offsets, f.table, shift, f.pixels);
    benchmark::DoNotOptimize(f.pixels.data());
    shift = (shift + 1) % 55;
  }
  SetSize(state, w, h);
}

// What the show's frame costs the processor on any host: lookup + transfer into the surface; with
// `copy`, also the copy onto a memory window (on Windows that copy is the display driver's BitBlt).
void CycleFrame(benchmark::State& state, bool copy) {
  const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  Frame f = MakeFrame(w, h);
  HeadlessHost host(w, h);
  const SurfaceId surface = host.CreateSurface(f.image).id;
  int32_t shift = 0;
  for (auto _ : state) {
    DrawCycleFrame(f.offsets, f.table, shift, f.pixels);
    host.TransferLines(surface, f.image.InfoHeader, f.pixels.data(), h);
    if (copy) {
      host.CopyToWindow(surface, 0, 0, w, h);
      host.log.clear();
    }
    shift = (shift + 1) % 55;
  }
  SetSize(state, w, h);
}
void BM_CycleFrame(benchmark::State& state) { CycleFrame(state, false); }
void BM_CycleFrameWithCopy(benchmark::State& state) { CycleFrame(state, true); }

BENCHMARK(BM_CycleLookup)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CycleFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CycleFrameWithCopy)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
