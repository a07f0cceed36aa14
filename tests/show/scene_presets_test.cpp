/*
 * Runs scenes through PrepareScene and checks which parameters a scene overwrites, which survive
 * from before, and which filter lists result. Most tests go through Prepared, which starts from
 * FileParams so that an untouched field can be told by its odd value, and ExpectList compares the
 * resulting lists with the SceneFilterList tables. The random-depth test predicts every draw with
 * a second generator on the same seed. The last test goes one step further and renders a scene
 * into a headless host.
 */
#include "show/scene_presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "image/filters.h"
#include "platform/headless/headless_host.h"
#include "tests/image/pipeline_fixture.h"

namespace tavrin {
namespace {

// Parameters as a parameter file would leave them, with values no scene writes.
RenderParams FileParams() {
  RenderParams p = testing::MakeTestParams(4, 3, 2);
  p.FormulaId = 99;
  p.XMin = -9;
  p.YMin = -8;
  p.XMax = 7;
  p.YMax = 6;
  p.P1Re = 0.25;
  p.P1Im = -0.5;
  p.P2Re = 2;
  p.Bailout = 16;
  p.MaxIter = 5;
  // Id 0 makes the switch to 1 visible in scenes 0 to 12; the 2.5 and 3.5 behind it must survive
  // that switch.
  p.OutsideFilter = FilterSpec{0, -1, 2.5, 3.5, 0, 0, 0, 0};
  p.InsideFilter = FilterSpec{3, -1, 7, 0, 0, 0, 0, 1};
  // Two leftover entries per list: a scene that appended instead of replacing would fail the size
  // checks.
  p.OutsideFilters.assign(2, FilterSpec{4, -1, 9, 0, 0, 0, 0, 1});
  p.InsideFilters.assign(2, FilterSpec{4, -1, 9, 0, 0, 0, 0, 1});
  return p;
}

Settings SettingsFor(int16_t scene, int16_t depth = 10, int16_t depthRandom = 0) {
  Settings s;
  s.PresetIndex = scene;
  s.Depth = depth;
  s.DepthRandom = depthRandom;
  return s;
}

// Both the parameters and the settings are local copies, so calls don't affect each other. To run
// scenes in sequence, pass one call's result into the next. The unseeded source doesn't matter
// because the depth is fixed here.
RenderParams Prepared(int16_t scene, RenderParams p = FileParams()) {
  Settings s = SettingsFor(scene);
  RandomSource r;
  PrepareScene(p, s, r);
  return p;
}

// A size mismatch returns from this helper before the loop indexes the list, but the calling test
// carries on.
void ExpectList(const std::vector<FilterSpec>& list, std::span<const SceneFilter> expected) {
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(list[i].FilterId, expected[i].FilterId);
    // Any nonzero value counts as switched on, so the exact flag is left open.
    EXPECT_NE(list[i].Enabled, 0);
    EXPECT_EQ(list[i].P1, expected[i].P1);
    EXPECT_EQ(list[i].P2, expected[i].P2);
    EXPECT_EQ(list[i].P3, expected[i].P3);
    EXPECT_EQ(list[i].P4, expected[i].P4);
    EXPECT_EQ(list[i].P5, expected[i].P5);
  }
}

TEST(ScenePresets, FormulaOfEveryScene) {
  // Indexed by scene, so scene 5 uses formula 12. If kSceneCount grows without a new entry here,
  // the language fills the gap with 0 and the new scene is compared with that.
  const int formulas[kSceneCount] = {0, 2, 4, 5, 8, 12, 15, 16, 17, 18, 23, 25, 26, 27};
  ASSERT_EQ(ScenePresets().size(), static_cast<size_t>(kSceneCount));
  for (int16_t scene = 0; scene < kSceneCount; ++scene) {
    const RenderParams p = Prepared(scene);
    EXPECT_EQ(p.FormulaId, formulas[scene]) << scene;
    EXPECT_EQ(p.Bailout, scene == 13 ? 1e-20 : 4.0) << scene;
    // Scene 13 brings its own 700; the others take the depth of 10 that SettingsFor supplies by
    // default.
    EXPECT_EQ(p.MaxIter, scene == 13 ? 700.0 : 10.0) << scene;
    EXPECT_EQ(p.OutsideFilter.FilterId, scene == 13 ? 0 : 1) << scene;
  }
}

TEST(ScenePresets, ListEntriesAsData) {
  ASSERT_EQ(SceneFilterList(SceneFilterListId::Swirls).size(), 4u);
  EXPECT_EQ(SceneFilterList(SceneFilterListId::Swirls)[0].FilterId, 13);
  EXPECT_EQ(SceneFilterList(SceneFilterListId::Swirls)[1].FilterId, 14);
  EXPECT_EQ(SceneFilterList(SceneFilterListId::Swirls)[2].FilterId, 9);
  EXPECT_EQ(SceneFilterList(SceneFilterListId::Swirls)[3].FilterId, 4);
  EXPECT_EQ(SceneFilterList(SceneFilterListId::Swirls)[3].P1, 8);
  const struct {
    SceneFilterListId list;
    double p1, p2;
  } singles[] = {{SceneFilterListId::Times20, 20, 0}, {SceneFilterListId::Times12, 12, 1}, {SceneFilterListId::Times8, 8, 0}, {SceneFilterListId::Times5, 5, 0}};
  for (const auto& s : singles) {
    // The size must hold before entry 0 is read, hence the assertion that ends the test.
    ASSERT_EQ(SceneFilterList(s.list).size(), 1u) << static_cast<int>(s.list);
    EXPECT_EQ(SceneFilterList(s.list)[0].FilterId, 4);
    EXPECT_EQ(SceneFilterList(s.list)[0].P1, s.p1) << static_cast<int>(s.list);
    EXPECT_EQ(SceneFilterList(s.list)[0].P2, s.p2) << static_cast<int>(s.list);
    EXPECT_EQ(SceneFilterList(s.list)[0].P3, 1) << static_cast<int>(s.list);
  }
  EXPECT_TRUE(SceneFilterList(SceneFilterListId::None).empty());
}

TEST(ScenePresets, SceneOneWritesItsRowAndLeavesTheRest) {
  const RenderParams p = Prepared(1);
  EXPECT_EQ(p.XMin, -2);
  EXPECT_EQ(p.YMin, -2);
  EXPECT_EQ(p.XMax, 2);
  EXPECT_EQ(p.YMax, 2);
  EXPECT_EQ(p.P1Re, 0.4);
  EXPECT_EQ(p.P1Im, 0.3);
  ExpectList(p.OutsideFilters, SceneFilterList(SceneFilterListId::Swirls));
  ExpectList(p.InsideFilters, SceneFilterList(SceneFilterListId::Times20));
  // Each entry carries the parameter count of its kind: 13 takes P1 and P2, 14, 9 and 4 take P1.
  const uint8_t counts[] = {2, 1, 1, 1};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.OutsideFilters[i].ParamCount, counts[i]) << i;
  // Only the primary outside filter's kind changes.
  EXPECT_EQ(p.OutsideFilter.Enabled, -1);
  EXPECT_EQ(p.OutsideFilter.P1, 2.5);
  EXPECT_EQ(p.OutsideFilter.P2, 3.5);
  EXPECT_EQ(p.InsideFilter.FilterId, 3);
  EXPECT_EQ(p.InsideFilter.P1, 7);
  EXPECT_EQ(p.P2Re, 2);
  // The band height comes from MakeTestParams and no scene row touches it.
  EXPECT_EQ(p.BandHeight, 2);
}

TEST(ScenePresets, ViewsOfTheWiderScenes) {
  const RenderParams seven = Prepared(7);
  EXPECT_EQ(seven.XMin, -3.5);
  EXPECT_EQ(seven.YMax, 3.5);
  EXPECT_EQ(seven.P1Re, 1);
  EXPECT_EQ(seven.P1Im, 0.1);
  const RenderParams eleven = Prepared(11);
  // This view is off centre: -2 to 4 by -3 to 3 is six units each way around (1, 0).
  EXPECT_EQ(eleven.XMin, -2);
  EXPECT_EQ(eleven.YMin, -3);
  EXPECT_EQ(eleven.XMax, 4);
  EXPECT_EQ(eleven.YMax, 3);
  const RenderParams eight = Prepared(8);
  EXPECT_EQ(eight.P1Re, 0.7);
  EXPECT_EQ(eight.P1Im, 0.73);
}

TEST(ScenePresets, KeptP1ComesFromBefore) {
  for (const int16_t scene : {int16_t{10}, int16_t{11}, int16_t{12}}) {
    const RenderParams p = Prepared(scene);
    EXPECT_EQ(p.P1Re, 0.25) << scene;
    EXPECT_EQ(p.P1Im, -0.5) << scene;
  }
  const RenderParams thirteen = Prepared(13);
  // Scene 13 writes only the real half of P1; the imaginary half is still the file's.
  EXPECT_EQ(thirteen.P1Re, 3);
  EXPECT_EQ(thirteen.P1Im, -0.5);
  // In a run of scenes, scene 10 takes the P1 of the scene before it.
  const RenderParams after = Prepared(10, Prepared(8));
  EXPECT_EQ(after.P1Re, 0.7);
  EXPECT_EQ(after.P1Im, 0.73);
}

TEST(ScenePresets, ScenesWithoutAnInsideListLeaveItEmpty) {
  const struct {
    int16_t scene;
    SceneFilterListId outside;
  } cases[] = {{4, SceneFilterListId::Times12}, {13, SceneFilterListId::Times5}};
  for (const auto& c : cases) {
    const RenderParams p = Prepared(c.scene);
    ExpectList(p.OutsideFilters, SceneFilterList(c.outside));
    EXPECT_TRUE(p.InsideFilters.empty()) << c.scene;
  }
  EXPECT_EQ(Prepared(4).P1Re, 0.02);
}

TEST(ScenePresets, IndexOutsideTheTableKeepsTheFilesScene) {
  // The first index past the table, one below it, and the largest an int16_t can hold.
  for (const int16_t index : {int16_t{14}, int16_t{-1}, int16_t{32767}}) {
    const RenderParams p = Prepared(index);
    EXPECT_EQ(p.FormulaId, 99) << index;
    EXPECT_EQ(p.XMin, -9);
    EXPECT_EQ(p.P1Re, 0.25);
    EXPECT_EQ(p.Bailout, 16);
    EXPECT_EQ(p.OutsideFilter.FilterId, 0);
    EXPECT_EQ(p.MaxIter, 10);  // the depth all the same
    // Both lists held two entries before, so they are emptied even when no scene row applies.
    EXPECT_EQ(p.OutsideFilters.size(), 0u);
    EXPECT_EQ(p.InsideFilters.size(), 0u);
  }
}

TEST(ScenePresets, RandomDepthIsDrawnForEverySceneAndKept) {
  RandomSource random;
  random.Seed(1234);
  RandomSource replay;
  replay.Seed(1234);
  Settings s = SettingsFor(0, 10, 1);
  std::set<int> seen;
  for (int i = 0; i < 400; ++i) {
    RenderParams p = FileParams();
    s.PresetIndex = static_cast<int16_t>(i % kSceneCount);
    PrepareScene(p, s, random);
    // One draw per scene keeps the two generators in step; an extra or skipped draw would shift
    // all later depths. A draw of 0.5 gives floor(100) + 1 = 101, and draws below 1 can't exceed
    // 200.
    const int expected = static_cast<int>(std::floor(replay.Next() * 200)) + 1;
    ASSERT_EQ(s.Depth, expected);
    ASSERT_GE(s.Depth, 1);
    ASSERT_LE(s.Depth, 200);
    // Scene 13 ignores the drawn depth, yet the draw still happens and is stored in the settings.
    EXPECT_EQ(p.MaxIter, s.PresetIndex == 13 ? 700.0 : s.Depth);
    seen.insert(s.Depth);
  }
  // 400 draws over 200 values should give about 173 different depths, so 100 leaves ample room.
  EXPECT_GT(seen.size(), 100u);
  // Any other value than 1 keeps the depth setting and draws nothing.
  for (const int16_t mode : {int16_t{0}, int16_t{2}}) {
    Settings fixed = SettingsFor(3, 42, mode);
    RenderParams p = FileParams();
    RandomSource r;
    PrepareScene(p, fixed, r);
    EXPECT_EQ(fixed.Depth, 42);
    EXPECT_EQ(p.MaxIter, 42);
  }
}

TEST(ApplyScenePreset, RendersTheScene) {
  RenderParams p = testing::MakeTestParams(16, 12, 4);
  HeadlessHost host(16, 12);
  Settings s = SettingsFor(0, 20);
  RandomSource r;
  ApplyScenePreset(p, s, r, host, ComputeContext{});
  // The flag is also set after a render that ran to its end, so it doesn't mean the picture was
  // cut short.
  EXPECT_TRUE(p.StopRequested);
  // 12 lines in bands of 4 make three bands, each copied to the window once.
  EXPECT_EQ(host.framesCopied, 3);
  EXPECT_EQ(p.FormulaId, 0);
  // The picture has more than one colour.
  std::set<uint32_t> colours(host.window.begin(), host.window.end());
  EXPECT_GT(colours.size(), 2u);
}

}  // namespace
}  // namespace tavrin
