// The shipped palette must be larger than any value a scene's filters give an escaped pixel, or
// colour cycling has no frames to draw. The bound is worked out here from the scene table itself,
// so a change of a scene (a deeper limit, a larger multiplier) or a smaller palette shows up.
// data/README.md derives the same bound by hand and covers the cases it leaves out (inside pixels,
// which stay far lower, and the poles of the continuous-iterations filter, which no size bounds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "image/builtin_params.h"
#include "image/param_file.h"
#include "show/scene_presets.h"

namespace tavrin {
namespace {

constexpr double kDeepestDepth = 200;  // the depth setting and the random depth stay within 1..200

// Upper bound of |Iter| for an escaped pixel of `scene` after its outside filters, or NaN when a
// filter of the scene has no bound known here.
double EscapedValueBound(const ScenePreset& scene, std::string& unknown) {
  double hi = scene.MaxIter.value_or(kDeepestDepth);  // the escape index never passes the limit
  switch (scene.OutsideFilterId) {
    case 0: break;          // "Iterations": unchanged
    case 1: hi += 1; break; // "Continous Iterations": adds (Bailout - A) / (B - A) < 1
    default: unknown = "primary filter " + std::to_string(scene.OutsideFilterId); return NAN;
  }
  for (const SceneFilter& f : SceneFilterList(scene.OutsideList)) {
    switch (f.FilterId) {
      case 3: hi += std::fabs(f.P1); break;                       // + P1
      case 4: hi *= std::fabs(f.P1); break;                       // x P1
      case 9: case 10: case 11: case 12: hi += std::fabs(f.P1); break;      // + P1 |cos| or |sin|
      case 13: hi += std::fabs(f.P1) + std::fabs(f.P2); break;    // + |P1 cos + P2 sin|
      case 14: hi += 2 * std::fabs(f.P1); break;                  // + P1 |sin + cos|
      default: unknown = "list filter " + std::to_string(f.FilterId); return NAN;
    }
  }
  return hi;
}

TEST(ShippedPalette, ExceedsTheLargestEscapedValueOfEveryScene) {
  RenderParams p;
  ASSERT_EQ(ParseParamBytes(p, BuiltinParamFile()), std::nullopt);
  AllocateForScreen(p, 16, 16);
  // A value v folds to itself when v <= M and then rounds to M (no frames) from M - 0.5 on.
  const double usable = (static_cast<int32_t>(p.Palette.size()) - 1) - 0.5;
  double largest = 0;
  for (size_t s = 0; s < ScenePresets().size(); ++s) {
    std::string unknown;
    const double bound = EscapedValueBound(ScenePresets()[s], unknown);
    ASSERT_FALSE(std::isnan(bound)) << "scene " << s << ": no bound known for its " << unknown;
    EXPECT_LT(bound, usable) << "scene " << s;
    largest = std::max(largest, bound);
  }
  // The figure data/README.md works with: scene 13, 5 x 700.
  EXPECT_EQ(largest, 3500);
}

}  // namespace
}  // namespace tavrin
