// The formula engine. Every formula has its own kernel (start value, step, exit test, record) and
// the line and pixel loops are instantiated once per kernel, so the formula is chosen once per
// call and nothing is dispatched per pixel or per step.
//
// Arithmetic is written out left to right as the formulas read; powers of a real part are
// repeated products (x0^3 = (x0*x0)*x0). The build forbids contraction into fused multiply-adds,
// so every product and sum is rounded to double exactly as written, on every platform.
#include "formula/engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/errors.h"
#include "common/numeric.h"
#include "common/worker_pool.h"
#include "formula/complex.h"

namespace tavrin {

namespace {

std::atomic<void (*)()> g_raisePriority{nullptr};
std::atomic<void (*)()> g_restorePriority{nullptr};

class PriorityRaised {
 public:
  PriorityRaised() {
    if (auto raise = g_raisePriority.load()) raise();
  }
  ~PriorityRaised() {
    if (auto restore = g_restorePriority.load()) restore();
  }
  PriorityRaised(const PriorityRaised&) = delete;
  PriorityRaised& operator=(const PriorityRaised&) = delete;
};

// What one call reads of its inputs, taken once at its start.
struct Snapshot {
  double xMin, yMin, xSpan, ySpan;
  double w, h;          // screen size as doubles
  int32_t width;        // columns to compute
  int32_t iterLimit;    // MaxIter rounded half to even
  double limit;         // the same as a double, for the test against the step counter
  double maxIter;       // formula 8 counts against the unrounded value
  double bailout, p1Re, p1Im, p2Re;
};

Snapshot TakeSnapshot(const EngineInputs& p) {
  Snapshot s;
  s.xMin = p.XMin;
  s.yMin = p.YMin;
  s.xSpan = p.XMax - p.XMin;
  s.ySpan = p.YMax - p.YMin;
  s.w = static_cast<double>(p.ScreenWidth);
  s.h = static_cast<double>(p.ScreenHeight);
  s.width = p.ScreenWidth;
  s.iterLimit = ToInt32(p.MaxIter);  // overflow ends the call before anything is written
  s.limit = static_cast<double>(s.iterLimit);
  s.maxIter = p.MaxIter;
  s.bailout = p.Bailout;
  s.p1Re = p.P1Re;
  s.p1Im = p.P1Im;
  s.p2Re = p.P2Re;
  return s;
}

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

inline Complex Cube(Complex z) {  // CPow(z, 3): the same two products
  const Complex w{z.Re * z.Re - z.Im * z.Im, z.Re * z.Im + z.Im * z.Re};
  return {w.Re * z.Re - w.Im * z.Im, w.Re * z.Im + w.Im * z.Re};
}

// ---- Kernels: one per formula. operator()(cx, cy, record) computes one pixel. ----

struct F0 {  // z^2 + c, start c + P1
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    Orbit(cx + s.p1Re, cy + s.p1Im, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            x1 = (x0 * x0 - y0 * y0) + cx;
            y1 = (2 * x0) * y0 + cy;
          },
          AboveBailout{s.bailout}, rec);
  }
};

// Exponent of formulas 1 and 3: P2Re when it lies in 1..200, else 1, rounded half to even.
int32_t ClampedExponent(double p2Re) { return ToInt32((p2Re >= 1 && p2Re <= 200) ? p2Re : 1.0); }

struct F1 {  // z^n + c, start c + P1
  const Snapshot& s;
  int32_t n;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    Orbit(cx + s.p1Re, cy + s.p1Im, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            const Complex w = CPow({x0, y0}, n);
            x1 = w.Re + cx;
            y1 = w.Im + cy;
          },
          AboveBailout{s.bailout}, rec);
  }
};

struct F2 {  // z^2 + P1, start c
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double kr = s.p1Re, ki = s.p1Im;
    Orbit(cx, cy, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            x1 = (x0 * x0 - y0 * y0) + kr;
            y1 = (2 * x0) * y0 + ki;
          },
          AboveBailout{s.bailout}, rec);
  }
};

struct F3 {  // z^n + P1, start c
  const Snapshot& s;
  int32_t n;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double kr = s.p1Re, ki = s.p1Im;
    Orbit(cx, cy, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            const Complex w = CPow({x0, y0}, n);
            x1 = w.Re + kr;
            y1 = w.Im + ki;
          },
          AboveBailout{s.bailout}, rec);
  }
};

struct F4 {  // z^3 + c, start c + P1
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    Orbit(cx + s.p1Re, cy + s.p1Im, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            const double x2 = x0 * x0, x3 = x2 * x0;
            const double y2 = y0 * y0, y3 = y2 * y0;
            x1 = (x3 - (3 * x0) * y2) + cx;
            y1 = ((3 * x2) * y0 - y3) + cy;
          },
          AboveBailout{s.bailout}, rec);
  }
};

struct F5 {  // z^4 + c, start c + P1
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    Orbit(cx + s.p1Re, cy + s.p1Im, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            const double x2 = x0 * x0, x3 = x2 * x0, x4 = x3 * x0;
            const double y2 = y0 * y0, y3 = y2 * y0, y4 = y3 * y0;
            x1 = ((x4 - (6 * x2) * y2) + y4) + cx;
            y1 = ((4 * x3) * y0 - (4 * x0) * y3) + cy;
          },
          AboveBailout{s.bailout}, rec);
  }
};

struct F8 {  // z^2 + c with a ring accumulator around |c|; its own loop
  const Snapshot& s;
  double ring;  // R
  F8(const Snapshot& snap) : s(snap), ring(snap.p1Re > 0 ? snap.p1Re : 0.2) {}  // NaN takes 0.2 too
  void operator()(double cx, double cy, PixelRecord& rec) const {
    double x = cx, y = cy;
    const double r0 = std::sqrt(cy * cy + cx * cx);
    const double lo = r0 - ring, hi = r0 + ring;
    double acc = 0;
    // Counts against MaxIter itself, not the rounded limit (MaxIter below 1 takes no step).
    for (double k = 1; k <= s.maxIter; k += 1) {
      const double x1 = (x * x - y * y) + cx;
      const double y1 = (2 * x) * y + cy;
      x = x1;
      y = y1;
      const double m = std::sqrt(x1 * x1 + y1 * y1);
      if (lo < m && m < hi && k > 1) acc = (1 - std::fabs(m - r0) / ring) + std::sqrt(acc);
      if (m > s.bailout) break;
    }
    // Both pairs hold the final z; with no step that is c itself.
    if (acc > 0) {
      Store(rec, 5 * std::sqrt(acc), x, y, x, y, 0, cx, cy);
    } else {
      Store(rec, 0, x, y, x, y, 1, cx, cy);
    }
  }
};

struct F12 {  // Barnsley type 1 with parameter c, start c + P1
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    Orbit(cx + s.p1Re, cy + s.p1Im, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            const double u = x0 >= 0 ? x0 - 1 : x0 + 1;  // 0 goes to -1
            x1 = u * cx - y0 * cy;
            y1 = u * cy + y0 * cx;
            x0 = x1;  // z is replaced before the exit test: both pairs hold z1
            y0 = y1;
          },
          AboveBailout{s.bailout}, rec);
  }
};

struct F15 {  // z^2 + c after a fold of the real part, start c + P1
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double edge = s.p1Re, width = s.p1Im;
    Orbit(cx + s.p1Re, cy + s.p1Im, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            if (x0 < edge) x0 = x0 + width;
            if (x0 > edge) x0 = x0 - width;  // sees the result of the first test
            x1 = (x0 * x0 - y0 * y0) + cx;
            y1 = (2 * x0) * y0 + cy;
          },
          AboveBailout{s.bailout}, rec);
  }
};

struct F16 {  // Barnsley type 1 with parameter P1, start c
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double pr = s.p1Re, pi = s.p1Im;
    Orbit(cx, cy, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            x0 = x0 >= 0 ? x0 - 1 : x0 + 1;  // 0 goes to -1
            x1 = x0 * pr - y0 * pi;
            y1 = x0 * pi + y0 * pr;
          },
          AboveBailout{s.bailout}, rec);
  }
};

struct F17 {  // Barnsley type 2 with parameter P1, start c
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double pr = s.p1Re, pi = s.p1Im;
    Orbit(cx, cy, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            const double t = x0 * pi + y0 * pr;
            x0 = t >= 0 ? x0 - 1 : x0 + 1;  // t = 0 moves by -1
            x1 = x0 * pr - y0 * pi;
            y1 = x0 * pi + y0 * pr;
          },
          AboveBailout{s.bailout}, rec);
  }
};

struct F18 {  // Barnsley type 3 with parameter P1, start c
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double pr = s.p1Re, pi = s.p1Im;
    Orbit(cx, cy, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            const double t = (x0 * x0 - y0 * y0) - 1;
            if (x0 > 0) {
              x1 = t;
              y1 = (2 * x0) * y0;
            } else {  // X0 = 0 takes the branch with P1
              x1 = t + pr * x0;
              y1 = (2 * x0) * y0 + pi * x0;
            }
          },
          AboveBailout{s.bailout}, rec);
  }
};

struct F23 {  // shifted cube plus a blend of P1 and c, start c; exits at >= Bailout
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double kr = (s.p1Re * 4 + cx) / 5;
    const double ki = (s.p1Im * 4 + cy) / 5;
    const double b = s.bailout;
    Orbit(cx, cy, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            x0 = x0 > 0 ? x0 - 1 : x0 + 1;  // 0 goes to +1
            const Complex w = Cube({x0, y0});
            x1 = w.Re + kr;
            y1 = w.Im + ki;
          },
          [b](double, double, double x1, double y1) { return x1 * x1 + y1 * y1 >= b; }, rec);
  }
};

struct F24 {  // spider: z^2 + C, C <- C/2 + z1, start c + P1, C = c
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    double kr = cx, ki = cy;
    Orbit(cx + s.p1Re, cy + s.p1Im, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            x1 = (x0 * x0 - y0 * y0) + kr;
            y1 = ki + (2 * x0) * y0;
            kr = kr / 2 + x1;
            ki = ki / 2 + y1;
          },
          AboveBailout{s.bailout}, rec);
  }
};

struct F25 {  // logistic map C*z*(1 - z), start 0.5 + P1, C = c
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const Complex k{cx, cy};
    Orbit(0.5 + s.p1Re, s.p1Im, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            const Complex z{x0, y0};
            const Complex t = CMul(z, k);
            const Complex u = CSub({1, 0}, z);
            const Complex z1 = CMul(t, u);
            x1 = z1.Re;
            y1 = z1.Im;
          },
          AboveBailout{s.bailout}, rec);
  }
};

struct F26 {  // Sierpinski triangle folding, start c
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    Orbit(cx, cy, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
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
          },
          AboveBailout{s.bailout}, rec);
  }
};

struct F27 {  // Newton's method for z^n + 1, start c; n and m from P1Re
  const Snapshot& s;
  int32_t n = 1, m = 0;
  // The exponents are rounded before every step, so an exponent outside 32 bits is an overflow as
  // soon as one step runs, and no error at all when none does (a negative limit, no columns).
  F27(const Snapshot& snap, bool stepsRun) : s(snap) {
    if (stepsRun) {
      n = ToInt32(snap.p1Re);
      m = ToInt32(snap.p1Re - 1);
    }
  }
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double sn = static_cast<double>(n), sm = static_cast<double>(m);
    Orbit(cx, cy, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            Complex zn, zm;
            CPowPair({x0, y0}, n, m, zn, zm);  // CPow(z, n) and CPow(z, m) in one walk
            Complex a = CScale(zn, sm);
            a.Re = a.Re - 1;
            const Complex b = CScale(zm, sn);
            const Complex z1 = CDiv(a, b);  // a zero divisor gives (0, 0)
            x1 = z1.Re;
            y1 = z1.Im;
          },
          StepLength{s.bailout}, rec);
  }
};

// Formula 28: the Newton step for z^3 - 1, then P1 is added. The orbit starts at the pixel's
// point, so with P1 = 0 the picture is the classic one of Newton's method for z^3 = 1: three
// basins of attraction around the cube roots of unity with their fractal boundaries, each pixel
// coloured by how many steps it took to settle. A P1 other than 0 shifts every step and deforms
// the basins. (Starting every pixel at the same point would give every pixel the same orbit.)
struct F28 {
  const Snapshot& s;
  void operator()(double cx, double cy, PixelRecord& rec) const {
    const double kr = s.p1Re, ki = s.p1Im;
    Orbit(cx, cy, cx, cy, s.limit,
          [&](double& x0, double& y0, double& x1, double& y1) {
            const Complex z{x0, y0};
            const Complex q = CMul(z, z);
            const Complex a = CSub(CMul(z, q), {1, 0});
            const Complex b = CScale(q, 3);
            const Complex f = CDiv(a, b);
            const Complex z1 = CSub(z, f);
            x1 = z1.Re + kr;
            y1 = z1.Im + ki;
          },
          StepLength{s.bailout}, rec);
  }
};

// Calls visit(kernel) with the kernel of `formulaId`; false when the id names no formula.
// Kernel preparation (exponents) runs here, on the calling thread.
template <class Visit>
bool WithKernel(uint8_t formulaId, const Snapshot& s, bool stepsRun, Visit&& visit) {
  switch (formulaId) {
    case 0: visit(F0{s}); return true;
    case 1: visit(F1{s, ClampedExponent(s.p2Re)}); return true;
    case 2: visit(F2{s}); return true;
    case 3: visit(F3{s, ClampedExponent(s.p2Re)}); return true;
    case 4: visit(F4{s}); return true;
    case 5: visit(F5{s}); return true;
    case 8: visit(F8{s}); return true;
    case 12: visit(F12{s}); return true;
    case 15: visit(F15{s}); return true;
    case 16: visit(F16{s}); return true;
    case 17: visit(F17{s}); return true;
    case 18: visit(F18{s}); return true;
    case 23: visit(F23{s}); return true;
    case 24: visit(F24{s}); return true;
    case 25: visit(F25{s}); return true;
    case 26: visit(F26{s}); return true;
    case 27: visit(F27{s, stepsRun}); return true;
    case 28: visit(F28{s}); return true;
    default: return false;
  }
}

inline double LinePoint(const Snapshot& s, int32_t r) {
  return ((static_cast<double>(r) * s.ySpan) / s.h) + s.yMin;
}
inline double ColumnPoint(const Snapshot& s, int32_t k) {
  return ((static_cast<double>(k) * s.xSpan) / s.w) + s.xMin;
}

// Validates that the requested lines fit the band; raises before anything is written.
void CheckFits(const EngineInputs& in, const RecordBand& band, int32_t firstLine, int32_t lastLine, bool singleRow) {
  const int64_t rows = singleRow ? 1 : static_cast<int64_t>(lastLine) - firstLine + 1;
  if (rows > band.Rows) Raise(ErrorKind::InvalidCall, "ComputeLines: lines do not fit the band window");
  if (in.ScreenWidth > band.Width) Raise(ErrorKind::InvalidCall, "ComputeLines: screen wider than the grid");
}

// A formula that computes nothing leaves its lines as a fresh grid holds them, so that nothing of
// an earlier band (already filtered and folded) is taken for this one's result.
void ClearRows(const RecordBand& band, int64_t rows, int32_t width) {
  for (int64_t r = 0; r < rows; ++r) std::fill_n(band.Row(static_cast<int32_t>(r)), width, PixelRecord{});
}

template <class Kernel>
void ComputeLine(const Snapshot& s, const Kernel& kernel, PixelRecord* row, int32_t r) {
  const double cy = LinePoint(s, r);
  for (int32_t k = 0; k < s.width; ++k) kernel(ColumnPoint(s, k), cy, row[k]);
}

}  // namespace

void SetComputePriorityHooks(void (*raise)(), void (*restore)()) {
  g_raisePriority.store(raise);
  g_restorePriority.store(restore);
}

void ComputeRecords(const EngineInputs& in, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                    bool singleRow) {
  const PriorityRaised priority;
  const Snapshot s = TakeSnapshot(in);
  if (firstLine > lastLine) return;
  CheckFits(in, band, firstLine, lastLine, singleRow);
  const bool stepsRun = s.iterLimit >= 0 && s.width > 0;
  const bool known = WithKernel(in.FormulaId, s, stepsRun, [&](const auto& kernel) {
    for (int32_t r = firstLine;; ++r) {
      ComputeLine(s, kernel, band.Row(singleRow ? 0 : r - firstLine), r);
      if (r == lastLine) break;  // lastLine may be INT32_MAX
    }
  });
  if (!known) ClearRows(band, singleRow ? 1 : static_cast<int64_t>(lastLine) - firstLine + 1, s.width);
}

void ComputeRecordsParallel(const EngineInputs& in, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                            int threads, const std::atomic<bool>& cancel) {
  const Snapshot s = TakeSnapshot(in);
  if (firstLine > lastLine) return;
  CheckFits(in, band, firstLine, lastLine, false);
  const bool stepsRun = s.iterLimit >= 0 && s.width > 0;
  const int64_t lineCount = static_cast<int64_t>(lastLine) - firstLine + 1;
  const bool known = WithKernel(in.FormulaId, s, stepsRun, [&](const auto& kernel) {
    std::atomic<int64_t> next{0};
    auto work = [&]() {
      SetPowerAbandonFlag(&cancel);
      struct Reset {
        ~Reset() { SetPowerAbandonFlag(nullptr); }
      } reset;
      for (;;) {
        if (cancel.load(std::memory_order_relaxed)) return;
        const int64_t index = next.fetch_add(1, std::memory_order_relaxed);
        if (index >= lineCount) return;
        const int32_t r = static_cast<int32_t>(firstLine + index);
        PixelRecord* row = band.Row(static_cast<int32_t>(index));
        const double cy = LinePoint(s, r);
        for (int32_t k = 0; k < s.width; ++k) {
          if (cancel.load(std::memory_order_relaxed)) return;
          kernel(ColumnPoint(s, k), cy, row[k]);
        }
      }
    };
    constexpr int kMostThreads = 64;
    const int64_t wanted = std::min<int64_t>(std::clamp(threads, 1, kMostThreads), lineCount);
    RunOnThreads(wanted, work);
  });
  if (!known && !cancel.load()) ClearRows(band, lineCount, s.width);
}

}  // namespace tavrin
