#include "image/colour_cycling.h"

#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "common/numeric.h"

namespace tavrin {

namespace {

// Walks the screen in the row order of a bottom-up DIB and hands each pixel's screen-wide Iter
// value to `visit`. The grid covers the screen; should it hold fewer values (already freed), the
// pixels it lacks count as 0 rather than being read from beyond its end.
template <class Visit>
void ForEachPixelBottomUp(const PixelGrid& grid, const ScreenSize& screen, Visit&& visit) {
  const int32_t w = std::max(screen.ScreenWidth, 0);
  const int32_t h = std::max(screen.ScreenHeight, 0);
  const std::vector<double>& iter = grid.IterValues();
  const bool gridWhole = static_cast<size_t>(grid.Width()) * static_cast<size_t>(std::max(grid.Height(), 0)) <=
                         iter.size();
  for (int32_t r = 0; r < h; ++r) {
    const int32_t line = h - 1 - r;
    const double* row = nullptr;
    int32_t held = 0;
    if (gridWhole && line < grid.Height()) {
      row = iter.data() + static_cast<size_t>(line) * static_cast<size_t>(grid.Width());
      held = std::min(w, grid.Width());
    }
    for (int32_t x = 0; x < held; ++x) visit(row[x]);
    for (int32_t x = held; x < w; ++x) visit(0.0);
  }
}

// The offset of one value; a NaN (the colouring leaves it as it is) gives 0.
inline int32_t OffsetOf(double v) { return std::isnan(v) ? 0 : ToInt32(v); }

}  // namespace

CycleOffsets ComputeCycleOffsets(const PixelGrid& grid, const ScreenSize& screen, bool cycleFromMinimum) {
  CycleOffsets o;
  const size_t count =
      static_cast<size_t>(std::max(screen.ScreenWidth, 0)) * static_cast<size_t>(std::max(screen.ScreenHeight, 0));
  o.Offsets.reserve(count);
  int32_t minOffset = 0;
  bool first = true;
  auto keep = [&](int32_t offset) {
    o.Offsets.push_back(offset);
    if (first || offset < minOffset) minOffset = offset;
    first = false;
  };
  if (cycleFromMinimum) {
    // Count the colours from the smallest value on the screen.
    double hi = -1000000.0;
    ForEachPixelBottomUp(grid, screen, [&](double v) {
      if (v > hi) hi = v;
    });
    double lo = hi;
    ForEachPixelBottomUp(grid, screen, [&](double v) {
      if (v < lo) lo = v;
    });
    ForEachPixelBottomUp(grid, screen, [&](double v) { keep(OffsetOf(v - lo)); });
    o.MaxOffset = ToInt32(hi - lo);
  } else {
    int32_t maxOffset = 0;
    ForEachPixelBottomUp(grid, screen, [&](double v) {
      const int32_t offset = OffsetOf(v);
      keep(offset);
      if (v > maxOffset) maxOffset = offset;
    });
    o.MaxOffset = maxOffset;
  }
  o.MinOffset = minOffset;
  return o;
}

std::vector<uint32_t> MakeColourTable(const std::vector<PaletteEntry>& palette) {
  std::vector<uint32_t> table(palette.size(), 0u);
  for (size_t e = 0; e < palette.size(); ++e) {
    const PaletteEntry& c = palette[e];
    table[e] = (static_cast<uint32_t>(c.Blue) & 0xFFu) | ((static_cast<uint32_t>(c.Green) & 0xFFu) << 8) |
               ((static_cast<uint32_t>(c.Red) & 0xFFu) << 16);
  }
  return table;
}

void DrawCycleFrame(const std::vector<int32_t>& offsets, const std::vector<uint32_t>& table, int32_t shift,
                    std::vector<uint32_t>& framePixels) {
  const uint32_t* shifted = table.data() + shift;
  const int32_t* off = offsets.data();
  uint32_t* out = framePixels.data();
  const size_t n = offsets.size();
  for (size_t i = 0; i < n; ++i) out[i] = shifted[off[i]];
}

bool CycleFrameTopDown(const PixelGrid& grid, const ScreenSize& screen, const ColourSettings& colours, int32_t k,
                       std::vector<uint32_t>& pixels) {
  const CycleOffsets o = ComputeCycleOffsets(grid, screen, colours.CycleFromMinimum);
  const std::vector<uint32_t> table = MakeColourTable(colours.Palette);
  const int32_t tableTop = static_cast<int32_t>(table.size()) - 1;
  if (o.MaxOffset >= tableTop) return false;
  if (o.MinOffset < 0) Raise(ErrorKind::Subscript, "palette offset below 0");
  ShiftWalk walk{tableTop - o.MaxOffset};
  for (int32_t f = 0; f < k; ++f) {
    walk.Current();
    walk.Advance();
  }
  std::vector<uint32_t> bottomUp(o.Offsets.size());
  DrawCycleFrame(o.Offsets, table, walk.Current(), bottomUp);
  const size_t w = static_cast<size_t>(std::max(screen.ScreenWidth, 0));
  const size_t h = static_cast<size_t>(std::max(screen.ScreenHeight, 0));
  pixels.resize(bottomUp.size());
  for (size_t r = 0; r < h; ++r) std::copy_n(bottomUp.begin() + r * w, w, pixels.begin() + (h - 1 - r) * w);
  return true;
}

}  // namespace tavrin
