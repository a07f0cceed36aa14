/*
 * Turns a coloured picture's folded Iter values into palette offsets and draws colour-cycling
 * frames by looking those offsets up in a colour table at a moving shift. The offsets come from a
 * walk over the screen's pixels, bottom row first, and their largest value decides how far the
 * table can shift. Two routes then draw a frame: DrawCycleFrame reads the 32-bit offsets directly,
 * while CycleLookup first repacks them and picks a loop for the processor's instruction set.
 * Neither route checks its indices, so offsets, table and shift must already agree.
 */
#include "image/colour_cycling.h"

#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "common/numeric.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__)
#include <immintrin.h>
#define TAVRIN_CYCLE_GATHER 1
#endif

namespace tavrin {

namespace {

// Walks the screen in the row order of a bottom-up DIB and hands each pixel's screen-wide Iter
// value to `visit`. The grid covers the screen; should it hold fewer values (already freed), the
// pixels it lacks count as 0 rather than being read from beyond its end.
template <class Visit>
void ForEachPixelBottomUp(const PixelGrid& grid, const ScreenSize& screen, Visit&& visit) {
  const int32_t w = std::max(screen.ScreenWidth, 0);
  const int32_t h = std::max(screen.ScreenHeight, 0);
  const ZeroedArray<double>& iter = grid.IterValues();
  // The row pointers below rely on Width * Height values being present; when the array is shorter,
  // no row is read and the whole screen counts as 0.
  const bool gridWhole = static_cast<size_t>(grid.Width()) * static_cast<size_t>(std::max(grid.Height(), 0)) <=
                         iter.size();
  for (int32_t r = 0; r < h; ++r) {
    // Grid lines count from the top, so the first row visited (r = 0) is the screen's last line, h
    // - 1.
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
  ComputeCycleOffsets(grid, screen, cycleFromMinimum, o);
  return o;
}

void ComputeCycleOffsets(const PixelGrid& grid, const ScreenSize& screen, bool cycleFromMinimum, CycleOffsets& o) {
  o.Offsets.clear();  // the storage stays
  const size_t count =
      static_cast<size_t>(std::max(screen.ScreenWidth, 0)) * static_cast<size_t>(std::max(screen.ScreenHeight, 0));
  o.Offsets.reserve(count);
  int32_t minOffset = 0;
  bool first = true;
  auto keep = [&](int32_t offset) {
    o.Offsets.push_back(offset);
    // The minimum starts from the first offset rather than from 0, so a picture with offsets 3..9
    // reports 3. A screen without pixels leaves it at 0.
    if (first || offset < minOffset) minOffset = offset;
    first = false;
  };
  if (cycleFromMinimum) {
    // Count the colours from the smallest value on the screen.
    double hi = -1000000.0;
    ForEachPixelBottomUp(grid, screen, [&](double v) {
      if (v > hi) hi = v;
    });
    // Separate walks are needed because no offset can be taken before the smallest value is known.
    // Comparisons with a NaN are false, so NaNs move neither bound.
    double lo = hi;
    ForEachPixelBottomUp(grid, screen, [&](double v) {
      if (v < lo) lo = v;
    });
    ForEachPixelBottomUp(grid, screen, [&](double v) { keep(OffsetOf(v - lo)); });
    // The same subtraction and rounding as for the pixel holding hi, so this equals the largest
    // offset kept: with lo = 2.5 and hi = 7.25, 4.75 rounds to 5.
    o.MaxOffset = ToInt32(hi - lo);
  } else {
    int32_t maxOffset = 0;
    ForEachPixelBottomUp(grid, screen, [&](double v) {
      const int32_t offset = OffsetOf(v);
      keep(offset);
      // The unrounded value is compared with a rounded maximum, yet the maximum cannot drop: a
      // value above a whole number never rounds below it. After 2.4 gives 2, a 2.1 passes the test
      // and gives 2 again.
      if (v > maxOffset) maxOffset = offset;
    });
    o.MaxOffset = maxOffset;
  }
  o.MinOffset = minOffset;
}

std::vector<uint32_t> MakeColourTable(const std::vector<PaletteEntry>& palette) {
  std::vector<uint32_t> table(palette.size(), 0u);
  for (size_t e = 0; e < palette.size(); ++e) {
    const PaletteEntry& c = palette[e];
    // The masks keep a component outside 0..255 from spilling into its neighbour's byte; 256
    // becomes 0, as it does when the picture itself is coloured.
    table[e] = (static_cast<uint32_t>(c.Blue) & 0xFFu) | ((static_cast<uint32_t>(c.Green) & 0xFFu) << 8) |
               ((static_cast<uint32_t>(c.Red) & 0xFFu) << 16);
  }
  return table;
}

void DrawCycleFrame(const std::vector<int32_t>& offsets, const std::vector<uint32_t>& table, int32_t shift,
                    std::vector<uint32_t>& framePixels) {
  // Moving the table's start once saves an addition per pixel. framePixels is not resized here, so
  // it must already hold as many elements as offsets.
  const uint32_t* shifted = table.data() + shift;
  const int32_t* off = offsets.data();
  uint32_t* out = framePixels.data();
  const size_t n = offsets.size();
  for (size_t i = 0; i < n; ++i) out[i] = shifted[off[i]];
}

namespace {

// Serves both as the entry for plain loads and as the tail of the vector loops, which pass it the
// index where they stopped.
template <class Offset>
void LookupPlain(const Offset* off, const uint32_t* table, int32_t shift, uint32_t* out, size_t begin, size_t end) {
  const uint32_t* shifted = table + shift;
  for (size_t i = begin; i < end; ++i) out[i] = shifted[off[i]];
}

#if defined(TAVRIN_CYCLE_GATHER)
// Sixteen pixels a step: widen the offsets to 32 bits, add the shift, gather from the table.
template <class Offset>
__attribute__((target("avx512f"))) void LookupAvx512(const Offset* off, const uint32_t* table, int32_t shift,
                                                     uint32_t* out, size_t begin, size_t end) {
  const __m512i by = _mm512_set1_epi32(shift);
  const __mmask16 kAll = 0xFFFF;
  size_t i = begin;
  // Only whole groups of sixteen run here: for 0..35 (end excluded), two steps cover 0..31 and
  // LookupPlain does 32..34.
  for (; i + 16 <= end; i += 16) {
    __m512i index;
    if constexpr (sizeof(Offset) == 2) {
      // The widening must be unsigned, since 16-bit offsets run up to 65535; with sign extension
      // 40000 would become -25536 and index before the table.
      index = _mm512_maskz_cvtepu16_epi32(kAll, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(off + i)));
    } else {
      index = _mm512_loadu_si512(off + i);
    }
    index = _mm512_add_epi32(index, by);
    // The masked forms with an explicit zero source: the plain ones start from an undefined vector.
    _mm512_storeu_si512(out + i, _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), kAll, index, table, 4));
  }
  LookupPlain(off, table, shift, out, i, end);
}

template <class Offset>
__attribute__((target("avx2"))) void LookupAvx2(const Offset* off, const uint32_t* table, int32_t shift,
                                                uint32_t* out, size_t begin, size_t end) {
  const __m256i by = _mm256_set1_epi32(shift);
  size_t i = begin;
  for (; i + 8 <= end; i += 8) {
    __m256i index;
    if constexpr (sizeof(Offset) == 2) {
      index = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(off + i)));
    } else {
      index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(off + i));
    }
    index = _mm256_add_epi32(index, by);
    // The scale of 4 turns entry indices into byte distances, one table entry being four bytes.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 4));
  }
  LookupPlain(off, table, shift, out, i, end);
}
#endif

// The gathers need AVX2; below it, and in builds without the gathers, plain loads.
constexpr StageTable<CycleLookupEntry> MakeLookupStage() {
  StageTable<CycleLookupEntry> stage{{&LookupPlain<uint16_t>, &LookupPlain<int32_t>}};
#if defined(TAVRIN_CYCLE_GATHER)
  stage.ByIsa[static_cast<size_t>(VectorIsa::Avx2)] = {&LookupAvx2<uint16_t>, &LookupAvx2<int32_t>};
  stage.ByIsa[static_cast<size_t>(VectorIsa::Avx512)] = {&LookupAvx512<uint16_t>, &LookupAvx512<int32_t>};
#endif
  return stage;
}
constexpr StageTable<CycleLookupEntry> kLookupStage = MakeLookupStage();

}  // namespace

const StageTable<CycleLookupEntry>& CycleLookupStage() { return kLookupStage; }

CycleLookup::CycleLookup(const CycleOffsets& offsets, size_t tableSize) { Reset(offsets, tableSize); }

void CycleLookup::Reset(const CycleOffsets& offsets, size_t tableSize) {
  pixels_ = offsets.Offsets.size();
  // clear() and resize() keep the storage: the next run of the same size writes where this one did.
  narrow_.clear();
  // Both forms are emptied first because Draw chooses by which one holds data; a leftover from an
  // earlier run would be drawn instead.
  wide_.clear();
  if (tableSize <= 65536) {
    narrow_.resize(pixels_);
    // The cast loses nothing while offsets lie in 0..tableSize - 1, at most 65535 here. The shift
    // is added later, in 32 bits.
    for (size_t i = 0; i < pixels_; ++i) narrow_[i] = static_cast<uint16_t>(offsets.Offsets[i]);
  } else {
    wide_.assign(offsets.Offsets.begin(), offsets.Offsets.end());
  }
}

// Writes only out[begin..end - 1] and changes no member, so a frame can be drawn in separate
// ranges. With no pixels, neither branch runs.
void CycleLookup::Draw(const ComputeContext& ctx, const uint32_t* table, int32_t shift, uint32_t* out, size_t begin,
                       size_t end) const {
  const CycleLookupEntry& entry = CycleLookupStage().For(ctx.Isa);
  if (!narrow_.empty()) {
    entry.Narrow(narrow_.data(), table, shift, out, begin, end);
  } else if (!wide_.empty()) {
    entry.Wide(wide_.data(), table, shift, out, begin, end);
  }
}

bool CycleFrameTopDown(const PixelGrid& grid, const ScreenSize& screen, const ColourSettings& colours, int32_t k,
                       std::vector<uint32_t>& pixels) {
  const CycleOffsets o = ComputeCycleOffsets(grid, screen, colours.CycleFromMinimum);
  const std::vector<uint32_t> table = MakeColourTable(colours.Palette);
  const int32_t tableTop = static_cast<int32_t>(table.size()) - 1;
  // At least one spare entry is required: with 256 entries, a largest offset of 200 leaves shifts
  // 0..55, while 255 leaves none. An empty palette gives tableTop = -1 and also ends here, since
  // MaxOffset is at least 0.
  if (o.MaxOffset >= tableTop) return false;
  if (o.MinOffset < 0) Raise(ErrorKind::Subscript, "palette offset below 0");
  ShiftWalk walk{tableTop - o.MaxOffset};
  // Replays the walk up to frame k. Current() must run even though its result is dropped, because
  // it turns the direction at the ends: with NumShifts = 2 the frames take 0, 1, 2, 1, 0, so k = 3
  // draws with shift 1.
  for (int32_t f = 0; f < k; ++f) {
    walk.Current();
    walk.Advance();
  }
  std::vector<uint32_t> bottomUp(o.Offsets.size());
  DrawCycleFrame(o.Offsets, table, walk.Current(), bottomUp);
  const size_t w = static_cast<size_t>(std::max(screen.ScreenWidth, 0));
  const size_t h = static_cast<size_t>(std::max(screen.ScreenHeight, 0));
  pixels.resize(bottomUp.size());
  // Reverses the row order only; pixels within a row keep their places. With h = 3, bottom-up row
  // 0 lands in row 2.
  for (size_t r = 0; r < h; ++r) std::copy_n(bottomUp.begin() + r * w, w, pixels.begin() + (h - 1 - r) * w);
  return true;
}

}  // namespace tavrin
