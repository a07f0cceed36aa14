/*
 * Turns a parameter file fault into one line for the user: the fault selects a reason text, and
 * that reason and the file name are filled into a notice sentence. A text number of 0 stands for
 * nothing to report and gives an empty line.
 */
#include "platform/win32/settings_dialog/param_file_notice.h"

#include <array>

#include "settings_dialog/dialog_text_ids.h"

namespace tavrin::win32::dialog {

UINT ParamFaultTextId(std::optional<ParamFileFault> fault) {
  if (!fault) return 0;
  struct Reason {
    ParamFileFault fault;
    UINT text;
  };
  // The size is written out, so it must grow with each added row; a fault without a row gives no
  // notice.
  static constexpr std::array<Reason, 7> kReasons = {{
      {ParamFileFault::Missing, TAVRIN_IDS_PARAM_MISSING},
      {ParamFileFault::Unreadable, TAVRIN_IDS_PARAM_UNREADABLE},
      {ParamFileFault::TooShort, TAVRIN_IDS_PARAM_TOO_SHORT},
      {ParamFileFault::PaletteTooSmall, TAVRIN_IDS_PARAM_PALETTE_TOO_SMALL},
      {ParamFileFault::PaletteTooLarge, TAVRIN_IDS_PARAM_PALETTE_TOO_LARGE},
      {ParamFileFault::BandHeightTooSmall, TAVRIN_IDS_PARAM_BAND_TOO_SMALL},
      {ParamFileFault::FilterListTooLong, TAVRIN_IDS_PARAM_FILTERS_TOO_MANY},
  }};
  for (const Reason& r : kReasons) {
    if (r.fault == *fault) return r.text;
  }
  return 0;  // OutOfMemory: only a load for a screen finds it
}

std::wstring ParamFileNotice(HINSTANCE instance, UiLanguage language, std::optional<ParamFileFault> fault,
                             std::wstring_view fileName) {
  const UINT reason = ParamFaultTextId(fault);
  // Covers both no fault and a fault without a row.
  if (reason == 0) return {};
  return FillPlaceholders(LoadUiString(instance, TAVRIN_IDS_PARAM_NOTICE, language),
                          {fileName, LoadUiString(instance, reason, language)});
}

}  // namespace tavrin::win32::dialog
