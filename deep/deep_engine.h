#pragma once
// Views deeper than a double can tell apart: a centre and a width given as decimal strings of any
// length, computed by perturbation around a reference orbit kept in arbitrary precision.
//
// The view is the one a scene's rectangle gives: XMin = RE - W/2, XMax = RE + W/2, YMin = IM -
// W*h/(2*w), YMax = IM + W*h/(2*w) for a w x h picture, pixel k of row r at XMin + (k * (XMax -
// XMin)) / w, YMin + (r * (YMax - YMin)) / h, worked out in the reference's precision.
//
// Formula 0 (z^2 + c from c + P1) and formula 2 (z^2 + P1 from c, the Julia form) are computed at
// any width down to about 1e-2400: every pixel is a difference from a reference orbit at the
// centre (the reference kept as double and as FloatExp), in double while the difference is
// above 2^-500 and in FloatExp below that; a pixel whose orbit comes closer to the critical point
// than to the reference, or outlives it, continues from the critical point's own orbit
// (rebasing); runs of steps on which the difference stays small against the reference are taken
// at once by linear steps z -> A z + B dc merged level by level (BLA). A pixel whose count the
// double steps cannot vouch for (an estimate of their error follows every step) is drawn again
// step by step in wider floats (long double, then 113-bit). Other formulas have no
// deep form: they are drawn by the double engine while the view fits a double (ViewFitsDouble).
//
// The records mean what they mean for every scene: Iter counted as the double engine counts
// (the limit test before every step, an escape when |z1|^2 > Bailout), Inside when the limit is
// reached, X0/Y0 and X1/Y1 the last step's value and result and Xpos/Ypos the pixel's point, as
// doubles.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "formula/compute_context.h"
#include "formula/engine_inputs.h"

namespace tavrin {

struct DeepView {
  std::string Re, Im;  // the centre
  std::string Width;   // the width of the picture, above 0
};

struct DeepInputs : IterationSettings, FormulaParams, ScreenSize {
  DeepView View;
};

struct DeepOptions {
  bool UseBla = true;  // false: every step one at a time (for measurements and tests)
  // When given and it turns true, making the reference orbits stops soon after: a deep orbit of
  // millions of steps takes seconds, which the one who gave up the picture should not wait.
  const std::atomic<bool>* Cancel = nullptr;
};

// Formulas with a deep form.
bool HasDeepForm(uint8_t formulaId);

// Whether the double engine draws the view faithfully: the pixel spacing is at least 2^-40 of the
// centre's size (at least 1). Throws TavrinError(InvalidCall) for a string that is not a decimal
// number or a width that is not above 0.
bool ViewFitsDouble(const DeepView& view, ScreenSize size);

// The view's rectangle rounded to doubles, for the double engine (same checks as above).
ViewRect DoubleViewRect(const DeepView& view, ScreenSize size);

// The precision, in bits, a view is worked out in: the pixel spacing's and the centre's binary
// places and a margin, and for a start value off the critical point (the Julia form, a seed)
// the places of the start's own smallness, since its first step squares it; taken up to the
// next of a few fixed precisions (same checks as above; a view deeper than the largest
// precision allows is refused with InvalidCall).
int DeepPrecisionBits(const DeepInputs& in);

// One deep picture: the reference orbits and linear-step tables are made once, on construction,
// then any lines can be computed, from any threads.
class DeepPicture {
 public:
  // Throws TavrinError: InvalidCall for a formula without a deep form, a bad view or a screen
  // size below 1; Overflow when MaxIter does not round into 32 bits; InvalidCall when the limit
  // is above kMostDeepIterations; OutOfMemory when the tables do not fit; InvalidCall when
  // options.Cancel turned true before the orbits were made.
  DeepPicture(const DeepInputs& in, const DeepOptions& options = {});
  ~DeepPicture();
  DeepPicture(const DeepPicture&) = delete;
  DeepPicture& operator=(const DeepPicture&) = delete;

  // Lines firstLine..lastLine (both included, inside the screen) into rows 0.. of `band`, as
  // ComputeRecords does, on ctx.ResolvedThreads() threads; ctx.Cancel is looked at before every
  // pixel and pixels not reached keep their records.
  void ComputeLines(int32_t firstLine, int32_t lastLine, const RecordBand& band, const ComputeContext& ctx) const;

  int PrecisionBits() const;
  int64_t ReferenceSteps() const;  // the steps of the reference orbits, together
  int BlaLevels() const;           // 0 without BLA

  static constexpr int64_t kMostDeepIterations = 8'000'000;  // the reference orbit's memory

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrin
