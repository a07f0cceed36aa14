#pragma once
// Tavrin_S, the full-screen window of the show: borderless, topmost, out of the taskbar, covering
// the primary screen in real pixels, with a copy of the screen taken before it appeared as its
// backdrop. Repaints show that copy; the scene images drawn later go straight to the screen and
// are not kept. Keys and mouse buttons go to the show's ShowEvents; moving the mouse does nothing.
#include <windows.h>

#include <functional>
#include <optional>

#include "platform/win32/gdi_raii.h"
#include "show/show_host.h"

namespace tavrin::win32 {

inline constexpr const char* kSaverWindowClass = "Tavrin_S";
inline constexpr const char* kSaverWindowCaption = "Tavrin_main";

// Shows a window in its normal state, painted at once, in front and with the keyboard focus.
void ShowSaverWindowNow(HWND window);

// Mouse buttons as the show numbers them.
inline constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4, kXButton1 = 8, kXButton2 = 16;

// The input every window of the show answers alike: a key down or a mouse button down goes to the
// show's handlers (`events` may be null: nothing is delivered), moving the mouse does nothing.
// True when `message` was such input; `result` is then what the window procedure returns.
bool DeliverShowInput(ShowEvents* events, UINT message, WPARAM wParam, LRESULT& result);

class SaverWindow {
 public:
  SaverWindow() = default;
  SaverWindow(const SaverWindow&) = delete;
  SaverWindow& operator=(const SaverWindow&) = delete;
  ~SaverWindow();

  // Makes the window, hidden, sized to the primary screen at (0, 0). False when it cannot be made.
  bool Create(HINSTANCE instance);
  // Copies the screen as it is now into the backdrop.
  void CaptureBackdrop();
  // Shows the window in its normal state, painted, in front and with the keyboard focus.
  void Show();

  HWND hwnd() const { return window_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }

  // Where keys, buttons and timer ticks go (nothing is delivered while it is null).
  void SetEvents(ShowEvents* events) { events_ = events; }
  // What runs when the system closes or destroys the window: the show's unload path.
  void SetUnloadHandler(std::function<void()> unload) { unload_ = std::move(unload); }
  // What runs when the display changes (a monitor added or removed, a resolution changed).
  void SetDisplayChangeHandler(std::function<void()> changed) { displayChanged_ = std::move(changed); }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void PaintBackdrop(HDC dc, const RECT& area);
  void Unload();

  UniqueWindow window_;
  int width_ = 0;
  int height_ = 0;
  // The captured screen. Members go in reverse order: the DC gets its old bitmap back first.
  UniqueMemoryDc backdropDc_;
  UniqueBitmap backdropBitmap_;
  std::optional<SelectGuard> backdropSelection_;

  ShowEvents* events_ = nullptr;
  std::function<void()> unload_;
  std::function<void()> displayChanged_;
  bool unloading_ = false;
  bool destroying_ = false;  // our own DestroyWindow: not an unload
};

}  // namespace tavrin::win32
