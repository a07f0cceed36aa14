#include "explore/explorer.h"

#include <algorithm>
#include <cmath>

#include "explore/palette_folder.h"

namespace tavrin {

namespace {

// ---- Looks --------------------------------------------------------------------------------------
// The scenes' own extra lists (show/scene_presets.cpp; tests/explore checks they stay the same),
// then a few more that draw well on explored views.
constexpr ViewFilter kSwirls[] = {{13, true, 1, 1, 1, 1, 1}, {14, true, 1, 1, 1, 1, 1}, {9, true, 1, 1, 1, 1, 1},
                                  {4, true, 8, 0, 1, 1, 1}};
constexpr ViewFilter kTimes20[] = {{4, true, 20, 0, 1, 1, 1}};
constexpr ViewFilter kTimes12[] = {{4, true, 12, 1, 1, 1, 1}};
constexpr ViewFilter kTimes8[] = {{4, true, 8, 0, 1, 1, 1}};
constexpr ViewFilter kTimes5[] = {{4, true, 5, 0, 1, 1, 1}};
constexpr ViewFilter kTimes2[] = {{4, true, 2, 0, 1, 1, 1}};
constexpr ViewFilter kCosineTimes6[] = {{9, true, 4, 0, 1, 1, 1}, {4, true, 6, 0, 1, 1, 1}};
constexpr ViewFilter kSwirlTimes10[] = {{14, true, 2, 1, 1, 1, 1}, {4, true, 10, 0, 1, 1, 1}};
constexpr ViewFilter kMappingTimes8[] = {{22, true, 1, 1, 1, 1, 1}, {4, true, 8, 0, 1, 1, 1}};

constexpr ExploreLook kLooks[] = {
    // Name            Outside  Outside list     Inside list  Weight  Root finders
    {"swirls", 1, kSwirls, kTimes20, 3, false},         // scenes 0-3, 7-12
    {"ring", 1, kTimes12, {}, 1, false},                // scene 4
    {"times eight", 1, kTimes8, kTimes20, 2, false},    // scenes 5, 6
    {"newton", 0, kTimes5, {}, 3, true},                // scene 13
    {"cosine stripes", 13, kTimes2, kTimes20, 1, false},
    {"soft cosine", 1, kCosineTimes6, kTimes20, 1, false},
    {"swirl", 1, kSwirlTimes10, kTimes20, 1, false},
    {"mapping", 1, kMappingTimes8, kTimes20, 1, false},
    {"newton swirls", 0, kSwirls, {}, 1, true},
    {"newton times twelve", 0, kTimes12, {}, 1, true},
};

// ---- Formulas -----------------------------------------------------------------------------------
constexpr uint8_t kNoPlane = 255;
constexpr double kAnyDepth = 99;  // as deep as double precision draws cleanly
constexpr ExploreFormula kFormulas[] = {
    // Id Weight Home re, im, width  Bailout Root   Plane     P1 re box     P1 im box    Exponent  in P1Re Detail  Decades
    {0, 1.0, -0.6, 0.0, 3.4, 4, false, kNoPlane, 0, 0, 0, 0, 0, 0, false, kMinProbeDetail, kAnyDepth},
    {1, 1.0, 0.0, 0.0, 3.2, 4, false, kNoPlane, 0, 0, 0, 0, 5, 8, false, kMinProbeDetail, kAnyDepth},
    {2, 1.0, 0.0, 0.0, 3.6, 4, false, 0, 0, 0, 0, 0, 0, 0, false, kMinProbeDetail, kAnyDepth},
    {3, 1.0, 0.0, 0.0, 3.2, 4, false, 1, 0, 0, 0, 0, 3, 6, false, kMinProbeDetail, kAnyDepth},
    {4, 1.0, 0.0, 0.0, 3.2, 4, false, kNoPlane, 0, 0, 0, 0, 0, 0, false, kMinProbeDetail, kAnyDepth},
    {5, 1.0, 0.0, 0.0, 3.0, 4, false, kNoPlane, 0, 0, 0, 0, 0, 0, false, kMinProbeDetail, kAnyDepth},
    {8, 1.0, -0.5, 0.0, 4.0, 4, false, kNoPlane, 0.02, 0.3, 0, 0, 0, 0, false, kMinProbeDetail, 1.0},
    {12, 1.0, 0.0, 0.0, 4.0, 4, false, kNoPlane, 0, 0, 0, 0, 0, 0, false, kMinProbeDetail, kAnyDepth},
    {15, 1.0, 0.0, 0.0, 4.0, 4, false, kNoPlane, -0.2, 0.2, 0.8, 1.2, 0, 0, false, kMinProbeDetail, 1.5},
    {16, 1.0, 0.0, 0.0, 7.0, 4, false, 12, 0, 0, 0, 0, 0, 0, false, kMinProbeDetail, kAnyDepth},
    {17, 1.0, 0.0, 0.0, 7.0, 4, false, kNoPlane, 0.5, 0.9, 0.5, 0.9, 0, 0, false, kMinProbeDetail, kAnyDepth},
    {18, 1.0, 0.0, 0.0, 4.0, 4, false, kNoPlane, -1, 1, -1, 1, 0, 0, false, kMinProbeDetail, kAnyDepth},
    {23, 1.0, 0.0, 0.0, 4.0, 4, false, kNoPlane, -0.6, 0.6, -0.6, 0.6, 0, 0, false, kMinProbeDetail, kAnyDepth},
    {24, 0.8, -0.3, 0.0, 3.2, 4, false, kNoPlane, 0, 0, 0, 0, 0, 0, false, 0.9, kAnyDepth},
    {25, 1.0, 1.0, 0.0, 6.0, 4, false, kNoPlane, 0, 0, 0, 0, 0, 0, false, kMinProbeDetail, kAnyDepth},
    {26, 1.0, 0.0, 0.0, 4.0, 4, false, kNoPlane, 0, 0, 0, 0, 0, 0, false, kMinProbeDetail, kAnyDepth},
    {27, 0.4, 0.0, 0.0, 4.0, 1e-20, true, kNoPlane, 0, 0, 0, 0, 3, 8, true, 0.5, kAnyDepth},
    {28, 0.4, 0.0, 0.0, 4.0, 1e-20, true, kNoPlane, -0.3, 0.3, -0.3, 0.3, 0, 0, false, 0.5, kAnyDepth},
};

// One row of those `allowed` takes, by weight (the first row when it takes none).
template <class Row, class Allowed>
const Row& PickWeighted(std::span<const Row> rows, ExploreRandom& random, Allowed allowed) {
  double total = 0;
  for (const Row& r : rows)
    if (allowed(r)) total += r.Weight;
  double at = random.Uniform(0, total);
  for (const Row& r : rows) {
    if (!allowed(r)) continue;
    if (at < r.Weight) return r;
    at -= r.Weight;
  }
  for (const Row& r : rows)
    if (allowed(r)) return r;
  return rows.front();
}

const ProbeCandidate& PickCandidate(const std::vector<ProbeCandidate>& candidates, ExploreRandom& random) {
  double total = 0;
  for (const ProbeCandidate& c : candidates) total += c.Weight;
  double at = random.Uniform(0, total);
  for (const ProbeCandidate& c : candidates) {
    if (at < c.Weight) return c;
    at -= c.Weight;
  }
  return candidates.back();
}

int32_t ProbeHeight(int32_t probeWidth, const ExploreOptions& o) {
  const double aspect = o.PictureWidth > 0 ? static_cast<double>(o.PictureHeight) / o.PictureWidth : 0.5625;
  return std::clamp(static_cast<int32_t>(std::lround(probeWidth * aspect)), 8, 4 * probeWidth);
}

// The plane's point under a probe pixel, somewhere within it.
void PointOf(const ExploreView& v, const Probe& probe, const ProbeCandidate& c, ExploreRandom& random, double& re,
             double& im) {
  const ViewRect r = ViewRectFor(v, probe.Width, probe.Height);
  re = r.XMin + (c.X + random.Next()) * (r.XMax - r.XMin) / probe.Width;
  im = r.YMin + (c.Y + random.Next()) * (r.YMax - r.YMin) / probe.Height;
}

double NarrowestWidth(const ExploreView& v) {
  const double scale = std::max({std::fabs(v.CentreRe), std::fabs(v.CentreIm), 1.0});
  return kMinPixelSpacing * scale * kDeepestPictureWidth;
}

struct Search {
  const RenderParams& loaded;
  const ExploreOptions& options;
  ExploreRandom& random;
  ExploreReport& report;
  double minDetail = kMinProbeDetail;  // the formula's: its pictures' own texture
  double deepestDecades = 0;           // and how far its zoom goes

  void Draw(const ExploreView& v, double limit, int32_t width, Probe& out) {
    ++report.Probes;
    RenderProbe(v, limit, width, ProbeHeight(width, options), loaded, options.Compute, out);
  }

  // A probe deep enough for what it shows: redrawn with the depth it asks for, up to twice.
  void DrawEnough(const ExploreView& v, double limit, int32_t width, Probe& out) {
    Draw(v, limit, width, out);
    for (int i = 0; i < 2 && ProbeStarved(out); ++i) Draw(v, std::min(DepthFromProbe(out) * 2, kMaxExploreDepth), width, out);
  }

  // Formula, parameters and look; the view shows the formula's whole set.
  ExploreView Start(uint64_t seed) {
    const ExploreFormula& f = PickWeighted<ExploreFormula>(
        kFormulas, random, [&](const ExploreFormula& r) { return !options.FormulaAllowed || options.FormulaAllowed(r.Id); });
    minDetail = f.MinDetail;
    deepestDecades = f.DeepestDecades;
    ExploreView v;
    v.Seed = seed;
    v.FormulaId = f.Id;
    // The whole set, a little moved and narrowed, so that no two views are the same even unzoomed.
    v.Width = f.HomeWidth * random.Uniform(0.6, 1.0);
    v.CentreRe = f.HomeRe + random.Uniform(-0.1, 0.1) * f.HomeWidth;
    v.CentreIm = f.HomeIm + random.Uniform(-0.1, 0.1) * f.HomeWidth;
    v.Bailout = f.Bailout;
    v.P2Re = loaded.P2Re;
    v.P1Re = random.Uniform(f.P1ReLow, f.P1ReHigh);
    v.P1Im = random.Uniform(f.P1ImLow, f.P1ImHigh);
    if (f.ExponentHigh > 0) {
      const double n = f.ExponentLow + random.Below(f.ExponentHigh - f.ExponentLow + 1);
      (f.ExponentInP1Re ? v.P1Re : v.P2Re) = n;
    }
    const ExploreLook& look =
        PickWeighted<ExploreLook>(kLooks, random, [&](const ExploreLook& l) { return l.ForRootFinders == f.RootFinder; });
    v.OutsideFilter = {loaded.OutsideFilter.FilterId, loaded.OutsideFilter.Enabled != 0, loaded.OutsideFilter.P1,
                       loaded.OutsideFilter.P2, loaded.OutsideFilter.P3, loaded.OutsideFilter.P4,
                       loaded.OutsideFilter.P5};
    v.OutsideFilter.Id = look.OutsideFilterId;
    v.InsideFilter = {loaded.InsideFilter.FilterId, loaded.InsideFilter.Enabled != 0, loaded.InsideFilter.P1,
                      loaded.InsideFilter.P2, loaded.InsideFilter.P3, loaded.InsideFilter.P4, loaded.InsideFilter.P5};
    v.OutsideList.assign(look.OutsideList.begin(), look.OutsideList.end());
    v.InsideList.assign(look.InsideList.begin(), look.InsideList.end());
    if (f.PlaneOf != kNoPlane) TakeJuliaSeed(f, v);
    return v;
  }

  // P1 from the boundary of the parameter plane: the formula's twin drawn whole, a point where
  // inside and escaped pixels meet. Julia sets are richest there.
  void TakeJuliaSeed(const ExploreFormula& f, ExploreView& v) {
    const ExploreFormula* plane = nullptr;
    for (const ExploreFormula& row : kFormulas)
      if (row.Id == f.PlaneOf) plane = &row;
    if (plane == nullptr) return;
    ExploreView p = v;
    p.FormulaId = plane->Id;
    p.P1Re = p.P1Im = 0;
    p.CentreRe = plane->HomeRe;
    p.CentreIm = plane->HomeIm;
    p.Width = plane->HomeWidth;
    Probe probe;
    Draw(p, 256, kFinalProbeWidth, probe);
    std::vector<ProbeCandidate> candidates = BoundaryCandidates(probe);
    std::erase_if(candidates, [&probe](const ProbeCandidate& c) {
      return probe.Inside[probe.Index(c.X, c.Y)] != 0;  // the escaped side of the boundary
    });
    if (candidates.empty()) return;
    PointOf(p, probe, PickCandidate(candidates, random), random, v.P1Re, v.P1Im);
    v.Julia = true;
  }

  // Zooms towards boundary-rich points of each probe, by varied factors, until the target width;
  // a step whose probe is flat is tried elsewhere twice more, then the zoom stops where it is.
  void Zoom(ExploreView& v, Probe& probe, double targetWidth) {
    while (v.Width > targetWidth * 1.5) {
      const std::vector<ProbeCandidate> candidates = BoundaryCandidates(probe);
      if (candidates.empty()) return;
      const double factor = std::min(std::exp(random.Uniform(std::log(4.0), std::log(30.0))), v.Width / targetWidth);
      const double limit = std::clamp(DepthFromProbe(probe) * 2, 256.0, kMaxExploreDepth);
      bool moved = false;
      for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
        ExploreView next = v;
        PointOf(v, probe, PickCandidate(candidates, random), random, next.CentreRe, next.CentreIm);
        next.Width = v.Width / factor;
        if (next.Width < NarrowestWidth(next)) return;
        Probe q;
        DrawEnough(next, limit, kStepProbeWidth, q);
        if (JudgeProbe(q, minDetail) != ProbeVerdict::Good) continue;
        v = next;
        probe = std::move(q);
        moved = true;
      }
      if (!moved) return;
    }
  }
};

}  // namespace

std::span<const ExploreLook> ExploreLooks() { return kLooks; }
std::span<const ExploreFormula> ExploreFormulas() { return kFormulas; }

ExploreView FindView(const RenderParams& loaded, uint64_t seed, const ExploreOptions& options, ExploreReport* report) {
  ExploreReport own;
  ExploreReport& r = report ? *report : own;
  r = {};
  ExploreRandom random(seed);
  Search search{loaded, options, random, r};
  ExploreView fallback;
  double fallbackShare = 2;
  for (int attempt = 0; attempt < 8; ++attempt) {
    ++r.Attempts;
    ExploreView v = search.Start(seed);
    // Depths spread from the whole set to the deepest zoom double precision draws cleanly, more
    // of them shallow (deep ones cost more to draw).
    const double decades = std::clamp(std::log10(v.Width / NarrowestWidth(v)), 0.0, search.deepestDecades);
    const double targetWidth = v.Width * std::pow(10.0, -decades * std::pow(random.Next(), 1.5));
    Probe probe;
    search.DrawEnough(v, 256, kStepProbeWidth, probe);
    search.Zoom(v, probe, targetWidth);

    Probe last;
    search.DrawEnough(v, std::clamp(DepthFromProbe(probe) * 2, 256.0, kMaxExploreDepth), kFinalProbeWidth, last);
    v.Depth = DepthFromProbe(last);
    search.Draw(v, v.Depth, kFinalProbeWidth, last);  // the picture itself, small
    if (JudgeProbe(last, search.minDetail) == ProbeVerdict::Good) {
      v.Palette = ChoosePalette(seed, options.Palettes);
      return v;
    }
    const double share = std::max(LargestColourShare(last), InsideShare(last));
    if (share < fallbackShare) fallback = v, fallbackShare = share;
  }
  r.Fallback = true;
  fallback.Palette = ChoosePalette(seed, options.Palettes);
  return fallback;
}

}  // namespace tavrin
