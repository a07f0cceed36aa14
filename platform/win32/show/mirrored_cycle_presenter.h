#pragma once
// Cycling frames shown by a presenter of the host's own (the graphics card) never reach the show
// window's pixels, which is where the other monitors' windows read the picture from. Where the card
// shows the frames on the other monitors too (in windows of its own over their pictures, at the
// full rate), their GDI windows are left alone until the run ends, then get the last frame before
// the card's windows go. Otherwise this wrapper keeps the run's offsets and colour table and, while
// the presenter shows the frames, hands the mirrors the current frame's pixels, worked out for just
// the part they refresh, at their own paced rate (MonitorMirrors::SetPictureSource).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/show/cycle_presenting.h"
#include "platform/win32/show/monitor_mirrors.h"
#include "show/show_host.h"

namespace tavrin::win32 {

class MirroredCyclePresenter : public CyclePresenter {
 public:
  // `mirrors` must outlive the presenter.
  MirroredCyclePresenter(std::unique_ptr<WinCyclePresenter> own, const CycleRun& run, MonitorMirrors& mirrors);
  ~MirroredCyclePresenter() override;
  bool TakesFrame(int32_t frame) override;
  bool Present(int32_t shift) override;

 private:
  void Fill(const PixelRect& area, uint32_t* bits, int32_t stride) const;

  std::unique_ptr<WinCyclePresenter> own_;
  MonitorMirrors& mirrors_;
  unsigned long layout_;     // the mirrors' layout the card's windows were made for
  bool cardShowed_ = false;  // the card has shown frames on the mirrors
  int32_t width_, height_;
  std::vector<uint16_t> narrow_;  // the offsets, 16 bits whenever the table allows
  std::vector<int32_t> wide_;
  std::vector<uint32_t> table_;
  int32_t shift_ = 0;
};

}  // namespace tavrin::win32
