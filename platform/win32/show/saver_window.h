#pragma once
// Tavrin_S, the full-screen window of the show: borderless, topmost, out of the taskbar, covering
// the primary screen in real pixels, with a copy of the screen taken before it appeared as its
// backdrop. Repaints show that copy; the scene images drawn later go straight to the screen and
// are not kept. Keys and mouse buttons go to the show's ShowEvents; moving the mouse does nothing.
// A close by the system, the window's end and the end of the session go to ShowEvents::OnClose.
#include <windows.h>

#include <functional>
#include <optional>

#include "platform/win32/gdi_raii.h"
#include "show/show_host.h"
#include "startup/startup.h"

namespace tavrin::win32 {

inline constexpr const char* kSaverWindowClass = "Tavrin_S";

// Shows a window in its normal state, painted at once, in front and with the keyboard focus.
void ShowSaverWindowNow(HWND window);

// Mouse buttons as the show numbers them.
inline constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4, kXButton1 = 8, kXButton2 = 16;

// The input every window of the show answers alike: a key down or a mouse button down goes to the
// show's handlers (`events` may be null: nothing is delivered), moving the mouse does nothing.
// True when `message` was such input; `result` is then what the window procedure returns.
bool DeliverShowInput(ShowEvents* events, UINT message, WPARAM wParam, LRESULT& result);

// The first steps of the window procedure of a show window made with a `T*` as its creation
// parameter: the pointer is kept with the window from WM_NCCREATE to WM_NCDESTROY. Null for the
// messages outside that time; they go to DefWindowProcA.
template <class T>
T* WindowOwner(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    return nullptr;
  }
  return reinterpret_cast<T*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

class SaverWindow {
 public:
  SaverWindow() = default;
  SaverWindow(const SaverWindow&) = delete;
  SaverWindow& operator=(const SaverWindow&) = delete;
  ~SaverWindow();

  // Makes the window, hidden, sized to the primary screen at (0, 0). False when it cannot be made.
  bool Create(HINSTANCE instance);
  // Covers the primary screen at its new size (after a display change). The backdrop stays as
  // captured, black where the screen grew.
  void Resize(int width, int height);
  // Copies the screen as it is now into the backdrop.
  void CaptureBackdrop();
  // Shows the window in its normal state, painted, in front and with the keyboard focus.
  void Show();

  HWND hwnd() const { return window_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }

  // Where keys, buttons, timer ticks and closes go (nothing is delivered while it is null).
  void SetEvents(ShowEvents* events) { events_ = events; }
  // What runs when the display changes (a monitor added or removed, a resolution changed).
  void SetDisplayChangeHandler(std::function<void()> changed) { displayChanged_ = std::move(changed); }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void PaintBackdrop(HDC dc, const RECT& area);
  void Close();

  UniqueWindow window_;
  int width_ = 0;
  int height_ = 0;
  // The captured screen. Members go in reverse order: the DC gets its old bitmap back first.
  UniqueMemoryDc backdropDc_;
  UniqueBitmap backdropBitmap_;
  std::optional<SelectGuard> backdropSelection_;
  int backdropWidth_ = 0;
  int backdropHeight_ = 0;

  ShowEvents* events_ = nullptr;
  std::function<void()> displayChanged_;
  bool closing_ = false;
  bool destroying_ = false;  // our own DestroyWindow: not a close
};

}  // namespace tavrin::win32
