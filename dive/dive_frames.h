#pragma once
// A dive's frames from its key pictures. Key i shows the plane's width at i halvings below the
// start (the screen's width at that depth) with kDiveKeyScale times the screen's pixels across,
// so a frame between key i and key i + 1 is always a downscale of key i's middle part, and near
// key i + 1 the middle of the frame blends into key i + 1 (itself scaled down), reaching it
// exactly when the depth does.
//
// Keys keep each pixel's palette offset, as colour cycling does (image/colour_cycling.h), and a
// frame looks its colours up with the cycling shift of the moment before scaling: one lookup per
// key pixel read, cheaper than colouring a key anew for every shift, and the palette runs through
// the dive as it does through a still scene.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/picture_scaler.h"
#include "formula/compute_context.h"

namespace tavrin {

inline constexpr int32_t kDiveKeyScale = 2;  // a key halving apart, twice the screen across

struct DiveKey {
  int32_t Width = 0, Height = 0;
  int32_t Index = 0;                // halvings below the start
  std::vector<int32_t> Offsets;     // palette offsets 0..MaxOffset, rows top-down
  std::vector<uint32_t> Table;      // the colour table, blue in the lowest byte
  int32_t MaxOffset = 0;            // the largest offset
};

// The part of a frame after which it blends into the next key: the last fifth of the halving.
inline constexpr double kDiveBlendFrom = 0.8;

class DiveFrameComposer {
 public:
  DiveFrameComposer(int32_t screenWidth, int32_t screenHeight);

  // The frame `fraction` (0 <= fraction < 1) of the way from `key` to `next` (the next key, or
  // null when it is not there yet: no blend), colours shifted by `shift` through each key's table
  // (clamped to what the table holds past its largest offset). `out` points at the frame's first
  // row, `stride` pixels apart (negative for a bottom-up frame). The colour lookups run the entry
  // of ctx.Isa of colour cycling's lookup stage (every entry gives the same frame).
  void Compose(const DiveKey& key, const DiveKey* next, double fraction, int32_t shift, uint32_t* out,
               ptrdiff_t stride, const ComputeContext& ctx);

  // The blend weight of the next key at `fraction`: 0 before kDiveBlendFrom, rising smoothly to 1.
  static double BlendWeight(double fraction);

 private:
  // The part [x0, x0 + w) x [y0, y0 + h) of `key`, coloured with `shift`, scaled to tw x th at
  // `out` (`stride` pixels a row). The key's rows are coloured as the scaler asks for them, into a
  // few rows kept here: a key is up to four times the screen, too large to colour whole and read
  // back for every frame.
  void ScaleColoured(const DiveKey& key, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t shift, uint32_t* out,
                     ptrdiff_t stride, int32_t tw, int32_t th, const ComputeContext& ctx);

  int32_t width_, height_;
  std::vector<uint32_t> rows_;       // coloured key rows, a ring
  std::vector<int32_t> rowInSlot_;   // which key row each slot of the ring holds
  std::vector<uint32_t> blend_;
};

// The dive's depth over time: halvings grow at the set pace while the keys they need are there;
// when the next key is late the pace eases off smoothly towards the last depth the keys allow
// (never a stop while frames come, never a jump), and picks up again the same way.
class DivePacer {
 public:
  explicit DivePacer(double secondsPerHalving);

  // Advances by `seconds` of the show's clock; `readyThrough` is the deepest key that is there
  // (keys 0..readyThrough). Returns the depth in halvings.
  double Advance(double seconds, int32_t readyThrough);
  double Depth() const { return depth_; }
  // How often the pace had to ease off for a late key.
  int32_t LateKeys() const { return late_; }
  // The share of the set pace the last step ran at (1: full pace).
  double Speed() const { return speed_; }

 private:
  double rate_;  // halvings a second
  double depth_ = 0;
  double speed_ = 1;
  bool held_ = false;
  int32_t late_ = 0;
};

// Seconds per halving for a pace setting 1 (slow) .. 9 (fast); 5 (the default) halves every 4 s,
// and so does any value outside 1..9.
double DiveSecondsPerHalving(int32_t pace);
inline constexpr int32_t kDefaultDivePace = 5;

}  // namespace tavrin
