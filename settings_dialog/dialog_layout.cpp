#include "settings_dialog/dialog_layout.h"

#include <vector>

namespace tavrin::dialog {

namespace {

using K = ControlKind;
using P = Parent;
using I = ControlId;

std::vector<ControlRow> BuildTable() {
  std::vector<ControlRow> t = {
      // Title bar (over the window).
      {I::Image1, 0, K::TitleStrip, P::Window, 0, 0, 477, 22, {}},
      {I::Label1, 0, K::Label, P::Window, 16, 4, 75, 13, "Tavrinの設定"},
      {I::ImgExit, 0, K::ClosePicture, P::Window, 460, 4, 15, 15, {}},
      // Panels.
      {I::PicC, 0, K::Panel, P::Window, 0, 20, 477, 493, {}},
      {I::Pic10, 0, K::BorderPanel, P::PicC, 12, 16, 449, 305, {}},
      {I::Pic11, 0, K::Panel, P::PicC, 12, 320, 449, 121, {}},
      {I::LblScenes, 0, K::Label, P::Pic10, 12, 12, 89, 13, "<Tavrinの選択>"},
  };
  for (int i = 0; i < kSceneCount; ++i) {
    const int col = i % 7, top = i < 7 ? 0 : 68;
    t.push_back({I::ImgSel, i, K::Mark, P::Pic10, 20 + 60 * col, 32 + top, 12, 12, {}});
    t.push_back({I::BtnSpl, i, K::Button, P::Pic10, 16 + 60 * col, 48 + top, 57, 45, {}});
  }
  const std::vector<ControlRow> rest = {
      {I::LblWayHeading, 0, K::Label, P::Pic10, 16, 176, 66, 13, "<選択方法>"},
      {I::ImgWay, 0, K::Mark, P::Pic10, 40, 192, 12, 12, {}},
      {I::ImgWay, 1, K::Mark, P::Pic10, 40, 208, 12, 12, {}},
      {I::ImgWay, 2, K::Mark, P::Pic10, 40, 224, 12, 12, {}},
      {I::LblWay, 0, K::Label, P::Pic10, 56, 192, 82, 13, "選択したひとつ"},
      {I::LblWay, 1, K::Label, P::Pic10, 56, 208, 138, 13, "起動ごとにﾗﾝﾀﾞﾑでひとつ"},
      {I::LblWay, 2, K::Label, P::Pic10, 56, 224, 135, 13, "ﾗﾝﾀﾞﾑ(ｼｬﾌﾙ)で自動変更"},
      {I::LblDepthHeading, 0, K::Label, P::Pic10, 220, 176, 118, 13, "<描画の自己相似性>"},
      {I::HsDen, 0, K::HScroll, P::Pic10, 280, 192, 33, 17, {}},
      {I::LblDepthHint, 0, K::Label, P::Pic10, 316, 196, 85, 13, "(⇒PCﾊｲｽﾍﾟｯｸ)"},
      {I::LblDen, 0, K::CenteredLabel, P::Pic10, 280, 212, 33, 13, {}},
      {I::ImgDenKbn, 0, K::Mark, P::Pic10, 300, 228, 12, 12, {}},
      {I::LblDenKbn, 0, K::Label, P::Pic10, 316, 228, 92, 13, "起動ごとにﾗﾝﾀﾞﾑ"},
      {I::LblCyclingHeading, 0, K::Label, P::Pic10, 220, 248, 82, 13, "<ｶﾗｰｻｲｸﾘﾝｸﾞ>"},
      {I::LblIntervalCaption, 0, K::Label, P::Pic10, 236, 268, 48, 13, "ｲﾝﾀｰﾊﾞﾙ"},
      {I::VsIntval, 0, K::VScroll, P::Pic10, 292, 264, 21, 25, {}},
      {I::LblIntval, 0, K::AutoLabel, P::Pic10, 320, 268, 21, 13, {}},
      // Background music.
      {I::LblBgmHeading, 0, K::Label, P::Pic11, 16, 16, 41, 13, "<BGM>"},
      {I::ImgBgm, 1, K::Mark, P::Pic11, 68, 16, 13, 13, {}},
      {I::LblBgm, 1, K::Label, P::Pic11, 84, 16, 43, 13, "音楽CD"},
      {I::ImgBgm, 0, K::Mark, P::Pic11, 68, 32, 13, 13, {}},
      {I::LblBgm, 0, K::Label, P::Pic11, 84, 32, 49, 13, "設定無し"},
      {I::ImgBgm, 2, K::Mark, P::Pic11, 68, 48, 13, 13, {}},
      {I::LblBgm, 2, K::Label, P::Pic11, 84, 48, 60, 13, "MP3、WAV"},
      {I::BgmRepeat, 0, K::Combo, P::Pic11, 152, 12, 41, 20, {}},
      {I::LblRepeatCaption, 0, K::Label, P::Pic11, 196, 16, 66, 13, "曲目をﾘﾋﾟｰﾄ"},
      {I::BtnH2, 0, K::Button, P::Pic11, 152, 40, 61, 29, "参照...   "},
      {I::LblFname, 0, K::BorderLabel, P::Pic11, 152, 72, 285, 33, {}},
      // Bottom of Pic_C: OK and cancel meet along a diagonal gap.
      {I::BtnH1, 0, K::Button, P::PicC, 332, 448, 77, 29, "OK", ButtonShape::RightDiagonal},
      {I::BtnH3, 0, K::Button, P::PicC, 384, 448, 77, 29, "ｷｬﾝｾﾙ ", ButtonShape::LeftDiagonal},
      {I::LblUrl, 0, K::LinkLabel, P::PicC, 12, 448, 0, 13, {}},
      {I::LblCredit, 0, K::AutoLabel, P::PicC, 12, 468, 0, 13, kCreditText},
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

const ControlRow* FindControl(ControlId id, int index) {
  for (const ControlRow& c : Table()) {
    if (c.id == id && c.index == index) return &c;
  }
  return nullptr;
}

}  // namespace tavrin::dialog
