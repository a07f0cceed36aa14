#pragma once
// Which Tavrin.ini counts. Settings have always lived beside the program, and OK saves there first.
// Where the system does not let the user write there (the program in Program Files or in the
// system folder, a read-only share), OK saves to the user's own copy in the application-data
// folder instead, without a word; from then on that copy is the one that counts: the show and the
// dialog read it first, and OK saves to it. An installation without a per-user copy keeps reading
// the file beside the program, so nothing changes for it.
//
// Paths are Windows paths in UTF-8 (any user name, whatever the system's ANSI code page can
// write); the operating system's part (finding the application-data folder, making folders,
// passing paths to the system in UTF-16) is the platform's.
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// The folder of the per-user copy inside the user's application-data folder.
inline constexpr char kPerUserFolderName[] = "Tavrin";

struct SettingsLocations {
  std::string besideProgram;  // <program folder>\Tavrin.ini
  std::string perUserFolder;  // <application data>\Tavrin; empty when the system names no such folder
  std::string perUser;        // <application data>\Tavrin\Tavrin.ini; empty likewise
};

// `folder` + "\" + `name`, without a second backslash after a folder that ends in one; `name`
// alone when `folder` is empty.
std::string JoinWindowsPath(std::string_view folder, std::string_view name);

// The two places, from the program's folder and the user's application-data folder (empty when
// the system has none).
SettingsLocations LocateSettings(std::string_view programFolder, std::string_view appDataFolder);

// The file to read: the per-user copy when it exists, else the file beside the program.
const std::string& SettingsFileToRead(const SettingsLocations& where, bool perUserFileExists);

struct SaveTarget {
  std::string path;
  std::string folderToMake;  // made first, when missing; empty for the program's own folder
  bool operator==(const SaveTarget&) const = default;
};

// Where OK saves, in the order to try; the first file that takes every key holds the settings.
// - A per-user copy exists: only it. It is what the next start reads, so a save anywhere else
//   would be lost behind it.
// - None yet: beside the program, then the per-user copy (its folder made first).
// - No application-data folder: beside the program only.
std::vector<SaveTarget> SaveTargets(const SettingsLocations& where, bool perUserFileExists);

}  // namespace tavrin
