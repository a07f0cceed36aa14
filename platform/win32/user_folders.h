#pragma once
// The user's own folders, for the per-user copy of the settings (startup/settings_location.h).
#include <string>

namespace tavrin::win32 {

// The user's application-data folder (UTF-8, no final backslash needed): what the shell names for
// CSIDL_APPDATA, else the APPDATA environment variable; empty where the system names neither
// (Windows 95 and 98 without user profiles).
std::string UserAppDataFolder();

}  // namespace tavrin::win32
