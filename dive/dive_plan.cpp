// The dive's target: pre-periodic points of formula 0 by Newton's method, first in double to find
// one near the explored centre, then in the deep precision to pin it down to every digit kept.
#include "dive/dive_plan.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <optional>
#include <vector>

#include <boost/multiprecision/cpp_bin_float.hpp>

#include "deep/deep_engine.h"
#include "explore/explorer.h"

namespace tavrin {

namespace {

namespace mp = boost::multiprecision;
using Big = mp::number<mp::cpp_bin_float<8400, mp::digit_base_2>, mp::et_off>;
using Cx = std::complex<double>;

constexpr int kMostPrePeriod = 12;
constexpr int kMostPeriod = 4;

// g(c) = z_(k+p) - z_k and its derivative, the critical orbit z_0 = 0, z_(n+1) = z_n^2 + c.
template <class T>
struct Residue {
  T re, im, dre, dim;
};
template <class T>
Residue<T> PrePeriodicResidue(const T& cr, const T& ci, int k, int p) {
  T zr(0), zi(0), dr(0), di(0), kr(0), ki(0), kdr(0), kdi(0);
  for (int n = 1; n <= k + p; ++n) {
    const T ndr = 2 * (zr * dr - zi * di) + 1;
    const T ndi = 2 * (zr * di + zi * dr);
    const T nzr = zr * zr - zi * zi + cr;
    const T nzi = 2 * zr * zi + ci;
    zr = nzr, zi = nzi, dr = ndr, di = ndi;
    if (n == k) kr = zr, ki = zi, kdr = dr, kdi = di;
  }
  return {zr - kr, zi - ki, dr - kdr, di - kdi};
}

// A Newton step c - g/g'; false when g' vanishes.
template <class T>
bool NewtonStep(T& cr, T& ci, int k, int p) {
  const Residue<T> g = PrePeriodicResidue(cr, ci, k, p);
  const T d2 = g.dre * g.dre + g.dim * g.dim;
  if (d2 == 0) return false;
  cr -= (g.re * g.dre + g.im * g.dim) / d2;
  ci -= (g.im * g.dre - g.re * g.dim) / d2;
  return true;
}

// A root of pre-period exactly k and period exactly p: the orbit never meets 0 (a centre of a
// component would), it lands on its cycle at step k and not before, and the cycle is not shorter.
bool StrictlyPrePeriodic(Cx c, int k, int p) {
  std::vector<Cx> z(static_cast<size_t>(k + p + 1));
  for (size_t n = 1; n < z.size(); ++n) {
    z[n] = z[n - 1] * z[n - 1] + c;
    if (std::abs(z[n]) < 1e-9) return false;
  }
  const double tolerance = 1e-7;
  if (std::abs(z[static_cast<size_t>(k + p - 1)] - z[static_cast<size_t>(k - 1)]) < tolerance) return false;
  for (int q = 1; q < p; ++q) {
    if (p % q == 0 && std::abs(z[static_cast<size_t>(k + q)] - z[static_cast<size_t>(k)]) < tolerance) return false;
  }
  return true;
}

struct Candidate {
  Cx c;
  int k, p;
};

// The periods of the small copies whose atom domains hold c, smallest first: the steps at which
// |z| is smaller than at every step before, until the orbit escapes (or the limit).
std::vector<int> AtomPeriods(Cx c, int limit) {
  Cx z = 0;
  double least = INFINITY;
  std::vector<int> periods;
  for (int n = 1; n <= limit; ++n) {
    z = z * z + c;
    const double m = std::norm(z);
    if (m > 1e6) break;
    if (m < least) least = m, periods.push_back(n);
  }
  return periods;
}

// The centre of the small copy of period p nearest `start`: Newton's method on z_p(c) = 0.
std::optional<Cx> Nucleus(Cx start, int p) {
  Cx c = start;
  for (int step = 0; step < 64; ++step) {
    Cx z = 0, dz = 0;
    for (int n = 0; n < p; ++n) dz = 2.0 * z * dz + 1.0, z = z * z + c;
    if (dz == 0.0) return std::nullopt;
    const Cx next = c - z / dz;
    if (!std::isfinite(next.real()) || !std::isfinite(next.imag())) return std::nullopt;
    if (std::abs(next - c) < 1e-16 * std::max(1.0, std::abs(c))) return next;
    c = next;
  }
  return std::nullopt;
}

// The small copy's size and turn against the whole set, as one complex factor: the copy is
// about nucleus + size * (a point of the whole set).
Cx CopySize(Cx nucleus, int p) {
  Cx z = 0, l = 1, b = 1;
  for (int q = 1; q < p; ++q) {
    z = z * z + nucleus;
    l = 2.0 * z * l;
    b += 1.0 / l;
  }
  return 1.0 / (b * l * l);
}

// The tip of the small copy of period p (the whole set's -2 carried into it): its critical orbit
// lands, after 2p steps, on a cycle of p. Beside the copy and on its boundary, the picture around
// it repeats at every scale.
std::optional<Candidate> TipOfSmallCopy(const ExploreView& view) {
  const Cx centre(view.CentreRe, view.CentreIm);
  // The copy of the lowest period whose centre lies in the view (the largest one there), from the
  // atom domains of a grid of points over it, the centre first.
  std::optional<Cx> nucleus;
  int p = 0;
  constexpr int kGrid = 9;
  const int limit = std::clamp(static_cast<int>(view.Depth) * 4, 1000, 20000);
  for (int g = -1; g < kGrid * kGrid; ++g) {
    const Cx start = g < 0 ? centre
                           : centre + Cx(view.Width * ((g % kGrid) - kGrid / 2) / kGrid,
                                         view.Width * ((g / kGrid) - kGrid / 2) / kGrid);
    for (const int period : AtomPeriods(start, limit)) {
      if (nucleus && period >= p) break;
      const auto found = Nucleus(start, period);
      if (found && std::abs(*found - centre) <= view.Width / 2) {
        nucleus = found;
        p = period;
        break;
      }
    }
  }
  if (!nucleus) return std::nullopt;
  const Cx size = CopySize(*nucleus, p);
  if (!(std::abs(size) > 0) || !std::isfinite(std::abs(size))) return std::nullopt;
  double cr = (*nucleus - 2.0 * size).real(), ci = (*nucleus - 2.0 * size).imag();
  const Cx estimate(cr, ci);
  for (int step = 0; step < 60; ++step) {
    const double oldR = cr, oldI = ci;
    if (!NewtonStep(cr, ci, 2 * p, p) || !std::isfinite(cr) || !std::isfinite(ci)) return std::nullopt;
    if (std::abs(cr - oldR) + std::abs(ci - oldI) < 1e-16 * std::max(1.0, std::abs(cr) + std::abs(ci))) break;
  }
  const Cx tip(cr, ci);
  if (std::abs(tip - estimate) > 0.5 * std::abs(size) || std::abs(tip - *nucleus) < std::abs(size)) return std::nullopt;
  return Candidate{tip, 2 * p, p};
}

// The pre-periodic point nearest the centre inside the view, lowest pre-period and period first
// among equally near ones (the search order).
std::optional<Candidate> FindBoundaryPoint(const ExploreView& view) {
  const Cx centre(view.CentreRe, view.CentreIm);
  const double reach = view.Width / 2;
  std::optional<Candidate> best;
  // Newton's method from a grid of starts over the view: from the centre alone it often runs off
  // to a root far away.
  constexpr int kStarts = 5;
  for (int k = 2; k <= kMostPrePeriod; ++k) {
    for (int p = 1; p <= kMostPeriod; ++p) {
      for (int s = 0; s < kStarts * kStarts; ++s) {
        double cr = centre.real() + view.Width * ((s % kStarts) - kStarts / 2) / kStarts;
        double ci = centre.imag() + view.Width * ((s / kStarts) - kStarts / 2) / kStarts;
        bool converged = false;
        for (int step = 0; step < 60; ++step) {
          const double oldR = cr, oldI = ci;
          if (!NewtonStep(cr, ci, k, p) || !std::isfinite(cr) || !std::isfinite(ci)) break;
          if (std::abs(cr - oldR) + std::abs(ci - oldI) < 1e-15 * std::max(1.0, std::abs(cr) + std::abs(ci))) {
            converged = true;
            break;
          }
        }
        const Cx c(cr, ci);
        if (!converged || std::abs(c - centre) > reach || !StrictlyPrePeriodic(c, k, p)) continue;
        if (!best || std::abs(c - centre) < std::abs(best->c - centre) * 0.999) best = Candidate{c, k, p};
      }
    }
  }
  return best;
}

std::string DecimalOf(const Big& value) { return value.str(kDiveTargetDigits, std::ios_base::scientific); }

}  // namespace

bool DiveFindsBoundary(uint8_t formulaId) { return formulaId == 0; }

DivePlan PlanDive(const ExploreView& view, int32_t pictureWidth) {
  DivePlan plan;
  plan.Look = view;
  plan.StartWidth = view.Width > 0 && std::isfinite(view.Width) ? view.Width : 4.0;
  plan.TargetRe = FormatExact(view.CentreRe);
  plan.TargetIm = FormatExact(view.CentreIm);
  const bool mandelbrotStart = DiveFindsBoundary(view.FormulaId) && view.P1Re == 0 && view.P1Im == 0;
  if (mandelbrotStart) {
    auto found = TipOfSmallCopy(view);
    if (!found) found = FindBoundaryPoint(view);
    if (found) {
      Big cr(found->c.real()), ci(found->c.imag());
      // Quadratic convergence: each step doubles the correct digits, from double's 16.
      for (int step = 0; step < 12; ++step) NewtonStep(cr, ci, found->k, found->p);
      plan.TargetRe = DecimalOf(cr);
      plan.TargetIm = DecimalOf(ci);
      plan.BoundaryTarget = true;
      plan.PrePeriod = found->k;
      plan.Period = found->p;
    }
  }
  if (!HasDeepForm(view.FormulaId)) {
    // Explore's own floor: a pixel of the widest picture spans kMinPixelSpacing of the plane's scale.
    const double scale = std::max({std::abs(view.CentreRe), std::abs(view.CentreIm), 1.0});
    const double floorWidth = scale * kMinPixelSpacing * std::max(pictureWidth, 1);
    plan.FloorDoublings = std::max(0.0, std::log2(plan.StartWidth / floorWidth));
  }
  return plan;
}

double DiveLog10WidthAt(const DivePlan& plan, double doublings) {
  return std::log10(plan.StartWidth) - doublings * std::log10(2.0);
}

std::string DiveWidthAt(const DivePlan& plan, double doublings) {
  const double l = DiveLog10WidthAt(plan, doublings);
  double exponent = std::floor(l);
  double mantissa = std::pow(10.0, l - exponent);
  if (mantissa >= 10) mantissa /= 10, exponent += 1;
  char text[64];
  std::snprintf(text, sizeof text, "%.15fe%.0f", mantissa, exponent);
  return text;
}

double DiveIterationLimitAt(const DivePlan& plan, double doublings) {
  // Near a pre-periodic point the counts grow with the number of decades zoomed; a fixed share
  // per decade keeps the structure that appears at depth from turning into inside.
  const double decades = std::max(0.0, doublings * std::log10(2.0));
  const double limit = std::max(plan.Look.Depth, 300.0) + 150.0 * decades;
  return std::min(limit, 1'000'000.0);
}

}  // namespace tavrin
