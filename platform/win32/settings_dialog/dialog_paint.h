#pragma once
// The settings dialog's painter: the pictures made by code at the size the screen needs (marks,
// title strip, close button), the scene thumbnails from the resources, the gradient backings of
// two panels, and painting the title strip and the panels with their labels and marks. What to
// write and which marks are on it asks the dialog (PaintedDialog).
#include <windows.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/win32/gdi_raii.h"
#include "platform/win32/settings_dialog/owner_button.h"
#include "settings_dialog/dialog_layout.h"
#include "settings_dialog/dialog_pictures.h"
#include "startup/settings.h"

namespace tavrin::win32::dialog {

inline constexpr size_t kPanelCount = 4;  // the window itself and its three panels (Parent)
inline size_t PanelSlot(tavrin::dialog::Parent which) { return static_cast<size_t>(which); }

// One control as laid out for the screen's DPI.
struct PlacedControl {
  const tavrin::dialog::ControlRow* row;
  RECT rect;  // device pixels, in the parent's client area
};
// The first placed control with that id and index; nullptr when there is none.
const PlacedControl* FindPlaced(std::span<const PlacedControl> placed, tavrin::dialog::ControlId id, int index = 0);

// What the painter asks the dialog.
class PaintedDialog {
 public:
  virtual std::span<const PlacedControl> Placed() const = 0;
  virtual std::wstring LabelText(const tavrin::dialog::ControlRow& row) const = 0;
  virtual bool MarkIsOn(const tavrin::dialog::ControlRow& row) const = 0;
  // False for a control that takes no clicks now: its text is drawn greyed.
  virtual bool IsEnabled(const tavrin::dialog::ControlRow& row) const = 0;
  virtual HFONT LabelFont(bool underlined) const = 0;

 protected:
  ~PaintedDialog() = default;
};

// A picture made by code, kept with the header GDI wants to draw it.
struct DrawnPicture {
  tavrin::dialog::Picture picture;
  BITMAPINFO info{};
  void Set(tavrin::dialog::Picture p);
  void Draw(HDC dc, int x, int y) const;
};

// One scene thumbnail taken from the program's resources (a BMP file), copied so it is aligned.
struct Thumbnail {
  std::vector<uint8_t> header;  // BITMAPINFOHEADER
  std::vector<uint8_t> bits;
  ButtonPicture View() const;
};
Thumbnail LoadThumbnail(HINSTANCE instance, int scene);

class DialogPainter {
 public:
  void LoadThumbnails(HINSTANCE inst);
  ButtonPicture ThumbnailOf(int scene) const { return thumbnails_[static_cast<size_t>(scene)].View(); }

  // The marks, and the title strip in its two looks with the close button on it, at `dpi`.
  void RebuildPictures(int dpi, const RECT& strip, const RECT& exit);
  // A panel's gradient backing at its new size (only the main and the music panel have one).
  void RebuildBacking(HWND window, tavrin::dialog::Parent which, int width, int height);

  // The title strip (pressed or normal close picture), the title, and the parameter-file line
  // when there is one.
  void PaintTitle(HDC dc, const PaintedDialog& dialog, bool exitPressed, const std::wstring& notice) const;
  void PaintPanel(HWND panel, tavrin::dialog::Parent which, const PaintedDialog& dialog) const;

 private:
  // A panel's persistent backing picture: the gradient rows painted once per size.
  struct Backing {
    UniqueBitmap bitmap;
    int width = 0, height = 0;
  };
  void PaintLabel(HDC dc, const PlacedControl& placed, const PaintedDialog& dialog) const;

  std::array<Thumbnail, tavrin::kSceneCount> thumbnails_;
  std::array<Backing, kPanelCount> backings_;
  DrawnPicture markOff_, markOn_, markOffGreyed_, markOnGreyed_, titleNormal_, titlePressed_;
};

}  // namespace tavrin::win32::dialog
