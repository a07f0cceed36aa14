#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "common/errors.h"
#include "settings_dialog/dialog_logic.h"
#include "startup/ini_file.h"
#include "startup/settings_location.h"
#include "startup/settings.h"
#include "tests/support/temp_folder.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Converts UTF-8 text to code page 932 with the C library, to check the key table's bytes.
std::string ToCp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no CP932 converter>";
  std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t srcLeft = in.size(), dstLeft = out.size();
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "<conversion failed>";
  out.resize(out.size() - dstLeft);
  return out;
}

TEST(SettingsKeys, AreTheJapaneseNamesInCodePage932) {
  const std::map<SettingId, std::string> names = {
      {SettingId::PresetIndex, "選択"},          {SettingId::SelectionMode, "選択方法"},
      {SettingId::Depth, "自己相似性"},          {SettingId::DepthRandom, "自己相似性区分"},
      {SettingId::CycleInterval, "ｲﾝﾀｰﾊﾞﾙ"},     {SettingId::BgmKind, "BGM区分"},
      {SettingId::BgmRepeat, "BGMﾘﾋﾟｰﾄ"},        {SettingId::BgmFile, "BGMﾌｧｲﾙ"},
      {SettingId::Dive, "ダイブ"},               {SettingId::DivePace, "ダイブ速度"},
  };
  ASSERT_EQ(names.size(), kSettingKeys.size());
  for (size_t i = 0; i < kSettingKeys.size(); ++i) {
    const SettingKey& k = kSettingKeys[i];
    EXPECT_EQ(static_cast<size_t>(k.id), i) << "table order";
    EXPECT_EQ(std::string(k.key), ToCp932(names.at(k.id))) << names.at(k.id);
    EXPECT_EQ(k.field == nullptr, k.id == SettingId::BgmFile);
  }
}

// A folder of its own per test, with the ini file and a music file in it.
class LoadSettingsTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directories(dir_ / "a folder");
    std::ofstream(dir_ / "song.mp3") << "ID3";
    std::ofstream(dir_ / "song\x83\x5c") << "RIFF";  // "songソ": its last byte is a backslash's
  }
  std::string IniPath() const { return (dir_ / "Tavrin.ini").string(); }
  std::string MusicPath() const { return (dir_ / "song.mp3").string(); }
  std::string FolderPath() const { return (dir_ / "a folder").string(); }
  std::string SoPath() const { return (dir_ / "song\x83\x5c").string(); }

  // `lines` are written under [Section] with CR LF breaks.
  Settings Load(const std::string& lines) {
    std::ofstream(IniPath(), std::ios::binary) << "[Section]\r\n" << lines;
    return LoadSettings(store_, IniPath());
  }

  NativeIniStore store_;
};

const std::string kPreset = "\x91\x49\x91\xf0";
const std::string kMode = "\x91\x49\x91\xf0\x95\xfb\x96\x40";
const std::string kDepth = "\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab";
const std::string kInterval = "\xb2\xdd\xc0\xb0\xca\xde\xd9";
const std::string kBgmKind = "\x42\x47\x4d\x8b\xe6\x95\xaa";
const std::string kBgmRepeat = "\x42\x47\x4d\xd8\xcb\xdf\xb0\xc4";
const std::string kBgmFile = "\x42\x47\x4d\xcc\xa7\xb2\xd9";
const std::string kDive = "\x83\x5f\x83\x43\x83\x75";
const std::string kDivePace = "\x83\x5f\x83\x43\x83\x75\x91\xac\x93\x78";

TEST_F(LoadSettingsTest, MissingFileGivesTheDefaults) {
  const Settings s = LoadSettings(store_, IniPath());
  EXPECT_EQ(s.PresetIndex, 0);
  EXPECT_EQ(s.SelectionMode, 2);
  EXPECT_EQ(s.Depth, 10);
  EXPECT_EQ(s.DepthRandom, 1);
  EXPECT_EQ(s.CycleInterval, 1000);
  EXPECT_EQ(s.BgmKind, 0);
  EXPECT_EQ(s.BgmRepeat, 0);
  EXPECT_EQ(s.BgmFile, "");
  EXPECT_EQ(s.Dive, 0);
  EXPECT_EQ(s.DivePace, 5);
}

TEST_F(LoadSettingsTest, NumbersAreFlooredAndBadOnesLeaveZero) {
  struct Case {
    std::string line;
    int16_t Settings::*field;
    int16_t expected;
  };
  const Case cases[] = {
      {kPreset + "= 3", &Settings::PresetIndex, 3},
      {kPreset + "=3", &Settings::PresetIndex, 3},
      {kPreset + "=3.9", &Settings::PresetIndex, 3},
      {kPreset + "=-0.5", &Settings::PresetIndex, -1},
      {kPreset + "=  -2  ", &Settings::PresetIndex, -2},
      {kPreset + "=1e1", &Settings::PresetIndex, 10},
      {kMode + "=abc", &Settings::SelectionMode, 0},        // no number: 0, not the default 2
      {kMode + "=", &Settings::SelectionMode, 2},           // empty: the default
      {kMode + "=   ", &Settings::SelectionMode, 2},
      {kMode + "=1 2", &Settings::SelectionMode, 0},
      {kMode + "=1", &Settings::SelectionMode, 1},
      {kMode + "=3", &Settings::SelectionMode, kModeExplore},  // Explore, the newest mode
      {kMode + "=4", &Settings::SelectionMode, 4},             // no mode: kept as it is (no scene)
      {kInterval + "=40000", &Settings::CycleInterval, 0},  // beyond 16 bits: 0
      {kInterval + "=32767.9", &Settings::CycleInterval, 32767},
      {kInterval + "=-32768", &Settings::CycleInterval, -32768},
      {kInterval + "=-32768.1", &Settings::CycleInterval, 0},
      {kInterval + "=1e300000", &Settings::CycleInterval, 0},
      {kDepth + "=\"7\"", &Settings::Depth, 7},               // the reader drops quotes
      {kBgmRepeat + "=3", &Settings::BgmRepeat, 3},
      // The dive's keys read as every other: a file of an earlier version has neither.
      {kMode + "=3", &Settings::Dive, 0},
      {kMode + "=3", &Settings::DivePace, 5},
      {kDive + "=1", &Settings::Dive, 1},
      {kDive + "=", &Settings::Dive, 0},
      {kDive + "=2", &Settings::Dive, 2},  // kept as stored: the show dives on any value but 0
      {kDive + "=on", &Settings::Dive, 0},
      {kDivePace + "=9", &Settings::DivePace, 9},
      {kDivePace + "= 1.7", &Settings::DivePace, 1},
      {kDivePace + "=", &Settings::DivePace, 5},
      {kDivePace + "=fast", &Settings::DivePace, 0},      // no number: 0, as for every key
      {kDivePace + "=12", &Settings::DivePace, 12},       // kept; the show takes the nearer end
      {kDivePace + "=70000", &Settings::DivePace, 0},
  };
  for (const Case& c : cases) {
    const Settings s = Load(c.line + "\r\n");
    EXPECT_EQ(s.*c.field, c.expected) << c.line;
  }
}

TEST_F(LoadSettingsTest, KeysAndSectionMatchWithoutRegardToAsciiCase) {
  std::ofstream(IniPath(), std::ios::binary) << "[SECTION]\r\nbgm\x8b\xe6\x95\xaa=1\r\n";
  EXPECT_EQ(LoadSettings(store_, IniPath()).BgmKind, 1);
}

TEST_F(LoadSettingsTest, MusicFileIsChecked) {
  struct Case {
    std::string kind;  // BgmKind value text
    std::string path;
    int16_t kindAfter;
    std::string fileAfter;
  };
  const Case cases[] = {
      {"2", MusicPath(), 2, MusicPath()},
      {"2", MusicPath() + "\\", 2, MusicPath() + "\\"},  // passes, and keeps its backslash
      {"2", SoPath(), 2, SoPath()},                    // ends in 0x5C, the second byte of "ソ"
      {"2", SoPath() + "\\", 2, SoPath() + "\\"},
      {"2", MusicPath() + ".missing", 0, ""},
      {"2", FolderPath(), 0, ""},
      {"2", "", 0, ""},
      {"1", MusicPath() + ".missing", 1, ""},
      {"1", "", 1, ""},
      {"0", MusicPath(), 0, MusicPath()},
      {"5", MusicPath(), 5, MusicPath()},
  };
  for (const Case& c : cases) {
    const Settings s = Load(kBgmKind + "=" + c.kind + "\r\n" + kBgmFile + "=" + c.path + "\r\n");
    EXPECT_EQ(s.BgmKind, c.kindAfter) << c.kind << " " << c.path;
    EXPECT_EQ(s.BgmFile, c.fileAfter) << c.kind << " " << c.path;
  }
}

TEST_F(LoadSettingsTest, LongMusicPathIsCutTo255Bytes) {
  const std::string path = "C:\\" + std::string(300, 'm') + ".mp3";
  const Settings s = Load(kBgmKind + "=1\r\n" + kBgmFile + "=" + path + "\r\n");
  EXPECT_EQ(s.BgmFile, "");  // the cut path names no file
  EXPECT_EQ(store_.ReadIniString(kSettingsSection, kBgmFile, IniPath()), path.substr(0, 255));
}

// A store that fails: reads throw, as a statement that errors would. Each key is skipped alone.
class ThrowingStore : public IniStore {
 public:
  std::string failKey;
  std::string bgmKind;
  std::string ReadIniString(const std::string&, const std::string& key, const std::string&) override {
    if (key == failKey) throw TavrinError(ErrorKind::InvalidCall, "read failed");
    if (key == kBgmKind) return bgmKind;
    return key == kDepth ? "50" : "";
  }
  void WriteIniString(const std::string&, const std::string&, const std::string&, const std::string&) override {}
  bool FileExists(const std::string&) override { return true; }
  bool MakeFolder(const std::string&) override { return false; }
};

TEST(LoadSettingsFailures, AFailedReadSkipsOnlyItsKey) {
  ThrowingStore store;
  store.failKey = kMode;
  const Settings s = LoadSettings(store, "x");
  EXPECT_EQ(s.SelectionMode, 0);  // left as it was
  EXPECT_EQ(s.Depth, 50);
  EXPECT_EQ(s.CycleInterval, 1000);
}

TEST(LoadSettingsFailures, AFailedMusicPathReadStillTurnsFileMusicOff) {
  ThrowingStore store;
  store.failKey = kBgmFile;
  store.bgmKind = std::string(1, '2');  // (not a literal: GCC 12 warns falsely on that assignment)
  const Settings s = LoadSettings(store, "x");
  EXPECT_EQ(s.BgmFile, "");
  EXPECT_EQ(s.BgmKind, 0);  // no path was read, so there is no file to play
  EXPECT_EQ(s.Depth, 50);
}

// The music path comes out of the ini in the program's form before anything looks at it: the file
// check and the settings see the path as the program carries it (UTF-8), not the ini's bytes
// (here Latin-1, as an ini in code page 1252 holds "Música").
class Latin1PathStore : public ThrowingStore {
 public:
  std::string held, asked;
  std::string ReadIniString(const std::string&, const std::string& key, const std::string&) override {
    return key == kBgmFile ? held : key == kBgmKind ? "2" : "";
  }
  bool FileExists(const std::string& path) override {
    asked = path;
    return path == "C:\\M\xC3\xBAsica\\a.mp3";
  }
  std::string PathFromIni(const std::string& value) override {
    std::string out;
    for (const char c : value) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x80) {
        out += c;
      } else {
        out += static_cast<char>(0xC0 | (b >> 6));
        out += static_cast<char>(0x80 | (b & 0x3F));
      }
    }
    return out;
  }
};

TEST(LoadSettingsPaths, TheMusicPathIsCheckedAndKeptInTheProgramsForm) {
  Latin1PathStore store;
  store.held = "C:\\M\xFAsica\\a.mp3";
  const Settings s = LoadSettings(store, "x");
  EXPECT_EQ(store.asked, "C:\\M\xC3\xBAsica\\a.mp3");
  EXPECT_EQ(s.BgmFile, "C:\\M\xC3\xBAsica\\a.mp3");
  EXPECT_EQ(s.BgmKind, 2);
}

// ---- An ini file in a read-only folder ----------------------------------------------------

// Runs `check` in a child process that cannot write into `folder`: the folder is made read-only,
// and the child gives up root's right to write anywhere (it runs as nobody). The child's exit
// status: 0 when `check` found nothing wrong (its findings go to standard error otherwise), 3 when
// this machine cannot make a folder read-only. Returns the status and what the child wrote.
std::pair<int, std::string> RunWhereFolderIsReadOnly(const fs::path& folder, const std::function<std::string()>& check) {
  const fs::perms before = fs::status(folder).permissions();
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  int out[2];
  if (pipe(out) != 0) return {-1, "no pipe"};
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    if (std::FILE* probe = std::fopen((folder / "probe").c_str(), "wb")) {
      std::fclose(probe);
      _exit(3);
    }
    const std::string findings = check();
    if (!findings.empty() && write(out[1], findings.data(), findings.size()) < 0) _exit(4);
    _exit(findings.empty() ? 0 : 1);
  }
  close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  fs::permissions(folder, before);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Reading needs nothing but reading: the settings come in as stored. The file itself cannot take
// a save, for any key; OK then saves to the user's own copy (its folder made first), which is what
// the next start reads, and nothing of the read-only folder changes.
TEST_F(LoadSettingsTest, AnIniFileInAReadOnlyFolderReadsAndOkSavesToTheUsersCopy) {
  const std::string stored = "[Section]\r\n" + kPreset + "= 5\r\n" + kDepth + "= 40\r\n" + kBgmKind + "= 2\r\n" +
                             kBgmFile + "=" + MusicPath() + "\r\n";
  std::ofstream(IniPath(), std::ios::binary) << stored;
  // The user's application-data folder: somewhere the child may write.
  const fs::path appData = dir_.string() + "-appdata";
  fs::remove_all(appData);
  fs::create_directories(appData);
  fs::permissions(appData, fs::perms::all);
  SettingsLocations where;
  where.besideProgram = IniPath();
  where.perUserFolder = (appData / kPerUserFolderName).string();
  where.perUser = (appData / kPerUserFolderName / kIniFileName).string();

  const auto [status, findings] = RunWhereFolderIsReadOnly(dir_, [&] {
    std::string wrong;
    NativeIniStore store;
    Settings s = LoadSettings(store, IniPath());
    if (s.PresetIndex != 5 || s.Depth != 40 || s.BgmKind != 2 || s.BgmFile != MusicPath()) wrong += "read; ";
    const dialog::DialogValues controls{77, 1500, "3"};
    s.PresetIndex = 9;
    Settings copy = s;
    if (dialog::SaveSettings(copy, controls, store, IniPath()).failed.size() != kSettingKeys.size()) wrong += "a write went through; ";
    const dialog::SettingsSaveResult ok = dialog::SaveSettingsWhereAllowed(s, controls, store, where);
    if (!ok.saved() || ok.triedFiles != std::vector<std::string>{where.besideProgram, where.perUser}) wrong += "OK; ";
    std::ifstream in(IniPath(), std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(in), {}) != stored) wrong += "the file changed; ";
    const std::string next = SettingsFileToRead(where, store.FileExists(where.perUser));
    const Settings reread = LoadSettings(store, next);
    if (next != where.perUser || reread.PresetIndex != 9 || reread.Depth != 77 || reread.CycleInterval != 1500) {
      wrong += "the next start does not read what OK saved; ";
    }
    return wrong;
  });
  fs::remove_all(appData);
  if (status == 3) GTEST_SKIP() << "this machine cannot make a folder read-only for the test";
  EXPECT_EQ(status, 0) << findings;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4) << "nothing new in the folder";

  // No ini file at all in a read-only folder and no per-user folder: the defaults, and a save that
  // creates nothing and says so for every key.
  const std::string missing = (dir_ / "a folder" / "Tavrin.ini").string();
  const auto [missingStatus, missingFindings] = RunWhereFolderIsReadOnly(dir_ / "a folder", [&] {
    NativeIniStore store;
    Settings s = LoadSettings(store, missing);
    std::string wrong = s.SelectionMode == 2 && s.Depth == 10 && s.CycleInterval == 1000 ? "" : "defaults; ";
    if (dialog::SaveSettings(s, dialog::DialogValues{}, store, missing).failed.size() != kSettingKeys.size()) wrong += "save; ";
    return wrong;
  });
  EXPECT_EQ(missingStatus, 0) << missingFindings;
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace tavrin
