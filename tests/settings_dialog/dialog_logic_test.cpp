#include "settings_dialog/dialog_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/errors.h"

namespace tavrin::dialog {
namespace {

// Remembers every write in order; keys in `failing`, and every key of a file in `failingFiles`,
// throw like a store whose file cannot be written. `existing` names the files that exist;
// `events` logs writes ("write PATH") and folders made ("folder PATH") in their order.
class RecordingIniStore : public IniStore {
 public:
  struct Write {
    std::string section, key, value, path;
  };
  std::vector<Write> writes;
  std::set<std::string> failing, failingFiles, existing;
  std::vector<std::string> events;

  std::string ReadIniString(const std::string&, const std::string&, const std::string&) override { return {}; }
  void WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& path) override {
    writes.push_back({section, key, value, path});
    if (events.empty() || events.back() != "write " + path) events.push_back("write " + path);
    if (failing.count(key) || failingFiles.count(path)) Raise(ErrorKind::InvalidCall, "cannot write");
  }
  bool FileExists(const std::string& path) override { return existing.count(path) > 0; }
  bool MakeFolder(const std::string& path) override {
    events.push_back("folder " + path);
    return true;
  }
};

Settings Defaults() {
  Settings s;
  s.PresetIndex = 0;
  s.SelectionMode = 2;
  s.Depth = 10;
  s.DepthRandom = 1;
  s.CycleInterval = 1000;
  s.BgmKind = 0;
  s.BgmRepeat = 0;
  return s;
}

TEST(DialogText, LabelsArePlainAndTheRepeatBoxHidesZero) {
  EXPECT_EQ(FormatLabelNumber(10), "10");
  EXPECT_EQ(FormatLabelNumber(-3), "-3");
  EXPECT_EQ(FormatRepeatText(0), "");
  EXPECT_EQ(FormatRepeatText(7), "7");
  EXPECT_EQ(FormatRepeatText(-2), "-2");
  const std::vector<std::string> entries = RepeatListEntries();
  ASSERT_EQ(entries.size(), 21u);
  EXPECT_EQ(entries.front(), "");
  EXPECT_EQ(entries[1], "1");
  EXPECT_EQ(entries.back(), "20");
}

TEST(DialogText, RepeatIsReadBackFromTheBoxText) {
  struct Case {
    const char* text;
    int16_t previous;
    int16_t expected;
  };
  for (const Case c : {Case{"", 5, 0},            // the empty entry: no repeat
                       {"7", 0, 7},               // typed number
                       {"  7 ", 0, 7},            // blanks around are fine
                       {"abc", 5, 0},             // letters: no repeat
                       {"7a", 5, 0},              // not wholly a number
                       {"2.5", 0, 2},             // halves go to the even neighbour
                       {"3.5", 0, 4},
                       {"-1.5", 0, -2},
                       {"32767", 0, 32767},
                       {"-32768", 0, -32768},
                       {"99999", 12, 12},         // out of range keeps the previous value
                       {"32767.5", 3, 3},
                       {"-32769", 4, 4}}) {
    EXPECT_EQ(RecomputeBgmRepeat(c.text, c.previous), c.expected) << '"' << c.text << '"';
  }
}

TEST(DialogGroups, OutOfRangeValuesLeaveEveryMarkOff) {
  for (int stored : {-1, 14, 300}) {
    OptionGroup scenes(14, stored);
    EXPECT_EQ(scenes.selected(), -1) << stored;
    for (int i = 0; i < 14; ++i) EXPECT_FALSE(scenes.IsOn(i));
    scenes.Choose(13);
    EXPECT_TRUE(scenes.IsOn(13));
  }
  for (int stored : {-1, 3, 7}) EXPECT_EQ(OptionGroup(3, stored).selected(), -1) << stored;
  OptionGroup modes(3, 2);
  EXPECT_TRUE(modes.IsOn(2));
  modes.Choose(2);  // the one that is on stays on
  EXPECT_TRUE(modes.IsOn(2));
  modes.Choose(0);
  EXPECT_TRUE(modes.IsOn(0));
  EXPECT_FALSE(modes.IsOn(2));
}

TEST(DialogGroups, RandomDepthBoxFlips) {
  CheckMark box{1};
  EXPECT_TRUE(box.IsOn());
  box.Flip();
  EXPECT_EQ(box.value, 0);
  EXPECT_FALSE(box.IsOn());
  box.Flip();
  EXPECT_EQ(box.value, 1);
  CheckMark odd{5};  // shown empty; a click ticks it
  EXPECT_FALSE(odd.IsOn());
  odd.Flip();
  EXPECT_EQ(odd.value, 1);
}

TEST(DialogSpinners, OutOfRangeStartsAtTheFallback) {
  struct Case {
    int16_t stored;
    int depth;
  };
  for (const Case c : {Case{10, 10}, {1, 1}, {200, 200}, {0, 1}, {201, 1}, {-5, 1}}) {
    EXPECT_EQ(MakeDepthSpinner(c.stored).value(), c.depth) << c.stored;
  }
  for (const Case c : {Case{1000, 1000}, {500, 500}, {3000, 3000}, {1005, 1005}, {499, 500}, {3001, 500}, {0, 500}}) {
    EXPECT_EQ(MakeIntervalSpinner(c.stored).value(), c.depth) << c.stored;
  }
  for (const Case c : {Case{5, 5}, {1, 1}, {9, 9}, {0, 5}, {10, 5}, {-1, 5}}) {
    EXPECT_EQ(MakeDivePaceSpinner(c.stored).value(), c.depth) << c.stored;
  }
  // The pace bar runs slow (left) to fast (right), one step a click, stopping at the ends.
  Spinner pace = MakeDivePaceSpinner(8);
  EXPECT_EQ(pace.Span(), 8);
  EXPECT_EQ(pace.Position(), 7);
  pace.Step(+1);
  pace.Step(+1);
  EXPECT_EQ(pace.value(), 9);
  pace.SetPosition(0);
  EXPECT_EQ(pace.value(), 1);
}

TEST(DialogSpinners, StepsStopAtTheEnds) {
  Spinner depth = MakeDepthSpinner(200);
  depth.Step(+1);  // right arrow at 200
  EXPECT_EQ(depth.value(), 200);
  depth.Step(-1);
  EXPECT_EQ(depth.value(), 199);
  Spinner low = MakeDepthSpinner(1);
  low.Step(-1);
  EXPECT_EQ(low.value(), 1);
  EXPECT_EQ(low.Position(), 0);
  EXPECT_EQ(low.Span(), 199);

  // 3000 at the top end (position 0), 500 at the bottom; "up" is towards the first end.
  Spinner interval = MakeIntervalSpinner(1000);
  EXPECT_EQ(interval.Span(), 2500);
  EXPECT_EQ(interval.Position(), 2000);
  interval.Step(-1);  // up arrow
  EXPECT_EQ(interval.value(), 1010);
  interval.Step(+1);  // down arrow
  interval.Step(+1);
  EXPECT_EQ(interval.value(), 990);
  Spinner top = MakeIntervalSpinner(2995);
  top.Step(-1);
  EXPECT_EQ(top.value(), 3000);
  top.Step(-1);
  EXPECT_EQ(top.value(), 3000);
  Spinner bottom = MakeIntervalSpinner(505);
  bottom.Step(+1);
  EXPECT_EQ(bottom.value(), 500);
  bottom.SetPosition(0);
  EXPECT_EQ(bottom.value(), 3000);
  bottom.SetPosition(99999);
  EXPECT_EQ(bottom.value(), 500);
}

TEST(DialogSave, WritesTheKeysInOrderWithTheSignPosition) {
  RecordingIniStore ini;
  Settings s = Defaults();
  s.PresetIndex = 5;
  s.SelectionMode = 0;
  s.Depth = 77;  // the spinner's value is what is written
  s.BgmKind = 2;
  s.BgmFile = "C:\\music\\a.mp3";
  s.Dive = 1;
  s.DivePace = 2;  // the spinner's value is what is written
  const SaveReport report = SaveSettings(s, DialogValues{10, 1000, "7", 8}, ini, "C:\\x\\Tavrin.ini");
  EXPECT_TRUE(report.ok());
  ASSERT_EQ(ini.writes.size(), kSettingKeys.size());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"\x91\x49\x91\xf0", " 5"},
      {"\x91\x49\x91\xf0\x95\xfb\x96\x40", " 0"},
      {"\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab", " 10"},
      {"\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab\x8b\xe6\x95\xaa", " 1"},
      {"\xb2\xdd\xc0\xb0\xca\xde\xd9", " 1000"},
      {"BGM\x8b\xe6\x95\xaa", " 2"},
      {"BGM\xd8\xcb\xdf\xb0\xc4", " 7"},
      {"BGM\xcc\xa7\xb2\xd9", "C:\\music\\a.mp3"},
      {"\x83\x5f\x83\x43\x83\x75", " 1"},
      {"\x83\x5f\x83\x43\x83\x75\x91\xac\x93\x78", " 8"},
  };
  ASSERT_EQ(expected.size(), kSettingKeys.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(ini.writes[i].section, "Section");
    EXPECT_EQ(ini.writes[i].path, "C:\\x\\Tavrin.ini");
    EXPECT_EQ(ini.writes[i].key, expected[i].first) << i;
    EXPECT_EQ(ini.writes[i].value, expected[i].second) << i;
  }
  EXPECT_EQ(s.Depth, 77);        // the record's depth and interval stay as loaded
  EXPECT_EQ(s.CycleInterval, 1000);
  EXPECT_EQ(s.DivePace, 2);
  EXPECT_EQ(s.BgmRepeat, 7);     // the repeat is taken over from the box
}

TEST(DialogSave, NegativeAndOutOfRangeValues) {
  RecordingIniStore ini;
  Settings s = Defaults();
  s.PresetIndex = -1;
  s.SelectionMode = 9;
  s.DepthRandom = -1;
  s.BgmRepeat = 3;
  s.Dive = -4;
  // Out-of-range depth, interval and pace at load: the spinners sit at 1, 500 and 5 and that is
  // what is written.
  const DialogValues controls{MakeDepthSpinner(500).value(), MakeIntervalSpinner(40).value(), "99999",
                              MakeDivePaceSpinner(12).value()};
  SaveSettings(s, controls, ini, "p");
  ASSERT_EQ(ini.writes.size(), kSettingKeys.size());
  EXPECT_EQ(ini.writes[0].value, "-1");
  EXPECT_EQ(ini.writes[1].value, " 9");
  EXPECT_EQ(ini.writes[2].value, " 1");
  EXPECT_EQ(ini.writes[3].value, "-1");
  EXPECT_EQ(ini.writes[4].value, " 500");
  EXPECT_EQ(ini.writes[6].value, " 3");  // 99999 keeps the previous repeat
  EXPECT_EQ(ini.writes[7].value, "");
  EXPECT_EQ(ini.writes[8].value, "-4");  // a box that shows no mark keeps what it holds
  EXPECT_EQ(ini.writes[9].value, " 5");
}

TEST(DialogSave, AFailedWriteIsReportedAndTheRestAreStillMade) {
  RecordingIniStore ini;
  ini.failing = {std::string(SettingKeyName(SettingId::Depth)), std::string(SettingKeyName(SettingId::BgmFile))};
  Settings s = Defaults();
  const SaveReport report = SaveSettings(s, DialogValues{10, 1000, ""}, ini, "p");
  EXPECT_EQ(ini.writes.size(), kSettingKeys.size());
  EXPECT_FALSE(report.ok());
  EXPECT_EQ(report.failed, (std::vector<SettingId>{SettingId::Depth, SettingId::BgmFile}));
  EXPECT_EQ(KeyNameUtf8(SettingId::Depth), "自己相似性");
  EXPECT_EQ(FieldName(SettingId::BgmFile), "BgmFile");
  EXPECT_EQ(KeyNameUtf8(SettingId::DivePace), "ダイブ速度");
  EXPECT_EQ(FieldName(SettingId::Dive), "Dive");
}

// An ini whose code page is narrower than the program's paths (Windows: the ANSI code page against
// UTF-8). Here the ini holds Latin-1: "é" is one byte, "Д" cannot be held at all.
class Latin1PathStore : public RecordingIniStore {
 public:
  std::optional<std::string> PathToIni(const std::string& path) override {
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
      const auto b = static_cast<unsigned char>(path[i]);
      if (b < 0x80) {
        out += path[i];
      } else if ((b == 0xC2 || b == 0xC3) && i + 1 < path.size()) {
        out += static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(path[++i]) & 0x3F));
      } else {
        return std::nullopt;
      }
    }
    return out;
  }
};

// The music path goes into the ini in the ini's own form; one the ini cannot hold is never written
// (a '?' in its place would name another file) and is reported like a write that failed, while
// the other keys are still saved.
TEST(DialogSave, TheMusicPathIsWrittenInTheInisFormOrReported) {
  struct Case {
    std::string path;
    bool saved;
    std::string written;
  };
  for (const Case& c : {Case{"C:\\music\\a.mp3", true, "C:\\music\\a.mp3"},
                        {"C:\\M\xC3\xBAsica\\a.mp3", true, "C:\\M\xFAsica\\a.mp3"},
                        {"C:\\Users\\Дмитрий\\a.mp3", false, ""}}) {
    Latin1PathStore ini;
    Settings s = Defaults();
    s.BgmFile = c.path;
    const SaveReport report = SaveSettings(s, DialogValues{10, 1000, ""}, ini, "p");
    if (c.saved) {
      EXPECT_TRUE(report.ok()) << c.path;
      ASSERT_EQ(ini.writes.size(), kSettingKeys.size()) << c.path;
      EXPECT_EQ(ini.writes[7].value, c.written) << c.path;
    } else {
      EXPECT_EQ(report.failed, std::vector<SettingId>{SettingId::BgmFile}) << c.path;
      EXPECT_EQ(ini.writes.size(), kSettingKeys.size() - 1) << c.path;  // nothing of the path reached the file
    }
    EXPECT_EQ(s.BgmFile, c.path);  // the dialog keeps what the user chose
  }
}

// OK where the program's folder cannot be written: the ten keys go to the per-user copy instead,
// and a per-user copy, once there, is the only place a save goes.
TEST(DialogSave, GoesToThePerUserCopyWhereTheProgramFolderRefuses) {
  const SettingsLocations where = LocateSettings("C:\\Prog", "C:\\AD");
  const std::string beside = "C:\\Prog\\Tavrin.ini", perUser = "C:\\AD\\Tavrin\\Tavrin.ini";
  const std::string folder = "C:\\AD\\Tavrin";
  struct Case {
    const char* what;
    std::set<std::string> existing, refusing;
    bool saved;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"program folder writable", {}, {}, true, {"write " + beside}},
      {"program folder refuses", {}, {beside}, true, {"write " + beside, "folder " + folder, "write " + perUser}},
      {"both refuse", {}, {beside, perUser}, false, {"write " + beside, "folder " + folder, "write " + perUser}},
      {"per-user copy exists", {perUser}, {}, true, {"folder " + folder, "write " + perUser}},
      {"per-user copy exists and refuses", {perUser}, {perUser}, false, {"folder " + folder, "write " + perUser}},
  };
  for (const Case& c : cases) {
    RecordingIniStore ini;
    ini.existing = c.existing;
    ini.failingFiles = c.refusing;
    Settings s = Defaults();
    s.BgmRepeat = 3;
    const SettingsSaveResult result = SaveSettingsWhereAllowed(s, DialogValues{10, 1000, "7"}, ini, where);
    EXPECT_EQ(result.saved(), c.saved) << c.what;
    EXPECT_EQ(ini.events, c.events) << c.what;
    std::vector<std::string> tried;
    for (const std::string& e : c.events) {
      if (e.rfind("write ", 0) == 0) tried.push_back(e.substr(6));
    }
    EXPECT_EQ(result.triedFiles, tried) << c.what;
    // Every file tried got all ten keys, the repeat read from the box each time.
    const size_t keys = kSettingKeys.size();
    ASSERT_EQ(ini.writes.size(), keys * tried.size()) << c.what;
    for (size_t i = 0; i < ini.writes.size(); ++i) EXPECT_EQ(ini.writes[i].path, tried[i / keys]) << c.what;
    EXPECT_EQ(ini.writes.back().key, SettingKeyName(SettingId::DivePace)) << c.what;
    const size_t lastFile = ini.writes.size() - keys;
    EXPECT_EQ(ini.writes[lastFile + static_cast<size_t>(SettingId::BgmRepeat)].value, " 7") << c.what;
    EXPECT_EQ(s.BgmRepeat, 7) << c.what;
    EXPECT_EQ(result.lastReport.failed.size(), c.saved ? 0u : keys) << c.what;
  }

  // Without an application-data folder a refused save has nowhere else to go.
  RecordingIniStore ini;
  ini.failingFiles = {"C:\\Prog\\Tavrin.ini"};
  Settings s = Defaults();
  const SettingsSaveResult result = SaveSettingsWhereAllowed(s, DialogValues{10, 1000, ""}, ini, LocateSettings("C:\\Prog", ""));
  EXPECT_FALSE(result.saved());
  EXPECT_EQ(result.triedFiles, (std::vector<std::string>{"C:\\Prog\\Tavrin.ini"}));
  EXPECT_EQ(ini.events, (std::vector<std::string>{"write C:\\Prog\\Tavrin.ini"}));
}

TEST(DialogGeometry, PlacementCentresAcrossAndAThirdDown) {
  struct Case {
    int sw, sh, w, h;
    Point expected;
  };
  for (const Case c : {Case{1024, 768, 477, 513, {273, 85}},
                       {1920, 1080, 477, 513, {721, 189}},
                       {800, 600, 477, 513, {161, 29}},
                       {3840, 2160, 954, 1026, {1443, 378}},  // 200 % scaling
                       {400, 300, 477, 513, {-38, -71}}}) {   // larger than the screen
    EXPECT_EQ(PlaceWindow(c.sw, c.sh, c.w, c.h), c.expected) << c.sw << "x" << c.sh;
  }
}

TEST(DialogGeometry, ScalesLikeMulDiv) {
  EXPECT_EQ(ScaleForDpi(477, 96), 477);
  EXPECT_EQ(ScaleForDpi(477, 192), 954);
  EXPECT_EQ(ScaleForDpi(13, 120), 16);   // 16.25
  EXPECT_EQ(ScaleForDpi(30, 144), 45);
  EXPECT_EQ(ScaleForDpi(1, 144), 2);     // 1.5 rounds away from zero
  EXPECT_EQ(ScaleForDpi(-1, 144), -2);
}

TEST(DialogPaint, GradientRowsFollowTheSineRule) {
  const std::vector<Rgb> rows = GradientRows(493);
  ASSERT_EQ(rows.size(), 494u);
  EXPECT_EQ(rows.front(), (Rgb{0, 0, 30}));
  EXPECT_EQ(rows.back(), (Rgb{0, 0, 30}));  // sin(3.142) is a hair below zero; its magnitude rounds to 0
  // Spot values computed by hand with k = 493 / 3.142.
  const double k = 493 / 3.142;
  for (int y : {1, 50, 100, 246, 247, 400, 492}) {
    const double exact = std::fabs(std::sin(y / k)) * 220.0;
    const int c = rows[static_cast<size_t>(y)].r;
    EXPECT_LE(std::fabs(c - exact), 0.5) << y;
    EXPECT_EQ(rows[static_cast<size_t>(y)].b, c + 30) << y;
  }
  EXPECT_EQ(rows[246].r, 220);
  EXPECT_EQ(rows[100].r, 131);  // 220 * sin(100 / 156.906...) = 130.9
  // Rows where the constant 3.142 gives another colour than pi would.
  EXPECT_EQ(rows[97].r, 128);
  EXPECT_EQ(rows[342].r, 180);
  EXPECT_EQ(rows[450].r, 59);
  const std::vector<Rgb> small = GradientRows(121);
  ASSERT_EQ(small.size(), 122u);
  EXPECT_EQ(small[60].r, 220);  // 220 * sin(60 * 3.142 / 121) = 219.98
  EXPECT_EQ(small[2].r, 11);    // 11.42
  EXPECT_EQ(small[26].r, 138);  // pi would give 137
  EXPECT_EQ(small[65].r, 218);  // pi would give 219
  EXPECT_TRUE(GradientRows(0).empty());
}

TEST(DialogLink, OnlyWebAddressesAreOpened) {
  for (const char* ok : {"https://tavrin.example/", "http://tavrin.example/x?y=1", "HTTPS://Tavrin.Example/"}) {
    EXPECT_TRUE(IsOpenableWebAddress(ok)) << ok;
  }
  for (const char* bad : {"", "https://", "file:///C:/Windows/system32/calc.exe", "C:\\Windows\\notepad.exe",
                          "javascript:alert(1)", "https://a b", "http://x\n", "mailto:x@y", " https://x/"}) {
    EXPECT_FALSE(IsOpenableWebAddress(bad)) << bad;
  }
}

}  // namespace
}  // namespace tavrin::dialog
