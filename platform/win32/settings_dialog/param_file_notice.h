#pragma once
// The dialog's one line about the parameter file beside the program when the show cannot use it
// (the show then draws with the built-in parameters and says nothing; the dialog is where the
// user can learn why). Empty when the file can be used.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/win32/ui_text.h"

namespace tavrin::win32::dialog {

// Why the file cannot serve.
enum class ParamFileProblem {
  None,
  Missing,
  Unreadable,
  TooShort,            // ends before its counts: they read as zero
  PaletteTooSmall,     // fewer than 2 colours
  PaletteTooLarge,
  BandHeightTooSmall,  // below 1
  FilterListTooLong,
};

// Reads the start of the file (header and counts, nothing sized by them) and asks the
// format's check; never changes or creates the file.
ParamFileProblem CheckParamFileAt(const std::string& path);

// The text number of a problem's reason (TAVRIN_IDS_PARAM_...), 0 for None.
UINT ParamProblemTextId(ParamFileProblem problem);

// The line in the user's language: which file, why, and that the built-in parameters are used;
// empty for None.
std::wstring ParamFileNotice(HINSTANCE instance, UiLanguage language, ParamFileProblem problem,
                             std::wstring_view fileName);

}  // namespace tavrin::win32::dialog
