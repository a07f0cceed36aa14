#pragma once
// The per-pixel results of the image pipeline.
//
// A full PixelRecord costs 64 bytes; only Iter outlives a band (colour cycling reads it for the
// whole screen). So the grid keeps Iter for every screen pixel, and full records only for the
// lines of the band being computed (the "band window"). The band renderer moves the window to the
// band it computes; the filters and the colouring then work on the records of that window, and the
// colouring's fold writes the final Iter both into the record and into the screen-wide values.
#include <cstddef>
#include <cstdint>
#include "common/zeroed_array.h"
#include "formula/engine.h"
#include "formula/pixel_record.h"

namespace tavrin {

class PixelGrid {
 public:
  // Zero-filled: `height` x `width` Iter values and full records for `bandRows` lines. The zeros
  // cost nothing until the pipeline writes over them (ZeroedArray).
  void Allocate(int32_t width, int32_t height, int32_t bandRows);
  void Free();
  bool Allocated() const { return width_ > 0 && height_ > 0 && !iter_.empty(); }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t BandRows() const { return bandRows_; }
  int32_t WindowFirst() const { return windowFirst_; }

  // Full records are held for lines [WindowFirst(), WindowFirst() + BandRows()).
  void SetWindow(int32_t firstLine) { windowFirst_ = firstLine; }
  bool InWindow(int32_t line) const { return line >= windowFirst_ && line < windowFirst_ + bandRows_; }

  PixelRecord& Rec(int32_t line, int32_t col) {
    return records_[static_cast<size_t>(line - windowFirst_) * static_cast<size_t>(width_) + static_cast<size_t>(col)];
  }
  const PixelRecord& Rec(int32_t line, int32_t col) const {
    return records_[static_cast<size_t>(line - windowFirst_) * static_cast<size_t>(width_) + static_cast<size_t>(col)];
  }
  PixelRecord* RecordRow(int32_t line) { return &Rec(line, 0); }
  const PixelRecord* RecordRow(int32_t line) const { return &Rec(line, 0); }
  // The window's storage as a band of records for the engine (row 0 holds line WindowFirst()).
  RecordBand WindowRecords() { return RecordBand{records_.data(), width_, bandRows_}; }

  // Screen-wide Iter values, row-major, top line first.
  double& Iter(int32_t line, int32_t col) {
    return iter_[static_cast<size_t>(line) * static_cast<size_t>(width_) + static_cast<size_t>(col)];
  }
  double Iter(int32_t line, int32_t col) const {
    return iter_[static_cast<size_t>(line) * static_cast<size_t>(width_) + static_cast<size_t>(col)];
  }
  double* IterRow(int32_t line) { return iter_.data() + static_cast<size_t>(line) * static_cast<size_t>(width_); }
  const double* IterRow(int32_t line) const {
    return iter_.data() + static_cast<size_t>(line) * static_cast<size_t>(width_);
  }
  const ZeroedArray<double>& IterValues() const { return iter_; }
  ZeroedArray<double>& IterValues() { return iter_; }

  // Bytes held for the life of the show.
  size_t LongLivedBytes() const { return iter_.size() * sizeof(double); }
  size_t BandBytes() const { return records_.size() * sizeof(PixelRecord); }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bandRows_ = 0;
  int32_t windowFirst_ = 0;
  ZeroedArray<double> iter_;
  ZeroedArray<PixelRecord> records_;
};

}  // namespace tavrin
