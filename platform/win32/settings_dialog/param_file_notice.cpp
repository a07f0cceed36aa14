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
  struct Reason {
    ParamFileProblem problem;
    UINT text;
  };
  static constexpr std::array<Reason, 7> kReasons = {{
      {ParamFileProblem::Missing, TAVRIN_IDS_PARAM_MISSING},
      {ParamFileProblem::Unreadable, TAVRIN_IDS_PARAM_UNREADABLE},
      {ParamFileProblem::TooShort, TAVRIN_IDS_PARAM_TOO_SHORT},
      {ParamFileProblem::PaletteTooSmall, TAVRIN_IDS_PARAM_PALETTE_TOO_SMALL},
      {ParamFileProblem::PaletteTooLarge, TAVRIN_IDS_PARAM_PALETTE_TOO_LARGE},
      {ParamFileProblem::BandHeightTooSmall, TAVRIN_IDS_PARAM_BAND_TOO_SMALL},
      {ParamFileProblem::FilterListTooLong, TAVRIN_IDS_PARAM_FILTERS_TOO_MANY},
  }};
  for (const Reason& r : kReasons) {
    if (r.problem == problem) return r.text;
  }
  return 0;  // None
}

std::wstring ParamFileNotice(HINSTANCE instance, UiLanguage language, ParamFileProblem problem,
                             std::wstring_view fileName) {
  const UINT reason = ParamProblemTextId(problem);
  if (reason == 0) return {};
  return FillPlaceholders(LoadUiString(instance, TAVRIN_IDS_PARAM_NOTICE, language),
                          {fileName, LoadUiString(instance, reason, language)});
}

}  // namespace tavrin::win32::dialog
