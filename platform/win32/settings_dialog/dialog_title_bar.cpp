// The settings dialog's own title bar: dragging the window by the title strip, the close picture
// with its pressed look and its tooltip, and the zoom out of the cursor point at load and back
// into it on closing.
#include "platform/win32/settings_dialog/dialog_title_bar.h"

#include <commctrl.h>

#include <utility>

namespace tavrin::win32::dialog {

namespace {
constexpr UINT_PTR kExitToolId = 1;  // the tooltip's one tool: the close picture
}  // namespace

// ---- Close picture and its tooltip ------------------------------------------------------------

void DialogTitleBar::AddExitTooltip(HINSTANCE inst, HWND window, const RECT& exit, std::wstring text) {
  tooltip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, inst, nullptr));
  if (!tooltip_) return;
  exitTip_ = std::move(text);
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = window;
  tool.uId = kExitToolId;
  tool.rect = exit;
  tool.lpszText = exitTip_.data();
  SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void DialogTitleBar::MoveExitTooltip(HWND window, const RECT& exit) {
  if (!tooltip_) return;
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = window;
  tool.uId = kExitToolId;
  tool.rect = exit;
  SendMessageW(tooltip_.get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// ---- Title strip: drag and close --------------------------------------------------------------

void DialogTitleBar::OnDown(HWND window, int button, POINT client, const RECT& exit) {
  if (PtInRect(&exit, client)) {  // any button presses the close picture
    exitPressed_ = true;
    SetCapture(window);  // the release comes here wherever the cursor is then
    InvalidateRect(window, &exit, FALSE);
    return;
  }
  if (button != MK_LBUTTON) return;
  // Screen pixels throughout, so the window follows the cursor exactly at any DPI. The grip is
  // where the button went down (the press's own position: by the time it is handled the cursor
  // may have moved on); each move then places the window at the cursor's current position.
  const DWORD pressedAt = GetMessagePos();
  const POINT cursor{static_cast<short>(LOWORD(pressedAt)), static_cast<short>(HIWORD(pressedAt))};
  RECT rect;
  if (!GetWindowRect(window, &rect)) return;
  dragActive_ = kDragging;
  dragOffsetX_ = cursor.x - rect.left;
  dragOffsetY_ = cursor.y - rect.top;
  SetCapture(window);  // keeps the moves coming when a fast drag leaves the strip
}

void DialogTitleBar::OnMove(HWND window) const {
  if (dragActive_ != kDragging) return;
  POINT cursor;
  if (!GetCursorPos(&cursor)) return;
  SetWindowPos(window, nullptr, cursor.x - dragOffsetX_, cursor.y - dragOffsetY_, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool DialogTitleBar::OnUp(HWND window, const RECT& exit) {
  if (exitPressed_) {
    exitPressed_ = false;
    ReleaseCapture();
    InvalidateRect(window, &exit, FALSE);
    UpdateWindow(window);  // show the normal look before the window goes
    return true;
  }
  dragActive_ = kNotDragging;
  if (GetCapture() == window) ReleaseCapture();
  return false;
}

void DialogTitleBar::OnCaptureLost(HWND window, HWND newOwner) {
  // Capture taken away (another window, a system action): end the drag, leave the close picture
  // unpressed, close nothing.
  if (newOwner == window) return;
  dragActive_ = kNotDragging;
  if (exitPressed_) {
    exitPressed_ = false;
    InvalidateRect(window, nullptr, FALSE);
  }
}

// ---- The zoom ---------------------------------------------------------------------------------

void DialogTitleBar::TakeZoomOrigin() {
  // The low 16 bits of each coordinate; (0, 0) when the position cannot be read.
  POINT cursor;
  if (!GetCursorPos(&cursor)) return;
  zoomOriginX_ = static_cast<int16_t>(static_cast<uint16_t>(cursor.x));
  zoomOriginY_ = static_cast<int16_t>(static_cast<uint16_t>(cursor.y));
}

void DialogTitleBar::ZoomFromCursor(HWND window) const {
  RECT from{zoomOriginX_, zoomOriginY_, zoomOriginX_, zoomOriginY_};
  RECT to;
  if (GetWindowRect(window, &to)) DrawAnimatedRects(window, IDANI_CAPTION, &from, &to);
}

void DialogTitleBar::ZoomToCursor(HWND window) const {
  RECT from;
  RECT to{zoomOriginX_, zoomOriginY_, zoomOriginX_, zoomOriginY_};
  if (GetWindowRect(window, &from)) DrawAnimatedRects(window, IDANI_CAPTION, &from, &to);
}

}  // namespace tavrin::win32::dialog
