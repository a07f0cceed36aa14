#include "platform/win32/show/saver_window.h"

#include <algorithm>

namespace tavrin::win32 {

SaverWindow::~SaverWindow() {
  destroying_ = true;
  window_.reset();
}

bool SaverWindow::Create(HINSTANCE instance) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // A DC of its own: the show draws onto the window a hundred thousand times per melt, and a DC
  // kept for the window's life spares a GetDC/ReleaseDC pair each time.
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = &SaverWindow::Procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kSaverWindowClass;
  // A second registration in the same process (a test driver) finds the class already there.
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

  // The process is DPI aware, so these are real pixels.
  width_ = GetSystemMetrics(SM_CXSCREEN);
  height_ = GetSystemMetrics(SM_CYSCREEN);
  HWND w = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kSaverWindowClass, kShowWindowCaption, WS_POPUP, 0, 0,
                           width_, height_, nullptr, nullptr, instance, this);
  window_.reset(w);
  return w != nullptr;
}

void SaverWindow::CaptureBackdrop() {
  backdropSelection_.reset();
  backdropBitmap_.reset();
  backdropDc_.reset();
  WindowDcGuard screen(GetDesktopWindow());
  if (!screen.get() || width_ <= 0 || height_ <= 0) return;
  backdropDc_.reset(CreateCompatibleDC(screen.get()));
  backdropBitmap_.reset(CreateCompatibleBitmap(screen.get(), width_, height_));
  if (!backdropDc_ || !backdropBitmap_) {
    backdropBitmap_.reset();
    backdropDc_.reset();
    return;
  }
  backdropSelection_.emplace(backdropDc_.get(), backdropBitmap_.get());
  backdropWidth_ = width_;
  backdropHeight_ = height_;
  BitBlt(backdropDc_.get(), 0, 0, width_, height_, screen.get(), 0, 0, SRCCOPY);
}

void ShowSaverWindowNow(HWND window) {
  if (!window) return;
  ShowWindow(window, SW_SHOWNORMAL);
  // Paint the backdrop now, so no repaint is left pending to wipe the first band later.
  UpdateWindow(window);
  SetForegroundWindow(window);
  SetFocus(window);
}

void SaverWindow::Show() { ShowSaverWindowNow(window_.get()); }

void SaverWindow::PaintBackdrop(HDC dc, const RECT& area) {
  const int w = area.right - area.left, h = area.bottom - area.top;
  if (!dc || w <= 0 || h <= 0) return;
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  if (!backdropDc_) {
    FillRect(dc, &area, black);
    return;
  }
  BitBlt(dc, area.left, area.top, w, h, backdropDc_.get(), area.left, area.top, SRCCOPY);
  // Past the captured screen (the screen grew since): black.
  const RECT right{std::max<LONG>(area.left, backdropWidth_), area.top, area.right, area.bottom};
  const RECT below{area.left, std::max<LONG>(area.top, backdropHeight_), area.right, area.bottom};
  for (const RECT& r : {right, below})
    if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, black);
}

void SaverWindow::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  SetWindowPos(window_.get(), nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void SaverWindow::Close() {
  if (closing_) return;
  closing_ = true;
  if (events_) events_->OnClose();
}

LRESULT CALLBACK SaverWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowOwner<SaverWindow>(window, message, lParam);
  // Messages before CreateWindowEx returns come here too: hwnd() is not set yet then.
  if (self == nullptr || self->window_.get() == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

bool DeliverShowInput(ShowEvents* events, UINT message, WPARAM wParam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (events) events->OnKeyDown(static_cast<int>(wParam));
      return true;
    case WM_LBUTTONDOWN:
      if (events) events->OnMouseDown(kLeftButton);
      return true;
    case WM_RBUTTONDOWN:
      if (events) events->OnMouseDown(kRightButton);
      return true;
    case WM_MBUTTONDOWN:
      if (events) events->OnMouseDown(kMiddleButton);
      return true;
    case WM_XBUTTONDOWN:
      if (events) events->OnMouseDown(GET_XBUTTON_WPARAM(wParam) == XBUTTON2 ? kXButton2 : kXButton1);
      result = TRUE;
      return true;
    case WM_MOUSEMOVE:
      return true;  // moving the mouse never ends the show
    default:
      return false;
  }
}

LRESULT SaverWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND w = window_.get();
  if (LRESULT result = 0; DeliverShowInput(events_, message, wParam, result)) return result;
  switch (message) {
    case WM_ERASEBKGND: {
      RECT area{};
      if (GetClipBox(reinterpret_cast<HDC>(wParam), &area) != ERROR) PaintBackdrop(reinterpret_cast<HDC>(wParam), area);
      return 1;
    }
    case WM_PAINT: {
      PaintGuard paint(w);
      PaintBackdrop(paint.dc(), paint.area());
      return 0;
    }
    case WM_DISPLAYCHANGE:
      if (displayChanged_) displayChanged_();
      return 0;
    case WM_DPICHANGED:
      // The window covers the primary monitor in real pixels whatever its scale: it keeps its place.
      return 0;
    case WM_TIMER:
      if ((wParam == static_cast<WPARAM>(kTimerMp3Watch) || wParam == static_cast<WPARAM>(kTimerCdWatch)) && events_)
        events_->OnTimer(static_cast<int>(wParam));
      return 0;
    case WM_CLOSE:
      Close();
      return 0;  // the show's end ends the program; the window is never closed any other way
    case WM_ENDSESSION:
      if (wParam) Close();  // the session ends: the show puts the system back and ends
      return 0;
    case WM_DESTROY:
      if (!destroying_) Close();
      return 0;
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace tavrin::win32
