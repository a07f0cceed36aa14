#pragma once
// The dialog's controls as one table: kind, parent, position and size in layout pixels (96 DPI),
// and the caption. Positions are relative to the parent's client area.
#include <array>
#include <span>
#include <string_view>

#include "startup/settings.h"

namespace tavrin::dialog {

// The window's client area: the panel Pic_C plus the 20-pixel strip above it.
inline constexpr int kWindowWidth = 477;
inline constexpr int kWindowHeight = 493 + 20;
// kSceneCount (the dialog shows one thumbnail per scene) comes from startup/settings.h.

enum class Parent { Window, PicC, Pic10, Pic11 };

enum class ControlKind {
  TitleStrip,    // picture strip that drags the window
  ClosePicture,  // the close button picture of the title strip
  Panel,         // plain panel, no border (painted with the gradient)
  BorderPanel,   // panel with a single border and a plain background
  Label,         // transparent text
  CenteredLabel,
  BorderLabel,   // single border, word-wrapped text, what does not fit is cut off
  AutoLabel,     // sized to its text
  LinkLabel,     // sized to its text, underlined, opens the web page
  Mark,          // 12 x 12 on/off picture
  Button,        // owner-drawn button
  HScroll,
  VScroll,
  Combo,
};

enum class ControlId {
  Image1, Label1, ImgExit,
  PicC, Pic10, Pic11,
  LblScenes, ImgSel, BtnSpl,
  LblWayHeading, ImgWay, LblWay,
  LblDepthHeading, HsDen, LblDepthHint, LblDen, ImgDenKbn, LblDenKbn,
  LblCyclingHeading, LblIntervalCaption, VsIntval, LblIntval,
  LblBgmHeading, ImgBgm, LblBgm, BgmRepeat, LblRepeatCaption, BtnH2, LblFname,
  BtnH1, BtnH3, LblUrl, LblCredit,
};

// Owner-drawn button outlines: rectangle, or one edge cut diagonally.
enum class ButtonShape {
  Rectangle,
  LeftDiagonal,   // left edge from the top-left corner to 30 px right of the bottom-left corner
  RightDiagonal,  // right edge from 30 px left of the top-right corner to the bottom-right corner
};
inline constexpr int kButtonDiagonalInset = 30;

struct OutlinePoint {
  int x, y;
  bool operator==(const OutlinePoint&) const = default;
};
// The four corners of a button's outline, clockwise from the top-left, for a button of w x h
// pixels whose diagonal edge is `inset` pixels wide.
std::array<OutlinePoint, 4> ButtonOutline(ButtonShape shape, int w, int h, int inset);

struct ControlRow {
  ControlId id;
  int index;  // element of a control array (scene 0..13, mode 0..2, music kind 0..2), else 0
  ControlKind kind;
  Parent parent;
  int x, y, w, h;
  std::string_view text;  // UTF-8 caption, empty when none
  ButtonShape shape = ButtonShape::Rectangle;
};

// Every control, parents before their children.
std::span<const ControlRow> ControlTable();

// The row of one control (the first with that id and index); nullptr when there is none.
const ControlRow* FindControl(ControlId id, int index = 0);

// The credit line at the bottom of the dialog.
inline constexpr std::string_view kCreditText = "Tavrin  fractal screen saver  Ver.1.0.0";

}  // namespace tavrin::dialog
