/*
 * Checks the path from a command line to the settings the X11 program runs with. ParseHackOptions
 * turns the arguments into options or an error, and HackSettings lays those options over what the
 * ini file says, so an option that was not given has to stay distinguishable from one set to zero.
 * The first tests take the parser and its usage text alone, the next the folders derived from
 * environment values. The fixture tests then write a small ini file, parse a command line and
 * compare the merged settings.
 */
#include "platform/x11/hack_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

// The table lists only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "startup/ini_file.h"

namespace tavrin::x11 {
namespace {

namespace fs = std::filesystem;

// One command line and what must come of it. The defaults describe an option that was not given,
// so a row fills the fields in order up to the last one it cares about.
struct OptionCase {
  std::vector<std::string> args;  // after the program's name
  std::string error;              // a part of the expected error; empty: accepted
  Target target = Target::Window;
  // The id is kept even when a later option picks another target: "-window-id 12 --root" ends as
  // Root with id 12.
  unsigned long windowId = 0;
  // Optional because 0 is a valid scene and must differ from no choice at all; the same holds for
  // a cycle of 0 frames and for random depth switched off.
  std::optional<int16_t> scene;
  std::optional<int16_t> depth;
  std::optional<bool> randomDepth;
  std::optional<int16_t> cycleFrames;
  std::optional<std::string> params;
  std::optional<std::string> display;
  bool help = false;
};

TEST(HackOptions, TableOfCommandLines) {
  // Later options override earlier ones, also back to nothing: "-depth 40 -depth 0" leaves the
  // depth unset. The special values differ by option: -1 unsets the cycle frames, while a scene of
  // -1 is passed on for HackSettings to interpret.
  const OptionCase cases[] = {
      {{}},  // nothing: a window of its own, everything else from the ini file
      {{"-root"}, "", Target::Root},
      {{"--root"}, "", Target::Root},  // the daemon's form
      {{"-window"}, "", Target::Window},
      {{"-root", "-window"}, "", Target::Window},  // the last target counts
      {{"-window-id", "0x1a00003"}, "", Target::WindowId, 0x1a00003},
      {{"--window-id", "4194307"}, "", Target::WindowId, 4194307},
      {{"-window-id", "12", "--root"}, "", Target::Root, 12},
      {{"-scene", "0"}, "", Target::Window, 0, 0},
      {{"-scene", "13"}, "", Target::Window, 0, 13},
      {{"--scene", "-1"}, "", Target::Window, 0, -1},
      {{"-depth", "1"}, "", Target::Window, 0, std::nullopt, 1},
      {{"-depth", "32767"}, "", Target::Window, 0, std::nullopt, 32767},
      {{"-random-depth"}, "", Target::Window, 0, std::nullopt, std::nullopt, true},
      {{"-no-random-depth"}, "", Target::Window, 0, std::nullopt, std::nullopt, false},
      {{"-random-depth", "--no-random-depth"}, "", Target::Window, 0, std::nullopt, std::nullopt, false},
      {{"-no-random-depth", "-random-depth"}, "", Target::Window, 0, std::nullopt, std::nullopt, true},
      // The settings page's defaults: as if the option were not given (Tavrin.ini's value).
      {{"-depth", "0"}, "", Target::Window, 0, std::nullopt, std::nullopt},
      {{"-depth", "40", "-depth", "0"}, "", Target::Window, 0, std::nullopt, std::nullopt},
      {{"-cycle-frames", "-1"}, "", Target::Window, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {{"-cycle-frames", "0"}, "", Target::Window, 0, std::nullopt, std::nullopt, std::nullopt, 0},
      {{"--cycle-frames", "32767"}, "", Target::Window, 0, std::nullopt, std::nullopt, std::nullopt, 32767},
      {{"-params", "/tmp/a b.fs1"}, "", Target::Window, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "/tmp/a b.fs1"},
      {{"-display", ":5"}, "", Target::Window, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, ":5"},
      {{"-scene", "3", "-scene", "4"}, "", Target::Window, 0, 4},
      {{"-help"}, "", Target::Window, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
      {{"--help"}, "", Target::Window, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
      {{"-h"}, "", Target::Window, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
      // Refused, each with the argument named.
      {{"-scene", "14"}, "-scene: expected a whole number from -1 to 13, got \"14\""},
      {{"-scene", "-2"}, "from -1 to 13"},
      {{"-scene", "1.5"}, "got \"1.5\""},
      {{"-scene", " 1"}, "got \" 1\""},
      {{"-scene", ""}, "-scene: empty value"},
      {{"-scene"}, "-scene: missing value"},
      {{"-depth", "-1"}, "-depth: expected a whole number from 0 to 32767"},
      {{"-depth", "32768"}, "from 0 to 32767"},
      {{"-depth", "99999999999999999999"}, "from 0 to 32767"},
      {{"-cycle-frames", "-2"}, "-cycle-frames: expected a whole number from -1 to 32767"},
      {{"-no-random-depth", "1"}, "unknown argument \"1\""},
      {{"-window-id", "0"}, "-window-id: expected a window id"},
      {{"-window-id", "0xZZ"}, "expected a window id"},
      {{"-window-id", "-5"}, "expected a window id"},
      {{"-window-id"}, "-window-id: missing value"},
      {{"-params"}, "-params: missing value"},
      {{"-rooot"}, "unknown argument \"-rooot\""},
      {{"root"}, "unknown argument \"root\""},
      {{"---root"}, "unknown argument \"---root\""},
      {{"-"}, "unknown argument \"-\""},
      {{"-root", "extra"}, "unknown argument \"extra\""},
  };
  for (const OptionCase& c : cases) {
    // The parser expects the program's name first, as in argv, and the cases leave it out.
    std::vector<std::string> args = {"tavrin"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string shown;
    // The brackets show where each argument begins and ends, so " 1" and an empty value can be
    // told apart in a failure.
    for (const std::string& a : c.args) shown += "[" + a + "]";
    const ParsedOptions parsed = ParseHackOptions(args);
    if (!c.error.empty()) {
      // Only a part of the message is compared. A command line that is wrongly accepted has an
      // empty error, which contains none of the parts and so fails here too.
      EXPECT_NE(parsed.error.find(c.error), std::string::npos) << shown << " gave \"" << parsed.error << "\"";
      continue;
    }
    ASSERT_EQ(parsed.error, "") << shown;
    const HackOptions& o = parsed.options;
    // Comparing all nine fields at once also catches an option that changes a field it should
    // leave alone.
    EXPECT_EQ(std::tie(o.target, o.windowId, o.scene, o.depth, o.randomDepth, o.cycleFrames, o.params, o.display, o.help),
              std::tie(c.target, c.windowId, c.scene, c.depth, c.randomDepth, c.cycleFrames, c.params, c.display, c.help))
        << shown;
  }
}

TEST(HackOptions, UsageNamesEveryOption) {
  const std::string usage = HackUsage();
  // "-window " has a blank at the end because "-window-id" would otherwise satisfy the search by
  // itself.
  for (const char* name : {"-root", "-window ", "-window-id", "-display", "-scene", "-explore", "-no-explore", "-depth", "-random-depth",
                           "-no-random-depth", "-cycle-frames", "-params", "XDG_CONFIG_HOME"})
    EXPECT_NE(usage.find(name), std::string::npos) << name;
}

// The usage text and the parser read the same rows: each ranged option's line gives the range
// the parser holds it to, and the values just outside it are refused.
TEST(HackOptions, UsageAndParserTakeTheRangesFromTheTable) {
  const std::string usage = HackUsage();
  for (const HackOption& row : HackOptionTable()) {
    // Switches and options with free text have no limits to compare.
    if (!row.HasRange()) continue;
    const std::string name = std::string("-") + row.name;
    const std::string range = "from " + std::to_string(row.low) + " to " + std::to_string(row.high);
    // The two leading blanks and the value form after the name find the option's own line, and not
    // a mention of it in the text or a longer name that contains it.
    const size_t line = usage.find("  " + name + " " + row.valueForm);
    ASSERT_NE(line, std::string::npos) << name;
    // The text is cut at the end of the line first, so the range of a neighbouring option cannot
    // satisfy the check.
    EXPECT_NE(usage.substr(line, usage.find('\n', line) - line).find(range), std::string::npos) << name;
    // For the scene, whose range is -1 to 13, these are -2 and 14. The error must quote the range
    // in the same words as the usage text.
    for (const long long bad : {row.low - 1, row.high + 1}) {
      EXPECT_NE(ParseHackOptions({"tavrin", name, std::to_string(bad)}).error.find(range), std::string::npos)
          << name << " " << bad;
    }
    // The upper limit itself is accepted, so the range is inclusive.
    EXPECT_EQ(ParseHackOptions({"tavrin", name, std::to_string(row.high)}).error, "") << name;
  }
}

TEST(ConfigFolder, TableOfEnvironments) {
  // A null pointer stands for a variable that is not set, which the rules treat like an empty one.
  struct Case {
    const char* xdg;
    const char* home;
    std::string folder;
  };
  // An absolute XDG path wins and needs no home folder. Otherwise the folder lies under the home,
  // where a closing slash is not doubled, and with neither the result is empty, which means there
  // is no folder.
  const Case cases[] = {
      {"/x/cfg", "/home/u", "/x/cfg/tavrin"},
      {"/x/cfg", nullptr, "/x/cfg/tavrin"},
      {nullptr, "/home/u", "/home/u/.config/tavrin"},
      {"", "/home/u", "/home/u/.config/tavrin"},           // set but empty: as if unset
      {"cfg", "/home/u", "/home/u/.config/tavrin"},        // relative: not valid, ignored
      {nullptr, "/home/u/", "/home/u/.config/tavrin"},
      {nullptr, "/", "/.config/tavrin"},
      {nullptr, "", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConfigFolder(c.xdg, c.home), c.folder)
        << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
  }
  // Explore's history follows the data folder's rules the same way.
  const Case history[] = {
      {"/x/data", "/home/u", "/x/data/tavrin/views"},
      {"data", "/home/u/", "/home/u/.local/share/tavrin/views"},  // relative: ignored
      {nullptr, "/home/u", "/home/u/.local/share/tavrin/views"},
      {"", nullptr, ""},
  };
  for (const Case& c : history) {
    EXPECT_EQ(ViewHistoryFolder(c.xdg, c.home), c.folder)
        << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    // The palettes folder sits beside it.
    std::string palettes = c.folder;
    // "views" has five letters, so replacing the last five characters gives the expected sibling
    // folder. An empty path has nothing to replace and must stay empty.
    if (!palettes.empty()) palettes.replace(palettes.size() - 5, 5, "palettes");
    EXPECT_EQ(PaletteFolder(c.xdg, c.home), palettes)
        << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
  }
}

// The key names in code page 932 bytes, as the Windows program writes them.
constexpr char kScene[] = "\x91\x49\x91\xf0";
// This name begins with all the bytes of kScene, as kRandomDepth does with those of kDepth. A
// lookup that compared only the beginning of a key would confuse them, and the tests give each
// pair different values.
constexpr char kMode[] = "\x91\x49\x91\xf0\x95\xfb\x96\x40";
constexpr char kDepth[] = "\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab";
constexpr char kRandomDepth[] = "\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab\x8b\xe6\x95\xaa";
constexpr char kCycle[] = "\xb2\xdd\xc0\xb0\xca\xde\xd9";
constexpr char kMusic[] = "BGM\x8b\xe6\x95\xaa";
constexpr char kMusicFile[] = "BGM\xcc\xa7\xb2\xd9";

// Gives each test a folder of its own, named by process and test so that parallel runs stay apart.
// SetUp settles the path of the ini file but does not create it; a test that wants one calls
// WriteIni.
class HackSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavrin-hack-settings-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    ini_ = (dir_ / "Tavrin.ini").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Replaces the whole file on each call. Binary mode writes the bytes as given, including the
  // line endings and the code page 932 keys.
  void WriteIni(const std::string& text) { std::ofstream(ini_, std::ios::binary) << text; }
  // Lines end in CR LF as in a Windows ini file, so the reader must not take the CR as part of the
  // value.
  static std::string Line(const char* key, const std::string& value) { return std::string(key) + "=" + value + "\r\n"; }

  fs::path dir_;
  std::string ini_;
  NativeIniStore store_;
};

TEST_F(HackSettingsTest, OptionsGoOnTopOfTheIniFile) {
  const std::string music = (dir_ / "song.mp3").string();
  // The music file really exists, so the music being off in the result cannot be explained by a
  // missing file.
  std::ofstream(music) << "x";
  // Each value differs from the program's default, so a setting that was not read from the file
  // shows up.
  WriteIni("[Section]\r\n" + Line(kScene, "5") + Line(kMode, "1") + Line(kDepth, "77") + Line(kRandomDepth, "0") +
           Line(kCycle, "600") + Line(kMusic, "2") + Line(kMusicFile, music));

  struct Case {
    std::vector<std::string> args;
    int16_t scene, mode, depth, random, cycle;
  };
  // A scene of 0 or more sets mode 0, fixed to that scene, while -1 sets mode 2 and keeps the
  // scene from the file. Explore sets mode 3 over either, so "-explore -scene 9" gives scene 9 in
  // mode 3. Random depth does not discard a given depth: both 40 and the flag arrive.
  const Case cases[] = {
      {{}, 5, 1, 77, 0, 600},  // the ini file alone, read with the program's own rules
      {{"-scene", "9"}, 9, 0, 77, 0, 600},
      {{"-scene", "-1"}, 5, 2, 77, 0, 600},
      {{"-depth", "300"}, 5, 1, 300, 0, 600},
      {{"-random-depth"}, 5, 1, 77, 1, 600},
      {{"-random-depth", "-depth", "40"}, 5, 1, 40, 1, 600},  // random wins whatever the order
      {{"-depth", "40", "-random-depth"}, 5, 1, 40, 1, 600},
      {{"-random-depth", "-no-random-depth"}, 5, 1, 77, 0, 600},  // the last of the two counts
      {{"-no-random-depth", "-depth", "40"}, 5, 1, 40, 0, 600},
      {{"-depth", "0", "-cycle-frames", "-1"}, 5, 1, 77, 0, 600},  // the page's defaults: the ini file's values
      {{"-cycle-frames", "0"}, 5, 1, 77, 0, 0},
      {{"-explore"}, 5, 3, 77, 0, 600},
      {{"-explore", "-scene", "9"}, 9, 3, 77, 0, 600},  // Explore whatever the scene
      {{"-explore", "-no-explore"}, 5, 1, 77, 0, 600},  // the last of the two counts: the ini's mode
      {{"-no-explore"}, 5, 1, 77, 0, 600},               // the ini's mode is not Explore: kept
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"tavrin"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ParsedOptions parsed = ParseHackOptions(args);
    ASSERT_EQ(parsed.error, "");
    const Settings s = HackSettings(parsed.options, store_, ini_);
    const std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(std::tie(s.PresetIndex, s.SelectionMode, s.Depth, s.DepthRandom, s.CycleInterval),
              std::tie(c.scene, c.mode, c.depth, c.random, c.cycle))
        << shown;
    // Music plays only on Windows, whatever the file says.
    EXPECT_EQ(s.BgmKind, 0) << shown;
  }
}

TEST_F(HackSettingsTest, NoExploreTurnsAnExploringIniFileBackToTheShuffledScenes) {
  WriteIni("[Section]\r\n" + Line(kScene, "5") + Line(kMode, "3"));
  // Naming the tuple type in the first element lets the others be plain braces. The file says mode
  // 3; -no-explore turns that into 2 and keeps scene 5, and an explicit scene then brings it to 0.
  for (const auto& [args, mode, scene] : {std::tuple{std::vector<std::string>{}, 3, 5},
                                          {{"-no-explore"}, 2, 5},
                                          {{"-no-explore", "-scene", "4"}, 0, 4}}) {
    std::vector<std::string> line = {"tavrin"};
    line.insert(line.end(), args.begin(), args.end());
    const Settings s = HackSettings(ParseHackOptions(line).options, store_, ini_);
    EXPECT_EQ(std::tie(s.SelectionMode, s.PresetIndex), std::tie(mode, scene)) << ::testing::PrintToString(args);
  }
}

TEST_F(HackSettingsTest, DiveTurnsExploreOnWithItsPaceAndIsOffWithoutIt) {
  WriteIni("[Section]\r\n" + Line(kScene, "5") + Line(kMode, "1"));
  struct Case {
    std::vector<std::string> args;
    int16_t mode, dive, pace;
    std::string error;
  };
  // -dive implies Explore, so mode 1 from the file becomes 3. A pace of 0 means the default of 5,
  // and a pace without -dive is stored but leaves the mode alone. For the refused pace of 10 the
  // expected numbers are not looked at.
  const Case cases[] = {
      {{}, 1, 0, 5, ""},  // no dive: nothing changes
      {{"-dive"}, 3, 1, 5, ""},
      {{"--dive", "--dive-pace", "9"}, 3, 1, 9, ""},
      {{"-dive", "-dive-pace", "0"}, 3, 1, 5, ""},  // the page's default: the default pace
      {{"-dive-pace", "2"}, 1, 0, 2, ""},            // a pace alone dives nowhere
      {{"-dive", "-dive-pace", "10"}, 1, 0, 5, "-dive-pace"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"tavrin"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ParsedOptions parsed = ParseHackOptions(args);
    const std::string shown = ::testing::PrintToString(c.args);
    // No settings are built from a refused command line; the loop goes on to the next case.
    if (!c.error.empty()) {
      EXPECT_NE(parsed.error.find(c.error), std::string::npos) << shown << ": " << parsed.error;
      continue;
    }
    ASSERT_EQ(parsed.error, "") << shown;
    const Settings s = HackSettings(parsed.options, store_, ini_);
    EXPECT_EQ(std::tie(s.SelectionMode, s.Dive, s.DivePace), std::tie(c.mode, c.dive, c.pace)) << shown;
  }
}

TEST_F(HackSettingsTest, WithoutAnIniFileTheProgramsDefaultsServe) {
  // The fixture has made the folder but no file in it, so nothing can be read and every value has
  // to come from the defaults.
  for (const std::string& path : {ini_, std::string()}) {
    const Settings s = HackSettings(HackOptions{}, store_, path);
    // The order is scene, mode, depth, random depth, cycle and music: scene 0 in mode 2, a random
    // depth with 10 stored, a cycle of 1000 and no music.
    EXPECT_EQ(std::tie(s.PresetIndex, s.SelectionMode, s.Depth, s.DepthRandom, s.CycleInterval, s.BgmKind),
              std::make_tuple(0, 2, 10, 1, 1000, 0))
        << path;
  }
  EXPECT_FALSE(fs::exists(ini_)) << "reading must not create the ini file";
}

TEST_F(HackSettingsTest, ValuesTheWindowsProgramWouldRefuseAreReadTheSameWay) {
  // No number keeps 0, not the default; a value beyond 16 bits likewise; blanks and quotes go.
  WriteIni("[section]\r\n" + Line(kScene, "abc") + Line(kMode, " \"0\" ") + Line(kDepth, "40000") +
           Line(kCycle, "12.9"));
  // The section is found although its name is in lower case here and capitalised in the other
  // tests.
  const Settings s = HackSettings(HackOptions{}, store_, ini_);
  EXPECT_EQ(s.PresetIndex, 0);
  // The default mode is 2, so 0 shows that the value was read through its blanks and quotes.
  EXPECT_EQ(s.SelectionMode, 0);
  // 40000 does not fit in an int16_t, whose largest value is 32767. The result is 0, neither the
  // default of 10 nor a wrapped negative number.
  EXPECT_EQ(s.Depth, 0);
  // Reading stops at the point, so 12.9 gives 12: the fraction is dropped without rounding and the
  // value is not refused.
  EXPECT_EQ(s.CycleInterval, 12);
}

}  // namespace
}  // namespace tavrin::x11
