// The 14 scenes as the show draws them: the built-in parameters loaded once for the screen, then
// every scene prepared and rendered through RenderImage on one headless host, as the show's scene
// loop does. For each scene: the fast pipeline on all threads (the show's context) and the scalar
// pipeline (scalar engine, reference filters and colouring) on one thread, wall seconds and minor
// page faults of the render (getrusage around it; each scene is rendered once before it is timed,
// so the first scene's first touch of the screen-wide buffers is shown apart, in the warm-up line).
// Then the faults of each scene's whole step as the show runs it (the render, then colour cycling
// of a few frames), the second time round, when every buffer of the screen size has been made once.
// Options:
//   --size WxH     screen size (default 3840x2160)
//   --depth N      the depth setting (default 200; scene 13 always runs 700)
//   --rounds N     renders per figure, the best counts (default 3)
//   --no-scalar    leave out the scalar pipeline (it takes a minute at the default size)
//   --scenes a,b   only these scenes
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "common/random.h"
#include "image/load_param_file.h"
#include "platform/headless/headless_host.h"
#include "startup/settings.h"
#include "show/band_renderer.h"
#include "show/scene_presets.h"
#include "show/scene_transitions.h"

namespace tavrin {
namespace {

struct Options {
  int32_t width = 3840, height = 2160;
  int16_t depth = 200;
  int rounds = 3;
  bool scalar = true;
  std::vector<int> scenes;
};

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

using bench::WallNow;

struct Figure {
  double seconds = 1e300;
  long faults = 0;  // of the fastest render
};

// Renders the scene `rounds` times on the same parameters and host; the fastest counts.
Figure Render(RenderParams& p, HeadlessHost& host, const ComputeContext& ctx, int rounds) {
  Figure best;
  for (int r = 0; r < rounds; ++r) {
    const long faults0 = MinorFaults();
    const double t0 = WallNow();
    RenderImage(p, host, ctx);
    const double t = WallNow() - t0;
    if (t < best.seconds) best = {t, MinorFaults() - faults0};
  }
  return best;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  return bench::ParseArguments("scene_bench", argc, argv, [&](const std::string& a, const char* v) -> int {
    const int n = v != nullptr ? std::atoi(v) : 0;
    if (a == "--size") return bench::ParseSize(v, o.width, o.height) ? 2 : 0;
    if (a == "--depth" && n > 0 && n <= 32767) return o.depth = static_cast<int16_t>(n), 2;
    if (a == "--rounds" && n > 0) return o.rounds = n, 2;
    if (a == "--no-scalar") return o.scalar = false, 1;
    if (a == "--scenes" && v != nullptr) return bench::ParseIntList(v, o.scenes) ? 2 : 0;
    return 0;
  });
}

int Run(const Options& o) {
  RenderParams p;
  if (LoadBuiltinParams(p, o.width, o.height).OutOfMemory) return 1;
  HeadlessHost host(o.width, o.height);
  const ComputeContext fast = ComputeContextFromEnvironment();
  const ComputeContext scalar{EngineKind::Scalar, 1, std::nullopt};
  const double load = bench::LoadAverage();
  std::printf("Scenes at %dx%d, depth %d, band height %d, through RenderImage on one host, best of %d renders.\n",
              o.width, o.height, o.depth, p.BandHeight, o.rounds);
  std::printf("fast: %s on %d threads; scalar: scalar engine, reference filters and colouring, 1 thread.\n",
              fast.Isa ? IsaName(*fast.Isa) : "no vector set", fast.ResolvedThreads());
  std::printf("Load average at the start: %.1f. Faults: minor page faults of the render.\n\n", load);
  std::vector<int> scenes = o.scenes;
  if (scenes.empty()) {
    for (int s = 0; s < kSceneCount; ++s) scenes.push_back(s);
  }
  Settings settings;
  settings.Depth = o.depth;
  RandomSource random;
  const auto prepare = [&](int scene) {
    settings.PresetIndex = static_cast<int16_t>(scene);
    PrepareScene(p, settings, random);
  };
  {
    prepare(scenes.front());
    const long faults0 = MinorFaults();
    const double t0 = WallNow();
    RenderImage(p, host, fast);
    std::printf("warm-up, scene %d: %.3f s, %ld faults (the first touch of the screen-wide buffers)\n\n",
                scenes.front(), WallNow() - t0, MinorFaults() - faults0);
  }
  std::printf("scene  fast s  fast faults%s\n", o.scalar ? "  scalar 1T s  scalar faults  scalar 1T / fast" : "");
  for (int scene : scenes) {
    prepare(scene);
    const Figure f = Render(p, host, fast, o.rounds);
    std::printf("%5d  %6.3f  %11ld", scene, f.seconds, f.faults);
    if (o.scalar) {
      const Figure s = Render(p, host, scalar, 1);
      std::printf("  %11.3f  %13ld  %16.2f", s.seconds, s.faults, s.seconds / f.seconds);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("\nA scene's whole step (render, then 3 frames of colour cycling), minor faults:\n");
  for (int round = 0; round < 2; ++round) {
    long total = 0;
    for (int scene : scenes) {
      prepare(scene);
      const long faults0 = MinorFaults();
      RenderImage(p, host, fast);
      CycleColours(p, 3, host, fast);
      total += MinorFaults() - faults0;
    }
    std::printf("  round %d: %ld faults over %zu scenes, %.0f a scene\n", round + 1, total, scenes.size(),
                static_cast<double>(total) / static_cast<double>(scenes.size()));
  }
  return 0;
}

}  // namespace
}  // namespace tavrin

int main(int argc, char** argv) {
  tavrin::Options options;
  if (!tavrin::ParseOptions(argc, argv, options)) return 2;
  return tavrin::Run(options);
}
