// The deep engine's figures: a key picture's time at each depth (the reference orbits and tables,
// then the pixels on every core), with the linear-step tables and step by step, and the
// per-pixel MPFR oracle on a small view of the same place (its time against the engine's on the
// same view). Prints figures only.
//
//   deep_bench [KEY_WxH] [STEPWISE_WxH]   (defaults 1920x1080 and 480x270: step by step, a whole
//                                          key picture takes minutes at 1e-300)
#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "deep/deep_engine.h"
#include "tests/support/deep_oracle.h"
#include "tests/support/deep_views.h"

namespace tavrin {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Timing {
  double prepare = 0, pixels = 0;
  double pixelsCpu = 0;  // processor seconds of all threads: on a busy machine, the figure to compare
  int bits = 0;
};

Timing TimePicture(const DeepInputs& in, bool bla, const ComputeContext& ctx) {
  std::vector<PixelRecord> records(static_cast<size_t>(in.ScreenWidth) * static_cast<size_t>(in.ScreenHeight));
  Timing t;
  const Clock::time_point start = Clock::now();
  const DeepPicture picture(in, DeepOptions{bla});
  t.prepare = Since(start);
  const Clock::time_point pixels = Clock::now();
  const std::clock_t cpu = std::clock();
  picture.ComputeLines(0, in.ScreenHeight - 1, RecordBand{records.data(), in.ScreenWidth, in.ScreenHeight}, ctx);
  t.pixels = Since(pixels);
  t.pixelsCpu = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
  t.bits = picture.PrecisionBits();
  return t;
}

bool ParseSize(const char* text, int32_t& w, int32_t& h) { return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0; }

int Main(int argc, char** argv) {
  int32_t keyW = 1920, keyH = 1080, stepW = 480, stepH = 270;
  if ((argc > 1 && !ParseSize(argv[1], keyW, keyH)) || (argc > 2 && !ParseSize(argv[2], stepW, stepH))) {
    std::fprintf(stderr, "usage: deep_bench [KEY_WxH] [STEPWISE_WxH]\n");
    return 2;
  }
  const ComputeContext ctx = ComputeContextFromEnvironment();
  const int threads = ctx.ResolvedThreads();
  const testing::DeepCase views[] = {testing::kDeepCases[0], testing::kDeepCases[2], testing::kDeepCases[3],
                                     testing::kDeepest};
  std::printf("threads %d; key picture %dx%d, step by step %dx%d, oracle 32x18 (MPFR, %d threads)\n", threads, keyW,
              keyH, stepW, stepH, threads);
  std::printf("%-28s %6s %7s | %9s %9s %9s %9s | %9s %9s | %9s %9s %8s\n", "view", "bits", "maxiter", "ref+BLA s",
              "pixels s", "cpu s", "ns/pixel", "step s", "ns/pixel", "oracle s", "engine s", "ratio");
  for (const testing::DeepCase& v : views) {
    const Timing key = TimePicture(testing::DeepCaseInputs(v, keyW, keyH), true, ctx);
    const Timing step = TimePicture(testing::DeepCaseInputs(v, stepW, stepH), false, ctx);
    const DeepInputs small = testing::DeepCaseInputs(v, 32, 18);
    const Clock::time_point oracleStart = Clock::now();
    testing::DeepOracle(small, threads);
    const double oracle = Since(oracleStart);
    const Timing engine = TimePicture(small, true, ctx);
    const double engineTotal = engine.prepare + engine.pixels;
    std::printf("%-28s %6d %7.0f | %9.3f %9.3f %9.3f %9.1f | %9.3f %9.1f | %9.3f %9.4f %8.0f\n", v.name, key.bits,
                v.maxIter, key.prepare, key.pixels, key.pixelsCpu, 1e9 * key.pixels / (double(keyW) * keyH),
                step.prepare + step.pixels,
                1e9 * step.pixels / (double(stepW) * stepH), oracle, engineTotal, oracle / engineTotal);
  }
  std::printf("(cpu s: the key picture's pixels in processor seconds, all threads; ns/pixel: wall time per pixel;\n"
              " ratio: oracle time / engine time, small view)\n");
  return 0;
}

}  // namespace
}  // namespace tavrin

int main(int argc, char** argv) { return tavrin::Main(argc, argv); }
