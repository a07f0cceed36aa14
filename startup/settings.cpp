#include "startup/settings.h"

#include "common/errors.h"
#include "common/numeric.h"

namespace tavrin {

namespace {

void ReadNumber(IniStore& ini, const std::string& iniPath, const SettingKey& key, Settings& settings) {
  const std::string text = ini.ReadIniString(kSettingsSection, key.key, iniPath);
  if (text.empty()) {
    settings.*key.field = key.defaultValue;
    return;
  }
  const auto value = ParseStrict(text);
  if (!value) return;  // no number: the field keeps what it had
  const double whole = Floor(*value);
  // Whole numbers only reach the conversion, so nothing rounds; outside 16 bits it overflows
  // and the field keeps what it had.
  SkipOnError([&] { settings.*key.field = ToInt16(whole); });
}

}  // namespace

Settings LoadSettings(IniStore& ini, const std::string& iniPath) {
  Settings settings;
  for (const SettingKey& key : kSettingKeys) {
    if (key.field == nullptr) continue;
    // What a key that holds no usable number leaves: 0 for every key, also where the record's own
    // start is another value (the dive's pace).
    settings.*key.field = 0;
    SkipOnError([&] { ReadNumber(ini, iniPath, key, settings); });
  }

  // A read that fails leaves the path empty, and an empty path still gets the check below, so
  // music kind 2 never survives without a file.
  std::string path;
  SkipOnError([&] {
    path = ini.PathFromIni(ini.ReadIniString(kSettingsSection, SettingKeyName(SettingId::BgmFile), iniPath));
  });
  SkipOnError([&] {
    settings.BgmFile = path;
    if (path.empty() || !ini.FileExists(path)) {
      settings.BgmFile.clear();
      if (settings.BgmKind == 2) settings.BgmKind = 0;
    }
  });
  return settings;
}

}  // namespace tavrin
