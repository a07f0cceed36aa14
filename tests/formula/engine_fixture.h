#pragma once
// Helpers for the engine tests: a RenderParams holding a whole image, one pixel computed at an
// exact point, and bit-for-bit comparison of records.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "formula/engine.h"
#include "image/render_params.h"

namespace tavrin::test {

// Formula settings of one case; the view comes from the caller.
struct FormulaSetup {
  uint8_t formula = 0;
  double bailout = 4;
  double maxIter = 100;
  double p1Re = 0;
  double p1Im = 0;
  double p2Re = 0;
};

inline void Apply(RenderParams& p, const FormulaSetup& s) {
  p.FormulaId = s.formula;
  p.Bailout = s.bailout;
  p.MaxIter = s.maxIter;
  p.P1Re = s.p1Re;
  p.P1Im = s.p1Im;
  p.P2Re = s.p2Re;
}

// A w x h screen over the view, with full records kept for every line.
inline RenderParams Image(int32_t w, int32_t h, const FormulaSetup& s, double xMin = -2, double yMin = -2,
                          double xMax = 2, double yMax = 2) {
  RenderParams p;
  Apply(p, s);
  p.XMin = xMin;
  p.YMin = yMin;
  p.XMax = xMax;
  p.YMax = yMax;
  p.ScreenWidth = w;
  p.ScreenHeight = h;
  p.Grid.Allocate(w, h, h);
  return p;
}

// The record of the one pixel of a 1 x 1 screen whose view starts at c: column 0 of line 0 maps
// exactly to (XMin, YMin).
inline PixelRecord Pixel(const FormulaSetup& s, double cx, double cy) {
  RenderParams p = Image(1, 1, s, cx, cy, cx + 1, cy + 1);
  ComputeLines(p, 0, 0, 0);
  return p.Grid.Rec(0, 0);
}

inline bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

inline bool SameRecord(const PixelRecord& a, const PixelRecord& b) {
  return SameBits(a.Iter, b.Iter) && SameBits(a.X0, b.X0) && SameBits(a.Y0, b.Y0) && SameBits(a.X1, b.X1) &&
         SameBits(a.Y1, b.Y1) && a.Inside == b.Inside && SameBits(a.Xpos, b.Xpos) && SameBits(a.Ypos, b.Ypos);
}

inline std::string Describe(const PixelRecord& r) {
  return "{Iter " + std::to_string(r.Iter) + ", X0 " + std::to_string(r.X0) + ", Y0 " + std::to_string(r.Y0) +
         ", X1 " + std::to_string(r.X1) + ", Y1 " + std::to_string(r.Y1) + ", Inside " + std::to_string(r.Inside) +
         ", Xpos " + std::to_string(r.Xpos) + ", Ypos " + std::to_string(r.Ypos) + "}";
}

// Fills every record of the band window with a recognisable pattern.
inline void FillPattern(PixelGrid& g) {
  for (int32_t r = 0; r < g.BandRows(); ++r) {
    for (int32_t k = 0; k < g.Width(); ++k) {
      PixelRecord& rec = g.Rec(g.WindowFirst() + r, k);
      rec.Iter = 1000 + r;
      rec.X0 = -7.25;
      rec.Y0 = k;
      rec.X1 = 3.5;
      rec.Y1 = -1;
      rec.Inside = 77;
      rec.Xpos = 0.125;
      rec.Ypos = r * 10 + k;
    }
  }
}

// Whether the record buffer still holds FillPattern's records, wherever the window now lies.
inline bool HoldsPattern(const PixelGrid& g) {
  for (int32_t r = 0; r < g.BandRows(); ++r) {
    for (int32_t k = 0; k < g.Width(); ++k) {
      const PixelRecord& rec = g.Rec(g.WindowFirst() + r, k);
      PixelRecord want;
      want.Iter = 1000 + r;
      want.X0 = -7.25;
      want.Y0 = k;
      want.X1 = 3.5;
      want.Y1 = -1;
      want.Inside = 77;
      want.Xpos = 0.125;
      want.Ypos = r * 10 + k;
      if (!SameRecord(rec, want)) return false;
    }
  }
  return true;
}

}  // namespace tavrin::test
