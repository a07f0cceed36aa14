#include "platform/win32/show/monitor_mirrors.h"

#include <algorithm>
#include <optional>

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
  MemoryDib desktop;     // the monitor's part of the desktop, until the picture reaches it
  bool reached = false;  // the show's picture has reached the monitor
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

void MonitorMirrors::Place(const std::vector<MonitorPlacement>& placements) {
  ++layouts_;
  mirrors_.clear();
  placements_ = placements;
  if (placements_.empty()) return;

  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &MonitorMirrors::Procedure;
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kMirrorWindowClass;
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;

  // The desktop as it is now, before any window of the show covers it. (Once the mirrors show, the
  // monitors show the show itself: new windows then start black and get the whole picture.)
  // The screen's DC (no window) has the virtual screen's coordinates, the primary at (0, 0).
  std::optional<WindowDcGuard> screen;
  if (!showing_) screen.emplace(nullptr);
  for (const MonitorPlacement& place : placements_) {
    auto mirror = std::make_unique<Mirror>();
    mirror->owner = this;
    mirror->place = place;
    mirror->scaler = PictureScaler(showWidth_, showHeight_, place.Picture.Width, place.Picture.Height);
    if (!mirror->picture.Make(place.Picture.Width, place.Picture.Height)) continue;
    const PixelRect& a = place.Area;
    if (screen && screen->get() && mirror->desktop.Make(a.Width, a.Height)) {
      BitBlt(mirror->desktop.dc.get(), 0, 0, a.Width, a.Height, screen->get(), a.Left, a.Top, SRCCOPY);
      // Where the picture goes, the desktop stays until the show draws there.
      BitBlt(mirror->picture.dc.get(), 0, 0, place.Picture.Width, place.Picture.Height, mirror->desktop.dc.get(),
             place.Picture.Left, place.Picture.Top, SRCCOPY);
    } else {
      mirror->desktop.Free();
      mirror->reached = true;
    }
    // Never activated: the keyboard stays with the show window. Rectangles are physical pixels.
    HWND w = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kMirrorWindowClass,
                             kMirrorWindowCaption, WS_POPUP, a.Left, a.Top, a.Width, a.Height, nullptr, nullptr,
                             instance_, mirror.get());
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

void MonitorMirrors::Follow(const ShowLayout& layout) {
  if (layout.ShowWidth == showWidth_ && layout.ShowHeight == showHeight_ && layout.Mirrors == placements_) return;
  if (layout.ShowWidth != showWidth_ || layout.ShowHeight != showHeight_) {
    showWidth_ = layout.ShowWidth;
    showHeight_ = layout.ShowHeight;
    read_.Free();  // made again at the new size when first needed
  }
  Place(layout.Mirrors);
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

void MonitorMirrors::RunModal(const std::function<void()>& dialog) {
  Flush(true);
  EnableInput(false);
  struct Enable {
    MonitorMirrors& mirrors;
    ~Enable() { mirrors.EnableInput(true); }
  } enableAgain{*this};
  dialog();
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

std::vector<GpuMirror> MonitorMirrors::CardMirrors(int32_t width, int32_t height) const {
  std::vector<GpuMirror> card;
  if (!showing_ || width != showWidth_ || height != showHeight_) return card;
  for (const auto& mirror : mirrors_) {
    const PixelRect& a = mirror->place.Area;
    const PixelRect& p = mirror->place.Picture;
    card.push_back({{a.Left + p.Left, a.Top + p.Top, p.Width, p.Height},
                    mirror->scaler.ColumnBlocks(),
                    mirror->scaler.RowBlocks()});
  }
  return card;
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
    WindowDcGuard dc(mirror->window.get());
    if (!mirror->reached) PictureReached(*mirror, dc.get());
    t = NowMs();
    mirror->scaler.Scale(read_.bits, showWidth_, mirror->picture.bits, picture.Width, redo);
    const double scaled = NowMs();
    scaleMs_ += scaled - t;
    if (dc.get())
      BitBlt(dc.get(), picture.Left + redo.Left, picture.Top + redo.Top, redo.Width, redo.Height,
             mirror->picture.dc.get(), redo.Left, redo.Top, SRCCOPY);
    presentMs_ += NowMs() - scaled;
  }
}

void MonitorMirrors::PictureReached(Mirror& mirror, HDC dc) {
  mirror.reached = true;
  mirror.desktop.Free();
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (const PixelRect& part : AroundPicture(mirror.place)) {
    const RECT r{part.Left, part.Top, static_cast<LONG>(part.Right()), static_cast<LONG>(part.Bottom())};
    if (dc) FillRect(dc, &r, black);
  }
}

void MonitorMirrors::Paint(Mirror& mirror, HWND window) {
  PaintGuard paint(window);
  if (!paint.dc()) return;
  const PixelRect& p = mirror.place.Picture;
  if (mirror.picture.bits != nullptr)
    BitBlt(paint.dc(), p.Left, p.Top, p.Width, p.Height, mirror.picture.dc.get(), 0, 0, SRCCOPY);
  // Around the picture: the desktop until the picture has reached the monitor, black from then on.
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (const PixelRect& part : AroundPicture(mirror.place)) {
    const RECT r{part.Left, part.Top, static_cast<LONG>(part.Right()), static_cast<LONG>(part.Bottom())};
    if (!mirror.reached && mirror.desktop.bits != nullptr)
      BitBlt(paint.dc(), part.Left, part.Top, part.Width, part.Height, mirror.desktop.dc.get(), part.Left, part.Top,
             SRCCOPY);
    else
      FillRect(paint.dc(), &r, black);
  }
}

LRESULT CALLBACK MonitorMirrors::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* mirror = WindowOwner<Mirror>(window, message, lParam);
  if (mirror == nullptr) return DefWindowProcA(window, message, wParam, lParam);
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
      if (events_) events_->OnClose();
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tavrin::win32
