#pragma once
// Where start-up hands over to the two big modes of the real program.
#include <windows.h>

#include <string>

#include "startup/settings.h"
#include "startup/settings_location.h"

namespace tavrin::win32 {

struct ProgramContext {
  HINSTANCE instance = nullptr;
  std::string exeFolder;   // folder of the program file, no trailing backslash (ANSI)
  SettingsLocations settingsFiles;  // Tavrin.ini beside the program and the user's own copy
  std::string iniPath;     // the one of the two the settings were read from
  char switchLetter = 0;   // upper-cased second character of the argument text, 0 when none
  bool isNt = true;        // IsNtPlatform()
  int cursorCount = 0;     // CursorCount: what the last ShowCursor call returned
  Settings settings;       // loaded before either mode runs
  IniStore* ini = nullptr; // the private-profile store
};

// The show (letter S or an empty argument text). Runs the show window; in selection modes
// 0, 1 and 2 it never returns (the process ends from inside it).
void RunShowMode(ProgramContext& ctx);

// The settings dialog (letter C), modal; returns when it has closed.
void RunSettingsMode(ProgramContext& ctx);

}  // namespace tavrin::win32
