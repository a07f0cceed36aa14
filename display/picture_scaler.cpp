#include "display/picture_scaler.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrin {

namespace {

// Two channels per 32-bit word, each in a 16-bit lane: channel value (at most 255) times a weight
// (at most 256, all weights of a pixel summing to 256) never leaves its lane, nor does the sum.
constexpr uint32_t kLaneMask = 0x00FF00FFu;
constexpr uint32_t kHalf = 0x00800080u;  // 0.5 in both lanes, for rounding

inline uint32_t LowLanes(uint32_t p) { return p & kLaneMask; }          // channels 0 and 2
inline uint32_t HighLanes(uint32_t p) { return (p >> 8) & kLaneMask; }  // channels 1 and 3
inline uint32_t Pack(uint32_t low, uint32_t high) {
  return (((low + kHalf) >> 8) & kLaneMask) | ((high + kHalf) & ~kLaneMask);
}

}  // namespace

void PictureScaler::Axis::Build(int32_t sourceSize, int32_t targetSize) {
  Start.assign(1, 0);
  Source.clear();
  Weight.clear();
  if (sourceSize <= 0 || targetSize <= 0) {
    Start.clear();
    return;
  }
  const int64_t src = sourceSize, dst = targetSize;
  auto add = [&](int64_t s, int64_t w) {
    if (w <= 0) return;
    Source.push_back(static_cast<int32_t>(s));
    Weight.push_back(static_cast<uint32_t>(w));
  };
  for (int64_t d = 0; d < dst; ++d) {
    if (src > dst) {
      // Shrinking. Measured in 1/dst of a source pixel, target pixel d covers [d*src, (d+1)*src)
      // and source pixel s covers [s*dst, (s+1)*dst). Each source pixel weighs its share of the
      // cover; the weights come from rounding the running cover, so they sum to exactly 256.
      const int64_t begin = d * src, end = (d + 1) * src;
      const auto round256 = [&](int64_t cover) { return (cover * 256 + src / 2) / src; };
      int64_t done = 0;
      for (int64_t s = begin / dst; s * dst < end; ++s) {
        const int64_t covered = std::min((s + 1) * dst, end) - begin;
        add(s, round256(covered) - round256(done));
        done = covered;
      }
    } else {
      // Enlarging (or copying): the target pixel's centre lies at source position
      // c = ((2d + 1) * src - dst) / (2 * dst); blend the two source pixels around it.
      const int64_t twice = 2 * dst;
      const int64_t n = (2 * d + 1) * src - dst;
      int64_t i0 = n >= 0 ? n / twice : -((-n + twice - 1) / twice);
      const int64_t frac = n - i0 * twice;  // 0 <= frac < twice
      int64_t w1 = (frac * 256 + dst) / twice;
      if (i0 < 0) {
        i0 = 0;
        w1 = 0;
      } else if (i0 >= src - 1) {
        i0 = src - 1;
        w1 = 0;
      }
      add(i0, 256 - w1);
      add(i0 + 1, w1);
    }
    Start.push_back(static_cast<uint32_t>(Source.size()));
  }
  BlockWidth = 0;
  for (int64_t d = 0; d < dst; ++d) BlockWidth = std::max<int32_t>(BlockWidth, static_cast<int32_t>(Start[d + 1] - Start[d]));
  BlockFirst.assign(static_cast<size_t>(dst), 0);
  BlockWeight.assign(static_cast<size_t>(dst) * BlockWidth, 0u);
  for (int64_t d = 0; d < dst; ++d) {
    const int32_t first = std::min(Source[Start[d]], sourceSize - BlockWidth);
    BlockFirst[d] = first;
    for (uint32_t t = Start[d]; t < Start[d + 1]; ++t) BlockWeight[d * BlockWidth + (Source[t] - first)] = Weight[t];
  }
}

std::vector<PictureScaler::Tap> PictureScaler::Axis::TapsOf(int32_t i) const {
  std::vector<Tap> taps;
  if (i < 0 || i >= Size()) return taps;
  for (uint32_t t = Start[i]; t < Start[i + 1]; ++t) taps.push_back({Source[t], Weight[t]});
  return taps;
}

bool PictureScaler::Axis::TargetsReading(int64_t from, int64_t to, int32_t& first, int32_t& last) const {
  const int32_t n = Size();
  if (n == 0 || from > to) return false;
  // Both the first and the last source index of a target index grow with it.
  int32_t lo = 0, hi = n;  // first target index whose last source is >= from
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (LastSource(mid) >= from) hi = mid; else lo = mid + 1;
  }
  first = lo;
  lo = 0, hi = n;  // first target index whose first source is > to
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (FirstSource(mid) > to) hi = mid; else lo = mid + 1;
  }
  last = lo - 1;
  return first <= last;
}

PictureScaler::PictureScaler(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return;
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  columns_.Build(sourceWidth, targetWidth);
  rows_.Build(sourceHeight, targetHeight);
}

PixelRect PictureScaler::TargetAreaOf(const PixelRect& sourceArea) const {
  const PixelRect s = Intersect(sourceArea, {0, 0, sourceWidth_, sourceHeight_});
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (s.Empty() || !columns_.TargetsReading(s.Left, s.Right() - 1, x0, x1) ||
      !rows_.TargetsReading(s.Top, s.Bottom() - 1, y0, y1))
    return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

PixelRect PictureScaler::SourceAreaOf(const PixelRect& targetArea) const {
  const PixelRect t = Intersect(targetArea, {0, 0, TargetWidth(), TargetHeight()});
  if (t.Empty()) return {};
  const int32_t x0 = columns_.FirstSource(t.Left), x1 = columns_.LastSource(t.Left + t.Width - 1);
  const int32_t y0 = rows_.FirstSource(t.Top), y1 = rows_.LastSource(t.Top + t.Height - 1);
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

void PictureScaler::Scale(const uint32_t* source, ptrdiff_t sourceStride, uint32_t* target, ptrdiff_t targetStride,
                          const PixelRect& targetArea) {
  if (source == nullptr) return;
  ScaleRows([source, sourceStride](int32_t r) { return source + static_cast<ptrdiff_t>(r) * sourceStride; }, target,
            targetStride, targetArea);
}

void PictureScaler::ScaleRows(const RowSource& rowAt, uint32_t* target, ptrdiff_t targetStride,
                              const PixelRect& targetArea) {
  const PixelRect t = Intersect(targetArea, {0, 0, TargetWidth(), TargetHeight()});
  if (t.Empty() || target == nullptr) return;
  // Down first: each target row blends its few source rows (over the columns the target area
  // reads) into one row; then across, that row gives the target row. Shrinking, the costlier
  // pass across then runs over the target's rows only, not the source's.
  const PixelRect read = SourceAreaOf(t);
  const size_t readWidth = static_cast<size_t>(read.Width);
  down_.resize(readWidth);

  for (int32_t y = t.Top; y < t.Top + t.Height; ++y) {
    const uint32_t b = rows_.Start[y], e = rows_.Start[y + 1];
    // `row` is indexed by source column.
    const uint32_t* row = nullptr;
    if (e - b == 1) {
      row = rowAt(rows_.Source[b]);
    } else {
      lines_.clear();
      for (uint32_t k = b; k < e; ++k) lines_.push_back({rowAt(rows_.Source[k]) + read.Left, rows_.Weight[k]});
      BlendLines(lines_, readWidth, down_.data());
      row = down_.data() - read.Left;
    }
    ScaleAcross(row, target + static_cast<ptrdiff_t>(y) * targetStride, t.Left, t.Left + t.Width);
  }
}

namespace {

template <int Width>
void AcrossBlocks(const uint32_t* row, const int32_t* first, const uint32_t* weight, uint32_t* out, int32_t x0,
                  int32_t x1) {
  for (int32_t x = x0; x < x1; ++x) {
    const uint32_t* p = row + first[x];
    const uint32_t* w = weight + static_cast<size_t>(x) * Width;
    uint32_t low = 0, high = 0;
    for (int k = 0; k < Width; ++k) {
      low += LowLanes(p[k]) * w[k];
      high += HighLanes(p[k]) * w[k];
    }
    out[x] = Pack(low, high);
  }
}

#if defined(__SSE2__)
// The same with every channel of two source pixels in the 16-bit lanes of one vector: a channel
// times its weight, summed over the block, stays below 65 536 (the weights sum to 256), so the
// lanes give the plain loop's sums exactly, and its rounding.
template <int Width>
void AcrossBlocksSse2(const uint32_t* row, const int32_t* first, const uint32_t* weight, uint32_t* out, int32_t x0,
                      int32_t x1) {
  static_assert(Width >= 2 && Width <= 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  // Two 32-bit weights to [w0 x4, w1 x4] in 16-bit lanes.
  const auto spread = [](__m128i two) {
    const __m128i doubled = _mm_unpacklo_epi32(two, two);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(doubled, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 2, 0, 0));
  };
  for (int32_t x = x0; x < x1; ++x) {
    const uint32_t* p = row + first[x];
    const uint32_t* w = weight + static_cast<size_t>(x) * Width;
    const __m128i pixels01 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    __m128i sum = _mm_mullo_epi16(pixels01, spread(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w))));
    if constexpr (Width == 3) {
      const __m128i pixel2 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p[2])), zero);
      sum = _mm_add_epi16(sum, _mm_mullo_epi16(pixel2, spread(_mm_cvtsi32_si128(static_cast<int>(w[2])))));
    } else if constexpr (Width == 4) {
      const __m128i pixels23 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2)), zero);
      sum = _mm_add_epi16(sum, _mm_mullo_epi16(pixels23, spread(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 2)))));
    }
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));  // the second pixel's lanes onto the first's
    sum = _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    out[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
  }
}
#endif

}  // namespace

void PictureScaler::ScaleAcross(const uint32_t* row, uint32_t* out, int32_t x0, int32_t x1) const {
  const int32_t* first = columns_.BlockFirst.data();
  const uint32_t* weight = columns_.BlockWeight.data();
  switch (columns_.BlockWidth) {
    case 1:
      for (int32_t x = x0; x < x1; ++x) out[x] = row[first[x]];
      return;
#if defined(__SSE2__)
    case 2: return AcrossBlocksSse2<2>(row, first, weight, out, x0, x1);
    case 3: return AcrossBlocksSse2<3>(row, first, weight, out, x0, x1);
    case 4: return AcrossBlocksSse2<4>(row, first, weight, out, x0, x1);
#else
    case 2: return AcrossBlocks<2>(row, first, weight, out, x0, x1);
    case 3: return AcrossBlocks<3>(row, first, weight, out, x0, x1);
    case 4: return AcrossBlocks<4>(row, first, weight, out, x0, x1);
#endif
    default: break;
  }
  const uint32_t* start = columns_.Start.data();
  const int32_t* source = columns_.Source.data();
  const uint32_t* tapWeight = columns_.Weight.data();
  for (int32_t x = x0; x < x1; ++x) {
    uint32_t low = 0, high = 0;
    for (uint32_t k = start[x]; k < start[x + 1]; ++k) {
      const uint32_t p = row[source[k]];
      low += LowLanes(p) * tapWeight[k];
      high += HighLanes(p) * tapWeight[k];
    }
    out[x] = Pack(low, high);
  }
}

void PictureScaler::BlendLines(const std::vector<Line>& lines, size_t width, uint32_t* out) {
  size_t x = 0;
#if defined(__SSE2__)
  // Four pixels at a time, every channel in a 16-bit lane.
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  for (; x + 4 <= width; x += 4) {
    __m128i lo = zero, hi = zero;
    for (const Line& line : lines) {
      const __m128i w = _mm_set1_epi16(static_cast<int16_t>(line.Weight));
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.Pixels + x));
      lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), w));
      hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), w));
    }
    lo = _mm_srli_epi16(_mm_add_epi16(lo, half), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, half), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < width; ++x) {
    uint32_t low = 0, high = 0;
    for (const Line& line : lines) {
      low += LowLanes(line.Pixels[x]) * line.Weight;
      high += HighLanes(line.Pixels[x]) * line.Weight;
    }
    out[x] = Pack(low, high);
  }
}

}  // namespace tavrin
