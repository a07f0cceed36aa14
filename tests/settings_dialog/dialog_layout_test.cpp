/*
 * Compares the dialog's control table, button outlines and drawn pictures with values written out
 * by hand. The layout tests look rows up by control id and index through FindControl, and
 * ExpectRect compares the place and size found with the expected ones. Coordinates are relative to
 * the parent panel, so two rows with the same numbers can stand at different places in the window.
 * The picture tests look at single pixels of freshly made pictures, packed one to a 32-bit word.
 * The tests share no state and can run in any order.
 */
#include "settings_dialog/dialog_layout.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string_view>
#include <tuple>

#include "settings_dialog/dialog_pictures.h"
#include "tests/support/dialog_controls.h"

namespace tavrin::dialog {
namespace {

// x and y count from the top-left corner of the control's parent, not from the window's. The scene
// panel's {12, 16} inside the main panel at {0, 20} is therefore window position {12, 36}.
struct Rect {
  int x, y, w, h;
};

// A missing row is recorded as a failure and the test goes on, because gtest's ASSERT macros can't
// be used in a function that returns a value. The message gives the id as its number, then the
// index.
Rect RectOf(ControlId id, int index = 0) {
  const ControlRow* c = FindControl(id, index);
  EXPECT_NE(c, nullptr) << static_cast<int>(id) << "/" << index;
  // EXPECT_NE doesn't leave the function, so the null row must be caught before it is read. The -1
  // rectangle matches no expected one, as widths and heights there are positive.
  if (!c) return {-1, -1, -1, -1};
  return {c->x, c->y, c->w, c->h};
}

// The four numbers are compared one by one, so a failure shows which of them is off instead of
// only that the rectangles differ.
void ExpectRect(ControlId id, int index, Rect expected) {
  const Rect r = RectOf(id, index);
  EXPECT_EQ(r.x, expected.x) << static_cast<int>(id) << "/" << index;
  EXPECT_EQ(r.y, expected.y) << static_cast<int>(id) << "/" << index;
  EXPECT_EQ(r.w, expected.w) << static_cast<int>(id) << "/" << index;
  EXPECT_EQ(r.h, expected.h) << static_cast<int>(id) << "/" << index;
}

TEST(DialogLayout, ScenesSitInTwoRowsOfSeven) {
  // Columns are 60 pixels apart and buttons 57 wide, which leaves 3 pixels between neighbours. The
  // second row lies 68 pixels lower (48 to 116) and holds indexes 7 to 13. The last button ends at
  // 16 + 360 + 57 = 433, inside the 449 pixel wide panel.
  for (int i = 0; i < 7; ++i) {
    ExpectRect(ControlId::SceneMark, i, {20 + 60 * i, 32, 12, 12});
    ExpectRect(ControlId::SceneButton, i, {16 + 60 * i, 48, 57, 45});
    ExpectRect(ControlId::SceneMark, i + 7, {20 + 60 * i, 100, 12, 12});
    ExpectRect(ControlId::SceneButton, i + 7, {16 + 60 * i, 116, 57, 45});
  }
  // Indexes start at 0, so 14 is the first one past the two rows. The lookup must give null there
  // and not fall back to another scene.
  EXPECT_EQ(FindControl(ControlId::SceneButton, 14), nullptr);
}

TEST(DialogLayout, KeyControlsAtTheirPlaces) {
  // The index tells apart rows that share an id; it is not a position on screen. The music kind
  // marks run 1, 0, 2 from top to bottom.
  struct Case {
    ControlId id;
    int index;
    Rect rect;
  };
  // Only the first element names Case. That fixes the element type of the list, and the bare
  // braces after it are converted to it.
  for (const Case& c : {Case{ControlId::TitleStrip, 0, {0, 0, 477, 22}},
                        {ControlId::ClosePicture, 0, {460, 4, 15, 15}},
                        {ControlId::MainPanel, 0, {0, 20, 477, 493}},
                        {ControlId::ScenePanel, 0, {12, 16, 449, 305}},
                        {ControlId::MusicPanel, 0, {12, 320, 449, 121}},
                        {ControlId::SelectionModeMark, 2, {40, 224, 12, 12}},
                        {ControlId::SelectionModeLabel, 1, {56, 208, 138, 13}},
                        {ControlId::SelectionModeMark, 3, {40, 240, 12, 12}},
                        {ControlId::DepthSpinner, 0, {280, 192, 33, 17}},
                        {ControlId::DepthValue, 0, {280, 212, 33, 13}},
                        {ControlId::RandomDepthMark, 0, {300, 228, 12, 12}},
                        {ControlId::IntervalSpinner, 0, {292, 264, 21, 25}},
                        {ControlId::IntervalValue, 0, {320, 268, 21, 13}},
                        {ControlId::MusicKindMark, 1, {68, 16, 13, 13}},
                        {ControlId::MusicKindMark, 0, {68, 32, 13, 13}},
                        {ControlId::MusicKindMark, 2, {68, 48, 13, 13}},
                        {ControlId::RepeatBox, 0, {152, 12, 41, 20}},
                        {ControlId::BrowseButton, 0, {152, 40, 61, 29}},
                        {ControlId::MusicFileLabel, 0, {152, 72, 285, 33}},
                        {ControlId::OkButton, 0, {332, 448, 77, 29}},
                        {ControlId::CancelButton, 0, {384, 448, 77, 29}}}) {
    ExpectRect(c.id, c.index, c.rect);
  }
  // The main panel starts at 20 and is 493 high, so it ends exactly at the window's height of 513.
  // The title strip is 22 high and shares two pixel rows with it.
  EXPECT_EQ(kWindowWidth, 477);
  EXPECT_EQ(kWindowHeight, 513);
}

// The whole table apart from the scene rows (above): place, size, parent and caption of each row.
TEST(DialogLayout, EveryOtherRowAsGiven) {
  using I = ControlId;
  using P = Parent;
  // The parent is part of the expected values because the rectangle means nothing without it. A
  // textId of 0 stands for a row with no caption number.
  struct Case {
    I id;
    int index;
    P parent;
    Rect rect;
    int textId;  // the caption's text number; the texts themselves: dialog_strings_test.cpp
  };
  // The length of this list enters the size check at the end of the test, next to a mark and a
  // button for each scene and the two labels sized to their text. A control added to the table
  // therefore fails the test until it gets a row here too.
  const Case cases[] = {
      {I::TitleStrip, 0, P::Window, {0, 0, 477, 22}, 0},
      {I::TitleText, 0, P::Window, {16, 4, 75, 13}, TAVRIN_IDS_TITLE},
      {I::ClosePicture, 0, P::Window, {460, 4, 15, 15}, 0},
      {I::ParamFileNotice, 0, P::Window, {100, 4, 356, 13}, 0},
      {I::MainPanel, 0, P::Window, {0, 20, 477, 493}, 0},
      {I::ScenePanel, 0, P::MainPanel, {12, 16, 449, 305}, 0},
      {I::SceneHeading, 0, P::ScenePanel, {12, 12, 89, 13}, TAVRIN_IDS_SCENE_HEADING},
      {I::SelectionModeHeading, 0, P::ScenePanel, {16, 176, 66, 13}, TAVRIN_IDS_WAY_HEADING},
      {I::SelectionModeMark, 0, P::ScenePanel, {40, 192, 12, 12}, 0},
      {I::SelectionModeMark, 1, P::ScenePanel, {40, 208, 12, 12}, 0},
      {I::SelectionModeMark, 2, P::ScenePanel, {40, 224, 12, 12}, 0},
      {I::SelectionModeMark, 3, P::ScenePanel, {40, 240, 12, 12}, 0},
      {I::SelectionModeLabel, 0, P::ScenePanel, {56, 192, 82, 13}, TAVRIN_IDS_WAY_CHOSEN},
      {I::SelectionModeLabel, 1, P::ScenePanel, {56, 208, 138, 13}, TAVRIN_IDS_WAY_RANDOM},
      {I::SelectionModeLabel, 2, P::ScenePanel, {56, 224, 135, 13}, TAVRIN_IDS_WAY_SHUFFLE},
      {I::SelectionModeLabel, 3, P::ScenePanel, {56, 240, 82, 13}, TAVRIN_IDS_WAY_EXPLORE},
      {I::DiveMark, 0, P::ScenePanel, {56, 258, 12, 12}, 0},
      {I::DiveLabel, 0, P::ScenePanel, {72, 258, 100, 13}, TAVRIN_IDS_DIVE},
      {I::DivePaceCaption, 0, P::ScenePanel, {72, 278, 80, 13}, TAVRIN_IDS_DIVE_PACE},
      {I::DivePaceSpinner, 0, P::ScenePanel, {154, 276, 33, 17}, 0},
      {I::DivePaceValue, 0, P::ScenePanel, {190, 278, 21, 13}, 0},
      {I::DepthHeading, 0, P::ScenePanel, {220, 176, 118, 13}, TAVRIN_IDS_DEPTH_HEADING},
      {I::DepthSpinner, 0, P::ScenePanel, {280, 192, 33, 17}, 0},
      {I::DepthHint, 0, P::ScenePanel, {316, 196, 85, 13}, TAVRIN_IDS_DEPTH_HINT},
      {I::DepthValue, 0, P::ScenePanel, {280, 212, 33, 13}, 0},
      {I::RandomDepthMark, 0, P::ScenePanel, {300, 228, 12, 12}, 0},
      {I::RandomDepthLabel, 0, P::ScenePanel, {316, 228, 92, 13}, TAVRIN_IDS_DEPTH_RANDOM},
      {I::CyclingHeading, 0, P::ScenePanel, {220, 248, 82, 13}, TAVRIN_IDS_CYCLING_HEADING},
      {I::IntervalCaption, 0, P::ScenePanel, {236, 268, 48, 13}, TAVRIN_IDS_INTERVAL},
      {I::IntervalSpinner, 0, P::ScenePanel, {292, 264, 21, 25}, 0},
      {I::IntervalValue, 0, P::ScenePanel, {320, 268, 21, 13}, 0},
      {I::MusicPanel, 0, P::MainPanel, {12, 320, 449, 121}, 0},
      {I::MusicHeading, 0, P::MusicPanel, {16, 16, 41, 13}, TAVRIN_IDS_MUSIC_HEADING},
      {I::MusicKindMark, 1, P::MusicPanel, {68, 16, 13, 13}, 0},
      {I::MusicKindLabel, 1, P::MusicPanel, {84, 16, 43, 13}, TAVRIN_IDS_MUSIC_CD},
      {I::MusicKindMark, 0, P::MusicPanel, {68, 32, 13, 13}, 0},
      {I::MusicKindLabel, 0, P::MusicPanel, {84, 32, 49, 13}, TAVRIN_IDS_MUSIC_NONE},
      {I::MusicKindMark, 2, P::MusicPanel, {68, 48, 13, 13}, 0},
      {I::MusicKindLabel, 2, P::MusicPanel, {84, 48, 60, 13}, TAVRIN_IDS_MUSIC_FILE},
      {I::RepeatBox, 0, P::MusicPanel, {152, 12, 41, 20}, 0},
      {I::RepeatCaption, 0, P::MusicPanel, {196, 16, 66, 13}, TAVRIN_IDS_REPEAT},
      {I::BrowseButton, 0, P::MusicPanel, {152, 40, 61, 29}, TAVRIN_IDS_BROWSE},
      {I::MusicFileLabel, 0, P::MusicPanel, {152, 72, 285, 33}, 0},
      {I::OkButton, 0, P::MainPanel, {332, 448, 77, 29}, TAVRIN_IDS_OK},
      {I::CancelButton, 0, P::MainPanel, {384, 448, 77, 29}, TAVRIN_IDS_CANCEL},
  };
  for (const Case& c : cases) {
    const ControlRow* row = FindControl(c.id, c.index);
    // This has to be an ASSERT, since the row is dereferenced right after. The first missing row
    // ends the test.
    ASSERT_NE(row, nullptr) << static_cast<int>(c.id) << "/" << c.index;
    EXPECT_EQ(row->parent, c.parent) << static_cast<int>(c.id) << "/" << c.index;
    ExpectRect(c.id, c.index, c.rect);
    EXPECT_EQ(row->textId, c.textId) << static_cast<int>(c.id) << "/" << c.index;
  }
  // The two labels sized to their text: only their top-left corner is given.
  for (const auto& [id, x, y] : {std::tuple{I::WebLink, 12, 448}, std::tuple{I::CreditLine, 12, 468}}) {
    const ControlRow* row = FindControl(id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->parent, P::MainPanel);
    EXPECT_EQ(row->x, x);
    EXPECT_EQ(row->y, y);
  }
  // Scene rows, title rows and the rest: nothing more, nothing less.
  EXPECT_EQ(ControlTable().size(), std::size(cases) + 2 * kSceneCount + 2);
}

TEST(DialogLayout, CaptionsShapesAndParents) {
  EXPECT_EQ(FindControl(ControlId::BrowseButton)->textId, TAVRIN_IDS_BROWSE);
  EXPECT_EQ(FindControl(ControlId::CancelButton)->textId, TAVRIN_IDS_CANCEL);
  EXPECT_EQ(FindControl(ControlId::OkButton)->textId, TAVRIN_IDS_OK);
  EXPECT_EQ(FindControl(ControlId::TitleText)->textId, TAVRIN_IDS_TITLE);
  EXPECT_EQ(FindControl(ControlId::SelectionModeLabel, 2)->textId, TAVRIN_IDS_WAY_SHUFFLE);
  EXPECT_EQ(FindControl(ControlId::SelectionModeLabel, 3)->textId, TAVRIN_IDS_WAY_EXPLORE);
  // One mark and one label for every selection mode, Explore's included.
  EXPECT_EQ(FindControl(ControlId::SelectionModeMark, kSelectionModeCount - 1)->y, 240);
  // The mark at y 240 has index 3, so the count is 4 and index 4 must find nothing. A mode added
  // to the count without its own mark and label, or the other way round, fails here.
  EXPECT_EQ(FindControl(ControlId::SelectionModeMark, kSelectionModeCount), nullptr);
  EXPECT_EQ(FindControl(ControlId::SelectionModeLabel, kSelectionModeCount), nullptr);
  EXPECT_EQ(FindControl(ControlId::MusicKindLabel, 0)->textId, TAVRIN_IDS_MUSIC_NONE);
  // OK stands to the left of cancel, so OK is cut on its right side and cancel on its left, and
  // the two cut edges face each other.
  EXPECT_EQ(FindControl(ControlId::OkButton)->shape, ButtonShape::RightDiagonal);
  EXPECT_EQ(FindControl(ControlId::CancelButton)->shape, ButtonShape::LeftDiagonal);
  EXPECT_EQ(FindControl(ControlId::BrowseButton)->shape, ButtonShape::Rectangle);
  EXPECT_EQ(FindControl(ControlId::CreditLine)->textId, TAVRIN_IDS_CREDIT);

  // Every control fits inside its parent, and every parent comes before its children.
  std::map<Parent, Rect> panels = {{Parent::Window, {0, 0, kWindowWidth, kWindowHeight}}};
  // Panels join the map only as their rows go by, starting from the window alone. The loop thus
  // checks the order of the table as well as the sizes.
  for (const ControlRow& c : ControlTable()) {
    // The check must come before the lookup below: operator[] on the map would add an empty
    // rectangle for an unknown parent.
    ASSERT_TRUE(panels.count(c.parent)) << static_cast<int>(c.id);
    const Rect p = panels[c.parent];
    EXPECT_GE(c.x, 0);
    EXPECT_GE(c.y, 0);
    // Only the parent's width and height matter, as the child's x and y already count from the
    // parent's corner. Touching the edge is allowed: the main panel's 0 + 477 equals the window's
    // width.
    EXPECT_LE(c.x + c.w, p.w) << static_cast<int>(c.id) << "/" << c.index;
    EXPECT_LE(c.y + c.h, p.h) << static_cast<int>(c.id) << "/" << c.index;
    // A panel is recorded after its own bounds have been checked, so a panel that named itself as
    // parent would fail the ASSERT above.
    if (c.id == ControlId::MainPanel) panels[Parent::MainPanel] = {c.x, c.y, c.w, c.h};
    if (c.id == ControlId::ScenePanel) panels[Parent::ScenePanel] = {c.x, c.y, c.w, c.h};
    if (c.id == ControlId::MusicPanel) panels[Parent::MusicPanel] = {c.x, c.y, c.w, c.h};
  }
  // Each panel row stands for the panel its children name as their parent; nothing else does.
  EXPECT_EQ(PanelOf(ControlId::MainPanel), Parent::MainPanel);
  EXPECT_EQ(PanelOf(ControlId::ScenePanel), Parent::ScenePanel);
  EXPECT_EQ(PanelOf(ControlId::MusicPanel), Parent::MusicPanel);
  // An id that is no panel gives Window, so a caller can't take that result as a sign that the
  // control is a panel.
  EXPECT_EQ(PanelOf(ControlId::SceneButton), Parent::Window);
}

TEST(DialogLayout, OkAndCancelMeetAlongADiagonalGap) {
  using P = OutlinePoint;
  // Corners run clockwise from the top left. With an inset of 30 the right diagonal moves the
  // top-right corner to 77 - 30 = 47, and the left diagonal moves the bottom-left one to 30. The
  // extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(ButtonOutline(ButtonShape::RightDiagonal, 77, 29, 30), (std::array<P, 4>{P{0, 0}, {47, 0}, {77, 29}, {0, 29}}));
  EXPECT_EQ(ButtonOutline(ButtonShape::LeftDiagonal, 77, 29, 30), (std::array<P, 4>{P{0, 0}, {77, 0}, {77, 29}, {30, 29}}));
  // The rectangle is given the same inset of 30 and must ignore it.
  EXPECT_EQ(ButtonOutline(ButtonShape::Rectangle, 61, 29, 30), (std::array<P, 4>{P{0, 0}, {61, 0}, {61, 29}, {0, 29}}));
  // In the panel: OK's cut edge and cancel's cut edge run parallel, 5 pixels apart on every row,
  // though the two rectangles overlap by 25 pixels.
  const ControlRow* ok = FindControl(ControlId::OkButton);
  const ControlRow* cancel = FindControl(ControlId::CancelButton);
  const auto o = ButtonOutline(ok->shape, ok->w, ok->h, kButtonDiagonalInset);
  const auto c = ButtonOutline(cancel->shape, cancel->w, cancel->h, kButtonDiagonalInset);
  // OK ends at 332 + 77 = 409 and cancel starts at 384.
  EXPECT_EQ(ok->x + ok->w - cancel->x, 25);
  // The gap is the inset less the overlap of 25, on the top row as on the bottom one. So 5 pixels
  // hold only for an inset of 30: 384 - (332 + 47) above, (384 + 30) - 409 below. Changing a
  // width, a place or the inset alone breaks this.
  EXPECT_EQ((cancel->x + c[0].x) - (ok->x + o[1].x), 5);  // top row
  EXPECT_EQ((cancel->x + c[3].x) - (ok->x + o[2].x), 5);  // bottom row
}

TEST(DialogPictures, MarksAndCloseButton) {
  const Picture off = MakeMark(12, false), on = MakeMark(12, true);
  // One word per pixel, 12 by 12. It is an ASSERT so that no pixel is read from a picture of the
  // wrong size.
  ASSERT_EQ(off.pixels.size(), 144u);
  EXPECT_EQ(off.At(0, 0), on.At(0, 0));      // same border
  EXPECT_NE(off.At(6, 6), on.At(6, 6));      // the on mark is filled
  // Blue is the low byte of a pixel and red is bits 16 to 23.
  EXPECT_GT(on.At(6, 6) & 0xff, (on.At(6, 6) >> 16) & 0xff);  // and the fill is blue
  EXPECT_EQ(MakeMark(24, true).pixels.size(), 576u);
  // Greyed, both looks stay told apart, and nothing in them is coloured.
  const Picture greyOff = MakeMark(12, false, true), greyOn = MakeMark(12, true, true);
  EXPECT_NE(greyOff.At(6, 6), greyOn.At(6, 6));
  EXPECT_NE(greyOn.At(6, 6), on.At(6, 6));
  for (const Picture* grey : {&greyOff, &greyOn}) {
    // Equal red, green and blue make a grey. The top byte, the opacity, is left out of the
    // comparison.
    for (const uint32_t px : grey->pixels) {
      EXPECT_EQ(px & 0xff, (px >> 8) & 0xff);
      EXPECT_EQ(px & 0xff, (px >> 16) & 0xff);
    }
  }

  const Picture normal = MakeCloseButton(15, 15, false), pressed = MakeCloseButton(16, 15, true);
  EXPECT_EQ(pressed.width, 16);
  // The top byte is opacity: 0 lets the background through, 255 covers it.
  EXPECT_EQ(normal.At(0, 0) >> 24, 0u);      // round: the corners are see-through
  EXPECT_EQ(normal.At(7, 1) >> 24, 255u);
  const uint32_t body = pressed.At(8, 3);
  EXPECT_GT(body & 0xff, (body >> 16) & 0xff);  // pressed look is tinted blue

  Picture strip = MakeTitleStrip(477, 22, 1.0);
  const uint32_t before = strip.At(465, 11);
  // The blend changes the strip in place. The 15 by 15 button lands on columns 460 to 474 and rows
  // 4 to 18, the place the layout table gives the close picture.
  BlendOver(strip, normal, 460, 4);
  EXPECT_NE(strip.At(467, 11), before);
  // Compared with a newly made strip, because this one has already been drawn on.
  EXPECT_EQ(strip.At(460, 4), MakeTitleStrip(477, 22, 1.0).At(460, 4));  // transparent corner
  EXPECT_EQ(strip.At(0, 11) >> 24, 255u);
}

TEST(DialogPictures, HandCursorHotSpotIsOnTheFingertip) {
  const CursorPlanes hand = MakeHandCursor();
  // The plane has one bit per pixel, 4 bytes to a row of 32, with the leftmost pixel in the
  // highest bit. A clear bit means the cursor covers the screen there. For x 10, y 2 that is byte
  // 9 and mask 0x20.
  auto opaque = [&](int x, int y) { return (hand.andPlane[y * 4 + x / 8] & (0x80 >> (x % 8))) == 0; };
  EXPECT_TRUE(opaque(CursorPlanes::kHotX, CursorPlanes::kHotY));
  // This needs kHotY to be at least 1, as the row above has to exist in the plane.
  EXPECT_FALSE(opaque(CursorPlanes::kHotX, CursorPlanes::kHotY - 1));  // nothing above the tip
  EXPECT_FALSE(opaque(31, 31));
}

}  // namespace
}  // namespace tavrin::dialog
