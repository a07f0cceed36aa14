#include "show/scene_presets.h"

#include "common/numeric.h"
#include "image/band_renderer.h"
#include "image/filters.h"

namespace tavrin {

namespace {

constexpr std::optional<double> kept = std::nullopt;   // P1 keeps the value it had before
constexpr std::optional<double> depth = std::nullopt;  // MaxIter from the depth setting

constexpr ScenePreset kScenes[kSceneCount] = {
    // Formula  XMin  YMin  XMax  YMax   P1Re   P1Im   Bailout  MaxIter  OutsideFilter Outside Inside
    {0,   -2.0, -2.0, 2.0, 2.0,  0.0,  0.0,  4.0,   depth, 1, 'A', 'B'},  // scene 0
    {2,   -2.0, -2.0, 2.0, 2.0,  0.4,  0.3,  4.0,   depth, 1, 'A', 'B'},  // scene 1
    {4,   -2.0, -2.0, 2.0, 2.0,  0.0,  0.0,  4.0,   depth, 1, 'A', 'B'},  // scene 2
    {5,   -2.0, -2.0, 2.0, 2.0,  0.0,  0.0,  4.0,   depth, 1, 'A', 'B'},  // scene 3
    {8,   -2.0, -2.0, 2.0, 2.0,  0.02, 0.0,  4.0,   depth, 1, 'C', 0},    // scene 4
    {12,  -2.0, -2.0, 2.0, 2.0,  0.0,  0.0,  4.0,   depth, 1, 'D', 'B'},  // scene 5
    {15,  -2.0, -2.0, 2.0, 2.0,  0.0,  1.0,  4.0,   depth, 1, 'D', 'B'},  // scene 6
    {16,  -3.5, -3.5, 3.5, 3.5,  1.0,  0.1,  4.0,   depth, 1, 'A', 'B'},  // scene 7
    {17,  -3.5, -3.5, 3.5, 3.5,  0.7,  0.73, 4.0,   depth, 1, 'A', 'B'},  // scene 8
    {18,  -2.0, -2.0, 2.0, 2.0,  0.0,  0.0,  4.0,   depth, 1, 'A', 'B'},  // scene 9
    {23,  -2.0, -2.0, 2.0, 2.0,  kept, kept, 4.0,   depth, 1, 'A', 'B'},  // scene 10
    {25,  -2.0, -3.0, 4.0, 3.0,  kept, kept, 4.0,   depth, 1, 'A', 'B'},  // scene 11
    {26,  -2.0, -2.0, 2.0, 2.0,  kept, kept, 4.0,   depth, 1, 'A', 'B'},  // scene 12
    {27,  -2.0, -2.0, 2.0, 2.0,  3.0,  kept, 1e-20, 700.0, 0, 'E', 0},    // scene 13
};

// The extra filter lists, entries in the order they are added: FilterId, P1..P5.
constexpr SceneFilter kListA[] = {
    {13, 1, 1, 1, 1, 1},  // "Add P1 x Cos(X0^2) + P2 x Sin(Y0^2)"
    {14, 1, 1, 1, 1, 1},  // "Add P1 x < Swirl >"
    {9, 1, 1, 1, 1, 1},   // "Add P1 x Abs(Cos(X0))"
    {4, 8, 0, 1, 1, 1},   // "Multiply with P1"
};
constexpr SceneFilter kListB[] = {{4, 20, 0, 1, 1, 1}};
constexpr SceneFilter kListC[] = {{4, 12, 1, 1, 1, 1}};
constexpr SceneFilter kListD[] = {{4, 8, 0, 1, 1, 1}};
constexpr SceneFilter kListE[] = {{4, 5, 0, 1, 1, 1}};

void AddList(RenderParams& p, char letter, bool outsideList) {
  for (const SceneFilter& f : SceneFilterList(letter)) {
    AddFilter(p, f.FilterId, outsideList, f.P1, f.P2, f.P3, f.P4, f.P5);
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

std::span<const SceneFilter> SceneFilterList(char letter) {
  switch (letter) {
    case 'A': return kListA;
    case 'B': return kListB;
    case 'C': return kListC;
    case 'D': return kListD;
    case 'E': return kListE;
    default: return {};
  }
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

void ApplyScenePreset(RenderParams& p, Settings& settings, RandomSource& random, ShowHost& host) {
  PrepareScene(p, settings, random);
  RenderImage(p, host);
}

}  // namespace tavrin
