#include "startup/settings_location.h"

#include "startup/settings.h"

namespace tavrin {

namespace {

// True when the last character of `path` is a path separator. In UTF-8 no byte of a longer
// character is below 0x80, so a final separator byte is always a character of its own.
bool EndsWithSeparator(std::string_view path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

}  // namespace

std::string JoinWindowsPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && !EndsWithSeparator(path)) path += '\\';
  path += name;
  return path;
}

SettingsLocations LocateSettings(std::string_view programFolder, std::string_view appDataFolder) {
  SettingsLocations where;
  where.besideProgram = JoinWindowsPath(programFolder, kIniFileName);
  if (!appDataFolder.empty()) {
    where.perUserFolder = JoinWindowsPath(appDataFolder, kPerUserFolderName);
    where.perUser = JoinWindowsPath(where.perUserFolder, kIniFileName);
  }
  return where;
}

const std::string& SettingsFileToRead(const SettingsLocations& where, bool perUserFileExists) {
  return perUserFileExists && !where.perUser.empty() ? where.perUser : where.besideProgram;
}

std::vector<SaveTarget> SaveTargets(const SettingsLocations& where, bool perUserFileExists) {
  const SaveTarget perUser{where.perUser, where.perUserFolder};
  if (where.perUser.empty()) return {SaveTarget{where.besideProgram, {}}};
  if (perUserFileExists) return {perUser};
  return {SaveTarget{where.besideProgram, {}}, perUser};
}

}  // namespace tavrin
