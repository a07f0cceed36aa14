// tavrin-render --explore and --view-file from the outside: the same seed writes the same files,
// a written view file draws the same picture again, and misused options write nothing.
#include <gtest/gtest.h>
#include <filesystem>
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

}  // namespace
