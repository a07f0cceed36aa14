#pragma once
// The settings dialog's own title bar: dragging the window by the title strip, the close picture
// with its pressed look and its tooltip, and the zoom out of the cursor point at load and back
// into it on closing. The dialog hands it the window and the close picture's place; it says when
// the close picture was released, and the dialog closes.
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/win32/gdi_raii.h"

namespace tavrin::win32::dialog {

class DialogTitleBar {
 public:
  // The close picture's tooltip; `exit` is the picture's rectangle in the window's client pixels.
  // The tooltip class must be registered (common controls loaded) by then.
  void AddExitTooltip(HINSTANCE inst, HWND window, const RECT& exit, std::wstring text);
  void MoveExitTooltip(HWND window, const RECT& exit);
  void DestroyTooltip() { tooltip_.reset(); }
  // The window that owned the tooltip has gone, and the tooltip with it.
  void ForgetTooltip() { tooltip_.release(); }

  // A mouse button went down at `client` (window client pixels): any button presses the close
  // picture; elsewhere the left one starts a drag.
  void OnDown(HWND window, int button, POINT client, const RECT& exit);
  void OnMove(HWND window) const;
  // A button was released: true when it released the close picture (the dialog then closes).
  bool OnUp(HWND window, const RECT& exit);
  void OnCaptureLost(HWND window, HWND newOwner);
  void EndDrag() { dragActive_ = kNotDragging; }
  bool Dragging() const { return dragActive_ == kDragging; }
  bool ExitPressed() const { return exitPressed_; }

  // Where the cursor is now: the zoom starts and ends there.
  void TakeZoomOrigin();
  void ZoomFromCursor(HWND window) const;
  void ZoomToCursor(HWND window) const;

 private:
  static constexpr int kDragging = 1, kNotDragging = 0;
  int dragActive_ = kNotDragging;
  int dragOffsetX_ = 0, dragOffsetY_ = 0;
  bool exitPressed_ = false;
  int16_t zoomOriginX_ = 0, zoomOriginY_ = 0;
  std::wstring exitTip_;  // kept: the tooltip's record wants a pointer it may write through
  UniqueWindow tooltip_;
};

}  // namespace tavrin::win32::dialog
