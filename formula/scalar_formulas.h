#pragma once
// The formulas as scalar kernels, the rules to the letter: the oracle every other kernel is tested
// against. Each kernel's operator()(cx, cy, record) computes one pixel; its vector twin of the
// same name (formula/vector/vector_formulas.h) does the same operations on lanes. Included only by
// formula_table.cpp, which instantiates the line loop once per kernel, so nothing is dispatched
// per pixel or per step.
//
// Arithmetic is written out left to right as the formulas read; powers of a real part are
// repeated products (x0^3 = (x0*x0)*x0). The build forbids contraction into fused multiply-adds,
// so every product and sum is rounded to double exactly as written, on every platform.
#include <cmath>
#include <cstdint>

#include "formula/complex.h"
#include "formula/formula_job.h"
#include "formula/pixel_record.h"

namespace tavrin::scalar {
namespace {

inline void Store(PixelRecord& rec, double iter, double x0, double y0, double x1, double y1, int32_t inside,
                  double cx, double cy) {
  rec.Iter = iter;
  rec.X0 = x0;
  rec.Y0 = y0;
  rec.X1 = x1;
  rec.Y1 = y1;
  rec.Inside = inside;
  rec.Xpos = cx;
  rec.Ypos = cy;
}

// The shared iteration frame. `step(x0, y0, x1, y1)` computes z1 from z = (x0, y0) and may alter
// x0/y0 to the value it worked on (that value goes into X0/Y0 of an escape record);
// `exits(x0, y0, x1, y1)` is the formula's exit test. The limit test comes before every step, so
// at most IterLimit + 1 steps run; a step that exits is not counted.
template <class Step, class Exits>
inline void Orbit(double zx, double zy, double cx, double cy, double limit, Step&& step, Exits&& exits,
                  PixelRecord& rec) {
  double i = 0;
  for (;;) {
    if (i > limit) {
      // The last step's result is already the current value: both pairs hold it. With a negative
      // limit no step runs and both pairs hold the start value.
      Store(rec, 0, zx, zy, zx, zy, 1, cx, cy);
      return;
    }
    double x0 = zx, y0 = zy, x1, y1;
    step(x0, y0, x1, y1);
    if (exits(x0, y0, x1, y1)) {
      Store(rec, i, x0, y0, x1, y1, 0, cx, cy);
      return;
    }
    i += 1;
    zx = x1;
    zy = y1;
  }
}

struct AboveBailout {  // strictly greater: a value equal to Bailout stays
  double b;
  bool operator()(double, double, double x1, double y1) const { return x1 * x1 + y1 * y1 > b; }
};

struct StepLength {  // root finders: converged (below Bailout) or diverged (above 1e20)
  double b;
  bool operator()(double x0, double y0, double x1, double y1) const {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double d = dx * dx + dy * dy;
    return d < b || d > 1e20;
  }
};

// What most kernels share: the constants, and the orbit of a start value under a step that
// exits above Bailout.
struct Kernel {
  const FormulaConstants& k;
  explicit Kernel(const FormulaConstants& constants) : k(constants) {}
  template <class Step>
  void Escape(double zx, double zy, double cx, double cy, PixelRecord& rec, Step&& step) const {
    Orbit(zx, zy, cx, cy, k.limit, step, AboveBailout{k.bailout}, rec);
  }
};

// Formulas 0 to 3: a power w of z, then z1 = w + c from the start c + P1, or (kJulia) z1 = w + P1
// from the start c.
template <bool kJulia, class Pow>
void PowerPlus(const FormulaConstants& k, double cx, double cy, PixelRecord& rec, Pow&& pow) {
  const double kr = kJulia ? k.p1Re : cx, ki = kJulia ? k.p1Im : cy;
  Orbit(kJulia ? cx : cx + k.p1Re, kJulia ? cy : cy + k.p1Im, cx, cy, k.limit,
        [&](double& x0, double& y0, double& x1, double& y1) {
          const Complex w = pow(x0, y0);
          x1 = w.Re + kr;
          y1 = w.Im + ki;
        },
        AboveBailout{k.bailout}, rec);
}

template <bool kJulia>
struct Square : Kernel {  // formulas 0 (z^2 + c) and 2 (z^2 + P1)
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    PowerPlus<kJulia>(k, cx, cy, rec, [](double x0, double y0) { return Complex{x0 * x0 - y0 * y0, (2 * x0) * y0}; });
  }
};

template <bool kJulia>
struct Power : Kernel {  // formulas 1 (z^n + c) and 3 (z^n + P1)
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    PowerPlus<kJulia>(k, cx, cy, rec, [this](double x0, double y0) { return CPow({x0, y0}, k.n); });
  }
};

struct Cube : Kernel {  // formula 4: z^3 + c, start c + P1
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    Escape(cx + k.p1Re, cy + k.p1Im, cx, cy, rec, [&](double& x0, double& y0, double& x1, double& y1) {
      const double x2 = x0 * x0, x3 = x2 * x0;
      const double y2 = y0 * y0, y3 = y2 * y0;
      x1 = (x3 - (3 * x0) * y2) + cx;
      y1 = ((3 * x2) * y0 - y3) + cy;
    });
  }
};

struct Fourth : Kernel {  // formula 5: z^4 + c, start c + P1
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    Escape(cx + k.p1Re, cy + k.p1Im, cx, cy, rec, [&](double& x0, double& y0, double& x1, double& y1) {
      const double x2 = x0 * x0, x3 = x2 * x0, x4 = x3 * x0;
      const double y2 = y0 * y0, y3 = y2 * y0, y4 = y3 * y0;
      x1 = ((x4 - (6 * x2) * y2) + y4) + cx;
      y1 = ((4 * x3) * y0 - (4 * x0) * y3) + cy;
    });
  }
};

struct Ring : Kernel {  // formula 8: z^2 + c with a ring accumulator around |c|; its own loop
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    double x = cx, y = cy;
    const double r0 = std::sqrt(cy * cy + cx * cx);
    const double lo = r0 - k.ring, hi = r0 + k.ring;
    double acc = 0;
    // Counts against MaxIter itself, not the rounded limit (MaxIter below 1 takes no step).
    for (double i = 1; i <= k.maxIter; i += 1) {
      const double x1 = (x * x - y * y) + cx;
      const double y1 = (2 * x) * y + cy;
      x = x1;
      y = y1;
      const double m = std::sqrt(x1 * x1 + y1 * y1);
      if (lo < m && m < hi && i > 1) acc = (1 - std::fabs(m - r0) / k.ring) + std::sqrt(acc);
      if (m > k.bailout) break;
    }
    // Both pairs hold the final z; with no step that is c itself.
    if (acc > 0) {
      Store(rec, 5 * std::sqrt(acc), x, y, x, y, 0, cx, cy);
    } else {
      Store(rec, 0, x, y, x, y, 1, cx, cy);
    }
  }
};

struct Barnsley1C : Kernel {  // formula 12: Barnsley type 1 with parameter c, start c + P1
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    Escape(cx + k.p1Re, cy + k.p1Im, cx, cy, rec, [&](double& x0, double& y0, double& x1, double& y1) {
      const double u = x0 >= 0 ? x0 - 1 : x0 + 1;  // 0 goes to -1
      x1 = u * cx - y0 * cy;
      y1 = u * cy + y0 * cx;
      x0 = x1;  // z is replaced before the exit test: both pairs hold z1
      y0 = y1;
    });
  }
};

struct Fold : Kernel {  // formula 15: z^2 + c after a fold of the real part, start c + P1
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double edge = k.p1Re, width = k.p1Im;
    Escape(cx + k.p1Re, cy + k.p1Im, cx, cy, rec, [&](double& x0, double& y0, double& x1, double& y1) {
      if (x0 < edge) x0 = x0 + width;
      if (x0 > edge) x0 = x0 - width;  // sees the result of the first test
      x1 = (x0 * x0 - y0 * y0) + cx;
      y1 = (2 * x0) * y0 + cy;
    });
  }
};

// Formulas 16 and 17: Barnsley types 1 and 2 with parameter P1, start c. The shift of the real
// part depends on its sign (16) or on the sign of t = X0*P1Im + Y0*P1Re (17); 0 moves by -1.
template <bool kType2>
struct BarnsleyP : Kernel {
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double pr = k.p1Re, pi = k.p1Im;
    Escape(cx, cy, cx, cy, rec, [&](double& x0, double& y0, double& x1, double& y1) {
      const double t = kType2 ? x0 * pi + y0 * pr : x0;
      x0 = t >= 0 ? x0 - 1 : x0 + 1;
      x1 = x0 * pr - y0 * pi;
      y1 = x0 * pi + y0 * pr;
    });
  }
};

struct Barnsley3 : Kernel {  // formula 18: Barnsley type 3 with parameter P1, start c
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double pr = k.p1Re, pi = k.p1Im;
    Escape(cx, cy, cx, cy, rec, [&](double& x0, double& y0, double& x1, double& y1) {
      const double t = (x0 * x0 - y0 * y0) - 1;
      if (x0 > 0) {
        x1 = t;
        y1 = (2 * x0) * y0;
      } else {  // X0 = 0 takes the branch with P1
        x1 = t + pr * x0;
        y1 = (2 * x0) * y0 + pi * x0;
      }
    });
  }
};

struct ShiftedCube : Kernel {  // formula 23: shifted cube plus a blend of P1 and c, start c; exits at >= Bailout
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double kr = (k.p1Re * 4 + cx) / 5;
    const double ki = (k.p1Im * 4 + cy) / 5;
    const double b = k.bailout;
    Orbit(cx, cy, cx, cy, k.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            x0 = x0 > 0 ? x0 - 1 : x0 + 1;  // 0 goes to +1
            const double wr = x0 * x0 - y0 * y0, wi = x0 * y0 + y0 * x0;  // CPow(z, 3): the same two products
            x1 = (wr * x0 - wi * y0) + kr;
            y1 = (wr * y0 + wi * x0) + ki;
          },
          [b](double, double, double x1, double y1) { return x1 * x1 + y1 * y1 >= b; }, rec);
  }
};

struct Spider : Kernel {  // formula 24: z^2 + C, C <- C/2 + z1, start c + P1, C = c
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    double kr = cx, ki = cy;
    Escape(cx + k.p1Re, cy + k.p1Im, cx, cy, rec, [&](double& x0, double& y0, double& x1, double& y1) {
      x1 = (x0 * x0 - y0 * y0) + kr;
      y1 = ki + (2 * x0) * y0;
      kr = kr / 2 + x1;
      ki = ki / 2 + y1;
    });
  }
};

struct Logistic : Kernel {  // formula 25: logistic map C*z*(1 - z), start 0.5 + P1, C = c
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const Complex c{cx, cy};
    Escape(0.5 + k.p1Re, k.p1Im, cx, cy, rec, [&](double& x0, double& y0, double& x1, double& y1) {
      const Complex z{x0, y0};
      const Complex z1 = CMul(CMul(z, c), CSub({1, 0}, z));
      x1 = z1.Re;
      y1 = z1.Im;
    });
  }
};

struct Sierpinski : Kernel {  // formula 26: Sierpinski triangle folding, start c
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    Escape(cx, cy, cx, cy, rec, [&](double& x0, double& y0, double& x1, double& y1) {
      if (y0 > 0.5) {
        x1 = 2 * x0;
        y1 = 2 * y0 - 1;
      } else if (x0 > 0.5) {
        x1 = 2 * x0 - 1;
        y1 = 2 * y0;
      } else {
        x1 = 2 * x0;
        y1 = 2 * y0;
      }
    });
  }
};

// Formula 27: Newton's method for z^n + 1, start c; n and m (PrepareFormula) from P1Re.
struct Newton : Kernel {
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double sn = static_cast<double>(k.n), sm = static_cast<double>(k.m);
    Orbit(cx, cy, cx, cy, k.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            Complex zn, zm;
            CPowPair({x0, y0}, k.n, k.m, zn, zm);  // CPow(z, n) and CPow(z, m) in one walk
            Complex a = CScale(zn, sm);
            a.Re = a.Re - 1;
            const Complex z1 = CDiv(a, CScale(zm, sn));  // a zero divisor gives (0, 0)
            x1 = z1.Re;
            y1 = z1.Im;
          },
          StepLength{k.bailout}, rec);
  }
};

// Formula 28: the Newton step for z^3 - 1, then P1 is added. The orbit starts at the pixel's
// point, so with P1 = 0 the picture is the classic one of Newton's method for z^3 = 1: three
// basins of attraction around the cube roots of unity with their fractal boundaries, each pixel
// coloured by how many steps it took to settle. A P1 other than 0 shifts every step and deforms
// the basins. (Starting every pixel at the same point would give every pixel the same orbit.)
struct Newton3 : Kernel {
  using Kernel::Kernel;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double kr = k.p1Re, ki = k.p1Im;
    Orbit(cx, cy, cx, cy, k.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            const Complex z{x0, y0};
            const Complex q = CMul(z, z);
            const Complex f = CDiv(CSub(CMul(z, q), {1, 0}), CScale(q, 3));
            const Complex z1 = CSub(z, f);
            x1 = z1.Re + kr;
            y1 = z1.Im + ki;
          },
          StepLength{k.bailout}, rec);
  }
};

}  // namespace
}  // namespace tavrin::scalar
