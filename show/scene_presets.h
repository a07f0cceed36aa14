#pragma once
// The 14 built-in scenes of the show. A scene overwrites part of the render parameters the
// parameter file loaded (formula, view, P1, escape threshold, the primary outside filter's kind,
// the two extra filter lists); everything else stays as the file gave it.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/random.h"
#include "formula/compute_context.h"
#include "image/render_params.h"
#include "show/show_host.h"
#include "startup/settings.h"

namespace tavrin {

// One entry of an extra filter list: FilterId and P1..P5 (every entry is added enabled).
struct SceneFilter {
  int16_t FilterId;
  double P1, P2, P3, P4, P5;
};

// The extra filter lists the scenes add, named by what they do: Swirls adds four textures and
// multiplies by 8; the others only multiply.
enum class SceneFilterListId : uint8_t { None, Swirls, Times20, Times12, Times8, Times5 };

// One row of the scene table. An empty P1Re/P1Im keeps the value from before (the previous
// scene's, or the parameter file's); an empty MaxIter takes the depth setting.
struct ScenePreset {
  uint8_t FormulaId;
  double XMin, YMin, XMax, YMax;
  std::optional<double> P1Re, P1Im;
  double Bailout;
  std::optional<double> MaxIter;
  int16_t OutsideFilterId;
  SceneFilterListId OutsideList;
  SceneFilterListId InsideList;
};

// The table, scenes 0..13.
std::span<const ScenePreset> ScenePresets();
// The entries of a list, in the order they are added (empty for None).
std::span<const SceneFilter> SceneFilterList(SceneFilterListId list);

// The scene step without the render: empties both extra lists, draws a random depth 1..200 into
// settings.Depth when DepthRandom is exactly 1, sets MaxIter to the depth, and writes scene
// settings.PresetIndex when it is 0..13 (any other index leaves the parameter file's own scene).
// An error ends it and passes to the caller.
void PrepareScene(RenderParams& p, Settings& settings, RandomSource& random);

// The show's scene step: PrepareScene, then RenderImage with `ctx`.
void ApplyScenePreset(RenderParams& p, Settings& settings, RandomSource& random, const ShowSeam& host,
                      const ComputeContext& ctx);

}  // namespace tavrin
