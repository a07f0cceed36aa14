#include "platform/win32/settings_dialog/param_file_notice.h"

#include <array>
#include <cstdint>
#include <span>

#include "image/param_file.h"
#include "platform/win32/gdi_raii.h"
#include "settings_dialog/dialog_text_ids.h"

namespace tavrin::win32::dialog {

ParamFileProblem CheckParamFileAt(const std::string& path) {
  const HANDLE opened = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ParamFileProblem::Missing
                                                                            : ParamFileProblem::Unreadable;
  }
  const UniqueKernelHandle file(opened);
  std::array<uint8_t, kParamPaletteOffset> head{};
  DWORD got = 0;
  if (!ReadFile(file.get(), head.data(), static_cast<DWORD>(head.size()), &got, nullptr)) {
    return ParamFileProblem::Unreadable;
  }
  switch (CheckParamFile(std::span<const uint8_t>(head.data(), got))) {
    case ParamFileFault::None:
      return ParamFileProblem::None;
    case ParamFileFault::PaletteTooSmall:
      // A file that ends before its counts reads them as zero: say it is short, not what the
      // zeros mean.
      return got < head.size() ? ParamFileProblem::TooShort : ParamFileProblem::PaletteTooSmall;
    case ParamFileFault::PaletteTooLarge:
      return ParamFileProblem::PaletteTooLarge;
    case ParamFileFault::BandHeightTooSmall:
      return got < head.size() ? ParamFileProblem::TooShort : ParamFileProblem::BandHeightTooSmall;
    case ParamFileFault::FilterListTooLong:
      return ParamFileProblem::FilterListTooLong;
  }
  return ParamFileProblem::Unreadable;
}

UINT ParamProblemTextId(ParamFileProblem problem) {
  switch (problem) {
    case ParamFileProblem::None:
      return 0;
    case ParamFileProblem::Missing:
      return TAVRIN_IDS_PARAM_MISSING;
    case ParamFileProblem::Unreadable:
      return TAVRIN_IDS_PARAM_UNREADABLE;
    case ParamFileProblem::TooShort:
      return TAVRIN_IDS_PARAM_TOO_SHORT;
    case ParamFileProblem::PaletteTooSmall:
      return TAVRIN_IDS_PARAM_PALETTE_TOO_SMALL;
    case ParamFileProblem::PaletteTooLarge:
      return TAVRIN_IDS_PARAM_PALETTE_TOO_LARGE;
    case ParamFileProblem::BandHeightTooSmall:
      return TAVRIN_IDS_PARAM_BAND_TOO_SMALL;
    case ParamFileProblem::FilterListTooLong:
      return TAVRIN_IDS_PARAM_FILTERS_TOO_MANY;
  }
  return TAVRIN_IDS_PARAM_UNREADABLE;
}

std::wstring ParamFileNotice(HINSTANCE instance, UiLanguage language, ParamFileProblem problem,
                             std::wstring_view fileName) {
  const UINT reason = ParamProblemTextId(problem);
  if (reason == 0) return {};
  return FillPlaceholders(LoadUiString(instance, TAVRIN_IDS_PARAM_NOTICE, language),
                          {fileName, LoadUiString(instance, reason, language)});
}

}  // namespace tavrin::win32::dialog
