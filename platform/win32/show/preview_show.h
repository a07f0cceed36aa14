#pragma once
// The live preview: the show running inside the preview window (Tavrin_R) at the window's own
// size, with the user's settings but without music, screen capture, cursor changes, system
// parameters, password or message boxes, and cheaply: cycling at kPreviewFramesPerSecond (half
// that under battery saver; nothing while the display is off or the session disconnected), the
// bands computed at low priority on one processor, and a CpuBudget that keeps the process's
// average to kPreviewShare of one processor. It takes no input and never takes the focus, and it
// ends the process as soon as the window or its parent is gone.
#include <windows.h>

#include <cstdint>
#include <functional>

#include "platform/win32/gdi_raii.h"
#include "platform/win32/modes.h"
#include "platform/win32/show/win_show_host.h"
#include "display/cpu_budget.h"
#include "display/monitor_layout.h"

namespace tavrin::win32 {

inline constexpr double kPreviewFramesPerSecond = 12.0;
inline constexpr double kPreviewShare = 0.03;      // of one processor, on average
inline constexpr double kPreviewBurstMs = 30.0;    // CPU time that may run before the governor waits
inline constexpr double kPreviewCheckMs = 50.0;    // how often the governor and the parent watch look

// Draws the show into a picture of its own (so the window can be repainted at any time) and puts
// that onto the preview window.
class PreviewShowHost : public WinShowHost {
 public:
  // `window` is the preview window, `parent` the window it lives in; `holdStillMs` is how long a
  // picture stays when colour cycling has no frames to draw (where the show would ask the user).
  PreviewShowHost(HWND window, HWND parent, int32_t width, int32_t height, double holdStillMs);

  int32_t ScreenWidth() override { return width_; }
  int32_t ScreenHeight() override { return height_; }
  int32_t ClientWidth() override { return width_; }
  int32_t ClientHeight() override { return height_; }

  void CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void CopyWithinWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX, int32_t toY) override;

  void PumpMessages() override;
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  bool InputPending() override { return false; }
  void ShowSaverWindow() override {}
  void SleepUntilMs(double when) override;
  double CycleFramesPerSecond() override { return kPreviewFramesPerSecond; }
  // The preview's frames go into its own picture: always the CPU path.
  std::unique_ptr<CyclePresenter> StartCycling(const CycleRun&) override { return nullptr; }
  void RunComputation(const std::function<void(const std::atomic<bool>& cancel)>& work) override;
  // No music in a preview, so no music timers either.
  void SetTimerEnabled(int, bool) override {}

  // WM_PAINT of the preview window.
  void Paint(HDC dc, const RECT& area);

 private:
  // Puts the part of the picture changed since the last time onto the window.
  void Present();
  // Handles messages and watches the parent until `when`, without spinning.
  void WaitUntil(double when);
  // Every kPreviewCheckMs: ends the program when the window or its parent is gone, and waits
  // while the process has used more than its share.
  void Check();
  void Dispatch();

  HWND parent_;
  int32_t width_;
  int32_t height_;
  double holdStillMs_;
  MemoryDib canvas_;
  PixelRect dirty_;
  double lastCheckMs_ = -1e300;
  CpuBudget budget_{kPreviewShare, kPreviewBurstMs};
  bool checking_ = false;
};

// Runs the live preview in the preview window (StartPreviewWindow made it, a child of `parent`),
// with `ctx.settings` (Explore keeps no view). In selection modes 0 to 3 it never returns: the process ends when the
// window goes. With any other selection mode there is no scene to show: the window keeps its
// still picture and this returns.
void RunPreviewShow(StartupState& ctx, HWND preview, HWND parent);

}  // namespace tavrin::win32
