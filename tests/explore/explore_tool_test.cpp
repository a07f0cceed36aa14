// tavrin-render --explore and --view-file from the outside: the same seed writes the same files,
// a written view file draws the same picture again, and misused options write nothing; a view
// turned into a parameter file by tavrin-params draws the same picture as the view file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/render_tool_fixture.h"

namespace {

namespace fs = std::filesystem;

using ExploreTool = tavrin::testing::RenderToolTest;

TEST_F(ExploreTool, SameSeedSameFilesAndViewFilesDrawThemAgain) {
  ASSERT_EQ(Run("--explore 5 --count 3 --size 96x54 --out " + Path("a")), 0) << Err();
  ASSERT_EQ(Run("--explore 5 --count 3 --size 96x54 --out " + Path("b")), 0) << Err();
  for (const char* name : {"view-0000", "view-0001", "view-0002"}) {
    const std::string json = ReadText(Path("a/") + name + ".json"), png = ReadText(Path("a/") + name + ".png");
    ASSERT_FALSE(json.empty()) << name;
    ASSERT_FALSE(png.empty()) << name;
    EXPECT_EQ(json, ReadText(Path("b/") + name + ".json")) << name;
    EXPECT_EQ(png, ReadText(Path("b/") + name + ".png")) << name;
    ASSERT_EQ(Run("--view-file " + Path("a/") + name + ".json --size 96x54 --png " + Path("again.png")), 0)
        << Err();
    EXPECT_EQ(ReadText(Path("again.png")), png) << name;
  }
  EXPECT_NE(ReadText(Path("a/view-0000.json")), ReadText(Path("a/view-0001.json")));
}

// Views found with a palettes folder take its palettes and draw again from it exactly; a view
// whose palette has gone draws with the parameter file's, and says so.
TEST_F(ExploreTool, ViewsWithImportedPalettesDrawAgainAndFallBackWhenThePaletteHasGone) {
  fs::create_directories(Path("pal"));
  std::string gpl = "GIMP Palette\n";
  for (int i = 0; i < 64; ++i) gpl += std::to_string(i * 4) + " " + std::to_string(255 - i * 4) + " 128\n";
  WriteText(Path("pal/mine.gpl"), gpl);
  WriteText(Path("pal/bad.map"), "1 2 3\n");
  ASSERT_EQ(Run("--explore 5 --count 8 --size 96x54 --palettes " + Path("pal") + " --out " + Path("a")), 0) << Err();
  EXPECT_NE(Err().find("palette skipped: bad.map: "), std::string::npos) << Err();
  ASSERT_EQ(Run("--explore 5 --count 8 --size 96x54 --palettes " + Path("none") + " --out " + Path("plain")), 0)
      << Err();
  int imported = 0;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "view-000" + std::to_string(i);
    const std::string json = ReadText(Path("a/") + name + ".json"), png = ReadText(Path("a/") + name + ".png");
    const bool takesMine = json.find("\"palette\": \"mine.gpl\"") != std::string::npos;
    imported += takesMine ? 1 : 0;
    ASSERT_EQ(Run("--view-file " + Path("a/") + name + ".json --palettes " + Path("pal") + " --size 96x54 --png " +
                  Path("again.png")),
              0)
        << Err();
    EXPECT_EQ(ReadText(Path("again.png")), png) << name;
    EXPECT_EQ(Err(), "") << name;
    // The same view without the palette: the parameter file's, as the view found without palettes.
    ASSERT_EQ(Run("--view-file " + Path("a/") + name + ".json --palettes " + Path("none") + " --size 96x54 --png " +
                  Path("fallback.png")),
              0)
        << Err();
    EXPECT_EQ(ReadText(Path("fallback.png")), ReadText(Path("plain/") + name + ".png")) << name;
    EXPECT_EQ(Err() == "tavrin-render: palette \"mine.gpl\" not in the palettes folder; drawn with the parameter "
                       "file's palette\n",
              takesMine)
        << name << ": " << Err();
    if (takesMine) {
      EXPECT_NE(ReadText(Path("fallback.png")), png) << name;
    }
  }
  EXPECT_GT(imported, 0) << "no view took the imported palette";
  // tavrin-params from-view takes the palette into the parameter file: drawn as it is, the view.
  const std::string params = std::string(TAVRIN_BINARY_DIR) + "/tools/tavrin-params ";
  for (int i = 0; i < 8; ++i) {
    const std::string name = "view-000" + std::to_string(i);
    const std::string json = ReadText(Path("a/") + name + ".json");
    if (json.find("\"palette\": \"mine.gpl\"") == std::string::npos) continue;
    ASSERT_EQ(std::system((params + "from-view " + Path("a/") + name + ".json " + Path("p.fs1") +
                           " --size 96x54 --palettes " + Path("pal")).c_str()),
              0);
    ASSERT_EQ(Run("--as-is --params " + Path("p.fs1") + " --size 96x54 --png " + Path("p.png")), 0) << Err();
    EXPECT_EQ(ReadText(Path("p.png")), ReadText(Path("a/") + name + ".png")) << name;
    break;
  }
  EXPECT_LT(imported, 8) << "no view took the file's palette";
  EXPECT_EQ(Run("--palettes " + Path("pal") + " --png " + Path("x.png")), 2);
  EXPECT_NE(Err().find("--palettes: needs --view-file or --explore"), std::string::npos) << Err();
}

TEST_F(ExploreTool, MisusedOptionsWriteNothing) {
  std::ofstream(Path("broken.json")) << "{\"tavrinView\": 1}";
  const struct {
    std::string args, says;
  } cases[] = {
      {"--count 3", "--count: needs --explore"},
      {"--explore 1", "--explore: needs --out DIR"},
      {"--explore 1 --out " + Path("x") + " --scene 2", "--scene: does not go with --explore"},
      {"--view-file " + Path("broken.json") + " --png " + Path("x.png"), "member \"seed\" is missing"},
      {"--view-file " + Path("none.json") + " --png " + Path("x.png"), "cannot read"},
      {"--view-file " + Path("broken.json") + " --explore 1 --out " + Path("x"), "--view-file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 2) << c.args;
    EXPECT_NE(Err().find(c.says), std::string::npos) << c.args << ": " << Err();
  }
  EXPECT_FALSE(fs::exists(Path("x"))) ;
  EXPECT_FALSE(fs::exists(Path("x.png")));
}

// tavrin-params from-view, then tavrin-render --as-is of what it wrote: the view's picture, lists,
// depth and all, at the size the file was made for.
TEST_F(ExploreTool, AViewAsAParameterFileDrawsTheSamePicture) {
  const std::string params = std::string(TAVRIN_BINARY_DIR) + "/tools/tavrin-params ";
  auto runParams = [&](const std::string& args) {
    const int status = std::system((params + args + " 2>" + Path("err.txt")).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(Run("--explore 11 --count 3 --size 96x54 --out " + Path("v")), 0) << Err();
  bool someList = false;
  for (const char* name : {"view-0000", "view-0001", "view-0002"}) {
    const std::string view = Path("v/") + name + ".json";
    someList = someList || ReadText(view).find("\"outsideList\": [{") != std::string::npos;
    ASSERT_EQ(runParams("from-view " + view + " " + Path("p.fs1") + " --size 96x54"), 0) << Err();
    ASSERT_EQ(Run("--as-is --params " + Path("p.fs1") + " --size 96x54 --png " + Path("p.png")), 0) << Err();
    EXPECT_EQ(ReadText(Path("p.png")), ReadText(Path("v/") + name + ".png")) << name;
    // The scene step would empty the lists and take the depth setting: not the view any more.
    ASSERT_EQ(Run("--params " + Path("p.fs1") + " --size 96x54 --png " + Path("scene.png")), 0) << Err();
    EXPECT_NE(ReadText(Path("scene.png")), ReadText(Path("p.png"))) << name;
  }
  EXPECT_TRUE(someList) << "no view of the seed has an extra list: the round trip tests less than it should";

  std::ofstream(Path("broken.json")) << "{\"tavrinView\": 1}";
  const struct {
    std::string args, says;
  } cases[] = {
      {"from-view " + Path("broken.json") + " " + Path("x.fs1"), "member \"seed\" is missing"},
      {"from-view " + Path("v/view-0000.json") + " " + Path("x.fs1") + " --size 96x", "--size"},
      {"from-view " + Path("v/view-0000.json") + " " + Path("x.txt"), "ends in .json or .fs1"},
      {"from-view " + Path("v/view-0000.json") + " " + Path("x.fs1") + " --params " + Path("none.fs1"), "cannot open"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runParams(c.args), 2) << c.args;
    EXPECT_NE(Err().find(c.says), std::string::npos) << c.args << ": " << Err();
  }
  EXPECT_FALSE(fs::exists(Path("x.fs1")));
  EXPECT_EQ(Run("--as-is --scene 3 --png " + Path("x.png")), 2);
  EXPECT_NE(Err().find("--scene: does not go with --as-is"), std::string::npos) << Err();
}

}  // namespace
