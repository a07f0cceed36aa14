#pragma once
// Colour cycling's frames: each pixel's palette offset from its folded Iter value, the colour
// table, the walk of shifts, and one frame as a lookup. The show draws them (show/scene_transitions.h).
#include <cstdint>
#include <vector>

#include "formula/engine.h"
#include "image/colouring.h"
#include "image/pixel_grid.h"

namespace tavrin {

// The per-pixel palette offsets of one cycling run, in the row order of a bottom-up DIB: value
// W * r + x belongs to screen pixel (x, H - 1 - r). Built from the grid's screen-wide Iter values.
struct CycleOffsets {
  std::vector<int32_t> Offsets;
  int32_t MaxOffset = 0;
  int32_t MinOffset = 0;  // below 0 only for values the colouring never leaves (negative Iter)
};
// Rounds half to even; a NaN gives offset 0 and takes no part in the largest/smallest value.
// A finite value whose offset does not fit 32 bits fails with an Overflow error.
CycleOffsets ComputeCycleOffsets(const PixelGrid& grid, const ScreenSize& screen, bool cycleFromMinimum);
// The same into `into`, whose storage is kept: a run after the first at the same screen size
// touches no fresh memory.
void ComputeCycleOffsets(const PixelGrid& grid, const ScreenSize& screen, bool cycleFromMinimum, CycleOffsets& into);

// ColourTable: one 32-bit pixel per palette entry, blue in the lowest byte, then green, then red.
std::vector<uint32_t> MakeColourTable(const std::vector<PaletteEntry>& palette);

// The shift of every frame of a run: 0, 1, ..., numShifts, numShifts - 1, ..., 1, 0, 1, ...
// One step of that walk (the frame loop's first and last statements).
struct ShiftWalk {
  int32_t NumShifts;
  int32_t Shift = 0;
  int32_t Delta = 1;
  // The shift of the frame about to be drawn.
  int32_t Current() {
    if (Shift >= NumShifts) {
      Shift = NumShifts;
      Delta = -1;
    } else if (Shift < 1) {
      Shift = 0;
      Delta = 1;
    }
    return Shift;
  }
  void Advance() { Shift += Delta; }
};

// One frame: framePixels[i] = table[offsets[i] + shift] for every pixel.
void DrawCycleFrame(const std::vector<int32_t>& offsets, const std::vector<uint32_t>& table, int32_t shift,
                    std::vector<uint32_t>& framePixels);

// The frame loop's form of the offsets: 16 bits a pixel whenever the colour table has at most
// 65 536 entries (then every offset plus shift indexes it in 16 bits), else 32 bits. Half the
// memory to read per frame, and the lookup runs the entry of the context's instruction set
// (CycleLookupStage: gathers with AVX-512 or AVX2 on 64-bit x86, plain loads below AVX2 and
// elsewhere). Made once per cycling run.
class CycleLookup {
 public:
  // offsets.MinOffset must not be below 0 and offsets.MaxOffset must be below tableSize.
  CycleLookup() = default;
  CycleLookup(const CycleOffsets& offsets, size_t tableSize);
  // The lookup of other offsets, in the storage this one has (kept from run to run).
  void Reset(const CycleOffsets& offsets, size_t tableSize);
  size_t Pixels() const { return pixels_; }
  // out[i] = table[offset[i] + shift] for i in begin..end - 1, with the entry of ctx.Isa (which
  // must be a set this machine runs). The table must be the one of tableSize entries and offset +
  // shift must stay inside it (shift 0..tableSize - 1 - MaxOffset).
  void Draw(const ComputeContext& ctx, const uint32_t* table, int32_t shift, uint32_t* out, size_t begin,
            size_t end) const;

 private:
  size_t pixels_ = 0;
  std::vector<uint16_t> narrow_;
  std::vector<int32_t> wide_;
};

// What colour cycling makes for a screen, kept from one run to the next (RenderParams holds one,
// made anew with the grid for a new screen size), so that a scene's cycling writes into memory
// that is already there rather than into fresh pages.
struct CycleBuffers {
  CycleOffsets Offsets;
  CycleLookup Lookup;
  std::vector<uint32_t> FramePixels;  // a frame, for a host whose surface takes frames across
};

// The lookup's entries: out[i] = table[off[i] + shift] for i in begin..end - 1, for the 16-bit
// and the 32-bit form of the offsets.
struct CycleLookupEntry {
  void (*Narrow)(const uint16_t* off, const uint32_t* table, int32_t shift, uint32_t* out, size_t begin, size_t end);
  void (*Wide)(const int32_t* off, const uint32_t* table, int32_t shift, uint32_t* out, size_t begin, size_t end);
  bool operator==(const CycleLookupEntry&) const = default;
};
const StageTable<CycleLookupEntry>& CycleLookupStage();

// Frame k (0 first) of the colour cycling of the picture in `grid`, as the show puts it on the
// window: top-down pixels, blue in the lowest byte. False when the palette leaves no room to shift
// (the show then says so and draws no frame). An offset that does not fit 32 bits fails
// with an Overflow error.
bool CycleFrameTopDown(const PixelGrid& grid, const ScreenSize& screen, const ColourSettings& colours, int32_t k,
                       std::vector<uint32_t>& pixels);

}  // namespace tavrin
