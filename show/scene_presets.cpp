#include "show/scene_presets.h"

#include "common/numeric.h"
#include "image/filters.h"
#include "show/band_renderer.h"

namespace tavrin {

namespace {

constexpr std::optional<double> kept = std::nullopt;   // P1 keeps the value it had before
constexpr std::optional<double> depth = std::nullopt;  // MaxIter from the depth setting
constexpr auto kNone = SceneFilterListId::None;
constexpr auto kSwirls = SceneFilterListId::Swirls;
constexpr auto kTimes20 = SceneFilterListId::Times20;
constexpr auto kTimes12 = SceneFilterListId::Times12;
constexpr auto kTimes8 = SceneFilterListId::Times8;
constexpr auto kTimes5 = SceneFilterListId::Times5;

constexpr ScenePreset kScenes[kSceneCount] = {
    // Formula  XMin  YMin  XMax  YMax   P1Re   P1Im   Bailout  MaxIter  OutsideFilter Outside list, Inside list
    {0,   -2.0, -2.0, 2.0, 2.0,  0.0,  0.0,  4.0,   depth, 1, kSwirls, kTimes20},  // scene 0
    {2,   -2.0, -2.0, 2.0, 2.0,  0.4,  0.3,  4.0,   depth, 1, kSwirls, kTimes20},  // scene 1
    {4,   -2.0, -2.0, 2.0, 2.0,  0.0,  0.0,  4.0,   depth, 1, kSwirls, kTimes20},  // scene 2
    {5,   -2.0, -2.0, 2.0, 2.0,  0.0,  0.0,  4.0,   depth, 1, kSwirls, kTimes20},  // scene 3
    {8,   -2.0, -2.0, 2.0, 2.0,  0.02, 0.0,  4.0,   depth, 1, kTimes12, kNone},  // scene 4
    {12,  -2.0, -2.0, 2.0, 2.0,  0.0,  0.0,  4.0,   depth, 1, kTimes8, kTimes20},  // scene 5
    {15,  -2.0, -2.0, 2.0, 2.0,  0.0,  1.0,  4.0,   depth, 1, kTimes8, kTimes20},  // scene 6
    {16,  -3.5, -3.5, 3.5, 3.5,  1.0,  0.1,  4.0,   depth, 1, kSwirls, kTimes20},  // scene 7
    {17,  -3.5, -3.5, 3.5, 3.5,  0.7,  0.73, 4.0,   depth, 1, kSwirls, kTimes20},  // scene 8
    {18,  -2.0, -2.0, 2.0, 2.0,  0.0,  0.0,  4.0,   depth, 1, kSwirls, kTimes20},  // scene 9
    {23,  -2.0, -2.0, 2.0, 2.0,  kept, kept, 4.0,   depth, 1, kSwirls, kTimes20},  // scene 10
    {25,  -2.0, -3.0, 4.0, 3.0,  kept, kept, 4.0,   depth, 1, kSwirls, kTimes20},  // scene 11
    {26,  -2.0, -2.0, 2.0, 2.0,  kept, kept, 4.0,   depth, 1, kSwirls, kTimes20},  // scene 12
    {27,  -2.0, -2.0, 2.0, 2.0,  3.0,  kept, 1e-20, 700.0, 0, kTimes5, kNone},  // scene 13
};

// The extra filter lists, entries in the order they are added: FilterId, P1..P5.
constexpr SceneFilter kSwirlsList[] = {
    {13, 1, 1, 1, 1, 1},  // "Add P1 x Cos(X0^2) + P2 x Sin(Y0^2)"
    {14, 1, 1, 1, 1, 1},  // "Add P1 x < Swirl >"
    {9, 1, 1, 1, 1, 1},   // "Add P1 x Abs(Cos(X0))"
    {4, 8, 0, 1, 1, 1},   // "Multiply with P1"
};
constexpr SceneFilter kTimes20List[] = {{4, 20, 0, 1, 1, 1}};
constexpr SceneFilter kTimes12List[] = {{4, 12, 1, 1, 1, 1}};
constexpr SceneFilter kTimes8List[] = {{4, 8, 0, 1, 1, 1}};
constexpr SceneFilter kTimes5List[] = {{4, 5, 0, 1, 1, 1}};

void AddList(FilterSet& filters, SceneFilterListId list, bool outsideList) {
  for (const SceneFilter& f : SceneFilterList(list)) {
    AddFilter(filters, f.FilterId, outsideList, f.P1, f.P2, f.P3, f.P4, f.P5);
  }
}

void WriteScene(RenderParams& p, const ScenePreset& s) {
  p.FormulaId = s.FormulaId;
  p.XMin = s.XMin;
  p.YMin = s.YMin;
  p.XMax = s.XMax;
  p.YMax = s.YMax;
  if (s.P1Re) p.P1Re = *s.P1Re;
  if (s.P1Im) p.P1Im = *s.P1Im;
  p.Bailout = s.Bailout;
  if (s.MaxIter) p.MaxIter = *s.MaxIter;
  p.OutsideFilter.FilterId = s.OutsideFilterId;  // its Enabled flag and parameters stay
  AddList(p, s.OutsideList, true);
  AddList(p, s.InsideList, false);
}

}  // namespace

std::span<const ScenePreset> ScenePresets() { return kScenes; }

std::span<const SceneFilter> SceneFilterList(SceneFilterListId list) {
  switch (list) {
    case SceneFilterListId::Swirls: return kSwirlsList;
    case SceneFilterListId::Times20: return kTimes20List;
    case SceneFilterListId::Times12: return kTimes12List;
    case SceneFilterListId::Times8: return kTimes8List;
    case SceneFilterListId::Times5: return kTimes5List;
    case SceneFilterListId::None: break;
  }
  return {};
}

void PrepareScene(RenderParams& p, Settings& settings, RandomSource& random) {
  ResetFilterLists(p);
  if (settings.DepthRandom == 1) {
    // Kept in the settings for the rest of the process (the ini file is not written).
    settings.Depth = static_cast<int16_t>(Floor(random.Next() * 200.0) + 1.0);
  }
  p.MaxIter = settings.Depth;
  if (settings.PresetIndex >= 0 && settings.PresetIndex < kSceneCount) {
    WriteScene(p, kScenes[settings.PresetIndex]);
  }
}

void ApplyScenePreset(RenderParams& p, Settings& settings, RandomSource& random, const ShowSeam& host,
                      const ComputeContext& ctx) {
  PrepareScene(p, settings, random);
  RenderImage(p, host, ctx);
}

}  // namespace tavrin
