#include "settings_dialog/dialog_layout.h"

#include <vector>

namespace tavrin::dialog {

namespace {

using K = ControlKind;
using P = Parent;
using I = ControlId;

// The rows in the order of the form they come from; the trailing comment gives each control's
// name there, for readers who hold the two side by side.
std::vector<ControlRow> BuildTable() {
  std::vector<ControlRow> t = {
      // Title bar (over the window).
      {I::TitleStrip, 0, K::TitleStrip, P::Window, 0, 0, 477, 22, 0},                                 // Image1
      {I::TitleText, 0, K::Label, P::Window, 16, 4, 75, 13, TAVRIN_IDS_TITLE},                        // Label1
      {I::ClosePicture, 0, K::ClosePicture, P::Window, 460, 4, 15, 15, 0},                            // ImgExit
      // Between the title and the close picture: says when the parameter file beside the program
      // cannot be used (empty otherwise; its text is made at load).
      {I::ParamFileNotice, 0, K::Label, P::Window, 100, 4, 356, 13, 0},
      // Panels.
      {I::MainPanel, 0, K::Panel, P::Window, 0, kTitleBarHeight, kMainPanelWidth, kMainPanelHeight, 0},  // Pic_C
      {I::ScenePanel, 0, K::BorderPanel, P::MainPanel, 12, 16, 449, 305, 0},                          // Pic_1(0)
      {I::MusicPanel, 0, K::Panel, P::MainPanel, 12, 320, 449, 121, 0},                               // Pic_1(1)
      {I::SceneHeading, 0, K::Label, P::ScenePanel, 12, 12, 89, 13, TAVRIN_IDS_SCENE_HEADING},        // lbl(0)
  };
  // Img_Sel(i) and btn_Spl(i): two rows of seven.
  for (int i = 0; i < kSceneCount; ++i) {
    const int left = kSceneColumnPitch * (i % kScenesPerRow), down = kSceneRowPitch * (i / kScenesPerRow);
    t.push_back({I::SceneMark, i, K::Mark, P::ScenePanel, kSceneMarkLeft + left, kSceneMarkTop + down, kMarkSize,
                 kMarkSize, 0});
    t.push_back({I::SceneButton, i, K::Button, P::ScenePanel, kSceneButtonLeft + left, kSceneButtonTop + down,
                 kSceneButtonWidth, kSceneButtonHeight, 0});
  }
  const std::vector<ControlRow> rest = {
      {I::SelectionModeHeading, 0, K::Label, P::ScenePanel, 16, 176, 66, 13, TAVRIN_IDS_WAY_HEADING},  // lbl(3)
      {I::SelectionModeMark, 0, K::Mark, P::ScenePanel, 40, 192, 12, 12, 0},                          // Img_Way(0)
      {I::SelectionModeMark, 1, K::Mark, P::ScenePanel, 40, 208, 12, 12, 0},                          // Img_Way(1)
      {I::SelectionModeMark, 2, K::Mark, P::ScenePanel, 40, 224, 12, 12, 0},                          // Img_Way(2)
      {I::SelectionModeMark, 3, K::Mark, P::ScenePanel, 40, 240, 12, 12, 0},                          // Explore
      {I::SelectionModeLabel, 0, K::Label, P::ScenePanel, 56, 192, 82, 13, TAVRIN_IDS_WAY_CHOSEN},    // lbl_Way(0)
      {I::SelectionModeLabel, 1, K::Label, P::ScenePanel, 56, 208, 138, 13, TAVRIN_IDS_WAY_RANDOM},   // lbl_Way(1)
      {I::SelectionModeLabel, 2, K::Label, P::ScenePanel, 56, 224, 135, 13, TAVRIN_IDS_WAY_SHUFFLE},  // lbl_Way(2)
      {I::SelectionModeLabel, 3, K::Label, P::ScenePanel, 56, 240, 82, 13, TAVRIN_IDS_WAY_EXPLORE},   // Explore
      // Explore's dive, set in under its choice.
      {I::DiveMark, 0, K::Mark, P::ScenePanel, 56, 258, 12, 12, 0},
      {I::DiveLabel, 0, K::Label, P::ScenePanel, 72, 258, 100, 13, TAVRIN_IDS_DIVE},
      {I::DivePaceCaption, 0, K::Label, P::ScenePanel, 72, 278, 80, 13, TAVRIN_IDS_DIVE_PACE},
      {I::DivePaceSpinner, 0, K::HScroll, P::ScenePanel, 154, 276, 33, 17, 0},
      {I::DivePaceValue, 0, K::CenteredLabel, P::ScenePanel, 190, 278, 21, 13, 0},
      {I::DepthHeading, 0, K::Label, P::ScenePanel, 220, 176, 118, 13, TAVRIN_IDS_DEPTH_HEADING},     // lbl(6)
      {I::DepthSpinner, 0, K::HScroll, P::ScenePanel, 280, 192, 33, 17, 0},                           // HS_Den
      {I::DepthHint, 0, K::Label, P::ScenePanel, 316, 196, 85, 13, TAVRIN_IDS_DEPTH_HINT},            // lbl(8)
      {I::DepthValue, 0, K::CenteredLabel, P::ScenePanel, 280, 212, 33, 13, 0},                       // lbl_Den
      {I::RandomDepthMark, 0, K::Mark, P::ScenePanel, 300, 228, 12, 12, 0},                           // Img_Den_kbn
      {I::RandomDepthLabel, 0, K::Label, P::ScenePanel, 316, 228, 92, 13, TAVRIN_IDS_DEPTH_RANDOM},   // lbl_Den_kbn
      {I::CyclingHeading, 0, K::Label, P::ScenePanel, 220, 248, 82, 13, TAVRIN_IDS_CYCLING_HEADING},  // lbl(5)
      {I::IntervalCaption, 0, K::Label, P::ScenePanel, 236, 268, 48, 13, TAVRIN_IDS_INTERVAL},        // lbl(4)
      {I::IntervalSpinner, 0, K::VScroll, P::ScenePanel, 292, 264, 21, 25, 0},                        // VS_Intval
      {I::IntervalValue, 0, K::AutoLabel, P::ScenePanel, 320, 268, 21, 13, 0},                        // lbl_Intval
      // Background music.
      {I::MusicHeading, 0, K::Label, P::MusicPanel, 16, 16, 41, 13, TAVRIN_IDS_MUSIC_HEADING},        // lbl(1)
      {I::MusicKindMark, 1, K::Mark, P::MusicPanel, 68, 16, 13, 13, 0},                               // Img_BGM(1)
      {I::MusicKindLabel, 1, K::Label, P::MusicPanel, 84, 16, 43, 13, TAVRIN_IDS_MUSIC_CD},           // lbl_BGM(1)
      {I::MusicKindMark, 0, K::Mark, P::MusicPanel, 68, 32, 13, 13, 0},                               // Img_BGM(0)
      {I::MusicKindLabel, 0, K::Label, P::MusicPanel, 84, 32, 49, 13, TAVRIN_IDS_MUSIC_NONE},         // lbl_BGM(0)
      {I::MusicKindMark, 2, K::Mark, P::MusicPanel, 68, 48, 13, 13, 0},                               // Img_BGM(2)
      {I::MusicKindLabel, 2, K::Label, P::MusicPanel, 84, 48, 60, 13, TAVRIN_IDS_MUSIC_FILE},         // lbl_BGM(2)
      {I::RepeatBox, 0, K::Combo, P::MusicPanel, 152, 12, 41, 20, 0},                                 // BGM_Repeat
      {I::RepeatCaption, 0, K::Label, P::MusicPanel, 196, 16, 66, 13, TAVRIN_IDS_REPEAT},             // lbl(2)
      {I::BrowseButton, 0, K::Button, P::MusicPanel, 152, 40, 61, 29, TAVRIN_IDS_BROWSE},             // btn_H2
      {I::MusicFileLabel, 0, K::BorderLabel, P::MusicPanel, 152, 72, 285, 33, 0},                     // lbl_Fname
      // Bottom of the main panel: OK and cancel meet along a diagonal gap.
      {I::OkButton, 0, K::Button, P::MainPanel, 332, 448, 77, 29, TAVRIN_IDS_OK, ButtonShape::RightDiagonal},  // btn_H1
      {I::CancelButton, 0, K::Button, P::MainPanel, 384, 448, 77, 29, TAVRIN_IDS_CANCEL, ButtonShape::LeftDiagonal},  // btn_H3
      {I::WebLink, 0, K::LinkLabel, P::MainPanel, 12, 448, 0, kLabelHeight, 0},                       // lbl_URL
      {I::CreditLine, 0, K::AutoLabel, P::MainPanel, 12, 468, 0, kLabelHeight, TAVRIN_IDS_CREDIT},    // lbl(9)
  };
  t.insert(t.end(), rest.begin(), rest.end());
  return t;
}

const std::vector<ControlRow>& Table() {
  static const std::vector<ControlRow> table = BuildTable();
  return table;
}

}  // namespace

std::span<const ControlRow> ControlTable() { return Table(); }

std::array<OutlinePoint, 4> ButtonOutline(ButtonShape shape, int w, int h, int inset) {
  switch (shape) {
    case ButtonShape::LeftDiagonal:
      return {{{0, 0}, {w, 0}, {w, h}, {inset, h}}};
    case ButtonShape::RightDiagonal:
      return {{{0, 0}, {w - inset, 0}, {w, h}, {0, h}}};
    case ButtonShape::Rectangle:
      break;
  }
  return {{{0, 0}, {w, 0}, {w, h}, {0, h}}};
}

Parent PanelOf(ControlId id) {
  switch (id) {
    case ControlId::MainPanel:
      return Parent::MainPanel;
    case ControlId::ScenePanel:
      return Parent::ScenePanel;
    case ControlId::MusicPanel:
      return Parent::MusicPanel;
    default:
      return Parent::Window;
  }
}

}  // namespace tavrin::dialog
