#pragma once
// Helpers for the engine's tests and benchmark: a RenderParams holding a whole image, the engines
// over the grid's band window, one pixel computed at an exact point, and bit-for-bit comparison
// of records.
#include <bit>
#include <cstdint>
#include <string>

#include "formula/engine.h"
#include "formula/engine_oracle.h"
#include "image/render_params.h"

namespace tavrin::test {

// Formula settings of one case; the view comes from the caller.
struct FormulaSetup {
  uint8_t formula = 0;
  double bailout = 4, maxIter = 100, p1Re = 0, p1Im = 0, p2Re = 0;
};

// A w x h screen over the view, with full records kept for `bandRows` lines (0: every line).
inline RenderParams Image(int32_t w, int32_t h, const FormulaSetup& s, double xMin = -2, double yMin = -2,
                          double xMax = 2, double yMax = 2, int32_t bandRows = 0) {
  RenderParams p;
  static_cast<FormulaParams&>(p) = {s.formula, s.p1Re, s.p1Im, s.p2Re};
  static_cast<IterationSettings&>(p) = {s.bailout, s.maxIter};
  static_cast<ViewRect&>(p) = {xMin, yMin, xMax, yMax};
  static_cast<ScreenSize&>(p) = {w, h};
  p.Grid.Allocate(w, h, bandRows > 0 ? bandRows : h);
  return p;
}

// The oracle over the grid's band window, which moves to firstLine (to line 0 with singleRow) once
// the inputs have passed their checks; no lines leave the window where it is.
inline void ComputeLines(RenderParams& p, int32_t firstLine, int32_t lastLine, bool singleRow = false) {
  ComputeRecordsOracle(p, firstLine, lastLine, p.Grid.WindowRecords(), singleRow);
  if (firstLine <= lastLine) p.Grid.SetWindow(singleRow ? 0 : firstLine);
}

// The engine of `ctx` over the window, which moves to firstLine, as the band renderer does.
inline void ComputeLinesWith(const ComputeContext& ctx, RenderParams& p, int32_t firstLine, int32_t lastLine) {
  ComputeRecords(p, firstLine, lastLine, p.Grid.WindowRecords(), ctx);
  if (firstLine <= lastLine) p.Grid.SetWindow(firstLine);
}

// The record of the one pixel of a 1 x 1 screen whose view starts at c: column 0 of line 0 maps
// exactly to (XMin, YMin).
inline PixelRecord Pixel(const FormulaSetup& s, double cx, double cy) {
  RenderParams p = Image(1, 1, s, cx, cy, cx + 1, cy + 1);
  ComputeLines(p, 0, 0);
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

// Where the records of lines first..last of two grids first differ, with both records; empty
// when they are the same bit for bit.
inline std::string FirstDifference(const PixelGrid& got, const PixelGrid& want, int32_t first, int32_t last) {
  for (int32_t r = first; r <= last; ++r) {
    for (int32_t k = 0; k < want.Width(); ++k) {
      if (!SameRecord(got.Rec(r, k), want.Rec(r, k))) {
        return "line " + std::to_string(r) + " column " + std::to_string(k) + "\n  got  " +
               Describe(got.Rec(r, k)) + "\n  want " + Describe(want.Rec(r, k));
      }
    }
  }
  return "";
}

// A recognisable record for row r, column k of the band window.
inline PixelRecord PatternRecord(int32_t r, int32_t k) {
  return {1000.0 + r, -7.25, static_cast<double>(k), 3.5, -1, 77, 0.125, r * 10.0 + k};
}

// Fills every record of the band window with PatternRecord.
inline void FillPattern(PixelGrid& g) {
  for (int32_t r = 0; r < g.BandRows(); ++r)
    for (int32_t k = 0; k < g.Width(); ++k) g.Rec(g.WindowFirst() + r, k) = PatternRecord(r, k);
}

// Whether the record buffer still holds FillPattern's records, wherever the window now lies.
inline bool HoldsPattern(const PixelGrid& g) {
  for (int32_t r = 0; r < g.BandRows(); ++r)
    for (int32_t k = 0; k < g.Width(); ++k)
      if (!SameRecord(g.Rec(g.WindowFirst() + r, k), PatternRecord(r, k))) return false;
  return true;
}

}  // namespace tavrin::test
