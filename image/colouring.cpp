#include "image/colouring.h"

#include <cmath>

#include "common/errors.h"
#include "common/numeric.h"
#include "common/parallel.h"

namespace tavrin {

namespace {

// The fold against one palette: M and the integer divisor are taken once, not per pixel.
class Folder {
 public:
  explicit Folder(float M)
      : M_(M), divisorFits_(M >= -2147483648.0f && M < 2147483648.0f), divisor_(divisorFits_ ? ToInt32(M) : 0) {}

  double operator()(double iter) const {
    float v = ToSingle(iter);
    // Not a number has no place in the palette: it takes entry 0, like the values too large to fold.
    if (std::isnan(v)) return 0.0;
    double folded = iter;
    if (iter < 0) {
      v = -v;
      folded = v;
    }
    if (v > M_) {
      if (v < kFoldLimit) {  // infinity (and anything that became infinite in single) fails this
        // v is not negative and below 2^31 here, so cutting off its fraction is its floor.
        const int32_t whole = static_cast<int32_t>(v);
        const float f = v - static_cast<float>(whole);
        if (!divisorFits_) ToInt32(M_);  // raises the overflow
        if (divisor_ == 0) Raise(ErrorKind::DivisionByZero, "division by zero (palette of one entry)");
        const int32_t remainder = whole % divisor_;
        // remainder < M and f < 1: the sum and the difference are exact in double.
        folded = static_cast<double>(M_) - (static_cast<double>(remainder) + static_cast<double>(f));
      } else {
        folded = 0.0;
      }
    }
    return folded;
  }

 private:
  float M_;
  bool divisorFits_;
  int32_t divisor_;
};

void RequireColourable(const ColourSettings& colours, const PixelGrid& grid, int32_t width, const DibImage& dib,
                       int32_t firstLine, int32_t lastLine) {
  if (colours.Palette.empty()) Raise(ErrorKind::Subscript, "no palette to colour with");
  if (!grid.Allocated() || !grid.InWindow(firstLine) || !grid.InWindow(lastLine) || width > grid.Width() ||
      lastLine >= grid.Height()) {
    Raise(ErrorKind::Subscript, "colour lines outside the grid's band window");
  }
  const int64_t lines = static_cast<int64_t>(lastLine) - firstLine + 1;
  if (lines > static_cast<int64_t>(dib.RowOffset.size()) || width > static_cast<int64_t>(dib.ColumnOffset.size()) ||
      dib.Bits.size() < static_cast<size_t>(dib.Width) * static_cast<size_t>(dib.Height) * 4u || dib.Width < width ||
      dib.Height < lines) {
    Raise(ErrorKind::Subscript, "band image too small for the band");
  }
}

inline uint8_t LowByte(int32_t v) { return static_cast<uint8_t>(v & 0xFF); }

// The floor of a single, as a single; whole numbers below 2^31 the quick way.
inline float FloorSingle(float v) {
  if (v >= 0.0f && v < 2147483648.0f) return static_cast<float>(static_cast<int32_t>(v));
  return static_cast<float>(Floor(v));
}

// The fold of lines firstLine..lastLine against the palette's highest index.
void FoldLines(const ColourSettings& colours, PixelGrid& grid, int32_t width, int32_t firstLine, int32_t lastLine) {
  const Folder fold(static_cast<float>(static_cast<int32_t>(colours.Palette.size()) - 1));
  for (int32_t y = firstLine; y <= lastLine; ++y) {
    PixelRecord* row = grid.RecordRow(y);
    double* screen = grid.IterRow(y);
    for (int32_t x = 0; x < width; ++x) {
      const double folded = fold(row[x].Iter);
      row[x].Iter = folded;
      screen[x] = folded;
    }
  }
}

// After the fold every value lies in 0..M; the range tests only keep a value the fold could not
// place from indexing outside the palette (it takes entry 0).
void PaintLine(const ColourSettings& colours, const PixelGrid& grid, int32_t width, DibImage& bandImage,
               int32_t firstLine, int32_t y) {
  const PaletteEntry* palette = colours.Palette.data();
  const int32_t top = static_cast<int32_t>(colours.Palette.size()) - 1;
  // The folded values, read from the screen-wide copy the fold wrote: 8 bytes a pixel rather than
  // a whole record each.
  const double* iter = grid.IterRow(y);
  uint8_t* line = bandImage.Bits.data() + bandImage.RowOffset[static_cast<size_t>(y - firstLine)];
  const int32_t* columnOffset = bandImage.ColumnOffset.data();
  if (!colours.InterpolatePalette) {
    // floor(v) lies in 0..top exactly when v >= 0 and v < top + 1; there it is v cut to a whole.
    const double end = static_cast<double>(top) + 1.0;
    for (int32_t x = 0; x < width; ++x) {
      const double v = iter[x];
      const PaletteEntry& e = (v >= 0.0 && v < end) ? palette[static_cast<int32_t>(v)] : palette[0];
      uint8_t* px = line + columnOffset[x];
      px[0] = LowByte(e.Blue);
      px[1] = LowByte(e.Green);
      px[2] = LowByte(e.Red);
    }
  } else {
    const float topSingle = static_cast<float>(top);
    for (int32_t x = 0; x < width; ++x) {
      const float v = ToSingle(iter[x]);
      const float i = FloorSingle(v);
      float f = v - i;
      int32_t index = 0;
      if (i >= 0.0f && i <= topSingle) {
        index = static_cast<int32_t>(i);
      } else {
        f = 0.0f;
      }
      const PaletteEntry& lower = palette[index];
      const PaletteEntry& upper = (f > 0.0f && index < top) ? palette[index + 1] : lower;
      const double t = f;
      uint8_t* px = line + columnOffset[x];
      px[0] = LowByte(ToInt32((static_cast<double>(upper.Blue) - lower.Blue) * t + lower.Blue));
      px[1] = LowByte(ToInt32((static_cast<double>(upper.Green) - lower.Green) * t + lower.Green));
      px[2] = LowByte(ToInt32((static_cast<double>(upper.Red) - lower.Red) * t + lower.Red));
    }
  }
}

void PaintLines(const ColourSettings& colours, const PixelGrid& grid, int32_t width, DibImage& bandImage,
                int32_t bandFirstLine, int32_t firstLine, int32_t lastLine) {
  for (int32_t y = firstLine; y <= lastLine; ++y) PaintLine(colours, grid, width, bandImage, bandFirstLine, y);
}

constexpr StageTable<ColouringEntry> kColouringStage{{&FoldLines, &PaintLines}};

}  // namespace

const StageTable<ColouringEntry>& ColouringStage() { return kColouringStage; }

void ColourLines(const ColourSettings& colours, PixelGrid& grid, int32_t width, DibImage& bandImage,
                 int32_t firstLine, int32_t lastLine, const ComputeContext& ctx) {
  if (firstLine > lastLine || width <= 0) return;  // no pixels
  RequireColourable(colours, grid, width, bandImage, firstLine, lastLine);
  const ColouringEntry& entry = ColouringStage().For(ctx.Isa);
  const int threads = ctx.ResolvedThreads();
  const std::atomic<bool>& cancel = ctx.CancelFlag();
  // Fold pass over the whole band first.
  ForEachLine(firstLine, lastLine, threads, cancel, [&](int32_t y) { entry.Fold(colours, grid, width, y, y); });
  if (cancel.load()) return;
  ForEachLine(firstLine, lastLine, threads, cancel,
              [&](int32_t y) { entry.Paint(colours, grid, width, bandImage, firstLine, y, y); });
}

}  // namespace tavrin
