// The settings dialog's own title bar: dragging the window by the title strip, the close picture
// with its pressed look and its tooltip; closing, and the zoom out of the cursor point at load and
// back into it on closing.
#include "platform/win32/settings_dialog/dialog_window.h"

#include <commctrl.h>

namespace tavrin::win32::dialog {

namespace {

constexpr UINT_PTR kExitToolId = 1;  // the tooltip's one tool: the close picture
constexpr int kDragging = 1, kNotDragging = 0;

}  // namespace

// ---- Close picture and its tooltip ------------------------------------------------------------

RECT SettingsDialog::ExitRect() const {
  const Placed* exit = Find(ControlId::ClosePicture);
  return exit ? exit->rect : RECT{};
}

void SettingsDialog::AddExitTooltip(HINSTANCE inst) {
  // The tooltip class lives in the common controls library; it is loaded here and given back
  // when the dialog has gone (the tooltip window first: see the order of the members).
  commonControls_.reset(LoadLibraryW(L"comctl32.dll"));
  if (!commonControls_) return;
  using InitControls = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto init = reinterpret_cast<InitControls>(
      reinterpret_cast<void (*)()>(GetProcAddress(commonControls_.get(), "InitCommonControlsEx")));
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
  if (init) init(&icc);
  tooltip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_.get(), nullptr, inst, nullptr));
  if (!tooltip_) return;
  exitTip_ = Text(TAVRIN_IDS_EXIT_TIP);  // kept: the record wants a pointer it may write through
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = hwnd_.get();
  tool.uId = kExitToolId;
  tool.rect = ExitRect();
  tool.lpszText = exitTip_.data();
  SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void SettingsDialog::MoveExitTooltip() {
  if (!tooltip_) return;
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = hwnd_.get();
  tool.uId = kExitToolId;
  tool.rect = ExitRect();
  SendMessageW(tooltip_.get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// ---- Title strip: drag and close --------------------------------------------------------------

void SettingsDialog::OnTitleDown(int button, POINT client) {
  const RECT exit = ExitRect();
  if (PtInRect(&exit, client)) {  // any button presses the close picture
    exitPressed_ = true;
    SetCapture(hwnd_.get());  // the release comes here wherever the cursor is then
    InvalidateRect(hwnd_.get(), &exit, FALSE);
    return;
  }
  if (button != MK_LBUTTON) return;
  // Screen pixels throughout, so the window follows the cursor exactly at any DPI. The grip is
  // where the button went down (the press's own position: by the time it is handled the cursor
  // may have moved on); each move then places the window at the cursor's current position.
  const DWORD pressedAt = GetMessagePos();
  const POINT cursor{static_cast<short>(LOWORD(pressedAt)), static_cast<short>(HIWORD(pressedAt))};
  RECT window;
  if (!GetWindowRect(hwnd_.get(), &window)) return;
  dragActive_ = kDragging;
  dragOffsetX_ = cursor.x - window.left;
  dragOffsetY_ = cursor.y - window.top;
  SetCapture(hwnd_.get());  // keeps the moves coming when a fast drag leaves the strip
}

void SettingsDialog::OnTitleMove() {
  if (dragActive_ != kDragging) return;
  POINT cursor;
  if (!GetCursorPos(&cursor)) return;
  SetWindowPos(hwnd_.get(), nullptr, cursor.x - dragOffsetX_, cursor.y - dragOffsetY_, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SettingsDialog::OnTitleUp() {
  if (exitPressed_) {
    exitPressed_ = false;
    ReleaseCapture();
    const RECT exit = ExitRect();
    InvalidateRect(hwnd_.get(), &exit, FALSE);
    UpdateWindow(hwnd_.get());  // show the normal look before the window goes
    Close();
    return;
  }
  dragActive_ = kNotDragging;
  if (GetCapture() == hwnd_.get()) ReleaseCapture();
}

void SettingsDialog::OnCaptureLost(HWND newOwner) {
  // Capture taken away (another window, a system action): end the drag, leave the close picture
  // unpressed, close nothing.
  if (newOwner == hwnd_.get()) return;
  dragActive_ = kNotDragging;
  if (exitPressed_) {
    exitPressed_ = false;
    InvalidateRect(hwnd_.get(), nullptr, FALSE);
  }
}

// ---- Closing and the zoom ---------------------------------------------------------------------

void SettingsDialog::Close() {
  if (closing_) return;
  closing_ = true;
  ZoomToCursor();
  tooltip_.reset();
  hwnd_.reset();  // the message loop ends when the window has gone
}

void SettingsDialog::TakeZoomOrigin() {
  // The low 16 bits of each coordinate; (0, 0) when the position cannot be read.
  POINT cursor;
  if (!GetCursorPos(&cursor)) return;
  zoomOriginX_ = static_cast<int16_t>(static_cast<uint16_t>(cursor.x));
  zoomOriginY_ = static_cast<int16_t>(static_cast<uint16_t>(cursor.y));
}

void SettingsDialog::ZoomFromCursor() {
  RECT from{zoomOriginX_, zoomOriginY_, zoomOriginX_, zoomOriginY_};
  RECT to;
  if (GetWindowRect(hwnd_.get(), &to)) DrawAnimatedRects(hwnd_.get(), IDANI_CAPTION, &from, &to);
}

void SettingsDialog::ZoomToCursor() {
  RECT from;
  RECT to{zoomOriginX_, zoomOriginY_, zoomOriginX_, zoomOriginY_};
  if (GetWindowRect(hwnd_.get(), &from)) DrawAnimatedRects(hwnd_.get(), IDANI_CAPTION, &from, &to);
}

}  // namespace tavrin::win32::dialog
