// dive_bench: the dive show style's figures on this machine.
//
//   dive_bench [--key WxH] [--screen WxH] [--seconds S] [--skip-keys] [--skip-simulation] [--oracle WxH]
//
// 1. Key-picture time at the key size of a dive (default 3840x2160, a 1080p screen's keys) at
//    widths 1e-20, 1e-100 and 1e-300 below a pre-periodic target in the seahorse valley, with
//    the dive's own iteration limits, on every thread the show's compute context has.
// 2. Frame composition at the screen size (default 1920x1080) on one thread: the key's crop
//    coloured with the cycling shift and scaled down, blending into the next key over the last
//    fifth of each halving (so the figure covers both kinds of frame).
// 3. A simulated dive of S seconds (default 120) at the default pace: the keys made one after
//    another as the show makes them (same sizes, same engine), each key's time measured, and the
//    pace run at 60 frames a second against when each key would have been there; how often the
//    zoom eased off for a late key, and the depth reached.
// 4. With --oracle WxH: the dive's pictures at 1e-20, 1e-50, 1e-100 and 1e-300 drawn at WxH by
//    the MPFR oracle and by the deep engine, with its linear-step tables and step by step, and
//    how many pixels' counts or inside flags differ from the oracle's (the oracle takes about a
//    minute at 1e-300 for a few thousand pixels), with each view's centre, width and limit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "dive/dive_frames.h"
#include "dive/dive_plan.h"
#include "image/load_param_file.h"
#include "show/dive_scene.h"
#include "tests/support/deep_oracle.h"

using namespace tavrin;
using tavrin::bench::LoadAverage;
using tavrin::bench::WallNow;

namespace {

ExploreView SeahorseView() {
  ExploreView v;
  v.CentreRe = -0.743644786;
  v.CentreIm = 0.1318252536;
  v.Width = 1e-4;
  v.Depth = 300;
  return v;
}

// The halvings below the start at which the width is 10^exponent.
double HalvingsTo(const DivePlan& plan, double exponent) {
  return (std::log10(plan.StartWidth) - exponent) / std::log10(2.0);
}

// Pixels whose count or inside flag differ between two pictures.
int Differing(const std::vector<PixelRecord>& a, const std::vector<PixelRecord>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i].Iter != b[i].Iter || a[i].Inside != b[i].Inside;
  return n;
}

// The dive's picture `index` drawn at `size` by the oracle and by the deep engine, with and
// without its tables: the pixels that differ from the oracle's.
void CompareWithOracle(const DivePlan& plan, int32_t index, ScreenSize size, const ComputeContext& ctx) {
  DeepInputs in;
  in.FormulaId = plan.Look.FormulaId;
  in.P1Re = plan.Look.P1Re;
  in.P1Im = plan.Look.P1Im;
  in.Bailout = plan.Look.Bailout;
  in.MaxIter = std::round(DiveIterationLimitAt(plan, index));
  static_cast<ScreenSize&>(in) = size;
  in.View = {plan.TargetRe, plan.TargetIm, DiveWidthAt(plan, index)};
  const auto engine = [&](bool bla) {
    std::vector<PixelRecord> got(static_cast<size_t>(size.ScreenWidth) * size.ScreenHeight);
    const DeepPicture picture(in, DeepOptions{bla});
    picture.ComputeLines(0, size.ScreenHeight - 1, RecordBand{got.data(), size.ScreenWidth, size.ScreenHeight}, ctx);
    return got;
  };
  const double start = WallNow();
  const std::vector<PixelRecord> want = testing::DeepOracle(in, ctx.ResolvedThreads());
  const double oracle = WallNow() - start;
  const int withBla = Differing(engine(true), want), stepwise = Differing(engine(false), want);
  const std::string& w = in.View.Width;
  const double pixels = double(size.ScreenWidth) * size.ScreenHeight;
  std::printf("%-9s %10.0f %7d (%5.2f%%) %7d (%5.2f%%) %10.1f   (load %.2f)\n",
              (w.substr(0, 4) + w.substr(w.find('e'))).c_str(), in.MaxIter, withBla, 100 * withBla / pixels,
              stepwise, 100 * stepwise / pixels, oracle, LoadAverage());
  // The view itself, enough digits for its width, to draw it again with tavrin-render.
  const size_t digits = static_cast<size_t>(std::max(20.0, 12 - DiveLog10WidthAt(plan, index)));
  const auto shortened = [digits](const std::string& v) {
    const size_t e = v.find_first_of("eE");
    return e == std::string::npos ? v.substr(0, digits) : v.substr(0, std::min(e, digits)) + v.substr(e);
  };
  std::printf("  --centre %s,%s --width %s --maxiter %.0f\n", shortened(plan.TargetRe).c_str(),
              shortened(plan.TargetIm).c_str(), w.c_str(), in.MaxIter);
}

}  // namespace

int main(int argc, char** argv) {
  int32_t keyW = 3840, keyH = 2160, screenW = 1920, screenH = 1080;
  double seconds = 120;
  bool keysFigure = true, simulation = true;
  int32_t oracleW = 0, oracleH = 0;
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (std::strcmp(argv[i], "--key") == 0 && more && bench::ParseSize(argv[i + 1], keyW, keyH)) ++i;
    else if (std::strcmp(argv[i], "--screen") == 0 && more && bench::ParseSize(argv[i + 1], screenW, screenH)) ++i;
    else if (std::strcmp(argv[i], "--seconds") == 0 && more) seconds = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--skip-keys") == 0) keysFigure = false;
    else if (std::strcmp(argv[i], "--skip-simulation") == 0) simulation = false;
    else if (std::strcmp(argv[i], "--oracle") == 0 && more && bench::ParseSize(argv[i + 1], oracleW, oracleH)) ++i;
    else {
      std::fprintf(stderr, "usage: dive_bench [--key WxH] [--screen WxH] [--seconds S] [--skip-keys] [--skip-simulation] "
                           "[--oracle WxH]\n");
      return 2;
    }
  }
  RenderParams loaded;
  LoadParamFile(loaded, "", MissingParamFile::Leave, screenW, screenH);
  const RenderParams look = DiveLookOf(loaded);
  const DivePlan plan = PlanDive(SeahorseView(), keyW);
  const ComputeContext ctx = ComputeContextFromEnvironment();
  std::printf("dive target: pre-period %d, period %d; threads %d; load %.2f\n", plan.PrePeriod, plan.Period,
              ctx.ResolvedThreads(), LoadAverage());

  if (keysFigure) {
    std::printf("\nkey picture %dx%d\n%-8s %10s %10s %10s\n", keyW, keyH, "width", "maxiter", "seconds", "ns/pixel");
    for (const double exponent : {-20.0, -100.0, -300.0}) {
      const int32_t index = static_cast<int32_t>(std::lround(HalvingsTo(plan, exponent)));
      const double start = WallNow();
      const DiveKey key = RenderDiveKey(plan, look, index, {keyW, keyH}, ctx);
      const double took = WallNow() - start;
      std::printf("1e%-6.0f %10.0f %10.2f %10.0f   (load %.2f)\n", exponent, DiveIterationLimitAt(plan, index), took,
                  took * 1e9 / (double(keyW) * keyH), LoadAverage());
    }
  }

  {
    // Two keys of the key size with every pixel a different offset pattern, coloured through a
    // 4096-entry table, as large as the show's.
    DiveKey keys[2];
    for (int k = 0; k < 2; ++k) {
      DiveKey& key = keys[k];
      key.Width = screenW * kDiveKeyScale;
      key.Height = screenH * kDiveKeyScale;
      key.Index = k;
      for (uint32_t e = 0; e < 4096; ++e) key.Table.push_back(e * 2654435761u);
      key.MaxOffset = 3000;
      key.Offsets.resize(static_cast<size_t>(key.Width) * key.Height);
      for (size_t i = 0; i < key.Offsets.size(); ++i) key.Offsets[i] = static_cast<int32_t>((i * 7919 + k) % 3001);
    }
    DiveFrameComposer composer(screenW, screenH);
    std::vector<uint32_t> frame(static_cast<size_t>(screenW) * screenH);
    const int frames = 120;
    const double start = WallNow();
    for (int f = 0; f < frames; ++f) {
      composer.Compose(keys[0], &keys[1], (f + 0.5) / frames, f % 1000, frame.data(), screenW, ctx);
    }
    const double took = WallNow() - start;
    std::printf("\nframe composition %dx%d from %dx%d keys, one thread: %.1f frames a second (%.2f ms a frame; "
                "load %.2f)\n",
                screenW, screenH, keys[0].Width, keys[0].Height, frames / took, took * 1000 / frames, LoadAverage());
  }

  if (oracleW > 0) {
    std::printf("\nagainst the oracle, %dx%d: pixels whose count differs\n%-9s %10s %17s %17s %10s\n", oracleW,
                oracleH, "width", "maxiter", "with tables", "step by step", "oracle s");
    for (const double exponent : {-20.0, -50.0, -100.0, -300.0}) {
      const int32_t index = static_cast<int32_t>(std::lround(HalvingsTo(plan, exponent)));
      CompareWithOracle(plan, index, {oracleW, oracleH}, ctx);
    }
  }

  if (simulation) {
    // Keys one after another on the show's threads, as BackgroundDiveKeys makes them, two ahead.
    const double secondsPerHalving = DiveSecondsPerHalving(kDefaultDivePace);
    const int32_t needed = static_cast<int32_t>(std::ceil(seconds / secondsPerHalving)) + 2;
    std::vector<double> readyAt;  // seconds after key 0 asked
    double clock = 0;
    for (int32_t i = 0; i < needed; ++i) {
      const double start = WallNow();
      RenderDiveKey(plan, look, i, {keyW, keyH}, ctx);
      clock += WallNow() - start;
      readyAt.push_back(clock);
    }
    // The dive starts at key 0; keys are asked for two ahead of the one showing, and the worker
    // never waits for an ask here (it is always ahead), so each is there at its measured time.
    DivePacer pacer(secondsPerHalving);
    const double dt = 1.0 / 60;
    int32_t ready = 0;
    for (double t = 0; t < seconds; t += dt) {
      while (ready + 1 < needed && readyAt[static_cast<size_t>(ready + 1)] - readyAt[0] <= t) ++ready;
      pacer.Advance(dt, ready);
    }
    double mean = 0;
    for (size_t i = 1; i < readyAt.size(); ++i) mean += readyAt[i] - readyAt[i - 1];
    mean /= std::max<size_t>(readyAt.size() - 1, 1);
    std::printf("\nsimulated %.0f s dive at the default pace (a halving every %.0f s), keys %dx%d:\n"
                "  keys made %d, mean %.2f s a key; the zoom eased off %d times for a late key; depth %.2f "
                "halvings (%.2f at full pace); load %.2f\n",
                seconds, secondsPerHalving, keyW, keyH, needed, mean, pacer.LateKeys(), pacer.Depth(),
                seconds / secondsPerHalving, LoadAverage());
  }
  return 0;
}
