#include "platform/win32/show/monitor_mirrors.h"

#include <algorithm>

#include "platform/win32/show/saver_window.h"

namespace tavrin::win32 {

namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(monitor, &info)) {
    const RECT& r = info.rcMonitor;
    reinterpret_cast<std::vector<Monitor>*>(list)->push_back(
        {{r.left, r.top, r.right - r.left, r.bottom - r.top}, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  return TRUE;
}

}  // namespace

std::vector<Monitor> ReadMonitors() {
  std::vector<Monitor> monitors;
  if (!EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors))) monitors.clear();
  return monitors;
}

struct MonitorMirrors::Mirror {
  MonitorMirrors* owner = nullptr;
  MonitorPlacement place;
  PictureScaler scaler;
  MemoryDib picture;     // the scaled picture, Picture.Width x Picture.Height
  UniqueWindow window;   // declared last: it goes first, before what its painting uses
};

MonitorMirrors::MonitorMirrors(HINSTANCE instance, HWND showWindow, int32_t showWidth, int32_t showHeight)
    : instance_(instance), showWindow_(showWindow), showWidth_(showWidth), showHeight_(showHeight) {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  counterToMs_ = frequency.QuadPart > 0 ? 1000.0 / static_cast<double>(frequency.QuadPart) : 0.0;
}

MonitorMirrors::~MonitorMirrors() = default;

double MonitorMirrors::NowMs() const {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * counterToMs_;
}

void MonitorMirrors::Place(const std::vector<Monitor>& monitors) {
  mirrors_.clear();
  placements_ = PlaceMirrors(monitors, showWidth_, showHeight_);
  if (placements_.empty()) return;

  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &MonitorMirrors::Procedure;
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kMirrorWindowClass;
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;

  for (const MonitorPlacement& place : placements_) {
    auto mirror = std::make_unique<Mirror>();
    mirror->owner = this;
    mirror->place = place;
    mirror->scaler = PictureScaler(showWidth_, showHeight_, place.Picture.Width, place.Picture.Height);
    if (!mirror->picture.Make(place.Picture.Width, place.Picture.Height)) continue;
    // Never activated: the keyboard stays with the show window. Rectangles are physical pixels.
    HWND w = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kMirrorWindowClass,
                             kMirrorWindowCaption, WS_POPUP, place.Area.Left, place.Area.Top, place.Area.Width,
                             place.Area.Height, nullptr, nullptr, instance_, mirror.get());
    if (w == nullptr) continue;
    mirror->window.reset(w);
    mirrors_.push_back(std::move(mirror));
  }
  if (showing_) {
    Show();
    pending_ = {0, 0, showWidth_, showHeight_};
    Flush(true);
  }
}

void MonitorMirrors::Show() {
  showing_ = true;
  for (const auto& mirror : mirrors_) {
    const PixelRect& a = mirror->place.Area;
    // Just beneath the show window, in the topmost band with it.
    SetWindowPos(mirror->window.get(), showWindow_ ? showWindow_ : HWND_TOPMOST, a.Left, a.Top, a.Width, a.Height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(mirror->window.get());
  }
}

void MonitorMirrors::EnableInput(bool enable) {
  for (const auto& mirror : mirrors_) EnableWindow(mirror->window.get(), enable ? TRUE : FALSE);
}

void MonitorMirrors::OnDisplayChange() {
  const std::vector<Monitor> monitors = ReadMonitors();
  if (monitors.empty()) return;  // nothing known: keep what there is
  if (!ShowStillFitsPrimary(monitors, showWidth_, showHeight_)) {
    if (layoutLost_) layoutLost_();
    return;
  }
  if (PlaceMirrors(monitors, showWidth_, showHeight_) == placements_) return;
  Place(monitors);
}

void MonitorMirrors::Drawn(const PixelRect& area) {
  if (mirrors_.empty()) return;
  pending_ = Union(pending_, Intersect(area, {0, 0, showWidth_, showHeight_}));
  Flush(false);
}

void MonitorMirrors::Flush(bool force) {
  if (pending_.Empty()) return;
  if (mirrors_.empty() || !showing_) {
    pending_ = {};
    return;
  }
  const double start = NowMs();
  if (!force && start < nextDueMs_) return;
  const PixelRect area = pending_;
  pending_ = {};
  Refresh(area);
  const double end = NowMs();
  ++refreshes_;
  refreshMs_ += end - start;
  // The next refresh waits long enough for this one's cost to stay a small share of the time.
  nextDueMs_ = std::max(start + kMirrorMinIntervalMs, end + (end - start) * (1.0 / kMirrorShare - 1.0));
}

void MonitorMirrors::Refresh(const PixelRect& area) {
  // What each mirror must redo, and the part of the show window those pixels are made from.
  PixelRect read;
  for (const auto& mirror : mirrors_) {
    const PixelRect redo = mirror->scaler.TargetAreaOf(area);
    if (!redo.Empty()) read = Union(read, mirror->scaler.SourceAreaOf(redo));
  }
  if (read.Empty()) return;
  if (read_.bits == nullptr && !read_.Make(showWidth_, showHeight_)) return;
  double t = NowMs();
  if (source_) {
    source_(read, read_.bits, showWidth_);
  } else {
    {
      WindowDcGuard show(showWindow_);
      if (!show.get()) return;
      BitBlt(read_.dc.get(), read.Left, read.Top, read.Width, read.Height, show.get(), read.Left, read.Top, SRCCOPY);
    }
    GdiFlush();  // the pixels are read directly below
  }
  readMs_ += NowMs() - t;
  for (const auto& mirror : mirrors_) {
    const PixelRect redo = mirror->scaler.TargetAreaOf(area);
    if (redo.Empty()) continue;
    const PixelRect& picture = mirror->place.Picture;
    t = NowMs();
    mirror->scaler.Scale(read_.bits, showWidth_, mirror->picture.bits, picture.Width, redo);
    const double scaled = NowMs();
    scaleMs_ += scaled - t;
    WindowDcGuard dc(mirror->window.get());
    if (dc.get())
      BitBlt(dc.get(), picture.Left + redo.Left, picture.Top + redo.Top, redo.Width, redo.Height,
             mirror->picture.dc.get(), redo.Left, redo.Top, SRCCOPY);
    presentMs_ += NowMs() - scaled;
  }
}

void MonitorMirrors::Paint(Mirror& mirror, HWND window) {
  PaintGuard paint(window);
  if (!paint.dc()) return;
  const PixelRect& a = mirror.place.Area;
  const PixelRect& p = mirror.place.Picture;
  if (mirror.picture.bits != nullptr)
    BitBlt(paint.dc(), p.Left, p.Top, p.Width, p.Height, mirror.picture.dc.get(), 0, 0, SRCCOPY);
  // Black around the picture.
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const LONG right = static_cast<LONG>(p.Right()), bottom = static_cast<LONG>(p.Bottom());
  const RECT bars[] = {{0, 0, a.Width, p.Top}, {0, bottom, a.Width, a.Height}, {0, p.Top, p.Left, bottom},
                       {right, p.Top, a.Width, bottom}};
  for (const RECT& bar : bars)
    if (bar.right > bar.left && bar.bottom > bar.top) FillRect(paint.dc(), &bar, black);
}

LRESULT CALLBACK MonitorMirrors::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* mirror = static_cast<Mirror*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(mirror));
  }
  auto* mirror = reinterpret_cast<Mirror*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (mirror == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    return DefWindowProcA(window, message, wParam, lParam);
  }
  return mirror->owner->Handle(*mirror, window, message, wParam, lParam);
}

LRESULT MonitorMirrors::Handle(Mirror& mirror, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (LRESULT result = 0; DeliverShowInput(events_, message, wParam, result)) return result;
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;  // a click counts as input, but the keyboard stays with the show window
    case WM_ERASEBKGND:
      return 1;  // the painting covers everything
    case WM_PAINT:
      Paint(mirror, window);
      return 0;
    case WM_DPICHANGED:
      return 0;  // the window covers its monitor in real pixels whatever its scale: it stays
    case WM_CLOSE:
      if (unload_) unload_();
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tavrin::win32
