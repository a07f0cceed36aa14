#include "platform/win32/preview_window.h"

#include "platform/win32/gdi_raii.h"
#include "resources/resource_ids.h"
#include "startup/startup.h"

namespace tavrin::win32 {

namespace {

constexpr char kPreviewClass[] = "Tavrin_R";

// The picture lives for the process: only one preview window is ever made.
UniqueBitmap g_picture;
// The preview window while it lives. As a child of another program's window it is no top-level
// window of this thread any more, so the message loop asks about it by name.
HWND g_window = nullptr;
std::function<void(HDC, const RECT&)> g_painter;
std::function<void()> g_destroyed;

void PaintPicture(HWND window) {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(window, &ps);
  if (g_painter) {
    g_painter(dc, ps.rcPaint);
  } else if (g_picture) {
    const UniqueMemoryDc memory(CreateCompatibleDC(dc));
    if (memory) {
      const HGDIOBJ old = SelectObject(memory.get(), g_picture.get());
      // Its own size in the top-left corner; the rest is the black background.
      BitBlt(dc, 0, 0, kPreviewPictureWidth, kPreviewPictureHeight, memory.get(), 0, 0, SRCCOPY);
      SelectObject(memory.get(), old);
    }
  }
  EndPaint(window, &ps);
}

LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      if (g_painter) return 1;  // the live picture covers everything
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_PAINT:
      PaintPicture(window);
      return 0;
    case WM_DESTROY:
      // The preview is the whole process.
      if (g_destroyed)
        g_destroyed();
      else
        PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      if (window == g_window) g_window = nullptr;
      return DefWindowProcA(window, message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

bool StartPreviewWindow(HINSTANCE instance, HWND parent) {
  if (parent == nullptr || !IsWindow(parent)) return false;

  RECT rect{};
  GetWindowRect(parent, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;

  WNDCLASSA wc{};
  wc.lpfnWndProc = PreviewProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kPreviewClass;
  RegisterClassA(&wc);

  g_picture.reset(static_cast<HBITMAP>(
      LoadImageA(instance, MAKEINTRESOURCEA(TAVRIN_IDB_PREVIEW), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));

  // Borderless, no caption buttons, not in the taskbar; it becomes a child right away.
  const HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kPreviewClass, kPreviewWindowCaption, WS_POPUP, 0, 0, 0, 0,
                                      nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return false;
  g_window = window;

  // A child must not keep the pop-up style: the two together confuse the window manager's idea
  // of who owns the window.
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  SetWindowLongA(window, GWL_STYLE, (style | WS_CHILD) & ~static_cast<LONG>(WS_POPUP));
  SetParent(window, parent);
  if (GetParent(window) != parent) {  // the parent went away meanwhile
    DestroyWindow(window);
    return false;
  }
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ShowWindow(window, SW_SHOWNA);
  UpdateWindow(window);
  return true;
}

bool PreviewWindowAlive() { return g_window != nullptr && IsWindow(g_window); }

HWND PreviewWindow() { return g_window; }

void SetPreviewPainter(std::function<void(HDC dc, const RECT& area)> paint) {
  g_painter = std::move(paint);
  if (g_window) InvalidateRect(g_window, nullptr, TRUE);
}

void SetPreviewDestroyHandler(std::function<void()> destroyed) { g_destroyed = std::move(destroyed); }

}  // namespace tavrin::win32
