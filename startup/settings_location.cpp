#include "startup/settings_location.h"

#include "startup/cp932.h"
#include "startup/settings.h"

namespace tavrin {

namespace {

// True when the last character of `path` is a path separator.
bool EndsWithSeparator(std::string_view path) {
  size_t last = path.size();
  for (size_t pos = 0; pos < path.size(); pos += Cp932CharLength(path, pos)) last = pos;
  return last < path.size() && path.size() - last == 1 && (path[last] == '\\' || path[last] == '/');
}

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
