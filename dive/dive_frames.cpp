#include "dive/dive_frames.h"

#include <algorithm>
#include <cmath>

#include "image/colour_cycling.h"

namespace tavrin {

DiveFrameComposer::DiveFrameComposer(int32_t screenWidth, int32_t screenHeight)
    : width_(std::max(screenWidth, 0)), height_(std::max(screenHeight, 0)) {}

double DiveFrameComposer::BlendWeight(double fraction) {
  const double t = std::clamp((fraction - kDiveBlendFrom) / (1.0 - kDiveBlendFrom), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

void DiveFrameComposer::ScaleColoured(const DiveKey& key, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t shift,
                                      uint32_t* out, ptrdiff_t stride, int32_t tw, int32_t th,
                                      const ComputeContext& ctx) {
  const int32_t top = static_cast<int32_t>(key.Table.size()) - 1;
  const int32_t s = std::clamp(shift, 0, std::max(top - key.MaxOffset, 0));
  // Offsets from 0 to MaxOffset (as keys are made) stay inside the table with this shift: then
  // the lookup stage's entry, which reads without bounds; otherwise each index is clamped.
  const bool inside = key.MaxOffset + s <= top;
  const CycleLookupEntry& lookup = CycleLookupStage().For(ctx.Isa);
  PictureScaler scaler(w, h, tw, th);
  // Rows of one target row are consecutive, so a ring as deep as the most of them never drops a
  // row still needed.
  const size_t slots = static_cast<size_t>(std::max(scaler.MostRowsAtOnce(), 1));
  if (rows_.size() < slots * static_cast<size_t>(w)) rows_.resize(slots * static_cast<size_t>(w));  // grows only
  rowInSlot_.assign(slots, -1);
  const uint32_t* table = key.Table.data();
  scaler.ScaleRows(
      [&](int32_t r) -> const uint32_t* {
        const size_t slot = static_cast<size_t>(r) % slots;
        uint32_t* to = rows_.data() + slot * static_cast<size_t>(w);
        if (rowInSlot_[slot] != r) {
          const int32_t* from = key.Offsets.data() + static_cast<size_t>(y0 + r) * static_cast<size_t>(key.Width) + x0;
          if (inside) {
            lookup.Wide(from, table, s, to, 0, static_cast<size_t>(w));
          } else {
            for (int32_t x = 0; x < w; ++x) to[x] = table[std::clamp(from[x] + s, 0, top)];
          }
          rowInSlot_[slot] = r;
        }
        return to;
      },
      out, stride, {0, 0, tw, th});
}

void DiveFrameComposer::Compose(const DiveKey& key, const DiveKey* next, double fraction, int32_t shift,
                                uint32_t* out, ptrdiff_t stride, const ComputeContext& ctx) {
  if (width_ == 0 || height_ == 0 || key.Width <= 0 || key.Height <= 0 || key.Table.empty()) return;
  const double zoom = std::exp2(std::clamp(fraction, 0.0, 1.0));
  // The middle of the key the frame shows, never fewer pixels than the frame has.
  const auto crop = [](int32_t keySize, int32_t screen, double z) {
    return std::clamp(static_cast<int32_t>(std::lround(keySize / z)), std::min(screen, keySize), keySize);
  };
  const int32_t cw = crop(key.Width, width_, zoom), ch = crop(key.Height, height_, zoom);
  ScaleColoured(key, (key.Width - cw) / 2, (key.Height - ch) / 2, cw, ch, shift, out, stride, width_, height_, ctx);

  const double weight = BlendWeight(fraction);
  if (next == nullptr || weight <= 0 || next->Width <= 0 || next->Height <= 0 || next->Table.empty()) return;
  // The next key covers the frame's middle, zoom / kDiveKeyScale of it across.
  const int32_t rw = std::clamp(static_cast<int32_t>(std::lround(width_ * zoom / kDiveKeyScale)), 1, width_);
  const int32_t rh = std::clamp(static_cast<int32_t>(std::lround(height_ * zoom / kDiveKeyScale)), 1, height_);
  const int32_t rx = (width_ - rw) / 2, ry = (height_ - rh) / 2;
  if (blend_.size() < static_cast<size_t>(rw) * static_cast<size_t>(rh))
    blend_.resize(static_cast<size_t>(rw) * static_cast<size_t>(rh));  // grows only
  ScaleColoured(*next, 0, 0, next->Width, next->Height, shift, blend_.data(), rw, rw, rh, ctx);
  const uint32_t a = static_cast<uint32_t>(std::lround(weight * 256));
  for (int32_t y = 0; y < rh; ++y) {
    uint32_t* row = out + (ry + y) * stride + rx;
    const uint32_t* over = blend_.data() + static_cast<size_t>(y) * static_cast<size_t>(rw);
    for (int32_t x = 0; x < rw; ++x) {
      const uint32_t p = row[x], q = over[x];
      // Both channel pairs at once: red and blue, then green and the top byte.
      const uint32_t rb = ((p & 0x00FF00FFu) * (256 - a) + (q & 0x00FF00FFu) * a) >> 8;
      const uint32_t ga = (((p >> 8) & 0x00FF00FFu) * (256 - a) + ((q >> 8) & 0x00FF00FFu) * a) >> 8;
      row[x] = (rb & 0x00FF00FFu) | ((ga & 0x00FF00FFu) << 8);
    }
  }
}

DivePacer::DivePacer(double secondsPerHalving) : rate_(1.0 / std::max(secondsPerHalving, 1e-3)) {}

double DivePacer::Advance(double seconds, int32_t readyThrough) {
  if (!(seconds > 0)) return depth_;
  // The deepest depth the keys allow: the next key is needed from kDiveBlendFrom of the way on.
  const double limit = readyThrough < 0 ? 0.0 : readyThrough + kDiveBlendFrom;
  // Within half a halving of it the pace eases off in proportion, so the depth approaches the
  // limit ever more slowly rather than running into it.
  constexpr double kEaseHalvings = 0.5;
  const double allowed = std::clamp((limit - depth_) / kEaseHalvings, 0.0, 1.0);
  if (allowed < 1) {
    if (!held_) ++late_;
    held_ = true;
  } else {
    held_ = false;
  }
  // Slowing follows the limit at once (it is smooth in the depth); speeding up takes half a second.
  constexpr double kPickUpPerSecond = 2.0;
  speed_ = std::min(allowed, speed_ + kPickUpPerSecond * seconds);
  depth_ = std::min(depth_ + speed_ * rate_ * seconds, std::max(limit, depth_));
  return depth_;
}

double DiveSecondsPerHalving(int32_t pace) {
  // Outside 1..9 (an ini value no dialog wrote, 0 for "not given"): the default, as the
  // dialog shows it.
  const int32_t p = pace >= 1 && pace <= 9 ? pace : kDefaultDivePace;
  return 4.0 * std::exp2((kDefaultDivePace - p) / 2.0);
}

}  // namespace tavrin
