#pragma once
// The show on the monitors besides the primary: one borderless, topmost window per monitor,
// showing the show window's picture scaled to fit with the aspect kept and centred
// (display/monitor_layout.h places it, display/picture_scaler.h filters it). Until the show's picture
// reaches a monitor, its window shows the monitor's own part of the desktop as captured before
// the show appeared (as the show window shows the primary's part); from then on the parts around
// the picture are black. Keys and mouse buttons on these windows count as input on the show;
// moving the mouse does nothing; closing one ends the show.
//
// How the pictures follow the show: the host reports every area it draws on the show window
// (Drawn); the pending area is read back from the show window, scaled and copied onto the mirrors
// when Flush finds it due. Refreshes are paced so that they take a small share of the processor
// (kMirrorShare of the time), at most one per kMirrorMinIntervalMs; a forced flush (before a long
// computation or a message box) brings everything pending across at once.
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/win32/gdi_raii.h"
#include "platform/win32/show/gpu_presenter.h"
#include "display/monitor_layout.h"
#include "display/picture_scaler.h"
#include "show/show_host.h"
#include "startup/startup.h"

namespace tavrin::win32 {

inline constexpr const char* kMirrorWindowClass = "Tavrin_M";
inline constexpr double kMirrorMinIntervalMs = 1000.0 / 30.0;
inline constexpr double kMirrorShare = 0.04;

// The monitors as the system gives them now, in physical pixels (the process is per-monitor DPI
// aware). Empty when they cannot be enumerated.
std::vector<Monitor> ReadMonitors();

class MonitorMirrors {
 public:
  // `showWindow` is the show window, covering (0, 0, showWidth, showHeight): its client area is
  // the picture that the mirrors copy.
  MonitorMirrors(HINSTANCE instance, HWND showWindow, int32_t showWidth, int32_t showHeight);
  ~MonitorMirrors();
  MonitorMirrors(const MonitorMirrors&) = delete;
  MonitorMirrors& operator=(const MonitorMirrors&) = delete;

  // Makes the windows (hidden) for the monitors as they are now, each holding its part of the
  // desktop as it is now.
  void Create() { Place(LayoutShow(ReadMonitors(), showWidth_, showHeight_).Mirrors); }
  // Follows a new layout (after a display change): the show window's new size, and windows for the
  // monitors as they are now, made anew where anything changed; shown at once when the mirrors are
  // showing already, with the whole picture.
  void Follow(const ShowLayout& layout);
  // Shows every window, beneath the show window, without taking the focus from it.
  void Show();

  // Where the mirrors' keys, buttons and closes go (nothing is delivered while it is null).
  void SetEvents(ShowEvents* events) { events_ = events; }

  // While a dialog of the show is up (a message box, the password check), the show window takes no
  // input (it owns the dialog); the mirrors follow suit, so a click there cannot reach the show
  // while the dialog runs. Everything drawn goes across first.
  void RunModal(const std::function<void()>& dialog);

  // The show window's client area changed in `area`.
  void Drawn(const PixelRect& area);
  // Where the picture comes from while the show window's own pixels are not it (cycling frames
  // shown by the graphics card in a window of their own): fills `area` of a top-down picture of
  // the show's size, `bits` with `stride` pixels a row. Null (the default): the show window is
  // read back.
  using PictureSource = std::function<void(const PixelRect& area, uint32_t* bits, int32_t stride)>;
  void SetPictureSource(PictureSource source) { source_ = std::move(source); }
  // Brings the pending changes onto the mirrors when due, or now when `force`.
  void Flush(bool force);

  // What the graphics card needs to show a picture of width x height on every mirror itself: each
  // one's picture place on the screen and its scaling. Empty unless the mirrors are showing and
  // the picture has the show's size.
  std::vector<GpuMirror> CardMirrors(int32_t width, int32_t height) const;
  // Counts the layouts the mirrors have had: what CardMirrors gave holds while this stays the same.
  unsigned long Layouts() const { return layouts_; }

  size_t Count() const { return mirrors_.size(); }
  const std::vector<MonitorPlacement>& Placements() const { return placements_; }

  // Figures for the measuring program: refreshes made, the wall time they took, and its parts
  // (reading the show window back, scaling, copying onto the mirrors' windows).
  long Refreshes() const { return refreshes_; }
  double RefreshMs() const { return refreshMs_; }
  double ReadMs() const { return readMs_; }
  double ScaleMs() const { return scaleMs_; }
  double PresentMs() const { return presentMs_; }

 private:
  struct Mirror;
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(Mirror& mirror, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Place(const std::vector<MonitorPlacement>& placements);
  void EnableInput(bool enable);
  void Paint(Mirror& mirror, HWND window);
  // The monitor's parts around its picture, black: the show's picture has reached it.
  void PictureReached(Mirror& mirror, HDC dc);
  // Reads `area` of the show window back and brings it onto every mirror.
  void Refresh(const PixelRect& area);
  double NowMs() const;

  HINSTANCE instance_;
  HWND showWindow_;
  int32_t showWidth_;
  int32_t showHeight_;
  std::vector<MonitorPlacement> placements_;
  std::vector<std::unique_ptr<Mirror>> mirrors_;
  bool showing_ = false;
  unsigned long layouts_ = 0;

  // The show window's picture as read back, of the show's size, made when first needed.
  MemoryDib read_;

  PixelRect pending_;
  double nextDueMs_ = 0;
  double counterToMs_ = 0;
  long refreshes_ = 0;
  double refreshMs_ = 0;
  double readMs_ = 0, scaleMs_ = 0, presentMs_ = 0;

  ShowEvents* events_ = nullptr;
  PictureSource source_;
};

}  // namespace tavrin::win32
