#pragma once
// The settings dialog's window object. Its work is spread over the files of this folder by job:
//   dialog_window.cpp     creating the windows and controls, laying them out for the screen's DPI,
//                         the message loop and the window procedures
//   dialog_paint.cpp      the pictures made by code, the scene thumbnails, the gradient backings,
//                         painting the title strip and the panels
//   dialog_editing.cpp    option groups, spinners, browsing for the music file, saving, the web link
//   dialog_title_bar.cpp  dragging by the title strip, the close picture and its tooltip, closing
//                         and the zoom out of and back into the cursor point
// Only these files include it.
#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/gdi_raii.h"
#include "platform/win32/handover.h"
#include "platform/win32/settings_dialog/dialog_text.h"
#include "platform/win32/settings_dialog/owner_button.h"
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

inline constexpr size_t kPanelCount = 4;  // the window itself and its three panels (Parent)
inline size_t PanelSlot(Parent which) { return static_cast<size_t>(which); }

// Colours the dialog paints with.
inline constexpr COLORREF kScenePanelColour = RGB(192, 192, 255);  // the light-blue panel's plain background
inline constexpr COLORREF kGradientEdgeColour = RGB(0, 0, 30);     // a gradient panel without its backing yet
inline constexpr COLORREF kWebLinkColour = RGB(128, 128, 255);
inline constexpr COLORREF kCreditColour = RGB(224, 224, 224);
inline constexpr COLORREF kTitleTextColour = RGB(224, 224, 224);

// A picture made by code, kept with the header GDI wants to draw it.
struct DrawnPicture {
  Picture picture;
  BITMAPINFO info{};
  void Set(Picture p);
  void Draw(HDC dc, int x, int y) const;
};

// One scene thumbnail taken from the program's resources (a BMP file), copied so it is aligned.
struct Thumbnail {
  std::vector<uint8_t> header;  // BITMAPINFOHEADER
  std::vector<uint8_t> bits;
  ButtonPicture View() const;
};
Thumbnail LoadThumbnail(HINSTANCE instance, int scene);

class SettingsDialog {
 public:
  SettingsDialog(StartupState& ctx, IniStore& store);

  // Creates, fills, places and shows the window (false when it could not be made).
  bool Load();
  // Handles messages until the window has gone.
  void Run();

  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT PanelProc(HWND panel, Parent which, UINT msg, WPARAM wp, LPARAM lp);

 private:
  struct Placed {
    const ControlRow* row;
    RECT rect;  // device pixels, in the parent's client area
  };
  // A panel's persistent backing picture: the gradient rows painted once per size.
  struct Backing {
    UniqueBitmap bitmap;
    int width = 0, height = 0;
  };

  // ---- dialog_window.cpp: creation and layout ----
  void RegisterClasses(HINSTANCE inst, HICON icon);
  void CreatePanels(HINSTANCE inst);
  void CreateControls(HINSTANCE inst);
  void FillControls();
  int S(int layoutPixels) const { return tavrin::dialog::ScaleForDpi(layoutPixels, dpi_); }
  void Layout(int dpi);
  void PlaceControls();
  void MeasureAutoLabels();
  HWND PanelWindow(Parent which) const { return panels_[PanelSlot(which)]; }
  Placed* Find(ControlId id, int index = 0);
  const Placed* Find(ControlId id, int index = 0) const;

  // ---- dialog_paint.cpp: pictures and painting ----
  void LoadThumbnails(HINSTANCE inst);
  void RebuildPictures();
  void RebuildBacking(Parent which, int width, int height);
  std::wstring LabelText(const ControlRow& row) const;
  bool MarkIsOn(const ControlRow& row) const;
  void PaintTitle(HDC dc);
  void PaintPanel(HWND panel, Parent which);
  void PaintLabel(HDC dc, const Placed& placed);
  void InvalidateControl(ControlId id, int index = 0);
  void InvalidateGroup(Parent which) { InvalidateRect(PanelWindow(which), nullptr, FALSE); }

  // ---- dialog_editing.cpp: what the user edits, saving, the web link ----
  void OnPanelMouseDown(Parent which, POINT pt);
  void OnButtonMouseDown(int code);
  void OnScroll(HWND bar, int request);
  bool OnSetCursor(HWND panel, Parent which, WPARAM wp, LPARAM lp);
  void ChooseScene(int index);
  void BrowseMusicFile();
  void SaveAndClose();
  void OpenWebLink();

  // ---- dialog_title_bar.cpp: title strip, closing, zoom ----
  RECT ExitRect() const;
  void AddExitTooltip(HINSTANCE inst);
  void MoveExitTooltip();
  void OnTitleDown(int button, POINT client);
  void OnTitleMove();
  void OnTitleUp();
  void OnCaptureLost(HWND newOwner);
  void Close();
  void TakeZoomOrigin();
  void ZoomFromCursor();
  void ZoomToCursor();

  StartupState& ctx_;
  IniStore& store_;
  std::string url_;

  // What the user edits.
  OptionGroup scenes_, ways_, music_;
  CheckMark randomDepth_;
  Spinner depth_, interval_;
  std::string depthText_, intervalText_;

  // The controls as placed for the current DPI, and what is drawn with them.
  int dpi_ = tavrin::dialog::kLayoutDpi;
  std::vector<Placed> placed_;
  std::vector<std::unique_ptr<OwnerButtonLook>> looks_;
  std::vector<std::pair<HWND, const ControlRow*>> buttons_;  // child windows: they go with their panel
  std::array<Thumbnail, tavrin::kSceneCount> thumbnails_;
  std::array<Backing, kPanelCount> backings_;
  FontChoice face_;
  UniqueFont font_, linkFont_;
  DrawnPicture markOff_, markOn_, titleNormal_, titlePressed_;
  UniqueCursor handCursor_;

  // Title-bar drag and close picture.
  int dragActive_ = 0;
  int dragOffsetX_ = 0, dragOffsetY_ = 0;
  bool exitPressed_ = false;
  bool closing_ = false;
  // Where the cursor was at load: the zoom starts and ends there.
  int16_t zoomOriginX_ = 0, zoomOriginY_ = 0;

  // The windows come last, so they go before the fonts, the cursor and the pictures they use
  // (members are destroyed in reverse order); the tooltip goes before the window that owns it,
  // and both before the library that holds the tooltip's class.
  UniqueLibrary commonControls_;
  std::array<HWND, kPanelCount> panels_{};  // [Window] is the dialog itself; the rest are its children
  HWND depthBar_ = nullptr, intervalBar_ = nullptr, repeatBox_ = nullptr;  // child windows
  UniqueWindow hwnd_;
  UniqueWindow tooltip_;
};

}  // namespace tavrin::win32::dialog
