#pragma once
// Finds a view nobody has seen: a formula row (Mandelbrot-style, or Julia-style with a seed from
// the boundary of the formula's own parameter plane), a target reached by zooming towards the
// boundary seen in small probe pictures, a depth from the probe's escape counts, and a look
// (filters) from combinations known to draw well. Everything follows from the seed: the same seed
// gives the same view on every machine, engine and thread count.
//
// The show asks for one view per scene:
//   ExploreSequence sequence(seedOfTheSession);                  // explore/explore_random.h
//   p.Palette = palettes.File;                                   // the probes' colours: the file's
//   ExploreView view = FindView(p, sequence.NextSeed(), options);  // p: the loaded parameters
//   ApplyView(view, p, palettes);                                // explore/view.h, then render
//   KeepViewInHistory(folder, ViewToJson(view), now, index);      // explore/view_history.h
// (the preview keeps nothing). FindView takes some tens of milliseconds: the show can run it on
// its worker thread while the previous scene shows.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "explore/explore_random.h"
#include "explore/probe.h"
#include "explore/view.h"
#include "image/render_params.h"

namespace tavrin {

struct ExploreOptions {
  // The shape of the pictures the view is for: only the aspect counts (the probes take it), so
  // every size of one aspect gets the same views.
  int32_t PictureWidth = 1920;
  int32_t PictureHeight = 1080;
  ProbeCompute Compute;
  // The names of the palettes the user imported (explore/palette_folder.h), sorted: the view takes
  // one of them or the parameter file's own (ChoosePalette). The probes are coloured with the
  // palette of `loaded` whatever the view takes, so the rest of the view does not depend on them.
  std::vector<std::string> Palettes;
  // The formulas the view may take, for a show style that needs some (the dive): nullptr, any.
  bool (*FormulaAllowed)(uint8_t formulaId) = nullptr;
};

// The deepest zoom: at kDeepestPictureWidth pixels across, a pixel still spans kMinPixelSpacing
// of the plane's scale (max(|re|, |im|, 1)), some 45000 steps of a double: well clear of the
// rounding that would show as blocks.
inline constexpr double kMinPixelSpacing = 1e-11;
inline constexpr int32_t kDeepestPictureWidth = 3840;
inline constexpr int32_t kStepProbeWidth = 64;     // probes while zooming
inline constexpr int32_t kFinalProbeWidth = 128;   // the probe that sets the depth and checks the look

// What a search did (for the measuring program).
struct ExploreReport {
  int Attempts = 0;  // formulas tried
  int Probes = 0;
  bool Fallback = false;  // no attempt passed the final check: the least flat one was kept
};

// The view for `seed`, for pictures drawn from the loaded parameters `loaded` (its palette colours
// the probes; its primary filters' parameters carry into the view). Errors of the pipeline (an
// empty palette, say) pass to the caller.
ExploreView FindView(const RenderParams& loaded, uint64_t seed, const ExploreOptions& options,
                     ExploreReport* report = nullptr);

// ---- The tables behind it (tests and the measuring program read them) -------------------------

// A look: the primary outside filter's kind and the two extra lists.
struct ExploreLook {
  const char* Name;
  int16_t OutsideFilterId;
  std::span<const ViewFilter> OutsideList;
  std::span<const ViewFilter> InsideList;
  double Weight;
  bool ForRootFinders;  // the looks of formulas that converge rather than escape
};
std::span<const ExploreLook> ExploreLooks();

// How explore uses one formula row.
struct ExploreFormula {
  uint8_t Id;
  double Weight;                      // how often it comes up (from how often it draws well)
  double HomeRe, HomeIm, HomeWidth;   // the view showing its whole set
  double Bailout;
  bool RootFinder;
  uint8_t PlaneOf;                    // Julia-style: P1 from this formula's picture; 255: none
  double P1ReLow, P1ReHigh, P1ImLow, P1ImHigh;  // otherwise P1 from this box
  int ExponentLow, ExponentHigh;      // a whole exponent drawn from this range (0, 0: none) ...
  bool ExponentInP1Re;                // ... into P1Re (formula 27), else into P2
  double MinDetail;                   // JudgeProbe's bar: root finders draw broad bands by nature
  double DeepestDecades;              // its deepest zoom, in powers of ten below the whole set (the
                                      // ring turns to noise early)
};
std::span<const ExploreFormula> ExploreFormulas();

}  // namespace tavrin
