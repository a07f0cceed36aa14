#pragma once
// Where start-up hands over to the two big modes of the real program.
#include <windows.h>

#include <string>

#include "startup/startup.h"

namespace tavrin::win32 {

// The show (letter S or an empty argument text). Runs the show window; in selection modes
// 0 to 3 it never returns (the process ends from inside it).
void RunShowMode(StartupState& ctx);

// The settings dialog (letter C), modal; returns when it has closed.
void RunSettingsMode(StartupState& ctx);

}  // namespace tavrin::win32
