#pragma once
// The settings dialog Tavrin_P: a borderless window with its own title strip (drag, close picture),
// two gradient panels, the option groups drawn with on/off marks, two spinners, the repeat box, the
// owner-drawn buttons, the web link, and the zoom out of and back into the cursor point.
#include <windows.h>

#include "platform/win32/modes.h"

namespace tavrin::win32::dialog {

// Resource ids of the 14 scene thumbnails (RCDATA, each a BMP file of 80 x 60 pixels).
inline constexpr int kThumbnailResourceBase = 3100;

// Shows the dialog and runs its message loop until it has closed. `store` receives the writes of OK.
// (The dialog's parts: dialog_window.h.)
void RunSettingsDialog(StartupState& ctx, IniStore& store);

}  // namespace tavrin::win32::dialog
