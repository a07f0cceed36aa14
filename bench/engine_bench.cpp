// The formula engines side by side. Without arguments: for every formula, the iterations per
// second of the scalar and the fast engine on one thread and on all, and their ratios, computing
// a whole screen band by band as the show does (bands of 16 lines). One thread is timed by the
// thread's CPU time, several by the wall clock. Options:
//   --size WxH     screen size (default 800x600)
//   --depth N      MaxIter of every formula but 27, whose scene always runs 700 (default 200)
//   --threads N    "all threads" (default: one per processor core)
//   --min-time S   seconds each round of a figure lasts at least (default 0.05)
//   --rounds N     rounds per figure, the best counts (default 10): many short rounds find the
//                  moments when other programs leave the cores alone
//   --formulas a,b only these formulas
//   --all-fields   every record field written, as before lean records (by default the engine
//                  writes the fields the formula's scene reads: its filters' and the colouring's;
//                  a formula without a scene takes scene 0's)
// Then, like checkasm --bench, every stage's entries on one thread beside the stage's reference:
// the engine's kernels per formula, the filters and the colouring of a scene's band, and colour
// cycling's lookup, in milliseconds per screen and as a speed-up.
// With --benchmark_* arguments it runs the per-band timings of Google Benchmark instead.
//
// Iterations are the formula steps the scalar engine takes, counted from its records: an orbit
// that escapes (or converges) after Iter + 1 steps, one that reaches the limit after IterLimit + 1.
// Formula 8 stores no count, so its steps are counted by running its orbit (z^2 + c until
// |z| > Bailout or MaxIter steps). Both engines take the same steps; the fast one runs a few more
// in lanes whose pixel has just finished, which are not counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_common.h"
#include "common/numeric.h"
#include "formula/engine.h"
#include "formula/formula_table.h"
#include "image/colour_cycling.h"
#include "image/builtin_params.h"
#include "image/param_file.h"
#include "show/scene_presets.h"
#include "tests/support/engine_fixture.h"

namespace tavrin {
namespace {

constexpr int32_t kBand = 16;

struct Scene {
  uint8_t formula;
  double xMin, yMin, xMax, yMax;
  double p1Re, p1Im, p2Re;
  double bailout;
  bool fixedDepth;  // the scene sets its own depth whatever --depth says
};

// Views of our own: for the four formulas no scene uses, and for formula 23, whose scene keeps the
// previous scene's P1 (taken here as below; other kept values are taken as 0).
constexpr Scene kExtraViews[] = {
    {1, -1.5, -1.5, 1.5, 1.5, 0, 0, 5, 4, false},     {3, -1.5, -1.5, 1.5, 1.5, 0.5, 0.2, 3, 4, false},
    {23, -2, -2, 2, 2, 0.4, 0.3, 0, 4, false},        {24, -2, -2, 2, 2, 0, 0, 0, 4, false},
    {28, -2, -2, 2, 2, 0, 0, 0, 1e-12, false},
};

// The view of a formula: one of ours, else its built-in scene's (the scene table,
// show/scene_presets.h), else the whole plane from -2 to 2 with no parameters.
Scene SceneOf(uint8_t formula) {
  for (const Scene& s : kExtraViews) {
    if (s.formula == formula) return s;
  }
  for (const ScenePreset& s : ScenePresets()) {
    if (s.FormulaId == formula) {
      return {formula, s.XMin, s.YMin, s.XMax, s.YMax, s.P1Re.value_or(0), s.P1Im.value_or(0), 0, s.Bailout,
              s.MaxIter.has_value()};
    }
  }
  return {formula, -2, -2, 2, 2, 0, 0, 0, 4, false};
}

RenderParams Prepare(const Scene& s, double depth, int32_t width, int32_t height, int32_t bandRows) {
  double maxIter = depth;
  for (const ScenePreset& preset : ScenePresets()) {
    if (s.fixedDepth && preset.FormulaId == s.formula && preset.MaxIter) maxIter = *preset.MaxIter;
  }
  const test::FormulaSetup setup{s.formula, s.bailout, maxIter, s.p1Re, s.p1Im, s.p2Re};
  return test::Image(width, height, setup, s.xMin, s.yMin, s.xMax, s.yMax, bandRows);
}

// ---- The side-by-side table -------------------------------------------------------------------

struct Options {
  int32_t width = 800, height = 600;
  double depth = 200;
  int threads = 0;
  double minTime = 0.05;
  int rounds = 10;
  std::vector<int> formulas;  // empty: every formula of the table
  bool allFields = false;
};

// The record fields the formula's scene reads, with the built-in parameters (scene 0's for a
// formula no scene draws).
RecordFields SceneFields(uint8_t formula, const Options& o) {
  if (o.allFields) return kAllRecordFields;
  RenderParams p;
  if (ParseParamBytes(p, BuiltinParamFile())) return kAllRecordFields;
  Settings settings;
  settings.PresetIndex = 0;
  for (size_t i = 0; i < ScenePresets().size(); ++i) {
    if (ScenePresets()[i].FormulaId == formula) settings.PresetIndex = static_cast<int16_t>(i);
  }
  RandomSource random;
  PrepareScene(p, settings, random);
  return PictureFieldsRead(p);
}

// Steps of formula 8's orbit from c: z^2 + c while k <= MaxIter, up to the step whose |z| passes
// Bailout.
double RingSteps(double cx, double cy, double maxIter, double bailout) {
  double x = cx, y = cy, steps = 0;
  for (double k = 1; k <= maxIter; k += 1) {
    const double x1 = (x * x - y * y) + cx;
    const double y1 = (2 * x) * y + cy;
    x = x1;
    y = y1;
    steps += 1;
    if (std::sqrt(x1 * x1 + y1 * y1) > bailout) break;
  }
  return steps;
}

// The steps of the whole picture, from the scalar engine's records.
double CountSteps(const Scene& s, const Options& o) {
  RenderParams p = Prepare(s, o.depth, o.width, o.height, o.height);
  test::ComputeLines(p, 0, o.height - 1);
  const double limit = static_cast<double>(ToInt32(p.MaxIter));
  double steps = 0;
  for (int32_t r = 0; r < o.height; ++r) {
    for (int32_t k = 0; k < o.width; ++k) {
      const PixelRecord& rec = p.Grid.Rec(r, k);
      if (s.formula == 8) {
        steps += RingSteps(rec.Xpos, rec.Ypos, p.MaxIter, p.Bailout);
      } else {
        steps += rec.Inside != 0 ? limit + 1 : rec.Iter + 1;
      }
    }
  }
  return steps;
}

// Seconds for the whole screen, band by band, by two clocks: the CPU time of the calling thread
// (which does all the work with one thread, so other programs on the machine disturb that figure
// less) and the time on the wall. Each the best of o.rounds rounds of at least o.minTime.
struct Seconds {
  double cpu = 1e300;
  double wall = 1e300;
};

double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

using bench::WallNow;

// The best of o.rounds rounds of `screen`.
template <class Screen>
Seconds Time(const Options& o, Screen&& screen) {
  Seconds best;
  for (int round = 0; round < o.rounds; ++round) {
    int screens = 0;
    const double cpu0 = CpuNow(), wall0 = WallNow();
    double wall = 0;
    do {
      screen();
      ++screens;
      wall = WallNow() - wall0;
    } while (wall < o.minTime);
    best.cpu = std::min(best.cpu, (CpuNow() - cpu0) / screens);
    best.wall = std::min(best.wall, wall / screens);
  }
  return best;
}

Seconds SecondsPerScreen(const Scene& s, const Options& o, const ComputeContext& ctx) {
  RenderParams p = Prepare(s, o.depth, o.width, o.height, kBand);
  const RecordFields fields = SceneFields(s.formula, o);
  return Time(o, [&] {
    for (int32_t first = 0; first < o.height; first += kBand) {
      ComputeRecords(p, first, std::min(first + kBand - 1, o.height - 1), p.Grid.WindowRecords(), ctx, fields);
    }
  });
}

// ---- Every stage's entries beside its reference, on one thread ---------------------------------

// One line of the stage section: the reference's milliseconds per screen, then each instruction
// set this machine runs with an entry of its own, and its speed-up over the reference.
template <class Entry, class Run>
void PrintStage(const char* stage, const StageTable<Entry>& table, const Options& o, Run&& run) {
  const double reference = Time(o, [&] { run(ComputeContext{EngineKind::Fast, 1, std::nullopt}); }).cpu;
  std::printf("  %-22s reference %9.3f ms", stage, reference * 1e3);
  bool any = false;
  for (VectorIsa isa : SupportedIsas()) {
    if (!table.Has(isa)) continue;
    const double t = Time(o, [&] { run(ComputeContext{EngineKind::Fast, 1, isa}); }).cpu;
    std::printf("   %s %9.3f ms %6.2fx", IsaName(isa), t * 1e3, reference / t);
    any = true;
  }
  std::printf("%s\n", any ? "" : "   (no entries of its own: the reference runs on every set)");
  std::fflush(stdout);
}

void PrintStages(const Options& o, const std::vector<int>& formulas) {
  std::printf("\nStage entries on one thread (CPU time per %dx%d screen, best of %d rounds), beside the reference:\n",
              o.width, o.height, o.rounds);
  for (int f : formulas) {
    const FormulaRow* row = FindFormula(static_cast<uint8_t>(f));
    if (row == nullptr) continue;
    RenderParams p = Prepare(SceneOf(row->Id), o.depth, o.width, o.height, kBand);
    const std::string name = "engine, formula " + std::to_string(f);
    PrintStage(name.c_str(), row->Kernels, o, [&](const ComputeContext& ctx) {
      for (int32_t first = 0; first < o.height; first += kBand) {
        test::ComputeLinesWith(ctx, p, first, std::min(first + kBand - 1, o.height - 1));
      }
    });
  }
  // The filters of scene 0 and of the texture scenes 9 and 12, then the colouring of scene 0's
  // picture, band by band; the records are computed once and put back before every screen (that
  // copy is in every figure of the two alike).
  const auto prepareScene = [&](int16_t scene) {
    RenderParams p = Prepare(SceneOf(0), o.depth, o.width, o.height, o.height);
    Settings settings;
    settings.PresetIndex = scene;
    settings.Depth = static_cast<int16_t>(std::min(o.depth, 200.0));
    RandomSource random;
    PrepareScene(p, settings, random);
    test::ComputeLinesWith(ComputeContextFromEnvironment(), p, 0, o.height - 1);
    return p;
  };
  for (const int16_t scene : {int16_t{9}, int16_t{12}}) {
    RenderParams q = prepareScene(scene);
    const std::vector<PixelRecord> kept(&q.Grid.Rec(0, 0), &q.Grid.Rec(0, 0) + static_cast<size_t>(o.width) * o.height);
    const std::string name = "filters, scene " + std::to_string(scene);
    PrintStage(name.c_str(), FilterStage(), o, [&](const ComputeContext& ctx) {
      std::copy(kept.begin(), kept.end(), &q.Grid.Rec(0, 0));
      ApplyBandFilters(q, q.Grid, o.width, q.Bailout, 0, o.height - 1, ctx);
    });
  }
  RenderParams p = prepareScene(0);
  p.Palette.assign(256, PaletteEntry{});
  for (int32_t e = 0; e < 256; ++e) p.Palette[static_cast<size_t>(e)] = {e, 255 - e, (3 * e) & 0xFF};
  p.BandDib = MakeDibImage(o.width, o.height, true);
  const std::vector<PixelRecord> records(&p.Grid.Rec(0, 0), &p.Grid.Rec(0, 0) + static_cast<size_t>(o.width) * o.height);
  const auto restore = [&] { std::copy(records.begin(), records.end(), &p.Grid.Rec(0, 0)); };
  PrintStage("filters, scene 0", FilterStage(), o, [&](const ComputeContext& ctx) {
    restore();
    ApplyBandFilters(p, p.Grid, o.width, p.Bailout, 0, o.height - 1, ctx);
  });
  PrintStage("colouring, scene 0", ColouringStage(), o, [&](const ComputeContext& ctx) {
    restore();
    ColourLines(p, p.Grid, o.width, p.BandDib, 0, o.height - 1, ctx);
  });
  const CycleOffsets offsets = ComputeCycleOffsets(p.Grid, p, false);
  std::vector<uint32_t> table(65536);
  for (size_t e = 0; e < table.size(); ++e) table[e] = static_cast<uint32_t>(e * 0x010203u) & 0xFFFFFFu;
  const CycleLookup lookup(offsets, table.size());
  std::vector<uint32_t> frame(lookup.Pixels());
  PrintStage("colour cycling lookup", CycleLookupStage(), o, [&](const ComputeContext& ctx) {
    lookup.Draw(ctx, table.data(), 1, frame.data(), 0, frame.size());
  });
}

int PrintTable(const Options& o) {
  const int all = o.threads > 0 ? o.threads : ComputeContext{}.ResolvedThreads();
  const ComputeContext fast = ComputeContextFromEnvironment();
  const auto isa = fast.Isa;
  const double load = bench::LoadAverage();
  std::printf("Engine figures: %dx%d screen in bands of %d lines, depth %g (formula 27: 700), fast engine with %s.\n",
              o.width, o.height, kBand, o.depth, isa ? IsaName(*isa) : "no vector kernels");
  std::printf("Mit/s = million formula steps per second, best of %d rounds of >= %gs. 1T: one thread, timed by\n",
              o.rounds, o.minTime);
  std::printf("its CPU time; %dT: %d threads, timed on the wall; %dT/1T compares wall times.\n", all, all, all);
  std::printf("Load average at the start: %.1f (other programs share the processor cores).\n\n", load);
  std::printf("Record fields written: %s.\n\n",
              o.allFields ? "all" : "those the formula's scene reads (fields column: bits Iter, X0, Y0, X1, Y1, Inside, Xpos, Ypos from bit 0)");
  std::printf("formula  fields  steps/px  scalar 1T  fast 1T  fast/scalar  scalar %dT  fast %dT  fast/scalar", all, all);
  std::printf("  scalar %dT/1T  fast %dT/1T\n", all, all);
  std::vector<int> formulas = o.formulas;
  if (formulas.empty()) {
    for (const FormulaRow& row : FormulaTable()) formulas.push_back(row.Id);
  }
  for (int f : formulas) {
    const Scene s = SceneOf(static_cast<uint8_t>(f));
    const double steps = CountSteps(s, o) / 1e6;
    const Seconds scalar1 = SecondsPerScreen(s, o, {EngineKind::Scalar, 1});
    const Seconds fast1 = SecondsPerScreen(s, o, fast.WithThreads(1));
    const Seconds scalarN = SecondsPerScreen(s, o, {EngineKind::Scalar, all});
    const Seconds fastN = SecondsPerScreen(s, o, fast.WithThreads(all));
    std::printf("%7d  0x%02x    %8.1f  %9.1f  %7.1f  %11.2f  %9.1f  %7.1f  %11.2f  %13.2f  %11.2f\n", f,
                static_cast<unsigned>(SceneFields(static_cast<uint8_t>(f), o)),
                steps * 1e6 / (static_cast<double>(o.width) * o.height), steps / scalar1.cpu, steps / fast1.cpu,
                scalar1.cpu / fast1.cpu, steps / scalarN.wall, steps / fastN.wall, scalarN.wall / fastN.wall,
                scalar1.wall / scalarN.wall, fast1.wall / fastN.wall);
    std::fflush(stdout);
  }
  PrintStages(o, formulas);
  return 0;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  return bench::ParseArguments("engine_bench", argc, argv, [&](const std::string& a, const char* v) -> int {
    const int n = v != nullptr ? std::atoi(v) : 0;
    const double x = v != nullptr ? std::atof(v) : 0;
    if (a == "--size") return bench::ParseSize(v, o.width, o.height) ? 2 : 0;
    if (a == "--depth" && v != nullptr) return o.depth = x, 2;
    if (a == "--threads" && n > 0) return o.threads = n, 2;
    if (a == "--min-time" && x > 0) return o.minTime = x, 2;
    if (a == "--rounds" && n > 0) return o.rounds = n, 2;
    if (a == "--all-fields") return o.allFields = true, 1;
    if (a == "--formulas" && v != nullptr) return bench::ParseIntList(v, o.formulas) ? 2 : 0;
    return 0;
  });
}

// ---- Google Benchmark: time per band and per megapixel at 1920 x 1080 ------------------------

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

void Report(benchmark::State& state) {
  const double pixels = static_cast<double>(state.iterations()) * kWidth * kBand;
  state.SetItemsProcessed(static_cast<int64_t>(pixels));
  // Seconds per million pixels (printed with an SI prefix: "7.5m" is 7.5 ms).
  state.counters["s_per_Mpix"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Args: formula, depth, threads, engine (0 scalar, 1 fast).
void BM_ComputeBand(benchmark::State& state) {
  RenderParams p = Prepare(SceneOf(static_cast<uint8_t>(state.range(0))), static_cast<double>(state.range(1)), kWidth,
                           kHeight, kBand);
  ComputeContext engine = ComputeContextFromEnvironment().WithThreads(static_cast<int>(state.range(2)));
  if (state.range(3) == 0) engine.Kind = EngineKind::Scalar;
  int32_t first = 0;
  for (auto _ : state) {
    test::ComputeLinesWith(engine, p, first, std::min(first + kBand - 1, kHeight - 1));
    benchmark::DoNotOptimize(p.Grid.Rec(first, 0));
    first = first + kBand >= kHeight ? 0 : first + kBand;
  }
  Report(state);
}

BENCHMARK(BM_ComputeBand)
    ->ArgNames({"formula", "depth", "threads", "fast"})
    ->ArgsProduct({{0, 2, 5, 8, 16, 23, 25, 28}, {10, 200}, {1}, {0}})
    ->Args({27, 700, 1, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeBand)
    ->ArgNames({"formula", "depth", "threads", "fast"})
    ->ArgsProduct({{0}, {200}, {1, 2}, {0, 1}})
    ->Args({27, 700, 2, 0})
    ->Args({27, 700, 2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tavrin

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark", 11) == 0) {
      benchmark::Initialize(&argc, argv);
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
      return 0;
    }
  }
  tavrin::Options options;
  if (!tavrin::ParseOptions(argc, argv, options)) return 2;
  return tavrin::PrintTable(options);
}
