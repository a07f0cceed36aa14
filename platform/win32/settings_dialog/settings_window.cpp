/*
 * Runs the settings dialog as a borderless Win32 popup with nested child panels, built and painted
 * from a table of control rows instead of a dialog template. RunSettingsDialog makes a
 * SettingsDialog, Load creates and fills the windows, and Run pumps messages until the main window
 * is destroyed. The window procedures find the object through GWLP_USERDATA and forward to it, so
 * it has to outlive its windows. Layout turns the table into placed_, the pixel rectangles that
 * painting, hit testing and invalidation share. Panel choices go straight into ctx.settings, while
 * the spinner values and the repeat text are handed to SaveSettings on OK.
 */
#include "platform/win32/settings_dialog/settings_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi_raii.h"
#include "platform/win32/settings_dialog/dialog_text.h"
#include "platform/win32/settings_dialog/owner_button.h"
#include "resources/resource_ids.h"
#include "settings_dialog/dialog_layout.h"
#include "settings_dialog/dialog_logic.h"
#include "settings_dialog/dialog_pictures.h"

#ifndef TAVRIN_HOMEPAGE_URL
#error "TAVRIN_HOMEPAGE_URL (the web link's address) comes from the build settings"
#endif

namespace tavrin::win32::dialog {

namespace {

using namespace tavrin::dialog;

constexpr wchar_t kWindowClass[] = L"TavrinSettingsWindow";
constexpr wchar_t kPanelClass[] = L"TavrinPanel";
constexpr wchar_t kCaption[] = L"Tavrin_setting";  // the single-instance guard looks for this caption
constexpr int kLabelHeight96 = 13;                  // 9.75 pt at 96 DPI

// Packs id and index into one number: an id of value 3 with index 2 gives 1302. An index of 100 or
// more would run into the codes of the next id. OnButtonMouseDown finds a button's row again by
// computing the same code.
int ControlCode(ControlId id, int index) { return 1000 + static_cast<int>(id) * 100 + index; }

// A picture made by code, kept with the header GDI wants to draw it.
struct DrawnPicture {
  Picture picture;
  BITMAPINFO info{};
  // Rebuilds the header along with the pixels, so the two can't disagree about the size after a
  // change of DPI.
  void Set(Picture p) {
    picture = std::move(p);
    info = BITMAPINFO{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    // At 32 bits per pixel a row is a multiple of four bytes whatever its width, so the pixels go
    // to GDI without row padding.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
  }
  // Copies pixel for pixel with no scaling, which is why RebuildPictures makes the pictures anew
  // for each DPI. An empty picture draws nothing.
  void Draw(HDC dc, int x, int y) const {
    if (picture.width <= 0 || picture.height <= 0) return;
    SetDIBitsToDevice(dc, x, y, picture.width, picture.height, 0, 0, 0, picture.height, picture.pixels.data(), &info,
                      DIB_RGB_COLORS);
  }
};

// One scene thumbnail taken from the program's resources (a BMP file), copied so it is aligned.
struct Thumbnail {
  std::vector<uint8_t> header;  // BITMAPINFO (header and any colour table)
  std::vector<uint8_t> bits;
  // The result points into the two vectors, so it holds only while this thumbnail stays alive and
  // unchanged. An empty thumbnail gives an empty view.
  ButtonPicture View() const {
    if (header.empty() || bits.empty()) return {};
    return ButtonPicture{reinterpret_cast<const BITMAPINFO*>(header.data()), bits.data()};
  }
};

// Checks the resource before copying anything and returns an empty thumbnail if something does not
// fit. The scene button then gets an empty picture beside its fallback number.
Thumbnail LoadThumbnail(HINSTANCE instance, int scene) {
  Thumbnail t;
  HRSRC res = FindResourceW(instance, MAKEINTRESOURCEW(kThumbnailResourceBase + scene), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!res) return t;
  const DWORD size = SizeofResource(instance, res);
  HGLOBAL data = LoadResource(instance, res);
  const auto* bytes = data ? static_cast<const uint8_t*>(LockResource(data)) : nullptr;
  if (!bytes || size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return t;
  BITMAPFILEHEADER file;
  BITMAPINFOHEADER info;
  // The headers are copied out because the info header starts 14 bytes into the file, which is not
  // aligned for its 32-bit fields.
  std::memcpy(&file, bytes, sizeof(file));
  std::memcpy(&info, bytes + sizeof(file), sizeof(info));
  // The limits keep the arithmetic below in range: 4096 pixels of 32 bits make 16384 bytes a row,
  // and 4096 such rows make 64 MiB, which fits a 32-bit size_t. The lower bound on the height also
  // means that negating it can't overflow.
  if (file.bfType != 0x4D42 || info.biSize < sizeof(BITMAPINFOHEADER) || info.biCompression != BI_RGB ||
      (info.biBitCount != 24 && info.biBitCount != 32) || info.biWidth <= 0 || info.biWidth > 4096 ||
      info.biHeight == 0 || info.biHeight > 4096 || info.biHeight < -4096) {
    return t;
  }
  // BMP rows are padded to four bytes. Ten pixels of 24 bits are 240 bits; (240 + 31) / 32 is 8,
  // times 4 is 32 bytes for 30 bytes of colour.
  const size_t stride = ((static_cast<size_t>(info.biWidth) * info.biBitCount + 31) / 32) * 4;
  // A negative height marks rows stored top-down; the byte count needs its magnitude.
  const size_t need = stride * static_cast<size_t>(info.biHeight < 0 ? -info.biHeight : info.biHeight);
  const size_t headerEnd = sizeof(file) + info.biSize;
  // The test against size comes before the subtraction, which is unsigned and would wrap to a huge
  // number if the offset lay past the end.
  if (file.bfOffBits < headerEnd || file.bfOffBits > size || size - file.bfOffBits < need) return t;
  // Just the basic header is kept. Uncompressed 24 and 32 bit pixels need no colour table to be
  // drawn.
  t.header.assign(bytes + sizeof(file), bytes + sizeof(file) + sizeof(BITMAPINFOHEADER));
  std::memcpy(t.header.data(), &info, sizeof(info));
  // A file with a longer header states that longer size; it is set back so the header claims no
  // more bytes than were copied.
  reinterpret_cast<BITMAPINFOHEADER*>(t.header.data())->biSize = sizeof(BITMAPINFOHEADER);
  t.bits.assign(bytes + file.bfOffBits, bytes + file.bfOffBits + need);
  return t;
}

// A panel's persistent backing picture: the gradient rows painted once per size.
struct Backing {
  // Null for a panel with a plain colour or when the bitmap could not be made; PaintPanel then
  // fills the panel with a flat colour.
  UniqueBitmap bitmap;
  int width = 0, height = 0;
};

// Holds the dialog's state and handles its messages. The context and the store are kept as
// references and must outlive it. The windows hold a raw pointer to it from WM_NCCREATE on, so it
// must stay at one address once Load has begun.
class SettingsDialog {
 public:
  // Takes the starting choices from the current settings. The two label texts are made from the
  // stored settings and not from the spinners; OnScroll replaces them when a spinner's value
  // changes.
  SettingsDialog(ProgramContext& ctx, IniStore& store)
      : ctx_(ctx),
        store_(store),
        url_(TAVRIN_HOMEPAGE_URL),
        scenes_(kSceneCount, ctx.settings.PresetIndex),
        ways_(3, ctx.settings.SelectionMode),
        music_(3, ctx.settings.BgmKind),
        randomDepth_{ctx.settings.DepthRandom},
        depth_(MakeDepthSpinner(ctx.settings.Depth)),
        interval_(MakeIntervalSpinner(ctx.settings.CycleInterval)),
        depthText_(FormatLabelNumber(ctx.settings.Depth)),
        intervalText_(FormatLabelNumber(ctx.settings.CycleInterval)) {}

  // Call once, before Run. Returns false when the main window can't be created; a missing
  // thumbnail or tooltip does not stop the dialog.
  bool Load();
  void Run();

  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT PanelProc(HWND panel, Parent which, UINT msg, WPARAM wp, LPARAM lp);

 private:
  struct Placed {
    // Points into the table that ControlTable() returns, as do the rows in buttons_, so that table
    // must stay in place for as long as the dialog lives.
    const ControlRow* row;
    RECT rect;  // device pixels, in the parent's client area
  };

  // Uses the current dpi_, so a size worked out before Layout has stored a new DPI belongs to the
  // old one.
  int S(int v) const { return ScaleForDpi(v, dpi_); }
  // Recomputes everything that depends on the DPI: fonts, rectangles, pictures, window sizes and
  // the tooltip's area. It runs once from Load and again on each DPI change.
  void Layout(int dpi);
  void MeasureAutoLabels();
  void RebuildPictures();
  void RebuildBacking(Parent which, int width, int height);
  HWND PanelWindow(Parent which) const { return panels_[static_cast<size_t>(which)]; }
  // The pointer holds until the next Layout, which empties placed_. The result is null for a row
  // that isn't there, but Layout, RebuildPictures and PaintTitle use it unchecked, so the table
  // must keep the Image1, ImgExit and Label1 rows.
  Placed* Find(ControlId id, int index = 0);
  std::wstring LabelText(const ControlRow& row) const;
  void PaintTitle(HDC dc);
  void PaintPanel(HWND panel, Parent which);
  void InvalidateControl(ControlId id, int index = 0);
  // Redraws the whole panel, because choosing one option also clears the mark of another.
  void InvalidateGroup(Parent which) { InvalidateRect(PanelWindow(which), nullptr, FALSE); }

  void OnPanelMouseDown(Parent which, POINT pt);
  void OnButtonMouseDown(int code);
  void OnScroll(HWND bar, int request);
  void ChooseScene(int index);
  void BrowseMusicFile();
  void SaveAndClose();
  void OpenWebLink();
  void Close();
  void ZoomFromCursor();
  void ZoomToCursor();

  // Title strip.
  RECT ExitRect() const;
  void AddExitTooltip(HINSTANCE inst);
  void OnTitleDown(int button, POINT client);
  void OnTitleMove();
  void OnTitleUp();

  ProgramContext& ctx_;
  IniStore& store_;
  std::string url_;
  HWND hwnd_ = nullptr;
  // Indexed by Parent. The slot for Parent::Window holds the main window itself, so PanelWindow
  // works for a row of any parent.
  std::array<HWND, 4> panels_{};
  HWND depthBar_ = nullptr, intervalBar_ = nullptr, repeatBox_ = nullptr;
  // One entry per table row, in table order. It is empty until the first Layout, and the paint
  // methods draw nothing while it is.
  std::vector<Placed> placed_;
  // Runs parallel to buttons_: entry i belongs to button i. The looks sit behind unique_ptr
  // because the buttons are given their raw addresses, which must not change when the vector
  // grows.
  std::vector<std::unique_ptr<OwnerButtonLook>> looks_;
  std::vector<std::pair<HWND, const ControlRow*>> buttons_;
  std::array<Thumbnail, kSceneCount> thumbnails_;
  std::array<Backing, 4> backings_;

  OptionGroup scenes_, ways_, music_;
  CheckMark randomDepth_;
  Spinner depth_, interval_;
  std::string depthText_, intervalText_;

  int dpi_ = 96;
  FontChoice face_;
  // Replaced by Layout. The button looks and the combo box borrow these handles, so they must be
  // given new fonts before the old ones are deleted.
  UniqueHandle<HFONT, GdiObjectDeleter> font_, linkFont_;
  DrawnPicture markOff_, markOn_, titleNormal_, titlePressed_;
  HCURSOR handCursor_ = nullptr;
  HWND tooltip_ = nullptr;

  // Title-bar drag and close picture.
  int dragActive_ = 0;
  // Cursor position minus the window's top left corner at the moment of the press, in screen
  // pixels.
  int dragOffsetX_ = 0, dragOffsetY_ = 0;
  // True from a press on the close picture until the release or the loss of the capture. It
  // selects which title picture is painted.
  bool exitPressed_ = false;
  // Set by Close and not cleared again, so a second close request that arrives during the closing
  // animation does nothing.
  bool closing_ = false;
  // Where the cursor was at load: the zoom starts and ends there.
  int16_t zoomOriginX_ = 0, zoomOriginY_ = 0;
};

// Null until WM_NCCREATE has stored the pointer. Earlier messages, such as WM_GETMINMAXINFO for
// the popup, go to the default handling.
SettingsDialog* DialogOf(HWND hwnd) { return reinterpret_cast<SettingsDialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// Stores the object on WM_NCCREATE and then forwards that same message too. While CreateWindowExW
// is still running hwnd_ is null, so code that can run this early has to use the hwnd parameter.
LRESULT CALLBACK WindowProcThunk(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  if (SettingsDialog* dlg = DialogOf(hwnd)) return dlg->WindowProc(hwnd, msg, wp, lp);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK PanelProcThunk(HWND panel, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(panel, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  if (SettingsDialog* dlg = DialogOf(panel)) {
    // The control id given at creation is the Parent value, so one procedure serves the panels
    // without a lookup.
    return dlg->PanelProc(panel, static_cast<Parent>(GetDlgCtrlID(panel)), msg, wp, lp);
  }
  return DefWindowProcW(panel, msg, wp, lp);
}

// ---- Load -------------------------------------------------------------------------------------

bool SettingsDialog::Load() {
  HINSTANCE inst = ctx_.instance ? ctx_.instance : GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProcThunk;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kWindowClass;
  wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(TAVRIN_IDI_ICON));
  // The result isn't checked: if there is no usable class, creating the window fails and Load
  // returns false.
  RegisterClassExW(&wc);
  // The panel class copies the main one, so the instance and the arrow cursor are shared; the
  // procedure, name and icon differ.
  WNDCLASSEXW pc = wc;
  pc.lpfnWndProc = PanelProcThunk;
  pc.lpszClassName = kPanelClass;
  pc.hIcon = nullptr;
  RegisterClassExW(&pc);
  RegisterOwnerButtonClass(inst);

  // No border, no title bar, no taskbar button, no maximise box; shown once it is placed.
  hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, kCaption, WS_POPUP | WS_CLIPCHILDREN, 0, 0, 1, 1, nullptr,
                          nullptr, inst, this);
  if (!hwnd_) return false;
  if (wc.hIcon) SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(wc.hIcon));

  // Panels (the parent's id is the panel's control id, so its procedure knows which it is).
  auto makePanel = [&](Parent which, HWND parent, DWORD exStyle) {
    panels_[static_cast<size_t>(which)] =
        CreateWindowExW(exStyle, kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 1,
                        1, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(which)), inst, this);
  };
  panels_[static_cast<size_t>(Parent::Window)] = hwnd_;
  // PicC has to come before Pic11 and Pic10, which are created as its children. Their rectangles
  // are therefore relative to PicC and not to the window.
  makePanel(Parent::PicC, hwnd_, 0);
  makePanel(Parent::Pic11, PanelWindow(Parent::PicC), 0);
  makePanel(Parent::Pic10, PanelWindow(Parent::PicC), WS_EX_CLIENTEDGE);  // single border, above its neighbour

  // The thumbnails are loaded before the buttons are made, because the looks take pointers into
  // them through View().
  for (int i = 0; i < kSceneCount; ++i) thumbnails_[static_cast<size_t>(i)] = LoadThumbnail(inst, i);

  // The standard controls and the owner-drawn buttons.
  for (const ControlRow& row : ControlTable()) {
    HWND parent = PanelWindow(row.parent);
    const auto code = reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlCode(row.id, row.index)));
    switch (row.kind) {
      case ControlKind::Button: {
        auto look = std::make_unique<OwnerButtonLook>();
        look->caption = Widen(row.text);
        look->shape = row.shape;
        if (row.id == ControlId::BtnSpl) {
          look->picture = thumbnails_[static_cast<size_t>(row.index)].View();
          look->fallbackText = std::to_wstring(row.index + 1);
        }
        // The button gets the look's raw address. Moving the unique_ptr into looks_ afterwards
        // does not move the look itself, so the address stays good.
        HWND b = CreateOwnerButton(parent, inst, ControlCode(row.id, row.index), look.get());
        buttons_.emplace_back(b, &row);
        looks_.push_back(std::move(look));
        break;
      }
      case ControlKind::HScroll:
        // The bar is kept in a single member, so the table can have one row of this kind; a second
        // would replace the handle and leave the first bar without a spinner. The same goes for
        // the vertical bar and the combo box.
        depthBar_ = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 1, 1, parent, code, inst,
                                    nullptr);
        break;
      case ControlKind::VScroll:
        intervalBar_ = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 1, 1, parent, code,
                                       inst, nullptr);
        break;
      case ControlKind::Combo:
        // CBS_DROPDOWN lets the user type a text that isn't in the list, so SaveAndClose reads the
        // window text and not the selected index.
        repeatBox_ = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN,
                                     0, 0, 1, 1, parent, code, inst, nullptr);
        break;
      // Panels already exist at this point, and labels and marks have no window: the paint methods
      // draw them and the mouse handlers test their rectangles.
      default:
        break;
    }
  }

  // Fill the controls from the settings.
  for (const std::string& entry : RepeatListEntries()) {
    SendMessageW(repeatBox_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(entry).c_str()));
  }
  SetWindowTextW(repeatBox_, Widen(FormatRepeatText(ctx_.settings.BgmRepeat)).c_str());
  // The bars work in spinner positions from 0 to Span(), not in the setting's own values.
  SetScrollRange(depthBar_, SB_CTL, 0, depth_.Span(), FALSE);
  SetScrollPos(depthBar_, SB_CTL, depth_.Position(), FALSE);
  SetScrollRange(intervalBar_, SB_CTL, 0, interval_.Span(), FALSE);
  SetScrollPos(intervalBar_, SB_CTL, interval_.Position(), FALSE);

  // The face must be known before Layout, which makes both fonts from it.
  face_ = PickJapaneseFont();
  const CursorPlanes hand = MakeHandCursor();
  handCursor_ = CreateCursor(inst, CursorPlanes::kHotX, CursorPlanes::kHotY, CursorPlanes::kSize, CursorPlanes::kSize,
                             hand.andPlane.data(), hand.xorPlane.data());

  // Size and place the window for the DPI of the screen it opens on.
  Layout(WindowDpi(hwnd_));
  // Must follow Layout, because S() needs the dpi_ set there for the window's real size in pixels.
  const Point at = PlaceWindow(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), S(kWindowWidth),
                               S(kWindowHeight));
  SetWindowPos(hwnd_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  dragActive_ = 0;
  // Must follow Layout as well: the tooltip's area comes from ExitRect, which is empty until
  // placed_ is filled.
  AddExitTooltip(inst);

  POINT cursor;
  if (GetCursorPos(&cursor)) {
    // Keeps the low 16 bits and restores the sign: an x of -100, on a screen left of the primary
    // one, becomes 0xFF9C and then -100 again. If the position can't be read, the origin stays at
    // 0, 0.
    zoomOriginX_ = static_cast<int16_t>(static_cast<uint16_t>(cursor.x & 0xFFFF));
    zoomOriginY_ = static_cast<int16_t>(static_cast<uint16_t>(cursor.y & 0xFFFF));
  }
  // Plays towards the window's final rectangle, so it comes after the placing and before the
  // window is shown.
  ZoomFromCursor();
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  SetForegroundWindow(hwnd_);
  UpdateWindow(hwnd_);
  return true;
}

void SettingsDialog::Run() {
  MSG msg;
  // GetMessageW returns 0 for WM_QUIT, which WM_DESTROY posts, and -1 on an error; testing for
  // more than zero ends the loop on both.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // No dialog manager: Enter and Esc are plain keys here and never close the window.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// ---- Layout and pictures ----------------------------------------------------------------------

void SettingsDialog::Layout(int dpi) {
  dpi_ = dpi > 0 ? dpi : 96;
  // The old fonts stay alive until the controls have been given the new ones.
  const auto oldFont = std::move(font_);
  const auto oldLinkFont = std::move(linkFont_);
  font_.reset(MakeFont(face_, kLabelHeight96, dpi_, false));
  linkFont_.reset(MakeFont(face_, kLabelHeight96, dpi_, true));
  placed_.clear();
  for (const ControlRow& row : ControlTable()) {
    // The far edges are scaled as positions and not as widths, so neighbours stay joined after
    // rounding: a row with x 5 and w 5 ends at S(10), exactly where a row with x 10 begins.
    RECT r{S(row.x), S(row.y), S(row.x + row.w), S(row.y + row.h)};
    placed_.push_back({&row, r});
  }
  // Needs the new fonts and placed_. The pictures in turn need the strip's rectangle, and both
  // steps come before the windows are moved, since moving can bring on a repaint.
  MeasureAutoLabels();
  RebuildPictures();

  SetWindowPos(hwnd_, nullptr, 0, 0, S(kWindowWidth), S(kWindowHeight), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (const Placed& p : placed_) {
    const RECT& r = p.rect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    switch (p.row->kind) {
      case ControlKind::Panel:
      case ControlKind::BorderPanel:
        // Changing the panel's size sends it WM_SIZE, and PanelProc then rebuilds the backing for
        // the new client size.
        if (p.row->id == ControlId::PicC) MoveWindow(PanelWindow(Parent::PicC), r.left, r.top, w, h, TRUE);
        if (p.row->id == ControlId::Pic10) MoveWindow(PanelWindow(Parent::Pic10), r.left, r.top, w, h, TRUE);
        if (p.row->id == ControlId::Pic11) MoveWindow(PanelWindow(Parent::Pic11), r.left, r.top, w, h, TRUE);
        break;
      case ControlKind::HScroll:
        MoveWindow(depthBar_, r.left, r.top, w, h, TRUE);
        break;
      case ControlKind::VScroll:
        MoveWindow(intervalBar_, r.left, r.top, w, h, TRUE);
        break;
      case ControlKind::Combo: {
        SendMessageW(repeatBox_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        // The given height is the closed box; the list drops below it.
        MoveWindow(repeatBox_, r.left, r.top, w, h + S(160), TRUE);
        // An index of -1 means the closed box's own field and not the list items. The field is 6
        // pixels lower than the box, so a box of 20 gives 14, and at least 1.
        SendMessageW(repeatBox_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), std::max(1, h - 6));
        break;
      }
      default:
        break;
    }
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const ControlRow* row = buttons_[i].second;
    OwnerButtonLook* look = looks_[i].get();
    look->font = font_.get();
    look->diagonalInset = S(kButtonDiagonalInset);
    // Can't be null here: buttons_ and placed_ are filled from the same table.
    const Placed* p = Find(row->id, row->index);
    PlaceOwnerButton(buttons_[i].first, p->rect.left, p->rect.top, p->rect.right - p->rect.left,
                     p->rect.bottom - p->rect.top);
  }
  // Still null during Load's own call, as the tooltip is added afterwards. On later calls hwnd and
  // uId name the tool to change, so they must match the values used in AddExitTooltip.
  if (tooltip_) {
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = hwnd_;
    tool.uId = 1;
    tool.rect = ExitRect();
    SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// Fits the automatic labels to their present text. It must run again when such a text changes, and
// without a device context the labels keep the rectangles they had.
void SettingsDialog::MeasureAutoLabels() {
  HDC dc = GetDC(hwnd_);
  if (!dc) return;
  for (Placed& p : placed_) {
    const ControlKind kind = p.row->kind;
    if (kind != ControlKind::AutoLabel && kind != ControlKind::LinkLabel) continue;
    const std::wstring text = LabelText(*p.row);
    SelectGuard font(dc, kind == ControlKind::LinkLabel ? linkFont_.get() : font_.get());
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // A label that grows with its text keeps at least its given size.
    const LONG given = S(p.row->x + p.row->w);
    p.rect.right = std::max<LONG>(given, p.rect.left + size.cx);
    // The height is compared with the present bottom edge, so unlike the width it does not go down
    // again before the next Layout.
    p.rect.bottom = std::max<LONG>(p.rect.bottom, p.rect.top + size.cy);
  }
  ReleaseDC(hwnd_, dc);
}

// Composes both complete title strips in advance, so pressing the close picture only swaps which
// one is drawn.
void SettingsDialog::RebuildPictures() {
  markOff_.Set(MakeMark(S(12), false));
  markOn_.Set(MakeMark(S(12), true));
  const Placed* strip = Find(ControlId::Image1);
  const Placed* exit = Find(ControlId::ImgExit);
  const int w = strip->rect.right - strip->rect.left, h = strip->rect.bottom - strip->rect.top;
  Picture normal = MakeTitleStrip(w, h, dpi_ / 96.0);
  // Copied before a close picture is blended in, so the pressed strip has no normal picture
  // showing through from beneath.
  Picture pressed = normal;
  // The close picture's window position is used as its position inside the strip, which is right
  // as long as the strip starts at the window's origin.
  BlendOver(normal, MakeCloseButton(S(15), S(15), false), exit->rect.left, exit->rect.top);
  BlendOver(pressed, MakeCloseButton(S(16), S(15), true), exit->rect.left, exit->rect.top);
  titleNormal_.Set(std::move(normal));
  titlePressed_.Set(std::move(pressed));
}

// Runs on each WM_SIZE of a panel. The old bitmap is dropped first, so after an early return
// PaintPanel uses a flat fill and not a picture of the wrong size.
void SettingsDialog::RebuildBacking(Parent which, int width, int height) {
  Backing& b = backings_[static_cast<size_t>(which)];
  b.bitmap.reset();
  b.width = width;
  b.height = height;
  if (which != Parent::PicC && which != Parent::Pic11) return;  // Pic_1(0) keeps its plain colour
  if (width <= 0 || height <= 0) return;
  HDC screen = GetDC(hwnd_);
  if (!screen) return;
  // Made from the window's DC and not from the memory DC: a new memory DC holds a monochrome
  // bitmap, and a bitmap compatible with it would be monochrome too.
  b.bitmap.reset(CreateCompatibleBitmap(screen, width, height));
  UniqueMemoryDc mem(CreateCompatibleDC(screen));
  ReleaseDC(hwnd_, screen);
  if (!b.bitmap || !mem) return;
  SelectGuard use(mem.get(), b.bitmap.get());
  // Row y of the panel in RGB(c, c, c + 30); row H (one past the last) falls outside and is dropped.
  const std::vector<Rgb> rows = GradientRows(height);
  for (int y = 0; y < height && y < static_cast<int>(rows.size()); ++y) {
    const Rgb& c = rows[static_cast<size_t>(y)];
    // FillRect leaves out the right and bottom edges, so y to y + 1 covers exactly one row.
    RECT line{0, y, width, y + 1};
    UniqueBrush brush(CreateSolidBrush(RGB(c.r, c.g, c.b)));
    FillRect(mem.get(), &line, brush.get());
  }
}

SettingsDialog::Placed* SettingsDialog::Find(ControlId id, int index) {
  for (Placed& p : placed_) {
    if (p.row->id == id && p.row->index == index) return &p;
  }
  return nullptr;
}

// Gives the live text for the labels that change or come from elsewhere, and the table's text for
// the rest. Measuring and painting both use it, so a label is measured with the text it will show.
std::wstring SettingsDialog::LabelText(const ControlRow& row) const {
  switch (row.id) {
    case ControlId::LblDen:
      return Widen(depthText_);
    case ControlId::LblIntval:
      return Widen(intervalText_);
    case ControlId::LblFname:
      return WidenAnsi(ctx_.settings.BgmFile);  // the path is in the system's ANSI code page
    case ControlId::LblUrl:
      return Widen(url_);
    default:
      return Widen(row.text);
  }
}

void SettingsDialog::InvalidateControl(ControlId id, int index) {
  // Uses the rectangle as it is now; a label about to change its size has to be invalidated both
  // before and after.
  if (Placed* p = Find(id, index)) InvalidateRect(PanelWindow(p->row->parent), &p->rect, FALSE);
}

// ---- Paint ------------------------------------------------------------------------------------

void SettingsDialog::PaintTitle(HDC dc) {
  if (placed_.empty()) return;
  const Placed* strip = Find(ControlId::Image1);
  (exitPressed_ ? titlePressed_ : titleNormal_).Draw(dc, strip->rect.left, strip->rect.top);
  const Placed* title = Find(ControlId::Label1);
  const std::wstring text = LabelText(*title->row);
  SelectGuard font(dc, font_.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(224, 224, 224));
  RECT r = title->rect;
  // DT_NOPREFIX shows an ampersand as it is, and DT_NOCLIP lets the text run past its rectangle if
  // the font comes out wider.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

void SettingsDialog::PaintPanel(HWND panel, Parent which) {
  // Taken before the early returns below: a WM_PAINT that leaves the update region standing would
  // be sent again without end.
  PaintGuard paint(panel);
  if (placed_.empty()) return;
  RECT client;
  GetClientRect(panel, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  // The panel is drawn in memory and copied to the screen in one step at the end, so the
  // background and labels don't flicker one after the other.
  UniqueMemoryDc mem(CreateCompatibleDC(paint.dc()));
  UniqueBitmap canvas(CreateCompatibleBitmap(paint.dc(), client.right, client.bottom));
  if (!mem || !canvas) return;
  SelectGuard useCanvas(mem.get(), canvas.get());
  HDC dc = mem.get();

  const Backing& back = backings_[static_cast<size_t>(which)];
  if (back.bitmap) {
    UniqueMemoryDc src(CreateCompatibleDC(paint.dc()));
    SelectGuard use(src.get(), back.bitmap.get());
    BitBlt(dc, 0, 0, client.right, client.bottom, src.get(), 0, 0, SRCCOPY);
  } else {
    // RGB(0, 0, 30) is the gradient's colour for c = 0, so a gradient panel whose backing could
    // not be made still gets a matching shade.
    UniqueBrush fill(CreateSolidBrush(which == Parent::Pic10 ? RGB(192, 192, 255) : RGB(0, 0, 30)));
    FillRect(dc, &client, fill.get());
  }

  SetBkMode(dc, TRANSPARENT);
  // Rows are drawn in table order, so where two overlap the later one ends up on top.
  for (const Placed& p : placed_) {
    if (p.row->parent != which) continue;
    const ControlRow& row = *p.row;
    RECT r = p.rect;
    switch (row.kind) {
      case ControlKind::Mark: {
        bool on = false;
        if (row.id == ControlId::ImgSel) on = scenes_.IsOn(row.index);
        if (row.id == ControlId::ImgWay) on = ways_.IsOn(row.index);
        if (row.id == ControlId::ImgBgm) on = music_.IsOn(row.index);
        if (row.id == ControlId::ImgDenKbn) on = randomDepth_.IsOn();
        (on ? markOn_ : markOff_).Draw(dc, r.left, r.top);
        break;
      }
      case ControlKind::Label:
      case ControlKind::CenteredLabel:
      case ControlKind::AutoLabel:
      case ControlKind::LinkLabel:
      case ControlKind::BorderLabel: {
        const std::wstring text = LabelText(row);
        COLORREF colour = GetSysColor(COLOR_BTNTEXT);
        if (row.id == ControlId::LblUrl) colour = RGB(128, 128, 255);
        if (row.id == ControlId::LblCredit) colour = RGB(224, 224, 224);
        SetTextColor(dc, colour);
        SelectGuard font(dc, row.kind == ControlKind::LinkLabel ? linkFont_.get() : font_.get());
        UINT format = DT_NOPREFIX | DT_TOP;
        if (row.kind == ControlKind::BorderLabel) {
          DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
          // The sunken edge is two pixels thick; the text area starts inside it.
          InflateRect(&r, -2, -2);
          // Word-wrapped inside the border; what does not fit is cut off.
          HRGN clip = CreateRectRgnIndirect(&r);
          SelectClipRgn(dc, clip);
          DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_WORDBREAK | DT_EDITCONTROL);
          // Removes the clip again, or the rows drawn after this one would be cut to this label's
          // box.
          SelectClipRgn(dc, nullptr);
          DeleteObject(clip);
          break;
        }
        format |= DT_SINGLELINE | DT_NOCLIP;
        format |= row.kind == ControlKind::CenteredLabel ? DT_CENTER : DT_LEFT;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
        break;
      }
      default:
        break;
    }
  }
  BitBlt(paint.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
}

// ---- Editing ----------------------------------------------------------------------------------

void SettingsDialog::ChooseScene(int index) {
  // Reached from both the scene's mark and its picture button. The setting changes at once, and
  // closing without OK does not put the old value back; it just skips SaveSettings.
  scenes_.Choose(index);
  ctx_.settings.PresetIndex = static_cast<int16_t>(index);
  InvalidateGroup(Parent::Pic10);
}

void SettingsDialog::OnPanelMouseDown(Parent which, POINT pt) {
  for (const Placed& p : placed_) {
    if (p.row->parent != which || !PtInRect(&p.rect, pt)) continue;
    const int i = p.row->index;
    switch (p.row->id) {
      case ControlId::ImgSel:
        ChooseScene(i);
        return;
      case ControlId::ImgWay:
      // The label carries the same index as its mark, so a click on the text chooses the same
      // option.
      case ControlId::LblWay:
        ways_.Choose(i);
        ctx_.settings.SelectionMode = static_cast<int16_t>(i);
        InvalidateGroup(Parent::Pic10);
        return;
      case ControlId::ImgBgm:
      case ControlId::LblBgm:
        music_.Choose(i);
        ctx_.settings.BgmKind = static_cast<int16_t>(i);
        InvalidateGroup(Parent::Pic11);
        return;
      case ControlId::ImgDenKbn:
      case ControlId::LblDenKbn:
        randomDepth_.Flip();
        ctx_.settings.DepthRandom = randomDepth_.value;
        // Only this one mark changes, so there is no need to redraw the panel around it.
        InvalidateControl(ControlId::ImgDenKbn);
        return;
      case ControlId::LblUrl:
        OpenWebLink();
        return;
      default:
        // This leaves the switch but not the loop: a row that doesn't react to clicks can't hide a
        // later one under the same point.
        break;
    }
  }
}

void SettingsDialog::OnButtonMouseDown(int code) {
  // Works out the code of each button to find the one that was pressed; an unknown code does
  // nothing. The action happens on the press and not on the release.
  for (const auto& [button, row] : buttons_) {
    if (ControlCode(row->id, row->index) != code) continue;
    switch (row->id) {
      case ControlId::BtnSpl:
        ChooseScene(row->index);
        return;
      case ControlId::BtnH2:
        BrowseMusicFile();
        return;
      case ControlId::BtnH1:
        SaveAndClose();
        return;
      case ControlId::BtnH3:
        Close();
        return;
      default:
        return;
    }
  }
}

void SettingsDialog::OnScroll(HWND bar, int request) {
  // The bar's handle decides which spinner moves. A bar that is neither of the two is ignored.
  Spinner* spinner = bar == depthBar_ ? &depth_ : bar == intervalBar_ ? &interval_ : nullptr;
  if (!spinner) return;
  const int before = spinner->value();
  switch (request) {
    case SB_LINEUP:  // also SB_LINELEFT: towards the first end
    case SB_PAGEUP:
      spinner->Step(-1);
      break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
      spinner->Step(+1);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The position is asked from the bar, because the scroll message itself carries just 16 bits
      // of it.
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_TRACKPOS;
      if (GetScrollInfo(bar, SB_CTL, &si)) spinner->SetPosition(si.nTrackPos);
      break;
    }
    case SB_TOP:
      spinner->SetPosition(0);
      break;
    case SB_BOTTOM:
      spinner->SetPosition(spinner->Span());
      break;
    default:
      // Other requests, such as the end of scrolling, leave both the thumb and the value as they
      // are.
      return;
  }
  // A scroll bar control does not move its thumb by itself, so the position is set even when the
  // value is unchanged; the thumb then settles on the spinner's own position.
  SetScrollPos(bar, SB_CTL, spinner->Position(), TRUE);
  if (spinner->value() == before) return;  // no change: the label keeps what it shows
  if (spinner == &depth_) {
    depthText_ = FormatLabelNumber(depth_.value());
    InvalidateControl(ControlId::LblDen);
  } else {
    // The old rectangle is invalidated before the text is measured again and the new one after it.
    // When the text gets shorter, the second call alone would leave the end of the old text on
    // screen.
    InvalidateControl(ControlId::LblIntval);
    intervalText_ = FormatLabelNumber(interval_.value());
    MeasureAutoLabels();
    InvalidateControl(ControlId::LblIntval);
  }
}

void SettingsDialog::BrowseMusicFile() {
  // The ANSI dialog, with the filter and the title as code page 932 bytes.
  static const char kFilter[] = "BGM\xcc\xa7\xb2\xd9 (MP3 WAV)\0*.MP3;*.WAV\0";  // the literal adds the last NUL
  static const char kTitle[] = "\xcc\xa7\xb2\xd9\x82\xf0\x8a\x4a\x82\xad";        // ﾌｧｲﾙを開く
  // The buffer also gives the dialog its first file name, so it has to start with a zero byte for
  // an empty name field.
  char file[256] = {};
  char fileTitle[256] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  ofn.hwndOwner = hwnd_;
  ofn.hInstance = ctx_.instance;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file;
  // One less than the buffer, so the last byte stays zero. A path that does not fit makes the call
  // fail, and the old file is kept.
  ofn.nMaxFile = 255;
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = 255;
  ofn.lpstrInitialDir = nullptr;
  ofn.lpstrTitle = kTitle;
  ofn.Flags = 0;
  if (GetOpenFileNameA(&ofn) <= 0) return;  // cancelled or failed: nothing changes
  // Stored as ANSI bytes just as the dialog returned them, which is why LabelText converts this
  // setting with WidenAnsi.
  ctx_.settings.BgmFile.assign(file, strnlen(file, 255));
  InvalidateControl(ControlId::LblFname);
}

void SettingsDialog::SaveAndClose() {
  wchar_t buffer[256] = {};
  // The count includes the closing null, so up to 255 characters of a typed text are read.
  GetWindowTextW(repeatBox_, buffer, 256);
  const DialogValues values{depth_.value(), interval_.value(), Utf8(buffer)};
  const SaveReport report = SaveSettings(ctx_.settings, values, store_, ctx_.iniPath);
  // Shows the repeat setting as it stands after SaveSettings, so when saving fails and the dialog
  // stays open, the box agrees with the setting and not with whatever was typed.
  SetWindowTextW(repeatBox_, Widen(FormatRepeatText(ctx_.settings.BgmRepeat)).c_str());
  if (!report.ok()) {
    // The user pressed OK and expects the choices kept: say where it failed and stay open, so the
    // choices are not lost and OK can be tried again (or the dialog left with cancel).
    std::string keys;
    // Joins the failed settings as "key (field), key (field)", with the comma placed before each
    // entry but the first.
    for (SettingId key : report.failed) {
      if (!keys.empty()) keys += ", ";
      keys += std::string(KeyNameUtf8(key)) + " (" + std::string(FieldName(key)) + ")";
    }
    // The path is in the ANSI code page while the literals and key names are UTF-8, so they are
    // widened by different functions before being joined.
    const std::wstring text = Widen("The settings could not be saved. Tavrin cannot write to:\n\n") +
                              WidenAnsi(ctx_.iniPath) + Widen("\n\nNot saved: " + keys +
                                                              "\n\n設定を保存できませんでした。");
    MessageBoxW(hwnd_, text.c_str(), L"Tavrin", MB_OK | MB_ICONWARNING);
    return;
  }
  Close();
}

void SettingsDialog::OpenWebLink() {
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
  // Only a web address ever reaches the shell: never a file, a program or another scheme.
  if (IsOpenableWebAddress(url_)) ShellExecuteA(hwnd_, "open", url_.c_str(), "", "", SW_SHOWNORMAL);
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
}

// The one way out for the cancel button, the close picture, WM_CLOSE and a successful save.
// DestroyWindow sends WM_DESTROY, which posts the quit message that ends Run.
void SettingsDialog::Close() {
  if (closing_) return;
  closing_ = true;
  // Has to come before DestroyWindow, as the animation starts from the window's rectangle.
  ZoomToCursor();
  DestroyWindow(hwnd_);
}

void SettingsDialog::ZoomFromCursor() {
  // A rectangle without width or height, so the caption seems to grow out of the point where the
  // cursor was.
  RECT from{zoomOriginX_, zoomOriginY_, zoomOriginX_, zoomOriginY_};
  RECT to;
  if (GetWindowRect(hwnd_, &to)) DrawAnimatedRects(hwnd_, IDANI_CAPTION, &from, &to);
}

void SettingsDialog::ZoomToCursor() {
  RECT from;
  RECT to{zoomOriginX_, zoomOriginY_, zoomOriginX_, zoomOriginY_};
  if (GetWindowRect(hwnd_, &from)) DrawAnimatedRects(hwnd_, IDANI_CAPTION, &from, &to);
}

// ---- Title strip ------------------------------------------------------------------------------

void SettingsDialog::AddExitTooltip(HINSTANCE inst) {
  // The tooltip class lives in the common controls library; it is loaded here and kept for the
  // rest of the process (the settings mode ends with the dialog).
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  // Without the library there is no tooltip, and the dialog works on without it.
  if (!comctl) return;
  using InitControls = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto init = reinterpret_cast<InitControls>(reinterpret_cast<void (*)()>(GetProcAddress(comctl, "InitCommonControlsEx")));
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
  if (init) init(&icc);
  // The dialog is the tooltip's owner, so the tooltip is destroyed along with it.
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, inst, nullptr);
  if (!tooltip_) return;
  static wchar_t kText[] = L"exit button";
  TOOLINFOW tool{};
  // The V2 size leaves out the structure's last field. Version 5 of the common controls rejects
  // the full size, and the tool would then not be added.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  // The tooltip watches the window's mouse messages by itself, so WindowProc does not have to
  // relay them.
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = hwnd_;
  tool.uId = 1;
  tool.rect = ExitRect();
  tool.lpszText = kText;
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

RECT SettingsDialog::ExitRect() const {
  for (const Placed& p : placed_) {
    if (p.row->id == ControlId::ImgExit) return p.rect;
  }
  // Before the first Layout the result is empty, and PtInRect finds no point inside an empty
  // rectangle.
  return RECT{};
}

void SettingsDialog::OnTitleDown(int button, POINT client) {
  const RECT exit = ExitRect();
  if (PtInRect(&exit, client)) {  // any button presses the close picture
    exitPressed_ = true;
    SetCapture(hwnd_);  // the release comes here wherever the cursor is then
    InvalidateRect(hwnd_, &exit, FALSE);
    return;
  }
  if (button != MK_LBUTTON) return;
  // Screen pixels throughout, so the window follows the cursor exactly at any DPI. The grip is
  // where the button went down (the press's own position: by the time it is handled the cursor
  // may have moved on); each move then places the window at the cursor's current position.
  const DWORD pressedAt = GetMessagePos();
  // The casts to short keep the sign: on a screen left of the primary one an x of -200 arrives as
  // 0xFF38, and without the cast it would read as 65336.
  const POINT cursor{static_cast<short>(LOWORD(pressedAt)), static_cast<short>(HIWORD(pressedAt))};
  RECT window;
  if (!GetWindowRect(hwnd_, &window)) return;
  dragActive_ = 1;
  dragOffsetX_ = cursor.x - window.left;
  dragOffsetY_ = cursor.y - window.top;
  SetCapture(hwnd_);  // keeps the moves coming when a fast drag leaves the strip
}

void SettingsDialog::OnTitleMove() {
  if (dragActive_ != 1) return;
  POINT cursor;
  if (!GetCursorPos(&cursor)) return;
  // With the window's left edge at 500, a press at x 530 gives an offset of 30; a move to 610 then
  // puts the left edge at 580, keeping the same spot under the cursor.
  SetWindowPos(hwnd_, nullptr, cursor.x - dragOffsetX_, cursor.y - dragOffsetY_, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SettingsDialog::OnTitleUp() {
  // The release position isn't tested: once the close picture has been pressed, letting go
  // anywhere closes the dialog.
  if (exitPressed_) {
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler then
    // finds no press left to undo.
    exitPressed_ = false;
    ReleaseCapture();
    const RECT exit = ExitRect();
    InvalidateRect(hwnd_, &exit, FALSE);
    UpdateWindow(hwnd_);  // show the normal look before the window goes
    Close();
    return;
  }
  dragActive_ = 0;
  // The capture is given up only if this window holds it, so a release without a drag can't take
  // it from another window.
  if (GetCapture() == hwnd_) ReleaseCapture();
}

// ---- Window procedures ------------------------------------------------------------------------

LRESULT SettingsDialog::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // Reporting the erase as done keeps the background from being wiped before a repaint, which
    // would show as flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PaintGuard paint(hwnd);
      PaintTitle(paint.dc());
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const int button = msg == WM_LBUTTONDOWN ? MK_LBUTTON : msg == WM_RBUTTONDOWN ? MK_RBUTTON : MK_MBUTTON;
      // The casts keep the sign, since positions are negative to the left of or above the client
      // area while the mouse is captured.
      OnTitleDown(button, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      return 0;
    }
    case WM_MOUSEMOVE:
      OnTitleMove();
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      OnTitleUp();
      return 0;
    case WM_CAPTURECHANGED:
      // Capture taken away (another window, a system action): end the drag, leave the close
      // picture unpressed, close nothing.
      if (reinterpret_cast<HWND>(lp) != hwnd) {
        dragActive_ = 0;
        if (exitPressed_) {
          exitPressed_ = false;
          InvalidateRect(hwnd, nullptr, FALSE);
        }
      }
      return 0;
    case kMsgButtonMouseDown:
      OnButtonMouseDown(static_cast<int>(wp));
      return 0;
    case 0x02E0: {  // WM_DPICHANGED: the window moved to a screen of another DPI
      const RECT* suggested = reinterpret_cast<const RECT*>(lp);
      // The low word is the new DPI. Layout sizes the window itself, so just the position of the
      // suggested rectangle is used below.
      Layout(LOWORD(wp));
      // During a drag OnTitleMove places the window from the cursor, and the suggested position
      // would pull it out from under it.
      if (suggested && dragActive_ == 0) {
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    }
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT SettingsDialog::PanelProc(HWND panel, Parent which, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      // lp holds the client size, which for the bordered panel is smaller than the size given to
      // MoveWindow.
      RebuildBacking(which, LOWORD(lp), HIWORD(lp));
      InvalidateRect(panel, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      PaintPanel(panel, which);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      OnPanelMouseDown(which, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Scroll bars report to their parent window, so these messages arrive at the panel; lp is
      // the bar and the low word of wp is the request.
      OnScroll(reinterpret_cast<HWND>(lp), LOWORD(wp));
      return 0;
    case WM_SETCURSOR:
      // wp is the window under the cursor. Child controls pass this message up to their parent,
      // and the comparison leaves their cursor alone.
      if (reinterpret_cast<HWND>(wp) == panel && LOWORD(lp) == HTCLIENT && handCursor_) {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(panel, &pt);
        const Placed* link = Find(ControlId::LblUrl);
        if (link && link->row->parent == which && PtInRect(&link->rect, pt)) {
          SetCursor(handCursor_);
          // TRUE ends the handling here; the default procedure would put the class's arrow back.
          return TRUE;
        }
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(panel, msg, wp, lp);
}

}  // namespace

// Blocks until the dialog is closed, and returns at once if the main window can't be created. The
// object lives in this stack frame, so Run must not return while its windows still receive
// messages.
void RunSettingsDialog(ProgramContext& ctx, IniStore& store) {
  SettingsDialog dialog(ctx, store);
  if (dialog.Load()) dialog.Run();
}

}  // namespace tavrin::win32::dialog
