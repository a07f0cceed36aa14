// CPU time of one colour-cycling frame: the palette lookup for every pixel, its transfer into a
// memory surface, and (separately) the copy of the whole frame onto a memory window; and the frame
// loop's own lookup (16-bit offsets, vector gathers) straight into a surface's pixels, per
// instruction set and on several threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/parallel.h"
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

// The frame loop's lookup with a 65 536-entry table (the shipped palette's size) straight into
// frame memory. Arg 2: instruction set (0 the reference, 1 avx2, 2 avx512); arg 3: threads.
void BM_CycleLookupVector(benchmark::State& state) {
  const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  const std::optional<VectorIsa> isa =
      state.range(2) == 2 ? VectorIsa::Avx512 : state.range(2) == 1 ? std::optional(VectorIsa::Avx2) : std::nullopt;
  const ComputeContext ctx{EngineKind::Fast, 1, isa};
  const int threads = static_cast<int>(state.range(3));
  Frame f = MakeFrame(w, h);
  f.table.resize(65536);
  CycleOffsets o;
  o.Offsets = f.offsets;
  o.MaxOffset = 200;
  const CycleLookup lookup(o, f.table.size());
  int32_t shift = 0;
  const size_t n = f.pixels.size();
  const std::vector<VectorIsa> supported = SupportedIsas();
  if (isa && std::find(supported.begin(), supported.end(), *isa) == supported.end()) {
    state.SkipWithError("instruction set not available");
    return;
  }
  const std::atomic<bool> never{false};
  for (auto _ : state) {
    if (threads <= 1) {
      lookup.Draw(ctx, f.table.data(), shift, f.pixels.data(), 0, n);
    } else {
      const size_t chunk = (n + static_cast<size_t>(threads) - 1) / static_cast<size_t>(threads);
      ForEachLine(0, threads - 1, threads, never, [&](int32_t c) {
        const size_t begin = static_cast<size_t>(c) * chunk;
        lookup.Draw(ctx, f.table.data(), shift, f.pixels.data(), begin, std::min(n, begin + chunk));
      });
    }
    benchmark::DoNotOptimize(f.pixels.data());
    shift = (shift + 1) % 55;
  }
  SetSize(state, w, h);
}

BENCHMARK(BM_CycleLookup)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CycleLookupVector)
    ->ArgNames({"w", "h", "isa", "threads"})
    ->ArgsProduct({{1920}, {1080}, {0, 1, 2}, {1}})
    ->ArgsProduct({{3840}, {2160}, {0, 1, 2}, {1}})
    ->Args({3840, 2160, 2, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CycleFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CycleFrameWithCopy)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
