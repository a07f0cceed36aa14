#pragma once
// The user's ten settings and the ini file they live in (folder of the program + "\Tavrin.ini",
// section "Section", key names in code page 932 bytes).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tavrin {

// The built-in scenes: PresetIndex 0..kSceneCount - 1 names one.
inline constexpr int16_t kSceneCount = 14;

// The show's selection modes (Settings::SelectionMode). Explore came last, with a value no older
// settings file holds; any other value draws no scene (the captured screen stays).
inline constexpr int16_t kModeChosenScene = 0;  // the chosen scene, again and again
inline constexpr int16_t kModeRandomScene = 1;  // one random scene for the whole show
inline constexpr int16_t kModeShuffled = 2;     // all scenes, a new order every run of 14
inline constexpr int16_t kModeExplore = 3;      // a new view every scene (explore/)
inline constexpr int16_t kSelectionModeCount = 4;

struct Settings {
  int16_t PresetIndex = 0;
  int16_t SelectionMode = 0;
  int16_t Depth = 0;
  int16_t DepthRandom = 0;
  int16_t CycleInterval = 0;
  int16_t BgmKind = 0;
  int16_t BgmRepeat = 0;
  std::string BgmFile;  // a path as the program carries it (UTF-8 on Windows), see IniStore::PathFromIni
  // Explore's dive show style: each scene zooms on into its view (0: off, the still scenes; any
  // other value dives). DivePace runs from 1 (slow) to 9 (fast); 5 halves the width every 4
  // seconds, and the show takes a pace outside 1..9 as 5, as the dialog shows it.
  int16_t Dive = 0;
  int16_t DivePace = 5;
};

// Access to the ini file and to files: the real private-profile functions on Windows, a small
// reader/writer with the same observable behaviour natively.
class IniStore {
 public:
  virtual ~IniStore() = default;
  // Value of the key, blanks around it dropped, cut to 255 bytes; empty when missing.
  virtual std::string ReadIniString(const std::string& section, const std::string& key, const std::string& path) = 0;
  // Throws TavrinError when the file could not be written; the settings dialog tells the user.
  virtual void WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                              const std::string& path) = 0;
  // True when the path names a file that can be opened for reading (a final "\" is dropped
  // first, when it is a character of its own and not the second byte of a two-byte character).
  virtual bool FileExists(const std::string& path) = 0;
  // Makes one folder (its parent must exist); true when the folder is there afterwards, also when
  // it was there before.
  virtual bool MakeFolder(const std::string& path) = 0;
  // A path held in the ini (the music file) as the program carries paths, and back. The ini holds
  // it the way earlier versions wrote it: on Windows in the system's ANSI code page, which cannot
  // write every name, while the program carries UTF-8. Natively both are the same bytes.
  virtual std::string PathFromIni(const std::string& value) { return value; }
  // Nothing when the ini cannot hold the path; it is then never written (a '?' would name
  // another file).
  virtual std::optional<std::string> PathToIni(const std::string& path) { return path; }
};

inline constexpr char kIniFileName[] = "Tavrin.ini";
inline constexpr char kSettingsSection[] = "Section";

// The ten keys, in the order they are read. The names are code page 932 bytes, so ini files
// written on a Japanese system read back byte for byte. The dive's two keys came last: a file
// without them reads as before (the dive off), and earlier versions pass over keys they do not know.
enum class SettingId {
  PresetIndex,
  SelectionMode,
  Depth,
  DepthRandom,
  CycleInterval,
  BgmKind,
  BgmRepeat,
  BgmFile,
  Dive,
  DivePace,
};

struct SettingKey {
  SettingId id;
  const char* key;             // code page 932
  int16_t Settings::*field;    // the numeric field; nullptr for the music path (BgmFile)
  int16_t defaultValue;        // when the key is missing or its value is empty
};

inline constexpr std::array<SettingKey, 10> kSettingKeys = {{
    {SettingId::PresetIndex, "\x91\x49\x91\xf0", &Settings::PresetIndex, 0},                          // 選択
    {SettingId::SelectionMode, "\x91\x49\x91\xf0\x95\xfb\x96\x40", &Settings::SelectionMode, 2},      // 選択方法
    {SettingId::Depth, "\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab", &Settings::Depth, 10},             // 自己相似性
    {SettingId::DepthRandom, "\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab\x8b\xe6\x95\xaa",              // 自己相似性区分
     &Settings::DepthRandom, 1},
    {SettingId::CycleInterval, "\xb2\xdd\xc0\xb0\xca\xde\xd9", &Settings::CycleInterval, 1000},       // ｲﾝﾀｰﾊﾞﾙ
    {SettingId::BgmKind, "\x42\x47\x4d\x8b\xe6\x95\xaa", &Settings::BgmKind, 0},                      // BGM区分
    {SettingId::BgmRepeat, "\x42\x47\x4d\xd8\xcb\xdf\xb0\xc4", &Settings::BgmRepeat, 0},              // BGMﾘﾋﾟｰﾄ
    {SettingId::BgmFile, "\x42\x47\x4d\xcc\xa7\xb2\xd9", nullptr, 0},                                 // BGMﾌｧｲﾙ
    {SettingId::Dive, "\x83\x5f\x83\x43\x83\x75", &Settings::Dive, 0},                                // ダイブ
    {SettingId::DivePace, "\x83\x5f\x83\x43\x83\x75\x91\xac\x93\x78", &Settings::DivePace, 5},        // ダイブ速度
}};

inline constexpr const char* SettingKeyName(SettingId id) { return kSettingKeys[static_cast<size_t>(id)].key; }

// Reads the ten keys from section "Section" of the ini file, then checks the music file.
// A value that is no number, or whose floor does not fit in 16 bits, leaves its field at 0 (not
// at the default). A music path that names no readable file is emptied, and music kind 2
// (a file) then falls back to 0 (none).
Settings LoadSettings(IniStore& ini, const std::string& iniPath);

}  // namespace tavrin
