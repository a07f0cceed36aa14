#pragma once
// The dialog's controls as one table: kind, parent, position and size in layout pixels (96 DPI),
// and the number of the caption (a resource text: settings_dialog/dialog_text_ids.h). Positions
// are relative to the parent's client area.
#include <array>
#include <span>
#include <string_view>

#include "settings_dialog/dialog_text_ids.h"
#include "startup/settings.h"

namespace tavrin::dialog {

// kSceneCount (the dialog shows one thumbnail per scene) comes from startup/settings.h.

// Layout pixels are pixels of a 96 DPI screen; other screens scale them (ScaleForDpi).
inline constexpr int kLayoutDpi = 96;

// The title strip above the main panel: the panel begins this far down the window.
inline constexpr int kTitleBarHeight = 20;
// The window's client area: the main panel plus the title strip above it.
inline constexpr int kMainPanelWidth = 477;
inline constexpr int kMainPanelHeight = 493;
inline constexpr int kWindowWidth = kMainPanelWidth;
inline constexpr int kWindowHeight = kMainPanelHeight + kTitleBarHeight;

// The scene buttons sit in rows of seven; each has its on/off mark above its top-left corner.
inline constexpr int kScenesPerRow = 7;
inline constexpr int kSceneColumnPitch = 60;
inline constexpr int kSceneRowPitch = 68;
inline constexpr int kSceneMarkLeft = 20, kSceneMarkTop = 32;
inline constexpr int kSceneButtonLeft = 16, kSceneButtonTop = 48;
inline constexpr int kSceneButtonWidth = 57, kSceneButtonHeight = 45;

// The option groups besides the scenes: selection modes 0..kSelectionModeCount - 1 (from
// startup/settings.h), music kinds 0..2.
inline constexpr int kMusicKindCount = 3;

// Side of the on/off marks of the scene, selection-mode and random-depth groups (the music kind
// marks are one pixel larger, as their rows give).
inline constexpr int kMarkSize = 12;
// Text height of every label and caption: 9.75 pt at 96 DPI.
inline constexpr int kLabelHeight = 13;

enum class Parent { Window, MainPanel, ScenePanel, MusicPanel };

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
  Mark,          // on/off picture
  Button,        // owner-drawn button
  HScroll,       // the depth and the dive pace spinners
  VScroll,
  Combo,
};

// One name per control (or control array, told apart by the row's index).
enum class ControlId {
  // Title strip, and the line about a parameter file that cannot be used.
  TitleStrip, TitleText, ClosePicture, ParamFileNotice,
  // Panels: the main panel under the title strip, the light-blue panel of the scenes, the
  // selection mode, the depth and the interval, and the gradient panel of the music.
  MainPanel, ScenePanel, MusicPanel,
  // Scenes.
  SceneHeading, SceneMark, SceneButton,
  // Selection mode.
  SelectionModeHeading, SelectionModeMark, SelectionModeLabel,
  // Drawing depth and its random choice.
  DepthHeading, DepthSpinner, DepthHint, DepthValue, RandomDepthMark, RandomDepthLabel,
  // Colour-cycling interval.
  CyclingHeading, IntervalCaption, IntervalSpinner, IntervalValue,
  // Background music.
  MusicHeading, MusicKindMark, MusicKindLabel, RepeatBox, RepeatCaption, BrowseButton, MusicFileLabel,
  // Bottom of the main panel.
  OkButton, CancelButton, WebLink, CreditLine,
  // Explore's dive, under the Explore choice: its box and its pace (last, so the numbers of the
  // controls before them stay as they were).
  DiveMark, DiveLabel, DivePaceCaption, DivePaceSpinner, DivePaceValue,
};

// Owner-drawn button outlines: rectangle, or one edge cut diagonally.
enum class ButtonShape {
  Rectangle,
  LeftDiagonal,   // left edge from the top-left corner to 30 px right of the bottom-left corner
  RightDiagonal,  // right edge from 30 px left of the top-right corner to the bottom-right corner
};
// Width of a cut edge: the OK and cancel buttons' height plus one.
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
  int index;  // element of a control array (scene 0..13, mode 0..3, music kind 0..2), else 0
  ControlKind kind;
  Parent parent;
  int x, y, w, h;
  int textId;  // the caption's text number (TAVRIN_IDS_...), 0 when none
  ButtonShape shape = ButtonShape::Rectangle;
};

// Every control, parents before their children.
std::span<const ControlRow> ControlTable();

// The panel a panel control stands for (MainPanel, ScenePanel, MusicPanel); Parent::Window for
// any other control.
Parent PanelOf(ControlId id);

}  // namespace tavrin::dialog
