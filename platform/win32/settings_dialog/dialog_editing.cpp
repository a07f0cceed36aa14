// What the user does with the settings dialog: the option groups and the random-depth box, the two
// spinners, the scene buttons, browsing for the music file, OK and cancel, and the web link.
#include "platform/win32/settings_dialog/dialog_window.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstring>

namespace tavrin::win32::dialog {

namespace {

using namespace tavrin::dialog;

// The file dialog's buffers: 255 characters and the closing NUL.
constexpr DWORD kBrowsePathMax = 255;
// The repeat box's text is read into a buffer of this many characters.
constexpr int kRepeatTextBuffer = 256;
// What the file dialog lists: the same in every language.
constexpr wchar_t kMusicPattern[] = L"*.MP3;*.WAV";

}  // namespace

// ---- Option groups, check box, buttons --------------------------------------------------------

void SettingsDialog::ChooseScene(int index) {
  scenes_.Choose(index);
  ctx_.settings.PresetIndex = static_cast<int16_t>(index);
  InvalidateGroup(Parent::ScenePanel);
}

void SettingsDialog::OnPanelMouseDown(Parent which, POINT pt) {
  for (const PlacedControl& p : placed_) {
    if (p.row->parent != which || !PtInRect(&p.rect, pt)) continue;
    const int i = p.row->index;
    switch (p.row->id) {
      case ControlId::SceneMark:
        ChooseScene(i);
        return;
      case ControlId::SelectionModeMark:
      case ControlId::SelectionModeLabel:
        ways_.Choose(i);
        ctx_.settings.SelectionMode = static_cast<int16_t>(i);
        EnableDiveControls();
        InvalidateGroup(Parent::ScenePanel);
        return;
      case ControlId::MusicKindMark:
      case ControlId::MusicKindLabel:
        music_.Choose(i);
        ctx_.settings.BgmKind = static_cast<int16_t>(i);
        InvalidateGroup(Parent::MusicPanel);
        return;
      case ControlId::RandomDepthMark:
      case ControlId::RandomDepthLabel:
        randomDepth_.Flip();
        ctx_.settings.DepthRandom = randomDepth_.value;
        InvalidateControl(ControlId::RandomDepthMark);
        return;
      case ControlId::DiveMark:
      case ControlId::DiveLabel:
        if (!DiveControlsEnabled(ways_.selected())) return;
        dive_.Flip();
        ctx_.settings.Dive = dive_.value;
        InvalidateControl(ControlId::DiveMark);
        return;
      case ControlId::WebLink:
        OpenWebLink();
        return;
      default:
        break;
    }
  }
}

void SettingsDialog::OnButtonMouseDown(int code) {
  for (const auto& [button, row] : buttons_) {
    if (ControlCode(row->id, row->index) != code) continue;
    switch (row->id) {
      case ControlId::SceneButton:
        ChooseScene(row->index);
        return;
      case ControlId::BrowseButton:
        BrowseMusicFile();
        return;
      case ControlId::OkButton:
        SaveAndClose();
        return;
      case ControlId::CancelButton:
        Close();
        return;
      default:
        return;
    }
  }
}

// ---- Spinners ---------------------------------------------------------------------------------

void SettingsDialog::OnScroll(HWND bar, int request) {
  Spinner* spinner = bar == depthBar_      ? &depth_
                     : bar == intervalBar_ ? &interval_
                     : bar == divePaceBar_ ? &divePace_
                                           : nullptr;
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
      return;
  }
  SetScrollPos(bar, SB_CTL, spinner->Position(), TRUE);
  if (spinner->value() == before) return;  // no change: the label keeps what it shows
  if (spinner == &depth_) {
    depthText_ = FormatLabelNumber(depth_.value());
    InvalidateControl(ControlId::DepthValue);
  } else if (spinner == &divePace_) {
    divePaceText_ = FormatLabelNumber(divePace_.value());
    InvalidateControl(ControlId::DivePaceValue);
  } else {
    // The interval label grows with its text: the old extent and the new one are both redrawn.
    InvalidateControl(ControlId::IntervalValue);
    intervalText_ = FormatLabelNumber(interval_.value());
    MeasureAutoLabels();
    InvalidateControl(ControlId::IntervalValue);
  }
}

void SettingsDialog::EnableDiveControls() {
  // The bar greys itself; the box and the labels are painted greyed (IsEnabled) and ignore clicks.
  EnableWindow(divePaceBar_, DiveControlsEnabled(ways_.selected()) ? TRUE : FALSE);
}

// ---- Music file -------------------------------------------------------------------------------

void SettingsDialog::BrowseMusicFile() {
  // The wide dialog: the title and the filter in any language, the chosen path with any character.
  const std::wstring title = Text(TAVRIN_IDS_BROWSE_TITLE);
  std::wstring filter = Text(TAVRIN_IDS_BROWSE_FILTER);
  filter += L'\0';
  filter += kMusicPattern;
  filter += L'\0';  // the string's own NUL closes the list
  wchar_t file[kBrowsePathMax + 1] = {};
  wchar_t fileTitle[kBrowsePathMax + 1] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;  // the record every system knows
  ofn.hwndOwner = hwnd_.get();
  ofn.hInstance = GetModuleHandleW(nullptr);
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = kBrowsePathMax;
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = kBrowsePathMax;
  ofn.lpstrInitialDir = nullptr;
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = 0;
  if (GetOpenFileNameW(&ofn) <= 0) return;  // cancelled or failed: nothing changes
  const std::string chosen = Utf8(std::wstring_view(file, wcsnlen(file, kBrowsePathMax)));
  // The ini holds the path in the system's ANSI code page: a path it cannot write would come back
  // as another file, or none. Said now, while the user can still choose another file.
  if (!store_.PathToIni(chosen)) {
    const std::wstring text = FillPlaceholders(Text(TAVRIN_IDS_MUSIC_PATH_UNSTORABLE), {Widen(chosen)});
    MessageBoxW(hwnd_.get(), text.c_str(), L"Tavrin", MB_OK | MB_ICONWARNING);
    return;
  }
  ctx_.settings.BgmFile = chosen;
  InvalidateControl(ControlId::MusicFileLabel);
}

// ---- OK ---------------------------------------------------------------------------------------

void SettingsDialog::SaveAndClose() {
  wchar_t buffer[kRepeatTextBuffer] = {};
  GetWindowTextW(repeatBox_, buffer, kRepeatTextBuffer);
  const DialogValues values{depth_.value(), interval_.value(), Utf8(buffer), divePace_.value()};
  // Beside the program, or where the user may write when that is refused; nothing is said
  // about which of the two took the settings.
  const SettingsSaveResult result = SaveSettingsWhereAllowed(ctx_.settings, values, store_, ctx_.settingsFiles);
  SetWindowTextW(repeatBox_, Widen(FormatRepeatText(ctx_.settings.BgmRepeat)).c_str());
  if (!result.saved()) {
    // The user pressed OK and expects the choices kept: say where it failed and stay open, so the
    // choices are not lost and OK can be tried again (or the dialog left with cancel).
    // The keys as the file names them (Japanese) for a Japanese reader, as the fields' names
    // for everyone else.
    std::wstring keys;
    for (SettingId key : result.lastReport.failed) {
      if (!keys.empty()) keys += L", ";
      keys += language_ == UiLanguage::Japanese
                  ? Widen(std::string(KeyNameUtf8(key)) + " (" + std::string(FieldName(key)) + ")")
                  : Widen(FieldName(key));
    }
    std::wstring files;
    for (const std::string& file : result.triedFiles) files += Widen(file) + L"\n";
    const std::wstring text = FillPlaceholders(Text(TAVRIN_IDS_SAVE_FAILED), {files, keys});
    MessageBoxW(hwnd_.get(), text.c_str(), L"Tavrin", MB_OK | MB_ICONWARNING);
    return;
  }
  Close();
}

// ---- Web link ---------------------------------------------------------------------------------

void SettingsDialog::OpenWebLink() {
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
  // Only a web address ever reaches the shell: never a file, a program or another scheme.
  if (IsOpenableWebAddress(url_)) ShellExecuteA(hwnd_.get(), "open", url_.c_str(), "", "", SW_SHOWNORMAL);
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
}

bool SettingsDialog::OnSetCursor(HWND panel, Parent which, WPARAM wp, LPARAM lp) {
  // The hand over the web link; everywhere else the class's arrow.
  if (reinterpret_cast<HWND>(wp) != panel || LOWORD(lp) != HTCLIENT || !handCursor_) return false;
  POINT pt;
  if (!GetCursorPos(&pt)) return false;
  ScreenToClient(panel, &pt);
  const PlacedControl* link = Find(ControlId::WebLink);
  if (!link || link->row->parent != which || !PtInRect(&link->rect, pt)) return false;
  SetCursor(handCursor_.get());
  return true;
}

}  // namespace tavrin::win32::dialog
