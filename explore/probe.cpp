/*
 * Draws a view small and reduces the picture to a few numbers that steer a search. RenderProbe
 * fills a Probe with raw counts, inside flags and final colours; the remaining functions read that
 * Probe and change nothing. JudgeProbe combines the colour and inside shares with the spread of
 * escape counts into one verdict, DepthFromProbe derives an iteration limit from the same counts,
 * and BoundaryCandidates lists the pixels to zoom towards. The results depend on the probe alone,
 * so equal probes lead to equal decisions.
 */
#include "explore/probe.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "formula/engine.h"
#include "image/dib_image.h"
#include "image/filters.h"
#include "image/pixel_grid.h"
#include "image/render_params.h"

namespace tavrin {

void RenderProbe(const ExploreView& view, double limit, int32_t width, int32_t height, const ColourSettings& colours,
                 const ProbeCompute& compute, Probe& out) {
  EngineInputs in;
  static_cast<ViewRect&>(in) = ViewRectFor(view, width, height);
  in.Bailout = view.Bailout;
  in.MaxIter = limit;
  in.FormulaId = view.FormulaId;
  in.P1Re = view.P1Re;
  in.P1Im = view.P1Im;
  in.P2Re = view.P2Re;
  in.ScreenWidth = width;
  in.ScreenHeight = height;
  FilterSet filters;
  WriteViewFilters(view, filters);

  const ComputeContext& ctx = compute.Engine;
  PixelGrid grid;
  // The window is as tall as the picture, so each stage below handles all rows in one band, 0 to
  // height - 1.
  grid.Allocate(width, height, height);
  // The probe reads Iter and Inside itself, then draws the picture.
  ComputeRecords(in, 0, height - 1, grid.WindowRecords(), ctx, PictureFieldsRead(filters) | kIterField | kInsideField);
  out.Width = width;
  out.Height = height;
  out.Limit = limit;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  out.Iter.resize(n);
  out.Inside.resize(n);
  // Copied before ApplyBandFilters works on the same grid: depth and boundary must come from the
  // engine's counts, not from filtered values.
  for (int32_t y = 0; y < height; ++y) {
    const PixelRecord* row = grid.RecordRow(y);
    for (int32_t x = 0; x < width; ++x) {
      out.Iter[out.Index(x, y)] = row[x].Iter;
      out.Inside[out.Index(x, y)] = row[x].Inside != 0 ? 1 : 0;
    }
  }
  ApplyBandFilters(filters, grid, width, in.Bailout, 0, height - 1, ctx);
  DibImage dib = MakeDibImage(width, height, true);
  ColourLines(colours, grid, width, dib, 0, height - 1, ctx);
  out.Colour.resize(n);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // The bitmap's own offset tables locate the pixel, so its row order and padding need not
      // match the layout of out.Colour.
      const uint8_t* bgr = &dib.Bits[static_cast<size_t>(dib.RowOffset[y] + dib.ColumnOffset[x])];
      // The bitmap holds blue, green, red: bytes 10 20 30 (hex) become 0x302010.
      out.Colour[out.Index(x, y)] = static_cast<uint32_t>(bgr[2]) << 16 | static_cast<uint32_t>(bgr[1]) << 8 | bgr[0];
    }
}

// Sorts a copy so that equal colours form runs, then takes the longest run: 5, 7, 5, 5 sorts to 5,
// 5, 5, 7 and gives 3/4.
double LargestColourShare(const Probe& probe) {
  if (probe.Colour.empty()) return 0;
  std::vector<uint32_t> sorted = probe.Colour;
  std::sort(sorted.begin(), sorted.end());
  size_t best = 0;
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    best = std::max(best, j - i);
    i = j;
  }
  return static_cast<double>(best) / static_cast<double>(sorted.size());
}

double DetailShare(const Probe& probe) {
  if (probe.Colour.empty()) return 0;
  size_t differing = 0;
  for (int32_t y = 0; y < probe.Height; ++y)
    for (int32_t x = 0; x < probe.Width; ++x) {
      const uint32_t c = probe.Colour[probe.Index(x, y)];
      // A pixel counts once even when both neighbours differ. The last column compares downwards
      // and the last row to the right; the bottom right corner has neither neighbour and cannot
      // count, so the share stays just below 1.
      if ((x + 1 < probe.Width && probe.Colour[probe.Index(x + 1, y)] != c) ||
          (y + 1 < probe.Height && probe.Colour[probe.Index(x, y + 1)] != c))
        ++differing;
    }
  return static_cast<double>(differing) / static_cast<double>(probe.Colour.size());
}

double InsideShare(const Probe& probe) {
  if (probe.Inside.empty()) return 0;
  return static_cast<double>(std::count(probe.Inside.begin(), probe.Inside.end(), 1)) /
         static_cast<double>(probe.Inside.size());
}

namespace {

// The escaped pixels' counts, sorted.
std::vector<double> EscapeCounts(const Probe& probe) {
  std::vector<double> counts;
  counts.reserve(probe.Iter.size());
  for (size_t i = 0; i < probe.Iter.size(); ++i)
    if (!probe.Inside[i] && std::isfinite(probe.Iter[i])) counts.push_back(probe.Iter[i]);
  std::sort(counts.begin(), counts.end());
  return counts;
}

// Needs a non-empty list, since size() - 1 would wrap. The position is cut to a whole index: for
// 200 counts, 0.995 * 199 = 198.005 takes entry 198, the second largest.
double Percentile(const std::vector<double>& sorted, double share) {
  const size_t at = static_cast<size_t>(share * static_cast<double>(sorted.size() - 1));
  return sorted[at];
}

}  // namespace

// The tests run in order and the first that fails names the verdict, so a picture that is mostly
// inside is reported as InsideOnly even if one colour also covers it.
ProbeVerdict JudgeProbe(const Probe& probe, double minDetail) {
  if (InsideShare(probe) > 0.55) return ProbeVerdict::InsideOnly;
  if (LargestColourShare(probe) > 0.35) return ProbeVerdict::Flat;
  const std::vector<double> counts = EscapeCounts(probe);
  int distinct = 0;
  double last = -1;
  for (double c : counts) {
    const double whole = std::floor(c);
    // The counts are sorted, so equal whole parts are neighbours and one remembered value is
    // enough: 12.2, 12.9, 13.1 make two.
    if (whole != last) ++distinct, last = whole;
  }
  if (distinct < 6) return ProbeVerdict::Uniform;
  return DetailShare(probe) < minDetail ? ProbeVerdict::Plain : ProbeVerdict::Good;
}

double DepthFromProbe(const Probe& probe) {
  const std::vector<double> counts = EscapeCounts(probe);
  if (counts.empty()) return std::clamp(probe.Limit, 64.0, kMaxExploreDepth);
  // A percentile of 400 gives 632; one of 10 gives 47, which the clamp raises to 64.
  const double depth = std::ceil(Percentile(counts, 0.995) * 1.5) + 32;
  return std::clamp(depth, 64.0, kMaxExploreDepth);
}

// With a limit of 500, a percentile of 400 asks for 632 and the probe is starved; 300 asks for 482
// and it is not.
bool ProbeStarved(const Probe& probe) { return DepthFromProbe(probe) > probe.Limit && probe.Limit < kMaxExploreDepth; }

std::vector<ProbeCandidate> BoundaryCandidates(const Probe& probe) {
  std::vector<ProbeCandidate> out;
  // The margin of at least 1 also keeps the 3x3 reads below within the arrays. A width of 64 gives
  // 6, so x runs from 6 to 57.
  const int32_t mx = std::max(1, probe.Width / 10), my = std::max(1, probe.Height / 10);
  for (int32_t y = my; y < probe.Height - my; ++y)
    for (int32_t x = mx; x < probe.Width - mx; ++x) {
      int inside = 0;
      double counts[9];
      int escaped = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const size_t i = probe.Index(x + dx, y + dy);
          if (probe.Inside[i]) {
            ++inside;
          } else {
            counts[escaped++] = std::floor(probe.Iter[i]);
          }
        }
      int distinct = 0;  // at most nine values: a plain count beats sorting
      for (int i = 0; i < escaped; ++i)
        distinct += std::find(counts, counts + i, counts[i]) == counts + i ? 1 : 0;
      const bool mixed = inside > 0 && escaped > 0;
      if (!mixed && distinct < 4) continue;
      // A mixed neighbourhood weighs from 7 to 14 and an all-escaped one from 4 to 9, so the set's
      // edge is favoured.
      out.push_back({x, y, (mixed ? 6.0 : 0.0) + distinct});
    }
  return out;
}

}  // namespace tavrin
