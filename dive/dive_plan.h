#pragma once
// Where a dive goes: from an explored view, a target that stays interesting at every depth, kept
// as decimal strings long enough for the deepest width the deep engine draws, and how deep each
// moment of the dive is.
//
// Formula 0 (z^2 + c, started at c) dives towards the tip of a small copy of the set near the
// explored view: the copy's period from the atom domains over the view, its centre by Newton's
// method on that period, then the tip (the whole set's -2 carried into the copy, a point whose
// critical orbit lands on a cycle of the period after twice the period's steps) by Newton's
// method on that, refined in the deep engine's arithmetic to every digit kept. The picture around
// such a point repeats itself at every scale, so no depth is flat and the escape counts grow only
// slowly. Without a copy in the view, a pre-periodic point of low order inside it; without that,
// the centre. Other formulas, and formula 0 with an offset start, dive towards the explored
// centre; those without a deep form stop at double's floor (FloorDoublings), where the scene
// ends early (the melt and the next scene follow as after any scene).
#include <cstdint>
#include <string>

#include "explore/view.h"

namespace tavrin {

struct DivePlan {
  ExploreView Look;            // formula, P1, bailout, filters and palette of every picture
  std::string TargetRe, TargetIm;
  double StartWidth = 4;       // the first picture's width
  double FloorDoublings = -1;  // below 0: no floor (the deep engine draws every depth)
  bool BoundaryTarget = false; // the target is a pre-periodic boundary point (formula 0)
  int PrePeriod = 0, Period = 0;
};

// Whether dives of the formula (in its Mandelbrot form, as the explorer draws it) head for a
// boundary target, so that every depth keeps its detail.
bool DiveFindsBoundary(uint8_t formulaId);

// The digits the target is kept to: enough for widths down to about 1e-2400.
inline constexpr int kDiveTargetDigits = 2500;

// The plan for `view`, drawn `pictureWidth` pixels across. The same view gives the same plan.
DivePlan PlanDive(const ExploreView& view, int32_t pictureWidth);

// The width `doublings` halvings below the start, as a decimal string ("1.2345e-321").
std::string DiveWidthAt(const DivePlan& plan, double doublings);
// The same as a base-10 exponent (log10 of the width).
double DiveLog10WidthAt(const DivePlan& plan, double doublings);
// The iteration limit of a picture `doublings` deep: the explored depth, growing with the zoom.
double DiveIterationLimitAt(const DivePlan& plan, double doublings);

}  // namespace tavrin
