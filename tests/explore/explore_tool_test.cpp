// tavrin-render --explore and --view-file from the outside: the same seed writes the same files,
// a written view file draws the same picture again, and misused options write nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(TAVRIN_BINARY_DIR) + "/tools/tavrin-render";

class ExploreTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavrin_explore_tool_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  int Run(const std::string& args) {
    const int status = std::system((kTool + " " + args + " 2>" + Path("err.txt")).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
};

TEST_F(ExploreTool, SameSeedSameFilesAndViewFilesDrawThemAgain) {
  ASSERT_EQ(Run("--explore 5 --count 3 --size 96x54 --out " + Path("a")), 0) << Bytes(Path("err.txt"));
  ASSERT_EQ(Run("--explore 5 --count 3 --size 96x54 --out " + Path("b")), 0) << Bytes(Path("err.txt"));
  for (const char* name : {"view-0000", "view-0001", "view-0002"}) {
    const std::string json = Bytes(Path("a/") + name + ".json"), png = Bytes(Path("a/") + name + ".png");
    ASSERT_FALSE(json.empty()) << name;
    ASSERT_FALSE(png.empty()) << name;
    EXPECT_EQ(json, Bytes(Path("b/") + name + ".json")) << name;
    EXPECT_EQ(png, Bytes(Path("b/") + name + ".png")) << name;
    ASSERT_EQ(Run("--view-file " + Path("a/") + name + ".json --size 96x54 --png " + Path("again.png")), 0)
        << Bytes(Path("err.txt"));
    EXPECT_EQ(Bytes(Path("again.png")), png) << name;
  }
  EXPECT_NE(Bytes(Path("a/view-0000.json")), Bytes(Path("a/view-0001.json")));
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
    EXPECT_NE(Bytes(Path("err.txt")).find(c.says), std::string::npos) << c.args << ": " << Bytes(Path("err.txt"));
  }
  EXPECT_FALSE(fs::exists(Path("x"))) ;
  EXPECT_FALSE(fs::exists(Path("x.png")));
}

}  // namespace
