#pragma once
// Deep views worth drawing: the deep engine's tests and its benchmark share them.
#include <cstdint>

#include "deep/deep_engine.h"

namespace tavrin::testing {

struct DeepCase {
  const char* name;
  uint8_t formula;
  const char* re;
  const char* im;
  const char* width;
  double p1Re, p1Im;
  double maxIter;
};

// Centres beside small copies of the set near the spiral point c = i, found by Newton's method
// on their period (tests/deep/find_centres.py: periods 64, 141, ...), and the spiral point
// itself off centre; the Julia form of c = i beside its critical point.
inline constexpr DeepCase kDeepCases[] = {
    {"copy_period_64_at_1e-20", 0, "4.73164587384254906342035142056832784689551187e-22",
     "1.00000000000000000000381266961002253024233215", "1e-20", 0, 0, 4000},
    {"copy_period_141_at_1e-50", 0,
     "1.0280792042805374143262318259847780575794744385679847441732088539604384096e-51",
     "1.0000000000000000000000000000000000000000000000000029481570519682581510399", "1e-50", 0, 0, 6000},
    {"copy_period_279_at_1e-100", 0,
     "3.6324237316064283990547438725902364959276879209266879873822685785374015651859899121066373445762995615109603519593956340892713e-101",
     "1.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000165703902681942189635151", "1e-100", 0, 0, 8000},
    {"copy_period_805_at_1e-300", 0,
     "4.099504192604738286329017341553685081742824658912593369516130853493016186866826252732696276863556475551424778410191660842356130736278052801837820855490027761138610443880997410305184054350581855813934002272315773181545731513321480148963965323723820066529874999464871842897335086042037313491534324213032104125504140501235782096e-301",
     "0.999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999980295830481105718941003", "1e-300", 0, 0, 20000},
    {"spiral_at_1e-100", 0, "3e-101", "1", "1e-100", 0, 0, 2000},
    {"spiral_at_1e-300", 0, "3e-301", "1", "1e-300", 0, 0, 3000},
    {"julia_at_1e-100", 2, "2e-101", "-1e-101", "1e-100", 0, 1, 3000},
    {"julia_at_1e-300", 2, "2e-301", "-1e-301", "1e-300", 0, 1, 5000},
    // A seed too small to change the picture, but the start is off the critical orbit: a second
    // reference orbit.
    {"seeded_at_1e-50", 0, "3e-51", "1", "1e-50", 1e-60, 0, 3000},
    // A dive's target, a pre-periodic point in the seahorse valley (pre-period 78, period 39, as
    // the dive's planner finds it from bench/dive_bench's view, to the digits the widths need),
    // with the dive's limits: pixels leave the reference and wander near the set for hundreds of
    // steps, where a double's rounding decides some counts.
    {"dive_target_at_1e-20", 0, "-0.74364604197215952851269368995", "0.131824275114428806388617033847",
     "1.110223024625158e-20", 0, 0, 2693},
    {"dive_target_at_1e-50", 0, "-0.743646041972159528512693689953788741780740813141157257924817",
     "0.131824275114428806388617033847511408343745316175504086590689", "8.758115402030070e-51", 0, 0, 7209},
};

// The spiral point c = i off centre, 1e-1000 wide (its oracle takes half a minute).
inline constexpr DeepCase kDeepest{"spiral_at_1e-1000", 0, "3e-1001", "1", "1e-1000", 0, 0, 5000};

// The engine's inputs for a case drawn at w x h, escaping above 4.
inline DeepInputs DeepCaseInputs(const DeepCase& c, int32_t w, int32_t h) {
  DeepInputs in;
  in.FormulaId = c.formula;
  in.View = {c.re, c.im, c.width};
  in.P1Re = c.p1Re;
  in.P1Im = c.p1Im;
  in.Bailout = 4;
  in.MaxIter = c.maxIter;
  in.ScreenWidth = w;
  in.ScreenHeight = h;
  return in;
}

}  // namespace tavrin::testing
