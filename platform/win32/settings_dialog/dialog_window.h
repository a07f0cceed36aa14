#pragma once
// The settings dialog's window object, SettingsDialog: the windows and controls, their layout for
// the screen's DPI, the message loop, and what the user edits. Its work is spread over the files
// of this folder by job, each file owning one type:
//   dialog_window.cpp     SettingsDialog: creating the windows and controls, laying them out for
//                         the screen's DPI, the message loop and the window procedures
//   dialog_editing.cpp    SettingsDialog: option groups, spinners, browsing for the music file,
//                         saving, the web link
//   dialog_paint.h        DialogPainter: the pictures made by code, the scene thumbnails, the
//                         gradient backings, painting the title strip and the panels
//   dialog_title_bar.h    DialogTitleBar: dragging by the title strip, the close picture and its
//                         tooltip, the zoom out of and back into the cursor point
//   param_file_notice.h   the line about an unusable parameter file
// Only these files include it.
#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/gdi_raii.h"
#include "platform/win32/modes.h"
#include "platform/win32/settings_dialog/dialog_paint.h"
#include "platform/win32/settings_dialog/dialog_text.h"
#include "platform/win32/settings_dialog/dialog_title_bar.h"
#include "platform/win32/settings_dialog/owner_button.h"
#include "platform/win32/ui_text.h"
#include "settings_dialog/dialog_layout.h"
#include "settings_dialog/dialog_logic.h"
#include "settings_dialog/dialog_pictures.h"

namespace tavrin::win32::dialog {

using tavrin::dialog::CheckMark;
using tavrin::dialog::ControlId;
using tavrin::dialog::ControlKind;
using tavrin::dialog::ControlRow;
using tavrin::dialog::OptionGroup;
using tavrin::dialog::Parent;
using tavrin::dialog::Picture;
using tavrin::dialog::Spinner;

// Child-window ids: a block of ids per control name, the control array's index added.
inline constexpr int kControlCodeBase = 1000;
inline constexpr int kControlCodesPerName = 100;
inline int ControlCode(ControlId id, int index) {
  return kControlCodeBase + static_cast<int>(id) * kControlCodesPerName + index;
}

class SettingsDialog final : public PaintedDialog {
 public:
  SettingsDialog(StartupState& ctx, IniStore& store);

  // Creates, fills, places and shows the window (false when it could not be made).
  bool Load();
  // Handles messages until the window has gone.
  void Run();

  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT PanelProc(HWND panel, Parent which, UINT msg, WPARAM wp, LPARAM lp);

 private:
  // ---- dialog_window.cpp: creation and layout ----
  std::wstring Text(int id) const { return LoadUiString(inst_, static_cast<UINT>(id), language_); }
  // What the painter asks.
  std::span<const PlacedControl> Placed() const override { return placed_; }
  std::wstring LabelText(const ControlRow& row) const override;
  bool MarkIsOn(const ControlRow& row) const override;
  bool IsEnabled(const ControlRow& row) const override;
  HFONT LabelFont(bool underlined) const override { return underlined ? linkFont_.get() : font_.get(); }
  RECT RectOf(ControlId id) const;
  void RegisterClasses(HINSTANCE inst, HICON icon);
  void CreatePanels(HINSTANCE inst);
  void CreateControls(HINSTANCE inst);
  void FillControls();
  int S(int layoutPixels) const { return tavrin::dialog::ScaleForDpi(layoutPixels, dpi_); }
  void Layout(int dpi);
  void PlaceControls();
  void MeasureAutoLabels();
  HWND PanelWindow(Parent which) const { return panels_[PanelSlot(which)]; }
  PlacedControl* Find(ControlId id, int index = 0);
  const PlacedControl* Find(ControlId id, int index = 0) const;

  void InvalidateControl(ControlId id, int index = 0);
  void InvalidateGroup(Parent which) { InvalidateRect(PanelWindow(which), nullptr, FALSE); }
  void LoadCommonControls();
  void Close();

  // ---- dialog_editing.cpp: what the user edits, saving, the web link ----
  void OnPanelMouseDown(Parent which, POINT pt);
  void OnButtonMouseDown(int code);
  void OnScroll(HWND bar, int request);
  // The dive's box and pace follow the selection mode: they take clicks only in Explore.
  void EnableDiveControls();
  bool OnSetCursor(HWND panel, Parent which, WPARAM wp, LPARAM lp);
  void ChooseScene(int index);
  void BrowseMusicFile();
  void SaveAndClose();
  void OpenWebLink();

  StartupState& ctx_;
  IniStore& store_;
  std::string url_;
  HINSTANCE inst_ = nullptr;
  // The language of every text the user reads here, and the line about an unusable parameter
  // file in it (empty when the file serves).
  UiLanguage language_ = UiLanguage::English;
  std::wstring paramNotice_;

  // What the user edits.
  OptionGroup scenes_, ways_, music_;
  CheckMark randomDepth_, dive_;
  Spinner depth_, interval_, divePace_;
  std::string depthText_, intervalText_, divePaceText_;

  // The controls as placed for the current DPI, and what is drawn with them.
  int dpi_ = tavrin::dialog::kLayoutDpi;
  std::vector<PlacedControl> placed_;
  std::vector<std::unique_ptr<OwnerButtonLook>> looks_;
  std::vector<std::pair<HWND, const ControlRow*>> buttons_;  // child windows: they go with their panel
  FontChoice face_;
  UniqueFont font_, linkFont_;
  UniqueCursor handCursor_;
  DialogPainter painter_;
  bool closing_ = false;

  // The windows come last, so they go before the fonts, the cursor and the pictures they use
  // (members are destroyed in reverse order); the title bar's tooltip goes before the window that
  // owns it, and both before the library that holds the tooltip's class.
  UniqueLibrary commonControls_;
  std::array<HWND, kPanelCount> panels_{};  // [Window] is the dialog itself; the rest are its children
  HWND depthBar_ = nullptr, intervalBar_ = nullptr, divePaceBar_ = nullptr, repeatBox_ = nullptr;  // child windows
  UniqueWindow hwnd_;
  DialogTitleBar titleBar_;
};

}  // namespace tavrin::win32::dialog
