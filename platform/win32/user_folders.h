#pragma once
// The user's own folders: the per-user copy of the settings (startup/settings_location.h) and the
// history of explored views and the palettes Explore may take.
#include <filesystem>
#include <string>

namespace tavrin::win32 {

// The user's application-data folder (UTF-8, no final backslash needed): what the shell names for
// CSIDL_APPDATA, else the APPDATA environment variable; empty where the system names neither
// (Windows 95 and 98 without user profiles).
std::string UserAppDataFolder();

// Where the show keeps the views Explore draws: %APPDATA%\Tavrin\views, as a path the wide file
// functions take (so any user name works); empty where the system names no application-data folder.
std::filesystem::path ViewHistoryFolder();

// Where the user puts palettes for Explore (explore/palette_folder.h): %APPDATA%\Tavrin\palettes,
// beside the history; empty where the system names no application-data folder.
std::filesystem::path PaletteFolder();

}  // namespace tavrin::win32
