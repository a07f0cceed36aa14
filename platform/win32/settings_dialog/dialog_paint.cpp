// The settings dialog's pictures and painting: the marks, the title strip and the close button made
// by code at the size the screen needs, the scene thumbnails from the resources, the gradient
// backings of two panels, and the labels and marks the panels draw themselves.
#include "platform/win32/settings_dialog/dialog_paint.h"

#include <cstring>
#include <optional>

#include "platform/win32/settings_dialog/settings_window.h"
#include "settings_dialog/dialog_logic.h"
#include "settings_dialog/thumbnail_bmp.h"

namespace tavrin::win32::dialog {

namespace {

using namespace tavrin::dialog;

constexpr WORD kTrueColourBits = 32;
// Colours the dialog paints with.
constexpr COLORREF kScenePanelColour = RGB(192, 192, 255);  // the light-blue panel's plain background
constexpr COLORREF kGradientEdgeColour = RGB(0, 0, 30);     // a gradient panel without its backing yet
constexpr COLORREF kWebLinkColour = RGB(128, 128, 255);
constexpr COLORREF kCreditColour = RGB(224, 224, 224);
constexpr COLORREF kTitleTextColour = RGB(224, 224, 224);
constexpr COLORREF kNoticeColour = RGB(255, 208, 96);  // the parameter-file line on the title strip
// A bordered label's sunken edge is two pixels wide; its text stays inside.
constexpr int kSunkenEdgeWidth = 2;

}  // namespace

const PlacedControl* FindPlaced(std::span<const PlacedControl> placed, ControlId id, int index) {
  for (const PlacedControl& p : placed) {
    if (p.row->id == id && p.row->index == index) return &p;
  }
  return nullptr;
}

// ---- Pictures ---------------------------------------------------------------------------------

void DrawnPicture::Set(Picture p) {
  picture = std::move(p);
  info = BITMAPINFO{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = kTrueColourBits;
  info.bmiHeader.biCompression = BI_RGB;
}

void DrawnPicture::Draw(HDC dc, int x, int y) const {
  if (picture.width <= 0 || picture.height <= 0) return;
  SetDIBitsToDevice(dc, x, y, picture.width, picture.height, 0, 0, 0, picture.height, picture.pixels.data(), &info,
                    DIB_RGB_COLORS);
}

ButtonPicture Thumbnail::View() const {
  if (header.empty() || bits.empty()) return {};
  return ButtonPicture{reinterpret_cast<const BITMAPINFO*>(header.data()), bits.data()};
}

Thumbnail LoadThumbnail(HINSTANCE instance, int scene) {
  Thumbnail t;
  // Resources stay mapped for the life of the program: nothing to give back.
  HRSRC res = FindResourceA(instance, MAKEINTRESOURCEA(kThumbnailResourceBase + scene), RT_RCDATA);
  if (!res) return t;
  const DWORD size = SizeofResource(instance, res);
  HGLOBAL data = LoadResource(instance, res);
  const auto* bytes = data ? static_cast<const uint8_t*>(LockResource(data)) : nullptr;
  if (!bytes) return t;
  const std::optional<BmpLayout> bmp = CheckThumbnailBmp(std::span<const uint8_t>(bytes, size));
  if (!bmp) return t;
  // The system is handed the classic info header only (a colour table has no place in 24 and
  // 32 bits), whatever size the file's own header claims.
  t.header.assign(bytes + bmp->infoOffset, bytes + bmp->infoOffset + kBmpInfoHeaderSize);
  BITMAPINFOHEADER info;
  std::memcpy(&info, t.header.data(), sizeof(info));
  info.biSize = sizeof(BITMAPINFOHEADER);
  std::memcpy(t.header.data(), &info, sizeof(info));
  t.bits.assign(bytes + bmp->bitsOffset, bytes + bmp->bitsOffset + bmp->bitsSize);
  return t;
}

void DialogPainter::LoadThumbnails(HINSTANCE inst) {
  for (int i = 0; i < kSceneCount; ++i) thumbnails_[static_cast<size_t>(i)] = LoadThumbnail(inst, i);
}

void DialogPainter::RebuildPictures(int dpi, const RECT& strip, const RECT& exit) {
  auto s = [dpi](int layoutPixels) { return ScaleForDpi(layoutPixels, dpi); };
  markOff_.Set(MakeMark(s(kMarkSize), false));
  markOn_.Set(MakeMark(s(kMarkSize), true));
  markOffGreyed_.Set(MakeMark(s(kMarkSize), false, true));
  markOnGreyed_.Set(MakeMark(s(kMarkSize), true, true));
  const int w = strip.right - strip.left, h = strip.bottom - strip.top;
  Picture normal = MakeTitleStrip(w, h, static_cast<double>(dpi) / kLayoutDpi);
  Picture pressed = normal;
  BlendOver(normal, MakeCloseButton(s(kCloseButtonWidth), s(kCloseButtonHeight), false), exit.left, exit.top);
  BlendOver(pressed, MakeCloseButton(s(kPressedCloseButtonWidth), s(kCloseButtonHeight), true), exit.left, exit.top);
  titleNormal_.Set(std::move(normal));
  titlePressed_.Set(std::move(pressed));
}

void DialogPainter::RebuildBacking(HWND window, Parent which, int width, int height) {
  Backing& b = backings_[PanelSlot(which)];
  b.bitmap.reset();
  b.width = width;
  b.height = height;
  // Only the main panel and the music panel carry the gradient; the scene panel keeps its colour.
  if (which != Parent::MainPanel && which != Parent::MusicPanel) return;
  if (width <= 0 || height <= 0) return;
  UniqueMemoryDc mem;
  {
    const WindowDcGuard screen(window);
    if (!screen.get()) return;
    b.bitmap.reset(CreateCompatibleBitmap(screen.get(), width, height));
    mem.reset(CreateCompatibleDC(screen.get()));
  }
  if (!b.bitmap || !mem) return;
  SelectGuard use(mem.get(), b.bitmap.get());
  // Row y of the panel in RGB(c, c, c + 30); row H (one past the last) falls outside and is dropped.
  const std::vector<Rgb> rows = GradientRows(height);
  for (int y = 0; y < height && y < static_cast<int>(rows.size()); ++y) {
    const Rgb& c = rows[static_cast<size_t>(y)];
    RECT line{0, y, width, y + 1};
    UniqueBrush brush(CreateSolidBrush(RGB(c.r, c.g, c.b)));
    FillRect(mem.get(), &line, brush.get());
  }
}

// ---- Paint ------------------------------------------------------------------------------------

void DialogPainter::PaintTitle(HDC dc, const PaintedDialog& dialog, bool exitPressed, const std::wstring& notice) const {
  const std::span<const PlacedControl> placed = dialog.Placed();
  const PlacedControl* strip = FindPlaced(placed, ControlId::TitleStrip);
  const PlacedControl* title = FindPlaced(placed, ControlId::TitleText);
  if (!strip || !title) return;
  (exitPressed ? titlePressed_ : titleNormal_).Draw(dc, strip->rect.left, strip->rect.top);
  const std::wstring text = dialog.LabelText(*title->row);
  SelectGuard font(dc, dialog.LabelFont(false));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kTitleTextColour);
  RECT r = title->rect;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  const PlacedControl* line = FindPlaced(placed, ControlId::ParamFileNotice);
  if (notice.empty() || !line) return;
  // Cut short rather than run under the close picture.
  RECT lineRect = line->rect;
  SetTextColor(dc, kNoticeColour);
  DrawTextW(dc, notice.c_str(), static_cast<int>(notice.size()), &lineRect,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void DialogPainter::PaintPanel(HWND panel, Parent which, const PaintedDialog& dialog) const {
  PaintGuard paint(panel);
  if (dialog.Placed().empty()) return;
  RECT client;
  GetClientRect(panel, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  // Drawn off screen first, so the panel never flickers through its background.
  UniqueMemoryDc mem(CreateCompatibleDC(paint.dc()));
  UniqueBitmap canvas(CreateCompatibleBitmap(paint.dc(), client.right, client.bottom));
  if (!mem || !canvas) return;
  SelectGuard useCanvas(mem.get(), canvas.get());
  HDC dc = mem.get();

  const Backing& back = backings_[PanelSlot(which)];
  if (back.bitmap) {
    UniqueMemoryDc src(CreateCompatibleDC(paint.dc()));
    SelectGuard use(src.get(), back.bitmap.get());
    BitBlt(dc, 0, 0, client.right, client.bottom, src.get(), 0, 0, SRCCOPY);
  } else {
    UniqueBrush fill(CreateSolidBrush(which == Parent::ScenePanel ? kScenePanelColour : kGradientEdgeColour));
    FillRect(dc, &client, fill.get());
  }

  SetBkMode(dc, TRANSPARENT);
  for (const PlacedControl& p : dialog.Placed()) {
    if (p.row->parent != which) continue;
    switch (p.row->kind) {
      case ControlKind::Mark: {
        const bool on = dialog.MarkIsOn(*p.row);
        const DrawnPicture& mark =
            dialog.IsEnabled(*p.row) ? (on ? markOn_ : markOff_) : (on ? markOnGreyed_ : markOffGreyed_);
        mark.Draw(dc, p.rect.left, p.rect.top);
        break;
      }
      case ControlKind::Label:
      case ControlKind::CenteredLabel:
      case ControlKind::AutoLabel:
      case ControlKind::LinkLabel:
      case ControlKind::BorderLabel:
        PaintLabel(dc, p, dialog);
        break;
      default:
        break;
    }
  }
  BitBlt(paint.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
}

void DialogPainter::PaintLabel(HDC dc, const PlacedControl& placed, const PaintedDialog& dialog) const {
  const ControlRow& row = *placed.row;
  RECT r = placed.rect;
  const std::wstring text = dialog.LabelText(row);
  COLORREF colour = GetSysColor(COLOR_BTNTEXT);
  if (row.id == ControlId::WebLink) colour = kWebLinkColour;
  if (row.id == ControlId::CreditLine) colour = kCreditColour;
  if (!dialog.IsEnabled(row)) colour = GetSysColor(COLOR_GRAYTEXT);
  SetTextColor(dc, colour);
  SelectGuard font(dc, dialog.LabelFont(row.kind == ControlKind::LinkLabel));
  UINT format = DT_NOPREFIX | DT_TOP;
  if (row.kind == ControlKind::BorderLabel) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    InflateRect(&r, -kSunkenEdgeWidth, -kSunkenEdgeWidth);
    // Word-wrapped inside the border; what does not fit is cut off.
    const UniqueRegion clip(CreateRectRgnIndirect(&r));
    SelectClipRgn(dc, clip.get());  // the DC takes a copy
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_WORDBREAK | DT_EDITCONTROL);
    SelectClipRgn(dc, nullptr);
    return;
  }
  format |= DT_SINGLELINE | DT_NOCLIP;
  format |= row.kind == ControlKind::CenteredLabel ? DT_CENTER : DT_LEFT;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

}  // namespace tavrin::win32::dialog
