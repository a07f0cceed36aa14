#pragma once
// The dialog's own push button: a caption or a picture on the button face, a rectangular outline
// or one edge cut diagonally (a window region), and one notification: a mouse button went down on
// it. It takes no keyboard input, so it can never be pressed by Enter or Space.
#include <windows.h>

#include <string>

#include "settings_dialog/dialog_layout.h"

namespace tavrin::win32::dialog {

// Sent (not posted) to the button's top-level window when any mouse button goes down on it.
// wParam: the button's control id (GetDlgCtrlID); lParam: MK_LBUTTON, MK_RBUTTON or MK_MBUTTON.
inline constexpr UINT kMsgButtonMouseDown = WM_APP + 61;

// A 32-bit top-down or bottom-up DIB (header and bits) shown on the face, scaled to fit.
struct ButtonPicture {
  const BITMAPINFO* info = nullptr;
  const void* bits = nullptr;
};

struct OwnerButtonLook {
  std::wstring caption;
  HFONT font = nullptr;  // not owned
  tavrin::dialog::ButtonShape shape = tavrin::dialog::ButtonShape::Rectangle;
  ButtonPicture picture;
  std::wstring fallbackText;  // drawn when there is no picture and no caption
  int diagonalInset = tavrin::dialog::kButtonDiagonalInset;  // device pixels
};

bool RegisterOwnerButtonClass(HINSTANCE instance);

// The look must outlive the window.
HWND CreateOwnerButton(HWND parent, HINSTANCE instance, int controlId, const OwnerButtonLook* look);

// Moves and sizes the button and cuts its outline to its shape.
void PlaceOwnerButton(HWND button, int x, int y, int width, int height);

}  // namespace tavrin::win32::dialog
