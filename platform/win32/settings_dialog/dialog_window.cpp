// The settings dialog's windows: creating them and their controls, laying them out for the DPI of
// the screen, the message loop and the window procedures.
#include "platform/win32/settings_dialog/dialog_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "image/load_param_file.h"
#include "platform/win32/settings_dialog/param_file_notice.h"
#include "platform/win32/settings_dialog/settings_window.h"
#include "resources/resource_ids.h"

#ifndef TAVRIN_HOMEPAGE_URL
#error "TAVRIN_HOMEPAGE_URL (the web link's address) comes from the build settings"
#endif

namespace tavrin::win32::dialog {

namespace {

using namespace tavrin::dialog;

constexpr wchar_t kWindowClass[] = L"TavrinSettingsWindow";
constexpr wchar_t kPanelClass[] = L"TavrinPanel";
constexpr wchar_t kCaption[] = L"Tavrin_setting";  // the single-instance guard looks for this caption
constexpr char kParamFileName[] = "Tavrin.fs1";     // beside the program

// The repeat box's given height is the closed box; its list drops this far below it (layout
// pixels), and a list line is the closed box's height less its frame.
constexpr int kRepeatListDropHeight = 160;
constexpr int kRepeatBoxFrame = 6;

HCURSOR ArrowCursor() { return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)); }

// Null until KeepCreator has stored the pointer. Windows may send a message before WM_NCCREATE, so
// both thunks need their fall-through to DefWindowProcW.
SettingsDialog* DialogOf(HWND hwnd) { return reinterpret_cast<SettingsDialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// The last argument of CreateWindowExW arrives here as lpCreateParams. The thunks call this before
// DialogOf, so WM_NCCREATE itself already reaches the dialog. The dialog's hwnd_ is still empty
// then, because it is filled only when CreateWindowExW returns.
void KeepCreator(HWND hwnd, UINT msg, LPARAM lp) {
  if (msg != WM_NCCREATE) return;
  const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
}

LRESULT CALLBACK WindowProcThunk(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  KeepCreator(hwnd, msg, lp);
  if (SettingsDialog* dlg = DialogOf(hwnd)) return dlg->WindowProc(hwnd, msg, wp, lp);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK PanelProcThunk(HWND panel, UINT msg, WPARAM wp, LPARAM lp) {
  KeepCreator(panel, msg, lp);
  // A panel's control id is the Parent it stands for, so one procedure serves all three.
  if (SettingsDialog* dlg = DialogOf(panel)) return dlg->PanelProc(panel, static_cast<Parent>(GetDlgCtrlID(panel)), msg, wp, lp);
  return DefWindowProcW(panel, msg, wp, lp);
}

// The GET_X/GET_Y macros keep the sign. With the mouse captured, a point left of or above the
// window is negative; LOWORD would turn -1 into 65535.
POINT PointOf(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

}  // namespace

SettingsDialog::SettingsDialog(StartupState& ctx, IniStore& store)
    : ctx_(ctx),
      store_(store),
      url_(TAVRIN_HOMEPAGE_URL),
      scenes_(kSceneCount, ctx.settings.PresetIndex),
      ways_(kSelectionModeCount, ctx.settings.SelectionMode),
      music_(kMusicKindCount, ctx.settings.BgmKind),
      randomDepth_{ctx.settings.DepthRandom},
      dive_{ctx.settings.Dive},
      depth_(MakeDepthSpinner(ctx.settings.Depth)),
      interval_(MakeIntervalSpinner(ctx.settings.CycleInterval)),
      divePace_(MakeDivePaceSpinner(ctx.settings.DivePace)),
      depthText_(FormatLabelNumber(ctx.settings.Depth)),
      intervalText_(FormatLabelNumber(ctx.settings.CycleInterval)),
      divePaceText_(FormatLabelNumber(ctx.settings.DivePace)) {}

// ---- Load -------------------------------------------------------------------------------------

bool SettingsDialog::Load() {
  // The window is made hidden at 1 x 1 pixel because the panels need a parent and WindowDpi needs
  // a window to ask about. Layout then gives everything its real size, and the window is shown
  // only once it is complete and in place.
  HINSTANCE inst = GetModuleHandleW(nullptr);
  inst_ = inst;
  language_ = UserUiLanguage();
  // A rejected parameter file does not stop the dialog: it only becomes the notice on the title
  // strip. The text must be ready before the first paint.
  const std::optional<ParamFileRejection> rejected = CheckParamFile(ctx_.exeFolder + "\\" + kParamFileName);
  paramNotice_ = ParamFileNotice(inst, language_, rejected ? std::optional(rejected->Fault) : std::nullopt,
                                 Widen(kParamFileName));
  // The icon is a resource of the program: shared, never destroyed.
  const HICON icon = LoadIconW(inst, MAKEINTRESOURCEW(TAVRIN_IDI_ICON));
  RegisterClasses(inst, icon);

  // No border, no title bar, no taskbar button, no maximise box; shown once it is placed.
  hwnd_.reset(CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, kCaption, WS_POPUP | WS_CLIPCHILDREN, 0, 0, 1, 1,
                              nullptr, nullptr, inst, this));
  // Without a window no WM_DESTROY would ever post the quit message, so the caller must not enter
  // the message loop after a false.
  if (!hwnd_) return false;
  if (icon) SendMessageW(hwnd_.get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));

  CreatePanels(inst);
  // Must come before CreateControls: each scene button's look keeps pointers into the thumbnails'
  // own buffers. Loading them again later would leave those pointers dangling.
  painter_.LoadThumbnails(inst);
  CreateControls(inst);
  FillControls();

  // Layout builds its fonts from this face, so it has to be chosen first.
  face_ = language_ == UiLanguage::Japanese ? PickJapaneseFont() : InterfaceFont();
  const CursorPlanes hand = MakeHandCursor();
  handCursor_.reset(CreateCursor(inst, CursorPlanes::kHotX, CursorPlanes::kHotY, CursorPlanes::kSize,
                                 CursorPlanes::kSize, hand.andPlane.data(), hand.xorPlane.data()));

  // Size and place the window for the DPI of the screen it opens on.
  Layout(WindowDpi(hwnd_.get()));
  const Point at = PlaceWindow(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), S(kWindowWidth),
                               S(kWindowHeight));
  SetWindowPos(hwnd_.get(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  titleBar_.EndDrag();
  // Must come before AddExitTooltip, which needs the tooltip class. Layout has already run, so the
  // tooltip gets the close picture's final rectangle; the MoveExitTooltip call inside that first
  // Layout found no tooltip and did nothing.
  LoadCommonControls();
  titleBar_.AddExitTooltip(inst, hwnd_.get(), RectOf(ControlId::ClosePicture), Text(TAVRIN_IDS_EXIT_TIP));

  // Taken once and kept: Close zooms back into this same point, wherever the cursor is by then.
  titleBar_.TakeZoomOrigin();
  titleBar_.ZoomFromCursor(hwnd_.get());
  SetCursor(ArrowCursor());
  ShowWindow(hwnd_.get(), SW_SHOWNORMAL);
  SetForegroundWindow(hwnd_.get());
  UpdateWindow(hwnd_.get());
  return true;
}

void SettingsDialog::RegisterClasses(HINSTANCE inst, HICON icon) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProcThunk;
  wc.hInstance = inst;
  wc.hCursor = ArrowCursor();
  wc.lpszClassName = kWindowClass;
  wc.hIcon = icon;
  RegisterClassExW(&wc);
  // The panels share everything but the procedure, the name and the icon. Neither class has a
  // background brush; the window procedures answer WM_ERASEBKGND themselves and paint the whole
  // picture.
  WNDCLASSEXW pc = wc;
  pc.lpfnWndProc = PanelProcThunk;
  pc.lpszClassName = kPanelClass;
  pc.hIcon = nullptr;
  RegisterClassExW(&pc);
  RegisterOwnerButtonClass(inst);
}

void SettingsDialog::CreatePanels(HINSTANCE inst) {
  // The panel's control id is the Parent it stands for, so its procedure knows which it is.
  auto makePanel = [&](Parent which, HWND parent, DWORD exStyle) {
    panels_[PanelSlot(which)] =
        CreateWindowExW(exStyle, kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 1,
                        1, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(which)), inst, this);
  };
  // The window takes a slot too, so PanelWindow(row.parent) works for any row of the table. The
  // main panel follows at once because the other two are its children.
  panels_[PanelSlot(Parent::Window)] = hwnd_.get();
  makePanel(Parent::MainPanel, hwnd_.get(), 0);
  makePanel(Parent::MusicPanel, PanelWindow(Parent::MainPanel), 0);
  // Single border; made after its neighbour so it lies above it where the two touch.
  makePanel(Parent::ScenePanel, PanelWindow(Parent::MainPanel), WS_EX_CLIENTEDGE);
}

void SettingsDialog::CreateControls(HINSTANCE inst) {
  // The standard controls and the owner-drawn buttons; labels and marks are painted by the panels.
  for (const ControlRow& row : ControlTable()) {
    HWND parent = PanelWindow(row.parent);
    // For a child window the menu argument of CreateWindowExW carries the control id.
    const auto code = reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlCode(row.id, row.index)));
    switch (row.kind) {
      case ControlKind::Button: {
        // Allocated on its own because the button is handed the bare pointer: the look keeps its
        // address while looks_ grows, and it must live as long as the button.
        auto look = std::make_unique<OwnerButtonLook>();
        look->caption = Text(row.textId);
        look->shape = row.shape;
        if (row.id == ControlId::SceneButton) {
          look->picture = painter_.ThumbnailOf(row.index);
          // Scene indexes start at 0 and the numbers shown at 1, so scene 0 falls back to "1".
          look->fallbackText = std::to_wstring(row.index + 1);
        }
        HWND b = CreateOwnerButton(parent, inst, ControlCode(row.id, row.index), look.get());
        // buttons_ and looks_ grow together, one entry each per button; PlaceControls pairs them
        // by position.
        buttons_.emplace_back(b, &row);
        looks_.push_back(std::move(look));
        break;
      }
      // Any horizontal bar that is not the dive pace one is taken for the depth bar, here and in
      // PlaceControls. A third horizontal bar would overwrite depthBar_ unless both places learn
      // about it.
      case ControlKind::HScroll:
        (row.id == ControlId::DivePaceSpinner ? divePaceBar_ : depthBar_) = CreateWindowExW(
            0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 1, 1, parent, code, inst, nullptr);
        break;
      case ControlKind::VScroll:
        intervalBar_ = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 1, 1, parent, code,
                                       inst, nullptr);
        break;
      case ControlKind::Combo:
        // CBS_DROPDOWN keeps the text field editable, so FillControls can show a repeat value that
        // is not among the list entries.
        repeatBox_ = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN,
                                     0, 0, 1, 1, parent, code, inst, nullptr);
        break;
      default:
        break;
    }
  }
}

void SettingsDialog::FillControls() {
  for (const std::string& entry : RepeatListEntries()) {
    // The widened text is a temporary that lives until SendMessageW returns. That is enough, since
    // the box keeps its own copy of the string.
    SendMessageW(repeatBox_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(entry).c_str()));
  }
  SetWindowTextW(repeatBox_, Widen(FormatRepeatText(ctx_.settings.BgmRepeat)).c_str());
  SetScrollRange(depthBar_, SB_CTL, 0, depth_.Span(), FALSE);
  SetScrollPos(depthBar_, SB_CTL, depth_.Position(), FALSE);
  SetScrollRange(intervalBar_, SB_CTL, 0, interval_.Span(), FALSE);
  SetScrollPos(intervalBar_, SB_CTL, interval_.Position(), FALSE);
  SetScrollRange(divePaceBar_, SB_CTL, 0, divePace_.Span(), FALSE);
  SetScrollPos(divePaceBar_, SB_CTL, divePace_.Position(), FALSE);
  EnableDiveControls();
}

void SettingsDialog::Run() {
  MSG msg;
  // Zero means WM_QUIT, posted from WM_DESTROY; -1 means an error. Both end the loop, where a
  // plain truth test would spin on -1.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // No dialog manager: Enter and Esc are plain keys here and never close the window.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// ---- Layout -----------------------------------------------------------------------------------

void SettingsDialog::Layout(int dpi) {
  // Runs once from Load and again on each WM_DPICHANGED. The order matters: fonts, then
  // rectangles, then the measured labels, and only then the pictures and windows that depend on
  // them.
  dpi_ = dpi > 0 ? dpi : kLayoutDpi;
  // The old fonts stay alive until the controls have been given the new ones.
  const UniqueFont oldFont = std::move(font_);
  const UniqueFont oldLinkFont = std::move(linkFont_);
  font_ = MakeFont(face_, kLabelHeight, dpi_, false);
  linkFont_ = MakeFont(face_, kLabelHeight, dpi_, true);
  placed_.clear();
  for (const ControlRow& row : ControlTable()) {
    // Right and bottom are converted as whole coordinates, not as a converted width added to a
    // converted x. Two controls that share an edge in the table therefore get the same pixel for
    // it. The row pointer refers to the table itself, so the table must outlive placed_.
    placed_.push_back({&row, RECT{S(row.x), S(row.y), S(row.x + row.w), S(row.y + row.h)}});
  }
  MeasureAutoLabels();
  painter_.RebuildPictures(dpi_, RectOf(ControlId::TitleStrip), RectOf(ControlId::ClosePicture));

  SetWindowPos(hwnd_.get(), nullptr, 0, 0, S(kWindowWidth), S(kWindowHeight), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceControls();
  titleBar_.MoveExitTooltip(hwnd_.get(), RectOf(ControlId::ClosePicture));
  InvalidateRect(hwnd_.get(), nullptr, TRUE);
}

void SettingsDialog::PlaceControls() {
  for (const PlacedControl& p : placed_) {
    const RECT& r = p.rect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    switch (p.row->kind) {
      case ControlKind::Panel:
      case ControlKind::BorderPanel:
        // A changed size sends WM_SIZE to the panel, and PanelProc rebuilds the gradient backing
        // there. No separate call is needed.
        MoveWindow(PanelWindow(PanelOf(p.row->id)), r.left, r.top, w, h, TRUE);
        break;
      case ControlKind::HScroll:
        MoveWindow(p.row->id == ControlId::DivePaceSpinner ? divePaceBar_ : depthBar_, r.left, r.top, w, h, TRUE);
        break;
      case ControlKind::VScroll:
        MoveWindow(intervalBar_, r.left, r.top, w, h, TRUE);
        break;
      case ControlKind::Combo:
        // The font goes first: a combo box works out its heights anew from a new font, which would
        // undo the height set below.
        SendMessageW(repeatBox_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        // The height given to a drop-down box includes its open list; with the closed height alone
        // the list would have no room.
        MoveWindow(repeatBox_, r.left, r.top, w, h + S(kRepeatListDropHeight), TRUE);
        // Index -1 means the box's own text field, not a list line. A closed box 24 pixels high
        // gets a field of 24 - 6 = 18; the lower limit of 1 covers boxes no taller than the frame.
        SendMessageW(repeatBox_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), std::max(1, h - kRepeatBoxFrame));
        break;
      default:
        break;
    }
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const ControlRow* row = buttons_[i].second;
    OwnerButtonLook* look = looks_[i].get();
    // The look holds a bare font handle, and Layout frees the old font when it returns, so every
    // look must be given the new one on each pass.
    look->font = font_.get();
    look->diagonalInset = S(kButtonDiagonalInset);
    // Always found: Layout has just placed every row of the table, and each button's row comes
    // from that table.
    const PlacedControl* p = Find(row->id, row->index);
    PlaceOwnerButton(buttons_[i].first, p->rect.left, p->rect.top, p->rect.right - p->rect.left,
                     p->rect.bottom - p->rect.top);
  }
}

void SettingsDialog::MeasureAutoLabels() {
  const WindowDcGuard dc(hwnd_.get());
  // Without a DC the labels simply keep the rectangles from the table.
  if (!dc.get()) return;
  for (PlacedControl& p : placed_) {
    const ControlKind kind = p.row->kind;
    if (kind != ControlKind::AutoLabel && kind != ControlKind::LinkLabel) continue;
    const std::wstring text = LabelText(*p.row);
    // Measured with the same font PaintLabel draws with, or the rectangle would not match the text
    // on the screen.
    SelectGuard font(dc.get(), kind == ControlKind::LinkLabel ? linkFont_.get() : font_.get());
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
    // A label that grows with its text keeps at least its given size.
    const LONG given = S(p.row->x + p.row->w);
    // With left 20 and a given right of 120, a text 130 wide moves the right edge to 150, while
    // one 80 wide leaves it at 120. If measuring fails, the size stays zero and the given
    // rectangle stands.
    p.rect.right = std::max<LONG>(given, p.rect.left + size.cx);
    p.rect.bottom = std::max<LONG>(p.rect.bottom, p.rect.top + size.cy);
  }
}

// The pointer leads into placed_, which Layout clears and refills, so do not keep it across a
// Layout. The cast is allowed because placed_ is not const in this non-const method.
PlacedControl* SettingsDialog::Find(ControlId id, int index) {
  return const_cast<PlacedControl*>(FindPlaced(placed_, id, index));
}

const PlacedControl* SettingsDialog::Find(ControlId id, int index) const { return FindPlaced(placed_, id, index); }

// An id that is not placed gives an empty rectangle, which PtInRect never matches: nothing can be
// clicked there.
RECT SettingsDialog::RectOf(ControlId id) const {
  const PlacedControl* p = Find(id);
  return p ? p->rect : RECT{};
}

void SettingsDialog::InvalidateControl(ControlId id, int index) {
  // Labels and marks have no window of their own, so the panel they are painted on is invalidated,
  // in that panel's client coordinates.
  if (PlacedControl* p = Find(id, index)) InvalidateRect(PanelWindow(p->row->parent), &p->rect, FALSE);
}

// ---- Texts and marks --------------------------------------------------------------------------

std::wstring SettingsDialog::LabelText(const ControlRow& row) const {
  // Texts that change or are made at run time come from members and settings; the rest are
  // captions from the resources. MeasureAutoLabels reads them here too, so an automatic label is
  // sized for the text it has at layout time.
  switch (row.id) {
    case ControlId::DepthValue:
      return Widen(depthText_);
    case ControlId::IntervalValue:
      return Widen(intervalText_);
    case ControlId::DivePaceValue:
      return Widen(divePaceText_);
    case ControlId::MusicFileLabel:
      return Widen(ctx_.settings.BgmFile);
    case ControlId::WebLink:
      return Widen(url_);
    case ControlId::ParamFileNotice:
      return paramNotice_;
    default:
      return row.textId != 0 ? Text(row.textId) : std::wstring();
  }
}

bool SettingsDialog::MarkIsOn(const ControlRow& row) const {
  switch (row.id) {
    case ControlId::SceneMark:
      return scenes_.IsOn(row.index);
    case ControlId::SelectionModeMark:
      return ways_.IsOn(row.index);
    case ControlId::MusicKindMark:
      return music_.IsOn(row.index);
    case ControlId::RandomDepthMark:
      return randomDepth_.IsOn();
    case ControlId::DiveMark:
      return dive_.IsOn();
    default:
      return false;
  }
}

bool SettingsDialog::IsEnabled(const ControlRow& row) const {
  // PaintPanel picks the greyed marks and PaintLabel the grey text from this answer. The dive rows
  // depend on the chosen selection mode alone; a new control that can be disabled needs its case
  // here.
  switch (row.id) {
    case ControlId::DiveMark:
    case ControlId::DiveLabel:
    case ControlId::DivePaceCaption:
    case ControlId::DivePaceValue:
      return DiveControlsEnabled(ways_.selected());
    default:
      return true;
  }
}

// ---- Closing ----------------------------------------------------------------------------------

void SettingsDialog::LoadCommonControls() {
  // The tooltip class lives in the common controls library; it is loaded here and given back
  // when the dialog has gone (the tooltip window first: see the order of the members).
  commonControls_.reset(LoadLibraryW(L"comctl32.dll"));
  if (!commonControls_) return;
  using InitControls = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  // The detour through void (*)() avoids the compiler's warning about casting between unlike
  // function types.
  auto init = reinterpret_cast<InitControls>(
      reinterpret_cast<void (*)()>(GetProcAddress(commonControls_.get(), "InitCommonControlsEx")));
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
  if (init) init(&icc);
}

void SettingsDialog::Close() {
  // Both the close picture and WM_CLOSE lead here; the flag is never cleared, so the zoom and the
  // destruction run once.
  if (closing_) return;
  closing_ = true;
  // The zoom reads the window's rectangle, so it has to play before the window is destroyed. The
  // tooltip goes before its owner.
  titleBar_.ZoomToCursor(hwnd_.get());
  titleBar_.DestroyTooltip();
  hwnd_.reset();  // the message loop ends when the window has gone
}

// ---- Window procedures ------------------------------------------------------------------------

LRESULT SettingsDialog::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      // Windows repeats WM_PAINT until the update region is validated, so the guard is taken even
      // when nothing has been placed yet.
      PaintGuard paint(hwnd);
      if (!placed_.empty()) painter_.PaintTitle(paint.dc(), *this, titleBar_.ExitPressed(), paramNotice_);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const int button = msg == WM_LBUTTONDOWN ? MK_LBUTTON : msg == WM_RBUTTONDOWN ? MK_RBUTTON : MK_MBUTTON;
      titleBar_.OnDown(hwnd, button, PointOf(lp), RectOf(ControlId::ClosePicture));
      return 0;
    }
    case WM_MOUSEMOVE:
      titleBar_.OnMove(hwnd);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // Close destroys the window before it returns, so nothing after it may use hwnd. The dialog
      // object itself lives on in RunSettingsDialog.
      if (titleBar_.OnUp(hwnd, RectOf(ControlId::ClosePicture))) Close();
      return 0;
    case WM_CAPTURECHANGED:
      // lParam is the window gaining the capture. This also arrives from our own ReleaseCapture;
      // OnUp clears its pressed flag beforehand, so a normal release is not taken for a loss.
      titleBar_.OnCaptureLost(hwnd, reinterpret_cast<HWND>(lp));
      return 0;
    case kMsgButtonMouseDown:
      OnButtonMouseDown(static_cast<int>(wp));
      return 0;
    case WM_DPICHANGED: {  // the window moved to a screen of another DPI
      const RECT* suggested = reinterpret_cast<const RECT*>(lp);
      Layout(LOWORD(wp));
      // Only the suggested corner is used, since Layout has already set the size. During a drag
      // the position follows the cursor through OnMove, and the suggested one would make the
      // window jump.
      if (suggested && !titleBar_.Dragging()) {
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
    case WM_NCDESTROY:
      // Gone, whoever destroyed it; the tooltip it owned went with it.
      titleBar_.ForgetTooltip();
      // Released, not reset: the handle is already being destroyed, and destroying it again later
      // could hit another window that has been given the same value.
      hwnd_.release();
      break;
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
      // Also arrives while the panel is being created, at 1 x 1 pixel; the backing is made anew
      // when PlaceControls gives the real size.
      painter_.RebuildBacking(hwnd_.get(), which, LOWORD(lp), HIWORD(lp));
      InvalidateRect(panel, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      painter_.PaintPanel(panel, which, *this);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // Marks and labels are only painted, so clicks on them arrive at the panel and have to be
      // told apart by position.
      OnPanelMouseDown(which, PointOf(lp));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A scroll bar control reports to its parent: lParam is the bar's handle, and the low word
      // of wParam says what was done to it.
      OnScroll(reinterpret_cast<HWND>(lp), LOWORD(wp));
      return 0;
    case WM_SETCURSOR:
      // TRUE ends the matter; DefWindowProcW would put the class's arrow back.
      if (OnSetCursor(panel, which, wp, lp)) return TRUE;
      break;
    default:
      break;
  }
  return DefWindowProcW(panel, msg, wp, lp);
}

void RunSettingsDialog(StartupState& ctx, IniStore& store) {
  // The windows hold a bare pointer to this object, so it must outlive them: Run returns only
  // after the main window has gone. If Load fails, the function returns without running the loop.
  SettingsDialog dialog(ctx, store);
  if (dialog.Load()) dialog.Run();
}

}  // namespace tavrin::win32::dialog
