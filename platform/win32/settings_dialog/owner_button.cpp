/*
 * Registers, creates, paints and places a child window that acts as a push button. The caller's
 * OwnerButtonLook travels through CreateWindowExW into the window's user data, and painting and
 * placing read it back from there, so a change to the look shows at the next repaint. The class
 * has to be registered before a button is created, and PlaceOwnerButton then gives the button its
 * real size and outline. Mouse presses are passed on to the top-level window.
 */
#include "platform/win32/settings_dialog/owner_button.h"

#include <array>

#include "platform/win32/gdi_raii.h"

namespace tavrin::win32::dialog {

namespace {

constexpr wchar_t kClassName[] = L"TavrinOwnerButton";
constexpr int kEdgeWidth = 1;                     // each line of the raised edge
constexpr int kPictureMargin = 3;                 // between the edge and the picture on the face
constexpr COLORREF kCaptionColour = RGB(0, 0, 0);  // black, also under the hovering mouse
using tavrin::dialog::ButtonShape;

// Null until WM_NCCREATE has stored the pointer, and for a button created without a look, so
// callers check it.
const OwnerButtonLook* LookOf(HWND button) {
  return reinterpret_cast<const OwnerButtonLook*>(GetWindowLongPtrW(button, GWLP_USERDATA));
}

// The outline's corners, clockwise from the top-left, in client pixels.
std::array<POINT, 4> Outline(ButtonShape shape, int w, int h, int inset) {
  const auto corners = tavrin::dialog::ButtonOutline(shape, w, h, inset);
  std::array<POINT, 4> points{};
  for (size_t i = 0; i < corners.size(); ++i) points[i] = POINT{corners[i].x, corners[i].y};
  return points;
}

// LineTo leaves out its end point, so the pixel at b belongs to whichever line starts there.
void Line(HDC dc, POINT a, POINT b) {
  MoveToEx(dc, a.x, a.y, nullptr);
  LineTo(dc, b.x, b.y);
}

// Draws into a bitmap and copies it to the screen in one step, so no half-drawn button shows.
void Paint(HWND button) {
  PaintGuard paint(button);
  const OwnerButtonLook* look = LookOf(button);
  RECT rc;
  GetClientRect(button, &rc);
  const int w = rc.right, h = rc.bottom;
  if (w <= 0 || h <= 0) return;
  UniqueMemoryDc mem(CreateCompatibleDC(paint.dc()));
  UniqueBitmap canvas(CreateCompatibleBitmap(paint.dc(), w, h));
  if (!mem || !canvas) return;
  SelectGuard useCanvas(mem.get(), canvas.get());
  HDC dc = mem.get();
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));  // the face: the system's button colour

  // Raised edge: light along the top and left, dark along the bottom and the right (or diagonal).
  const ButtonShape shape = look ? look->shape : ButtonShape::Rectangle;
  const int inset = look ? look->diagonalInset : 0;
  // A 100 by 30 client area ends at pixel 99, 29, so the outline is asked for at 99 by 29; the
  // full size would put the right and bottom lines outside the bitmap.
  auto p = Outline(shape, w - 1, h - 1, inset);
  UniquePen light(CreatePen(PS_SOLID, kEdgeWidth, GetSysColor(COLOR_BTNHIGHLIGHT)));
  UniquePen dark(CreatePen(PS_SOLID, kEdgeWidth, GetSysColor(COLOR_3DDKSHADOW)));
  UniquePen shadow(CreatePen(PS_SOLID, kEdgeWidth, GetSysColor(COLOR_BTNSHADOW)));
  {
    // The pens are declared outside this block so that the guard puts the old pen back before they
    // are deleted.
    SelectGuard pen(dc, light.get());
    Line(dc, p[3], p[0]);
    Line(dc, p[0], p[1]);
    SelectObject(dc, dark.get());
    Line(dc, p[1], p[2]);
    Line(dc, p[2], p[3]);
    SelectObject(dc, shadow.get());
    auto q = Outline(shape, w - 2, h - 2, inset);  // one pixel inside the outer edge
    // Starting one pixel lower, and stopping short on the left below, keeps the light top and left
    // lines whole.
    Line(dc, POINT{q[1].x, q[1].y + 1}, q[2]);
    Line(dc, q[2], POINT{q[3].x + 1, q[3].y});
  }

  if (look && look->picture.info && look->picture.bits) {
    const BITMAPINFOHEADER& hdr = look->picture.info->bmiHeader;
    const int border = kPictureMargin;
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    // A negative biHeight marks a top-down bitmap, but the source height is passed as a positive
    // number. With a margin of 3, a 100 by 30 button shows the picture at 94 by 24.
    StretchDIBits(dc, border, border, w - 2 * border, h - 2 * border, 0, 0, hdr.biWidth,
                  hdr.biHeight < 0 ? -hdr.biHeight : hdr.biHeight, look->picture.bits, look->picture.info,
                  DIB_RGB_COLORS, SRCCOPY);
  } else if (look) {
    const std::wstring& text = look->caption.empty() ? look->fallbackText : look->caption;
    SelectGuard font(dc, look->font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kCaptionColour);
    RECT textRect = rc;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  BitBlt(paint.dc(), 0, 0, w, h, dc, 0, 0, SRCCOPY);
}

LRESULT CALLBACK ButtonProc(HWND button, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      break;
    }
    // Paint covers the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(button);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const LPARAM which = msg == WM_LBUTTONDOWN ? MK_LBUTTON : msg == WM_RBUTTONDOWN ? MK_RBUTTON : MK_MBUTTON;
      HWND top = GetAncestor(button, GA_ROOT);
      // The send returns after the top-level window has handled the press, and GA_ROOT skips any
      // panel in between.
      SendMessageW(top, kMsgButtonMouseDown, static_cast<WPARAM>(GetDlgCtrlID(button)), which);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      return MA_ACTIVATE;
    default:
      break;
  }
  return DefWindowProcW(button, msg, wp, lp);
}

}  // namespace

bool RegisterOwnerButtonClass(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ButtonProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kClassName;
  // A class left from an earlier registration counts as success, so this can be called again.
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The button starts as one pixel at the origin. The const_cast only fits the parameter's type;
// LookOf gives the pointer back as const.
HWND CreateOwnerButton(HWND parent, HINSTANCE instance, int controlId, const OwnerButtonLook* look) {
  return CreateWindowExW(0, kClassName, look ? look->caption.c_str() : L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                         0, 0, 1, 1, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), instance,
                         const_cast<OwnerButtonLook*>(look));
}

void PlaceOwnerButton(HWND button, int x, int y, int width, int height) {
  MoveWindow(button, x, y, width, height, TRUE);
  const OwnerButtonLook* look = LookOf(button);
  if (!look || look->shape == ButtonShape::Rectangle) {
    // Removes a region set earlier, so the full rectangle shows again.
    SetWindowRgn(button, nullptr, TRUE);
    return;
  }
  // Takes the full size, unlike Paint, because a region leaves out the pixels on its right and
  // bottom edges.
  auto p = Outline(look->shape, width, height, look->diagonalInset);
  UniqueRegion region(CreatePolygonRgn(p.data(), static_cast<int>(p.size()), WINDING));
  // On success the region belongs to the window; on failure it is still ours to delete.
  if (region && SetWindowRgn(button, region.get(), TRUE)) region.release();
}

}  // namespace tavrin::win32::dialog
