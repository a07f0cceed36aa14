/*
 * Exact rectangles pin down how a show is laid out over several monitors. FitPicture centres a
 * picture in one area; the mirror tests expect that kind of fit on monitors which the show window,
 * taken to start at the desktop's origin, leaves uncovered. LayoutShow also settles the show's own
 * size, and AroundPicture gives the bars left beside a placed picture. An Area is in desktop
 * coordinates and a Picture is relative to its Area, so a monitor's position appears in the first
 * alone. The tests share no state.
 */
#include "display/monitor_layout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// Gives failure messages a readable rectangle, "(left,top widthxheight)"; no comparison depends on
// this text.
std::string Describe(const PixelRect& r) {
  std::ostringstream text;
  text << "(" << r.Left << "," << r.Top << " " << r.Width << "x" << r.Height << ")";
  return text.str();
}

TEST(FitPicture, KeepsTheAspectCentredAndRoundsToTheNearestPixel) {
  struct Case {
    const char* what;
    int32_t pw, ph, aw, ah;
    PixelRect expected;
  };
  // Portrait case: the width limits, so the height is 1080 * 1440 / 2560 = 607.5, rounded to 608,
  // and the top is (1920 - 608) / 2 = 656. The top or left margin is rounded down: 3 spare rows
  // split into 1 above and 2 below. The sliver's height would be 0.1 pixel and is held at 1, with
  // 49 of the 99 spare rows above it. Sizes of zero or less give the empty rectangle.
  const Case cases[] = {
      {"same size fills the area", 1280, 720, 1280, 720, {0, 0, 1280, 720}},
      {"same aspect, smaller area", 1920, 1080, 1280, 720, {0, 0, 1280, 720}},
      {"same aspect, larger area", 1280, 720, 3840, 2160, {0, 0, 3840, 2160}},
      {"4:3 area: bars above and below", 1280, 720, 1024, 768, {0, 96, 1024, 576}},
      {"ultrawide area: bars left and right", 1920, 1080, 3440, 1440, {440, 0, 2560, 1440}},
      {"portrait area: a half pixel rounds up", 2560, 1440, 1080, 1920, {0, 656, 1080, 608}},
      {"odd spare pixels: the extra one below", 4, 2, 4, 5, {0, 1, 4, 2}},
      {"odd spare pixels: the extra one right", 2, 4, 5, 4, {1, 0, 2, 4}},
      {"a sliver never vanishes", 10000, 10, 100, 100, {0, 49, 100, 1}},
      {"a 1 x 1 area", 1920, 1080, 1, 1, {0, 0, 1, 1}},
      {"no picture", 0, 1080, 1024, 768, {}},
      {"no area", 1920, 1080, 1024, -5, {}},
  };
  for (const Case& c : cases) {
    const PixelRect got = FitPicture(c.pw, c.ph, c.aw, c.ah);
    EXPECT_EQ(got, c.expected) << c.what << ": got " << Describe(got);
  }
}

TEST(PlaceMirrors, EveryMonitorOutsideTheShowWindowGetsAScaledPicture) {
  struct Case {
    const char* what;
    int32_t showWidth, showHeight;
    std::vector<Monitor> monitors;
    std::vector<MonitorPlacement> expected;
  };
  // Coverage is decided by rectangle, not by the primary flag: a monitor wholly inside (0, 0,
  // showWidth, showHeight) gets no mirror, even when none is marked primary. One reaching from
  // 1600 to 3520 past a 1920 wide show is kept, and its picture fills its whole Area, the
  // overlapped strip included. Results follow the order of the input list, so a primary in the
  // middle leaves no gap.
  const std::vector<Case> cases = {
      {"one monitor: nothing to copy", 1920, 1080,
       {{{0, 0, 1920, 1080}, true}}, {}},
      {"side by side, a 4:3 monitor right of a 16:9 primary", 1280, 720,
       {{{0, 0, 1280, 720}, true}, {{1280, 0, 1024, 768}, false}}, {{{1280, 0, 1024, 768}, {0, 96, 1024, 576}}}},
      {"stacked, a 16:10 monitor below", 1920, 1080,
       {{{0, 0, 1920, 1080}, true}, {{0, 1080, 1920, 1200}, false}}, {{{0, 1080, 1920, 1200}, {0, 60, 1920, 1080}}}},
      {"negative coordinates: left of and above the primary, listed first", 1280, 720,
       {{{-1280, -200, 1280, 1024}, false}, {{0, 0, 1280, 720}, true}}, {{{-1280, -200, 1280, 1024}, {0, 152, 1280, 720}}}},
      {"mixed scales: 4K at 200 % beside 1080p at 100 %, all in physical pixels", 3840, 2160,
       {{{0, 0, 3840, 2160}, true}, {{-1920, 0, 1920, 1080}, false}}, {{{-1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}}},
      {"mixed sizes: a portrait monitor and an ultrawide one, order kept", 2560, 1440,
       {{{2560, -240, 1080, 1920}, false}, {{0, 0, 2560, 1440}, true}, {{-3440, 0, 3440, 1440}, false}},
       {{{2560, -240, 1080, 1920}, {0, 656, 1080, 608}}, {{-3440, 0, 3440, 1440}, {440, 0, 2560, 1440}}}},
      {"a clone of the primary and a monitor inside it are covered already", 1920, 1080,
       {{{0, 0, 1920, 1080}, true}, {{0, 0, 1920, 1080}, false}, {{100, 100, 800, 600}, false}}, {}},
      {"a monitor only partly inside the show's area still gets its copy", 1920, 1080,
       {{{0, 0, 1920, 1080}, true}, {{1600, 0, 1920, 1080}, false}}, {{{1600, 0, 1920, 1080}, {0, 0, 1920, 1080}}}},
      {"no primary reported: still none over the show window", 1920, 1080,
       {{{0, 0, 1920, 1080}, false}, {{1920, 0, 1920, 1080}, false}}, {{{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}}},
      {"a monitor without area gets nothing", 1920, 1080,
       {{{0, 0, 1920, 1080}, true}, {{1920, 0, 0, 1080}, false}}, {}},
  };


  for (const Case& c : cases) {
    const std::vector<MonitorPlacement> got = PlaceMirrors(c.monitors, c.showWidth, c.showHeight);
    // Stops here on a wrong count, because the loop below uses the same index for both vectors.
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Area, c.expected[i].Area) << c.what << ", monitor " << i << ": " << Describe(got[i].Area);
      EXPECT_EQ(got[i].Picture, c.expected[i].Picture)
          << c.what << ", monitor " << i << ": picture " << Describe(got[i].Picture);
    }
  }
}

TEST(LayoutShow, TheShowFollowsADisplayChangeAndNeverEnds) {
  // Before: a 1280 x 720 primary with a 1024 x 768 monitor on its right.
  const ShowLayout before = LayoutShow({{{0, 0, 1280, 720}, true}, {{1280, 0, 1024, 768}, false}}, 1280, 720);
  // The starting layout is checked first, since the "unchanged" case reuses it as its expected
  // value and every case below takes its previous size from it.
  ASSERT_EQ(before, (ShowLayout{1280, 720, {{{1280, 0, 1024, 768}, {0, 96, 1024, 576}}}}));
  struct Case {
    const char* what;
    std::vector<Monitor> after;
    ShowLayout expected;
  };
  // The primary's size becomes the show's size; without a primary the previous size stays. In the
  // swapped case the show turns 1024 x 768, so on the 1280 x 720 monitor the height limits: 720 *
  // 1024 / 768 = 960 wide, with (1280 - 960) / 2 = 160 on the left. With no primary, the 1600 x
  // 900 monitor at the origin is larger than the kept 1280 x 720, hence not covered, and gets a
  // mirror of its own.
  const std::vector<Case> cases = {
      {"unchanged", {{{0, 0, 1280, 720}, true}, {{1280, 0, 1024, 768}, false}}, before},
      {"the other monitor gone", {{{0, 0, 1280, 720}, true}}, {1280, 720, {}}},
      {"a monitor added on the left",
       {{{-800, 0, 800, 600}, false}, {{0, 0, 1280, 720}, true}, {{1280, 0, 1024, 768}, false}},
       {1280, 720, {{{-800, 0, 800, 600}, {0, 75, 800, 450}}, {{1280, 0, 1024, 768}, {0, 96, 1024, 576}}}}},
      {"the primary's resolution changed: a new size, the other monitor placed for it",
       {{{0, 0, 1920, 1080}, true}, {{1920, 0, 1024, 768}, false}},
       {1920, 1080, {{{1920, 0, 1024, 768}, {0, 96, 1024, 576}}}}},
      {"the primary swapped: the other monitor is the primary now",
       {{{-1280, 0, 1280, 720}, false}, {{0, 0, 1024, 768}, true}},
       {1024, 768, {{{-1280, 0, 1280, 720}, {160, 0, 960, 720}}}}},
      {"a monitor gone to sleep reported small", {{{0, 0, 640, 480}, true}}, {640, 480, {}}},
      {"no primary reported: the size stays", {{{0, 0, 1600, 900}, false}}, {1280, 720, {{{0, 0, 1600, 900}, {0, 0, 1600, 900}}}}},
      {"no monitors at all: the size stays, nothing to copy", {}, {1280, 720, {}}},
  };
  for (const Case& c : cases) {
    // Each case starts again from the first layout's size; one case's result never feeds the next.
    const ShowLayout got = LayoutShow(c.after, before.ShowWidth, before.ShowHeight);
    EXPECT_EQ(got.ShowWidth, c.expected.ShowWidth) << c.what;
    EXPECT_EQ(got.ShowHeight, c.expected.ShowHeight) << c.what;
    ASSERT_EQ(got.Mirrors.size(), c.expected.Mirrors.size()) << c.what;
    for (size_t i = 0; i < got.Mirrors.size(); ++i) {
      EXPECT_EQ(got.Mirrors[i].Area, c.expected.Mirrors[i].Area) << c.what << ", monitor " << i;
      EXPECT_EQ(got.Mirrors[i].Picture, c.expected.Mirrors[i].Picture)
          << c.what << ", monitor " << i << ": picture " << Describe(got.Mirrors[i].Picture);
    }
  }
}

TEST(AroundPicture, TheMonitorsPartsOutsideThePictureAndNothingElse) {
  struct Case {
    const char* what;
    MonitorPlacement place;
    std::vector<PixelRect> expected;
  };
  // The bars are relative to the monitor, like Picture, so the monitor at -1280 still has its left
  // bar at 0. The order counts, top before bottom and left before right, because whole vectors are
  // compared. In the first case the lower bar starts at 96 + 576 = 672 and is 768 - 672 = 96 high.
  // Bars without area must be left out, not returned empty.
  const std::vector<Case> cases = {
      {"bars above and below", {{1280, 0, 1024, 768}, {0, 96, 1024, 576}}, {{0, 0, 1024, 96}, {0, 672, 1024, 96}}},
      {"bars left and right", {{-1280, 0, 1280, 720}, {160, 0, 960, 720}}, {{0, 0, 160, 720}, {1120, 0, 160, 720}}},
      {"an odd spare pixel lies below", {{0, 0, 10, 7}, {0, 1, 10, 5}}, {{0, 0, 10, 1}, {0, 6, 10, 1}}},
      {"a picture filling the monitor leaves nothing", {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<PixelRect> got = AroundPicture(c.place);
    EXPECT_EQ(got, c.expected) << c.what;
    // Together with the picture they cover the monitor exactly once.
    int64_t covered = int64_t{c.place.Picture.Width} * c.place.Picture.Height;
    for (const PixelRect& r : got) covered += int64_t{r.Width} * r.Height;
    EXPECT_EQ(covered, int64_t{c.place.Area.Width} * c.place.Area.Height) << c.what;
  }
}

TEST(PixelRect, IntersectionAndUnionHandleEmptyAndNegativeRectangles) {
  // Right and bottom edges are exclusive: across, 5 to 10 is shared, and down, 0 to 5.
  EXPECT_EQ(Intersect({0, 0, 10, 10}, {5, -5, 10, 10}), (PixelRect{5, 0, 5, 5}));
  EXPECT_EQ(Intersect({0, 0, 10, 10}, {10, 0, 5, 5}), PixelRect{});  // touching edges share nothing
  // An empty result is the all-zero rectangle, not one that keeps a position such as (2, 2), so it
  // compares equal to PixelRect{}.
  EXPECT_EQ(Intersect({0, 0, 10, 10}, {2, 2, 0, 3}), PixelRect{});
  // The union spans -3 to 6 across and -1 to 6 down, hence 9 x 7.
  EXPECT_EQ(Union({-3, 4, 2, 2}, {5, -1, 1, 1}), (PixelRect{-3, -1, 9, 7}));
  EXPECT_EQ(Union({}, {5, 6, 7, 8}), (PixelRect{5, 6, 7, 8}));
  // An empty rectangle adds nothing, not even its corner: counting (1, 1) would stretch the result
  // up and to the left.
  EXPECT_EQ(Union({5, 6, 7, 8}, {1, 1, 0, 0}), (PixelRect{5, 6, 7, 8}));
}

}  // namespace
}  // namespace tavrin
