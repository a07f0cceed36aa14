#include "settings_dialog/dialog_layout.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string_view>
#include <tuple>

#include "settings_dialog/dialog_pictures.h"

namespace tavrin::dialog {
namespace {

struct Rect {
  int x, y, w, h;
};

Rect RectOf(ControlId id, int index = 0) {
  const ControlRow* c = FindControl(id, index);
  EXPECT_NE(c, nullptr) << static_cast<int>(id) << "/" << index;
  if (!c) return {-1, -1, -1, -1};
  return {c->x, c->y, c->w, c->h};
}

void ExpectRect(ControlId id, int index, Rect expected) {
  const Rect r = RectOf(id, index);
  EXPECT_EQ(r.x, expected.x) << static_cast<int>(id) << "/" << index;
  EXPECT_EQ(r.y, expected.y) << static_cast<int>(id) << "/" << index;
  EXPECT_EQ(r.w, expected.w) << static_cast<int>(id) << "/" << index;
  EXPECT_EQ(r.h, expected.h) << static_cast<int>(id) << "/" << index;
}

TEST(DialogLayout, ScenesSitInTwoRowsOfSeven) {
  for (int i = 0; i < 7; ++i) {
    ExpectRect(ControlId::ImgSel, i, {20 + 60 * i, 32, 12, 12});
    ExpectRect(ControlId::BtnSpl, i, {16 + 60 * i, 48, 57, 45});
    ExpectRect(ControlId::ImgSel, i + 7, {20 + 60 * i, 100, 12, 12});
    ExpectRect(ControlId::BtnSpl, i + 7, {16 + 60 * i, 116, 57, 45});
  }
  EXPECT_EQ(FindControl(ControlId::BtnSpl, 14), nullptr);
}

TEST(DialogLayout, KeyControlsAtTheirPlaces) {
  struct Case {
    ControlId id;
    int index;
    Rect rect;
  };
  for (const Case& c : {Case{ControlId::Image1, 0, {0, 0, 477, 22}},
                        {ControlId::ImgExit, 0, {460, 4, 15, 15}},
                        {ControlId::PicC, 0, {0, 20, 477, 493}},
                        {ControlId::Pic10, 0, {12, 16, 449, 305}},
                        {ControlId::Pic11, 0, {12, 320, 449, 121}},
                        {ControlId::ImgWay, 2, {40, 224, 12, 12}},
                        {ControlId::LblWay, 1, {56, 208, 138, 13}},
                        {ControlId::HsDen, 0, {280, 192, 33, 17}},
                        {ControlId::LblDen, 0, {280, 212, 33, 13}},
                        {ControlId::ImgDenKbn, 0, {300, 228, 12, 12}},
                        {ControlId::VsIntval, 0, {292, 264, 21, 25}},
                        {ControlId::LblIntval, 0, {320, 268, 21, 13}},
                        {ControlId::ImgBgm, 1, {68, 16, 13, 13}},
                        {ControlId::ImgBgm, 0, {68, 32, 13, 13}},
                        {ControlId::ImgBgm, 2, {68, 48, 13, 13}},
                        {ControlId::BgmRepeat, 0, {152, 12, 41, 20}},
                        {ControlId::BtnH2, 0, {152, 40, 61, 29}},
                        {ControlId::LblFname, 0, {152, 72, 285, 33}},
                        {ControlId::BtnH1, 0, {332, 448, 77, 29}},
                        {ControlId::BtnH3, 0, {384, 448, 77, 29}}}) {
    ExpectRect(c.id, c.index, c.rect);
  }
  EXPECT_EQ(kWindowWidth, 477);
  EXPECT_EQ(kWindowHeight, 513);
}

// The whole table apart from the scene rows (above): place, size, parent and caption of each row.
TEST(DialogLayout, EveryOtherRowAsGiven) {
  using I = ControlId;
  using P = Parent;
  struct Case {
    I id;
    int index;
    P parent;
    Rect rect;
    std::string_view text;
  };
  const Case cases[] = {
      {I::Image1, 0, P::Window, {0, 0, 477, 22}, ""},
      {I::Label1, 0, P::Window, {16, 4, 75, 13}, "Tavrinの設定"},
      {I::ImgExit, 0, P::Window, {460, 4, 15, 15}, ""},
      {I::PicC, 0, P::Window, {0, 20, 477, 493}, ""},
      {I::Pic10, 0, P::PicC, {12, 16, 449, 305}, ""},
      {I::LblScenes, 0, P::Pic10, {12, 12, 89, 13}, "<Tavrinの選択>"},
      {I::LblWayHeading, 0, P::Pic10, {16, 176, 66, 13}, "<選択方法>"},
      {I::ImgWay, 0, P::Pic10, {40, 192, 12, 12}, ""},
      {I::ImgWay, 1, P::Pic10, {40, 208, 12, 12}, ""},
      {I::ImgWay, 2, P::Pic10, {40, 224, 12, 12}, ""},
      {I::LblWay, 0, P::Pic10, {56, 192, 82, 13}, "選択したひとつ"},
      {I::LblWay, 1, P::Pic10, {56, 208, 138, 13}, "起動ごとにﾗﾝﾀﾞﾑでひとつ"},
      {I::LblWay, 2, P::Pic10, {56, 224, 135, 13}, "ﾗﾝﾀﾞﾑ(ｼｬﾌﾙ)で自動変更"},
      {I::LblDepthHeading, 0, P::Pic10, {220, 176, 118, 13}, "<描画の自己相似性>"},
      {I::HsDen, 0, P::Pic10, {280, 192, 33, 17}, ""},
      {I::LblDepthHint, 0, P::Pic10, {316, 196, 85, 13}, "(⇒PCﾊｲｽﾍﾟｯｸ)"},
      {I::LblDen, 0, P::Pic10, {280, 212, 33, 13}, ""},
      {I::ImgDenKbn, 0, P::Pic10, {300, 228, 12, 12}, ""},
      {I::LblDenKbn, 0, P::Pic10, {316, 228, 92, 13}, "起動ごとにﾗﾝﾀﾞﾑ"},
      {I::LblCyclingHeading, 0, P::Pic10, {220, 248, 82, 13}, "<ｶﾗｰｻｲｸﾘﾝｸﾞ>"},
      {I::LblIntervalCaption, 0, P::Pic10, {236, 268, 48, 13}, "ｲﾝﾀｰﾊﾞﾙ"},
      {I::VsIntval, 0, P::Pic10, {292, 264, 21, 25}, ""},
      {I::LblIntval, 0, P::Pic10, {320, 268, 21, 13}, ""},
      {I::Pic11, 0, P::PicC, {12, 320, 449, 121}, ""},
      {I::LblBgmHeading, 0, P::Pic11, {16, 16, 41, 13}, "<BGM>"},
      {I::ImgBgm, 1, P::Pic11, {68, 16, 13, 13}, ""},
      {I::LblBgm, 1, P::Pic11, {84, 16, 43, 13}, "音楽CD"},
      {I::ImgBgm, 0, P::Pic11, {68, 32, 13, 13}, ""},
      {I::LblBgm, 0, P::Pic11, {84, 32, 49, 13}, "設定無し"},
      {I::ImgBgm, 2, P::Pic11, {68, 48, 13, 13}, ""},
      {I::LblBgm, 2, P::Pic11, {84, 48, 60, 13}, "MP3、WAV"},
      {I::BgmRepeat, 0, P::Pic11, {152, 12, 41, 20}, ""},
      {I::LblRepeatCaption, 0, P::Pic11, {196, 16, 66, 13}, "曲目をﾘﾋﾟｰﾄ"},
      {I::BtnH2, 0, P::Pic11, {152, 40, 61, 29}, "参照...   "},
      {I::LblFname, 0, P::Pic11, {152, 72, 285, 33}, ""},
      {I::BtnH1, 0, P::PicC, {332, 448, 77, 29}, "OK"},
      {I::BtnH3, 0, P::PicC, {384, 448, 77, 29}, "ｷｬﾝｾﾙ "},
  };
  for (const Case& c : cases) {
    const ControlRow* row = FindControl(c.id, c.index);
    ASSERT_NE(row, nullptr) << static_cast<int>(c.id) << "/" << c.index;
    EXPECT_EQ(row->parent, c.parent) << static_cast<int>(c.id) << "/" << c.index;
    ExpectRect(c.id, c.index, c.rect);
    EXPECT_EQ(row->text, c.text) << static_cast<int>(c.id) << "/" << c.index;
  }
  // The two labels sized to their text: only their top-left corner is given.
  for (const auto& [id, x, y] : {std::tuple{I::LblUrl, 12, 448}, std::tuple{I::LblCredit, 12, 468}}) {
    const ControlRow* row = FindControl(id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->parent, P::PicC);
    EXPECT_EQ(row->x, x);
    EXPECT_EQ(row->y, y);
  }
  // Scene rows, title rows and the rest: nothing more, nothing less.
  EXPECT_EQ(ControlTable().size(), std::size(cases) + 2 * kSceneCount + 2);
}

TEST(DialogLayout, CaptionsShapesAndParents) {
  EXPECT_EQ(FindControl(ControlId::BtnH2)->text, "参照...   ");
  EXPECT_EQ(FindControl(ControlId::BtnH3)->text, "ｷｬﾝｾﾙ ");
  EXPECT_EQ(FindControl(ControlId::BtnH1)->text, "OK");
  EXPECT_EQ(FindControl(ControlId::Label1)->text, "Tavrinの設定");
  EXPECT_EQ(FindControl(ControlId::LblWay, 2)->text, "ﾗﾝﾀﾞﾑ(ｼｬﾌﾙ)で自動変更");
  EXPECT_EQ(FindControl(ControlId::LblBgm, 0)->text, "設定無し");
  EXPECT_EQ(FindControl(ControlId::BtnH1)->shape, ButtonShape::RightDiagonal);
  EXPECT_EQ(FindControl(ControlId::BtnH3)->shape, ButtonShape::LeftDiagonal);
  EXPECT_EQ(FindControl(ControlId::BtnH2)->shape, ButtonShape::Rectangle);
  EXPECT_TRUE(FindControl(ControlId::LblCredit)->text.ends_with("Ver.1.0.0"));

  // Every control fits inside its parent, and every parent comes before its children.
  std::map<Parent, Rect> panels = {{Parent::Window, {0, 0, kWindowWidth, kWindowHeight}}};
  for (const ControlRow& c : ControlTable()) {
    ASSERT_TRUE(panels.count(c.parent)) << static_cast<int>(c.id);
    const Rect p = panels[c.parent];
    EXPECT_GE(c.x, 0);
    EXPECT_GE(c.y, 0);
    EXPECT_LE(c.x + c.w, p.w) << static_cast<int>(c.id) << "/" << c.index;
    EXPECT_LE(c.y + c.h, p.h) << static_cast<int>(c.id) << "/" << c.index;
    if (c.id == ControlId::PicC) panels[Parent::PicC] = {c.x, c.y, c.w, c.h};
    if (c.id == ControlId::Pic10) panels[Parent::Pic10] = {c.x, c.y, c.w, c.h};
    if (c.id == ControlId::Pic11) panels[Parent::Pic11] = {c.x, c.y, c.w, c.h};
  }
}

TEST(DialogLayout, OkAndCancelMeetAlongADiagonalGap) {
  using P = OutlinePoint;
  EXPECT_EQ(ButtonOutline(ButtonShape::RightDiagonal, 77, 29, 30), (std::array<P, 4>{P{0, 0}, {47, 0}, {77, 29}, {0, 29}}));
  EXPECT_EQ(ButtonOutline(ButtonShape::LeftDiagonal, 77, 29, 30), (std::array<P, 4>{P{0, 0}, {77, 0}, {77, 29}, {30, 29}}));
  EXPECT_EQ(ButtonOutline(ButtonShape::Rectangle, 61, 29, 30), (std::array<P, 4>{P{0, 0}, {61, 0}, {61, 29}, {0, 29}}));
  // In the panel: OK's cut edge and cancel's cut edge run parallel, 5 pixels apart on every row,
  // though the two rectangles overlap by 25 pixels.
  const ControlRow* ok = FindControl(ControlId::BtnH1);
  const ControlRow* cancel = FindControl(ControlId::BtnH3);
  const auto o = ButtonOutline(ok->shape, ok->w, ok->h, kButtonDiagonalInset);
  const auto c = ButtonOutline(cancel->shape, cancel->w, cancel->h, kButtonDiagonalInset);
  EXPECT_EQ(ok->x + ok->w - cancel->x, 25);
  EXPECT_EQ((cancel->x + c[0].x) - (ok->x + o[1].x), 5);  // top row
  EXPECT_EQ((cancel->x + c[3].x) - (ok->x + o[2].x), 5);  // bottom row
}

TEST(DialogPictures, MarksAndCloseButton) {
  const Picture off = MakeMark(12, false), on = MakeMark(12, true);
  ASSERT_EQ(off.pixels.size(), 144u);
  EXPECT_EQ(off.At(0, 0), on.At(0, 0));      // same border
  EXPECT_NE(off.At(6, 6), on.At(6, 6));      // the on mark is filled
  EXPECT_GT(on.At(6, 6) & 0xff, (on.At(6, 6) >> 16) & 0xff);  // and the fill is blue
  EXPECT_EQ(MakeMark(24, true).pixels.size(), 576u);

  const Picture normal = MakeCloseButton(15, 15, false), pressed = MakeCloseButton(16, 15, true);
  EXPECT_EQ(pressed.width, 16);
  EXPECT_EQ(normal.At(0, 0) >> 24, 0u);      // round: the corners are see-through
  EXPECT_EQ(normal.At(7, 1) >> 24, 255u);
  const uint32_t body = pressed.At(8, 3);
  EXPECT_GT(body & 0xff, (body >> 16) & 0xff);  // pressed look is tinted blue

  Picture strip = MakeTitleStrip(477, 22, 1.0);
  const uint32_t before = strip.At(465, 11);
  BlendOver(strip, normal, 460, 4);
  EXPECT_NE(strip.At(467, 11), before);
  EXPECT_EQ(strip.At(460, 4), MakeTitleStrip(477, 22, 1.0).At(460, 4));  // transparent corner
  EXPECT_EQ(strip.At(0, 11) >> 24, 255u);
}

TEST(DialogPictures, HandCursorHotSpotIsOnTheFingertip) {
  const CursorPlanes hand = MakeHandCursor();
  auto opaque = [&](int x, int y) { return (hand.andPlane[y * 4 + x / 8] & (0x80 >> (x % 8))) == 0; };
  EXPECT_TRUE(opaque(CursorPlanes::kHotX, CursorPlanes::kHotY));
  EXPECT_FALSE(opaque(CursorPlanes::kHotX, CursorPlanes::kHotY - 1));  // nothing above the tip
  EXPECT_FALSE(opaque(31, 31));
}

}  // namespace
}  // namespace tavrin::dialog
