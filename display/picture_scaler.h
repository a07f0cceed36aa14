#pragma once
// Scales a 32-bit picture (rows top-down, one uint32_t per pixel, every byte a channel) to another
// size with good filtering: shrinking, each target pixel is the average of the source area it
// covers (partly covered pixels count by their share); enlarging, it is the bilinear blend of the
// four source pixels around its centre. Equal sizes copy.
//
// The weights are worked out once per pair of sizes, per column and per row (in 256ths, summing to
// exactly 256), so a part of the target can be redone alone: a changed part of the source costs
// only the target pixels that depend on it. The show's other monitors follow its picture this way.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "display/monitor_layout.h"

namespace tavrin {

class PictureScaler {
 public:
  PictureScaler() = default;
  // A size that is not positive makes a scaler with nothing to do.
  PictureScaler(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight);

  int32_t TargetWidth() const { return columns_.Size(); }
  int32_t TargetHeight() const { return rows_.Size(); }

  // The part of the target whose pixels depend on `sourceArea` (empty when none do).
  PixelRect TargetAreaOf(const PixelRect& sourceArea) const;
  // The part of the source that the pixels of `targetArea` are made from (empty when the target
  // area lies outside the target).
  PixelRect SourceAreaOf(const PixelRect& targetArea) const;

  // Recomputes the target pixels of `targetArea` (cut to the target). `source` and `target` point
  // at pixel (0, 0) of the whole source and target; strides are in pixels. Only the source pixels
  // of SourceAreaOf(targetArea) are read.
  void Scale(const uint32_t* source, ptrdiff_t sourceStride, uint32_t* target, ptrdiff_t targetStride,
             const PixelRect& targetArea);
  // The same, with each source row given by `rowAt(sourceRow)`: a pointer to that row's pixel 0
  // (by source column), asked for in ascending order. The rows of one target row are asked for
  // together and must stay valid until the next target row's first ask, so a source made on
  // demand need keep no more than MostRowsAtOnce() rows.
  using RowSource = std::function<const uint32_t*(int32_t sourceRow)>;
  void ScaleRows(const RowSource& rowAt, uint32_t* target, ptrdiff_t targetStride, const PixelRect& targetArea);
  int32_t MostRowsAtOnce() const { return rows_.BlockWidth; }

  // The weights of one target column (or row): which source columns it reads, each with its
  // weight in 256ths. For tests and for the curious.
  struct Tap {
    int32_t Source;
    uint32_t Weight;
  };
  std::vector<Tap> ColumnTaps(int32_t column) const { return columns_.TapsOf(column); }
  std::vector<Tap> RowTaps(int32_t row) const { return rows_.TapsOf(row); }

  // The same taps as blocks of Width neighbours per target index: index i reads Width source
  // indices from First[i] on (all inside the source), weighing them Weight[i * Width + k] (0 for
  // those it does not read). Weighing every block's pixels gives Scale's pixels, for a scaler
  // elsewhere (the graphics card) that should give the same.
  struct TapBlocks {
    int32_t Width = 0;
    std::vector<int32_t> First;
    std::vector<uint32_t> Weight;
  };
  TapBlocks ColumnBlocks() const { return {columns_.BlockWidth, columns_.BlockFirst, columns_.BlockWeight}; }
  TapBlocks RowBlocks() const { return {rows_.BlockWidth, rows_.BlockFirst, rows_.BlockWeight}; }

 private:
  // The taps of every target index along one axis.
  struct Axis {
    std::vector<uint32_t> Start;   // target index i reads taps Start[i] .. Start[i + 1] - 1
    std::vector<int32_t> Source;   // ascending within one target index
    std::vector<uint32_t> Weight;  // 256ths, never 0, summing to 256 per target index
    // The same taps as a block of Width neighbours per target index, for a loop without
    // branches: index i reads Block Width pixels from BlockFirst[i] (kept inside the source),
    // weighing them BlockWeight[i * BlockWidth + k] (0 for those it does not read).
    int32_t BlockWidth = 0;
    std::vector<int32_t> BlockFirst;
    std::vector<uint32_t> BlockWeight;

    void Build(int32_t sourceSize, int32_t targetSize);
    int32_t Size() const { return Start.empty() ? 0 : static_cast<int32_t>(Start.size()) - 1; }
    int32_t FirstSource(int32_t i) const { return Source[Start[i]]; }
    int32_t LastSource(int32_t i) const { return Source[Start[i + 1] - 1]; }
    std::vector<Tap> TapsOf(int32_t i) const;
    // Target indices [first, last] reading any source index in [from, to]; false when none.
    bool TargetsReading(int64_t from, int64_t to, int32_t& first, int32_t& last) const;
  };

  // One source row's part read by a target row, with its weight.
  struct Line {
    const uint32_t* Pixels;
    uint32_t Weight;
  };
  // out[x] = the weighted sum of lines[k].Pixels[x], for x < width.
  static void BlendLines(const std::vector<Line>& lines, size_t width, uint32_t* out);
  // out[x] for target columns x0 <= x < x1 from `row`, indexed by source column.
  void ScaleAcross(const uint32_t* row, uint32_t* out, int32_t x0, int32_t x1) const;

  int32_t sourceWidth_ = 0;
  int32_t sourceHeight_ = 0;
  Axis columns_;
  Axis rows_;
  // Workspace of Scale: the source rows of one target row blended into one.
  std::vector<uint32_t> down_;
  std::vector<Line> lines_;
};

}  // namespace tavrin
