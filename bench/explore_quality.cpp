// Measures explored views against the 14 scenes and prints the figures:
//   - flat views: the share of views where one colour covers more than 40 % of the picture;
//   - detail: the median share of pixels whose colour differs from the pixel to the right or below,
//     for the views and for the 14 scenes (drawn at depth 200, the richest the show's random depth
//     draws them);
//   - formulas: how many of the table's rows came up; repeats: views drawn twice (same picture);
//   - cost: the time to find a view against the time to draw it at the drawing size.
//
//   explore_quality [VIEWS [WxH [SEED [TIMED [DRAW_WxH]]]]]
// defaults: 300 views at 320x180 from seed 1, the first 20 of them also found and drawn at 1920x1080.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formula/compute_context.h"
#include "explore/explorer.h"
#include "explore/view.h"
#include "formula/formula_table.h"
#include "image/load_param_file.h"
#include "platform/headless/headless_host.h"
#include "show/band_renderer.h"
#include "show/scene_presets.h"

namespace {

using namespace tavrin;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Picture {
  double largestShare = 0;
  double detail = 0;
  uint64_t hash = 1469598103934665603ull;
};

Picture Measure(const HeadlessHost& host, int32_t w, int32_t h) {
  Picture m;
  std::map<uint32_t, int64_t> counts;
  int64_t differing = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = host.Pixel(x, y) & 0xFFFFFFu;
      ++counts[c];
      m.hash = (m.hash ^ c) * 1099511628211ull;
      if ((x + 1 < w && (host.Pixel(x + 1, y) & 0xFFFFFFu) != c) || (y + 1 < h && (host.Pixel(x, y + 1) & 0xFFFFFFu) != c))
        ++differing;
    }
  int64_t most = 0;
  for (const auto& [colour, n] : counts) most = std::max(most, n);
  m.largestShare = static_cast<double>(most) / (static_cast<double>(w) * h);
  m.detail = static_cast<double>(differing) / (static_cast<double>(w) * h);
  return m;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool ParseSize(const char* text, int32_t& w, int32_t& h) { return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0; }

void Load(RenderParams& p, int32_t w, int32_t h) {
  const ParamLoadResult r = LoadParamFile(p, "", MissingParamFile::Leave, w, h);
  if (r.OutOfMemory) {
    std::fprintf(stderr, "out of memory for %dx%d\n", w, h);
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int views = argc > 1 ? std::atoi(argv[1]) : 300;
  int32_t w = 320, h = 180, drawW = 1920, drawH = 1080;
  if (argc > 2 && !ParseSize(argv[2], w, h)) return 2;
  const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  const int timed = argc > 4 ? std::atoi(argv[4]) : 20;
  if (argc > 5 && !ParseSize(argv[5], drawW, drawH)) return 2;
  views = std::max(views, 1);

  RenderParams p;
  Load(p, w, h);

  std::vector<double> sceneDetail;
  for (int16_t scene = 0; scene < kSceneCount; ++scene) {
    Settings settings;
    settings.PresetIndex = scene;
    settings.Depth = 200;
    settings.DepthRandom = 0;
    RandomSource random;
    PrepareScene(p, settings, random);
    HeadlessHost host(w, h);
    RenderImage(p, host, ComputeContextFromEnvironment());
    sceneDetail.push_back(Measure(host, w, h).detail);
  }

  const ExploreOptions options{w, h, {}, {}};  // no imported palettes: the shipped look
  ExploreSequence sequence(seed);
  std::vector<double> detail, findSeconds;
  std::map<int, std::pair<int, int>> byFormula;  // id: views, flat ones
  std::set<uint64_t> pictures;
  int flat = 0, repeats = 0, fallbacks = 0, probes = 0;
  std::vector<uint64_t> seeds;
  for (int i = 0; i < views; ++i) {
    const uint64_t viewSeed = sequence.NextSeed();
    seeds.push_back(viewSeed);
    ExploreReport report;
    const auto start = Clock::now();
    const ExploreView view = FindView(p, viewSeed, options, &report);
    findSeconds.push_back(Seconds(start));
    probes += report.Probes;
    fallbacks += report.Fallback ? 1 : 0;
    ApplyView(view, p, ViewPalettes{p.Palette, {}});
    HeadlessHost host(w, h);
    RenderImage(p, host, ComputeContextFromEnvironment());
    const Picture m = Measure(host, w, h);
    detail.push_back(m.detail);
    const bool isFlat = m.largestShare > 0.40;
    flat += isFlat ? 1 : 0;
    auto& f = byFormula[view.FormulaId];
    ++f.first;
    f.second += isFlat ? 1 : 0;
    if (!pictures.insert(m.hash).second) ++repeats;
  }

  // Finding against drawing, at the drawing size (the same views: the aspect decides them).
  RenderParams big;
  double findTotal = 0, drawTotal = 0, worst = 0;
  std::vector<double> ratios;
  if (timed > 0) {
    Load(big, drawW, drawH);
    const ExploreOptions bigOptions{drawW, drawH, {}, {}};
    for (int i = 0; i < std::min(timed, views); ++i) {
      auto start = Clock::now();
      const ExploreView view = FindView(big, seeds[static_cast<size_t>(i)], bigOptions);
      const double find = Seconds(start);
      ApplyView(view, big, ViewPalettes{big.Palette, {}});
      HeadlessHost host(drawW, drawH);
      start = Clock::now();
      RenderImage(big, host, ComputeContextFromEnvironment());
      const double draw = Seconds(start);
      findTotal += find;
      drawTotal += draw;
      ratios.push_back(find / draw);
      worst = std::max(worst, find / draw);
    }
  }

  std::printf("explored views        %d at %dx%d from seed %llu\n", views, w, h, static_cast<unsigned long long>(seed));
  std::printf("flat views            %.1f %% (%d; one colour over 40 %% of the picture)\n", 100.0 * flat / views, flat);
  std::printf("median detail         %.4f (14 scenes at depth 200: %.4f)\n", Median(detail), Median(sceneDetail));
 {
    std::vector<double> sorted = detail;
    std::sort(sorted.begin(), sorted.end());
    std::printf("detail quartiles      %.3f %.3f %.3f (lowest %.3f)\n", sorted[sorted.size() / 4], sorted[sorted.size() / 2],
                sorted[sorted.size() * 3 / 4], sorted.front());
    std::sort(sceneDetail.begin(), sceneDetail.end());
    std::printf("scenes' detail        lowest %.3f, highest %.3f\n", sceneDetail.front(), sceneDetail.back());
  }
  std::printf("formulas              %zu of %zu\n", byFormula.size(), FormulaTable().size());
  std::printf("repeated pictures     %d\n", repeats);
  std::printf("fallback views        %d (no attempt passed the final check)\n", fallbacks);
  std::printf("probes per view       %.1f\n", static_cast<double>(probes) / views);
  std::printf("find per view         median %.1f ms at %dx%d\n", 1000 * Median(findSeconds), w, h);
  if (!ratios.empty()) {
    std::printf("find / draw           %.1f %% over %zu views at %dx%d (median %.1f %%, worst %.1f %%; find %.2f s, draw %.2f s)\n",
                100 * findTotal / drawTotal, ratios.size(), drawW, drawH, 100 * Median(ratios), 100 * worst, findTotal,
                drawTotal);
  }
  std::printf("by formula            id: views (flat)\n");
  for (const auto& [id, f] : byFormula) std::printf("  %2d: %3d (%d)\n", id, f.first, f.second);
  return 0;
}
