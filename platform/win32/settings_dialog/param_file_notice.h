#pragma once
// The dialog's one line about the parameter file beside the program when the show cannot use it
// (the show then draws with the built-in parameters and says nothing; the dialog is where the
// user can learn why). Empty when the file can be used.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "image/param_file.h"
#include "platform/win32/ui_text.h"

namespace tavrin::win32::dialog {

// The text number of a fault's reason (TAVRIN_IDS_PARAM_...), 0 for none (a file that can serve,
// or a fault the header check never reports).
UINT ParamFaultTextId(std::optional<ParamFileFault> fault);

// The line in the user's language: which file, why, and that the built-in parameters are used;
// empty when the file can serve.
std::wstring ParamFileNotice(HINSTANCE instance, UiLanguage language, std::optional<ParamFileFault> fault,
                             std::wstring_view fileName);

}  // namespace tavrin::win32::dialog
