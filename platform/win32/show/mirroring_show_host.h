#pragma once
// The show's host on a desktop of several monitors: the Windows host for the show window, telling
// the other monitors' windows (MonitorMirrors) what it drew, so they follow the picture.
#include <windows.h>

#include "platform/win32/show/mirrored_cycle_presenter.h"
#include "platform/win32/show/monitor_mirrors.h"
#include "platform/win32/show/win_show_host.h"

namespace tavrin::win32 {

class MirroringShowHost : public WinShowHost {
 public:
  // `mirrors` must outlive the host.
  MirroringShowHost(HWND window, MonitorMirrors& mirrors) : WinShowHost(window), mirrors_(mirrors) {}

  void CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) override {
    WinShowHost::CopyToWindow(id, x, y, width, height);
    mirrors_.Drawn({x, y, width, height});
  }
  void CopyWithinWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX, int32_t toY) override {
    WinShowHost::CopyWithinWindow(x, y, width, height, toX, toY);
    mirrors_.Drawn({toX, toY, width, height});
  }
  // Before anything that may keep the picture still for long, everything drawn goes across.
  void RunComputation(const std::function<void(const std::atomic<bool>& cancel)>& work) override {
    mirrors_.Flush(true);
    WinShowHost::RunComputation(work);
  }
  void ShowMessage(const std::string& text, MessageIcon icon) override {
    mirrors_.RunModal([&] { WinShowHost::ShowMessage(text, icon); });
  }
  void SleepUntilMs(double when) override {
    mirrors_.Flush(false);
    WinShowHost::SleepUntilMs(when);
  }
  // Frames the graphics card shows reach the other monitors on the card too where it can, else
  // through the run's own numbers.
  std::unique_ptr<CyclePresenter> StartCycling(const CycleRun& run) override {
    if (mirrors_.Count() == 0) return WinShowHost::StartCycling(run);
    return std::make_unique<MirroredCyclePresenter>(
        StartCyclingWith(run, [this, width = run.Width, height = run.Height] { return mirrors_.CardMirrors(width, height); }),
        run, mirrors_);
  }
  // The show window first (it takes the focus), then the other monitors, beneath it.
  void ShowSaverWindow() override {
    WinShowHost::ShowSaverWindow();
    mirrors_.Show();
  }

 private:
  MonitorMirrors& mirrors_;
};

}  // namespace tavrin::win32
