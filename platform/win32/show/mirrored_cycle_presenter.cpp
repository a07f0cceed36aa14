#include "platform/win32/show/mirrored_cycle_presenter.h"

#include <algorithm>

namespace tavrin::win32 {

MirroredCyclePresenter::MirroredCyclePresenter(std::unique_ptr<WinCyclePresenter> own, const CycleRun& run,
                                               MonitorMirrors& mirrors)
    : own_(std::move(own)), mirrors_(mirrors), layout_(mirrors.Layouts()), width_(run.Width), height_(run.Height),
      table_(*run.Table) {
  // The picture as it stands reaches the mirrors first (their bars black), before any window of
  // the card covers them.
  mirrors_.Flush(true);
  if (table_.size() <= 65536) {
    narrow_.resize(run.Offsets->size());
    std::transform(run.Offsets->begin(), run.Offsets->end(), narrow_.begin(),
                   [](int32_t o) { return static_cast<uint16_t>(o); });
  } else {
    wide_ = *run.Offsets;
  }
}

MirroredCyclePresenter::~MirroredCyclePresenter() {
  // The card's windows on the mirrors go with `own_`: their GDI windows get the last frame first.
  if (cardShowed_) {
    mirrors_.Drawn({0, 0, width_, height_});
    mirrors_.Flush(true);
  }
  // The show window holds the last frame again: the mirrors read it back from there.
  mirrors_.SetPictureSource(nullptr);
}

bool MirroredCyclePresenter::TakesFrame(int32_t frame) {
  // New monitors: their windows were made for the picture and follow it as on the CPU path.
  if (mirrors_.Layouts() != layout_) {
    layout_ = mirrors_.Layouts();
    own_->DropMirrors();
  }
  const bool taken = own_->TakesFrame(frame);
  if (!taken) mirrors_.SetPictureSource(nullptr);  // the frame goes onto the show window
  return taken;
}

bool MirroredCyclePresenter::Present(int32_t shift) {
  if (!own_->Present(shift)) {
    mirrors_.SetPictureSource(nullptr);
    return false;
  }
  shift_ = shift;
  mirrors_.SetPictureSource([this](const PixelRect& area, uint32_t* bits, int32_t stride) { Fill(area, bits, stride); });
  if (own_->MirrorsOnCard() > 0) {
    cardShowed_ = true;  // the card has drawn them this frame
  } else {
    mirrors_.Drawn({0, 0, width_, height_});
  }
  return true;
}

void MirroredCyclePresenter::Fill(const PixelRect& area, uint32_t* bits, int32_t stride) const {
  const PixelRect a = Intersect(area, {0, 0, width_, height_});
  const uint32_t* shifted = table_.data() + shift_;
  for (int32_t y = a.Top; y < a.Top + a.Height; ++y) {
    // The offsets are bottom-up: screen line y is their row height - 1 - y.
    const size_t row = static_cast<size_t>(height_ - 1 - y) * static_cast<size_t>(width_);
    uint32_t* out = bits + static_cast<size_t>(y) * static_cast<size_t>(stride);
    for (int32_t x = a.Left; x < a.Left + a.Width; ++x)
      out[x] = shifted[narrow_.empty() ? wide_[row + x] : narrow_[row + x]];
  }
}

}  // namespace tavrin::win32
