#pragma once
// The deep engine's oracle: every pixel of a deep view iterated on its own in arbitrary
// precision (MPFR, a library the engine does not use), from the view's definition alone. Slow:
// tests and benchmarks only, on small pictures. Gives Iter and Inside as the double engine
// counts them (the limit test before every step, an escape when |z1|^2 > Bailout); the other
// fields stay 0.
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/numeric.h"
#include "common/parallel.h"
#include "deep/deep_engine.h"
#include "formula/pixel_record.h"

namespace tavrin::testing {

class MpfrNumber {
 public:
  explicit MpfrNumber(mpfr_prec_t bits) { mpfr_init2(v_, bits); }
  ~MpfrNumber() { mpfr_clear(v_); }
  MpfrNumber(const MpfrNumber&) = delete;
  MpfrNumber& operator=(const MpfrNumber&) = delete;
  mpfr_ptr get() { return v_; }
  operator mpfr_ptr() { return v_; }

 private:
  mpfr_t v_;
};

// Binary places the oracle works in: twice the pixel spacing's, the centre's, and 128 more. An
// orbit that passes at a distance d of the critical point keeps its neighbours apart only by d^2
// there, so a plain per-pixel iteration needs about twice the places of the spacing.
inline mpfr_prec_t OracleBits(const DeepInputs& in) {
  MpfrNumber width(64), big(64);
  mpfr_set_str(width, in.View.Width.c_str(), 10, MPFR_RNDN);
  mpfr_div_si(width, width, std::max(in.ScreenWidth, in.ScreenHeight), MPFR_RNDN);
  long spacing = 0, centre = 0;
  mpfr_get_d_2exp(&spacing, width, MPFR_RNDN);
  for (const std::string* part : {&in.View.Re, &in.View.Im}) {
    mpfr_set_str(big, part->c_str(), 10, MPFR_RNDN);
    long e = 0;
    if (mpfr_cmp_ui(big, 0) != 0) mpfr_get_d_2exp(&e, big, MPFR_RNDN);
    centre = std::max(centre, e);
  }
  return static_cast<mpfr_prec_t>(2 * std::max(0L, -spacing) + centre + 128);
}

// Records of the whole picture, row after row, on `threads` threads.
inline std::vector<PixelRecord> DeepOracle(const DeepInputs& in, int threads) {
  const mpfr_prec_t bits = OracleBits(in);
  const int32_t w = in.ScreenWidth, h = in.ScreenHeight;
  const double limit = ToInt32(in.MaxIter);
  std::vector<PixelRecord> out(static_cast<size_t>(w) * static_cast<size_t>(h));
  std::atomic<bool> never{false};
  ForEachLine(0, h - 1, threads, never, [&](int32_t r) {
    MpfrNumber re(bits), im(bits), width(bits), half(bits), xMin(bits), xSpan(bits), yMin(bits), ySpan(bits),
        t(bits), x(bits), y(bits), zr(bits), zi(bits), kr(bits), ki(bits), zr2(bits), zi2(bits), norm(bits);
    mpfr_set_str(re, in.View.Re.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(im, in.View.Im.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(width, in.View.Width.c_str(), 10, MPFR_RNDN);
    // XMin = RE - W/2, XMax = RE + W/2; YMin = IM - W*h/(2w), YMax = IM + W*h/(2w).
    mpfr_div_ui(half, width, 2, MPFR_RNDN);
    mpfr_sub(xMin, re, half, MPFR_RNDN);
    mpfr_add(t, re, half, MPFR_RNDN);
    mpfr_sub(xSpan, t, xMin, MPFR_RNDN);
    mpfr_mul_si(half, width, h, MPFR_RNDN);
    mpfr_div_si(half, half, 2 * w, MPFR_RNDN);
    mpfr_sub(yMin, im, half, MPFR_RNDN);
    mpfr_add(t, im, half, MPFR_RNDN);
    mpfr_sub(ySpan, t, yMin, MPFR_RNDN);
    mpfr_mul_si(y, ySpan, r, MPFR_RNDN);
    mpfr_div_si(y, y, h, MPFR_RNDN);
    mpfr_add(y, y, yMin, MPFR_RNDN);
    for (int32_t k = 0; k < w; ++k) {
      mpfr_mul_si(x, xSpan, k, MPFR_RNDN);
      mpfr_div_si(x, x, w, MPFR_RNDN);
      mpfr_add(x, x, xMin, MPFR_RNDN);
      if (in.FormulaId == 2) {  // z^2 + P1 from c
        mpfr_set(zr, x, MPFR_RNDN);
        mpfr_set(zi, y, MPFR_RNDN);
        mpfr_set_d(kr, in.P1Re, MPFR_RNDN);
        mpfr_set_d(ki, in.P1Im, MPFR_RNDN);
      } else {  // z^2 + c from c + P1
        mpfr_add_d(zr, x, in.P1Re, MPFR_RNDN);
        mpfr_add_d(zi, y, in.P1Im, MPFR_RNDN);
        mpfr_set(kr, x, MPFR_RNDN);
        mpfr_set(ki, y, MPFR_RNDN);
      }
      PixelRecord& rec = out[static_cast<size_t>(r) * w + k];
      mpfr_sqr(zr2, zr, MPFR_RNDN);
      mpfr_sqr(zi2, zi, MPFR_RNDN);
      for (double i = 0;; i += 1) {
        if (i > limit) {
          rec.Iter = 0;
          rec.Inside = 1;
          break;
        }
        mpfr_mul(zi, zi, zr, MPFR_RNDN);
        mpfr_mul_2ui(zi, zi, 1, MPFR_RNDN);
        mpfr_add(zi, zi, ki, MPFR_RNDN);
        mpfr_sub(zr, zr2, zi2, MPFR_RNDN);
        mpfr_add(zr, zr, kr, MPFR_RNDN);
        mpfr_sqr(zr2, zr, MPFR_RNDN);
        mpfr_sqr(zi2, zi, MPFR_RNDN);
        mpfr_add(norm, zr2, zi2, MPFR_RNDN);
        if (mpfr_cmp_d(norm, in.Bailout) > 0) {
          rec.Iter = i;
          rec.Inside = 0;
          break;
        }
      }
    }
  });
  return out;
}

}  // namespace tavrin::testing
