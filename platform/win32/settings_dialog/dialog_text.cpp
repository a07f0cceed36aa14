#include "platform/win32/settings_dialog/dialog_text.h"

#include <array>

#include "platform/win32/gdi_raii.h"
#include "platform/win32/wide_text.h"
#include "settings_dialog/dialog_layout.h"
#include "settings_dialog/dialog_logic.h"

namespace tavrin::win32::dialog {

std::wstring Widen(std::string_view utf8) { return WideFromUtf8(utf8); }
std::string Utf8(std::wstring_view wide) { return Utf8FromWide(wide); }

int WindowDpi(HWND window) {
  // Newer systems only; looked up at run time so the program still starts on old ones.
  using DpiForWindow = UINT(WINAPI*)(HWND);
  using DpiForSystem = UINT(WINAPI*)();
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32) {
    auto forWindow = reinterpret_cast<DpiForWindow>(reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetDpiForWindow")));
    if (forWindow && window) {
      const UINT dpi = forWindow(window);
      if (dpi > 0) return static_cast<int>(dpi);
    }
    auto forSystem = reinterpret_cast<DpiForSystem>(reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetDpiForSystem")));
    if (forSystem) {
      const UINT dpi = forSystem();
      if (dpi > 0) return static_cast<int>(dpi);
    }
  }
  const WindowDcGuard screen(nullptr);
  const int dpi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : tavrin::dialog::kLayoutDpi;
}

namespace {
struct FontSearch {
  bool found = false;
  bool japanese = false;
};

int CALLBACK OnFontFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM data) {
  auto* search = reinterpret_cast<FontSearch*>(data);
  search->found = true;
  if (lf->lfCharSet == SHIFTJIS_CHARSET) search->japanese = true;
  return 1;  // keep going: a later entry of the same face may carry the Japanese character set
}
}  // namespace

FontChoice PickJapaneseFont() {
  // In order of preference; all as UTF-8 so the file reads the same in any editor.
  static constexpr std::array<std::string_view, 13> kFaces = {
      "ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic", "Meiryo UI", "Meiryo", "Yu Gothic UI", "Yu Gothic",
      "IPAPGothic", "IPAGothic", "VL PGothic", "Noto Sans CJK JP", "TakaoPGothic", "ＭＳ ゴシック"};
  FontChoice choice;
  const WindowDcGuard screen(nullptr);
  if (screen.get()) {
    for (std::string_view face : kFaces) {
      LOGFONTW lf{};
      lf.lfCharSet = DEFAULT_CHARSET;
      const std::wstring wide = Widen(face);
      if (wide.size() >= LF_FACESIZE) continue;
      wide.copy(lf.lfFaceName, wide.size());
      FontSearch search;
      EnumFontFamiliesExW(screen.get(), &lf, OnFontFace, reinterpret_cast<LPARAM>(&search), 0);
      if (search.found) {
        choice.face = wide;
        choice.charset = search.japanese ? SHIFTJIS_CHARSET : DEFAULT_CHARSET;
        break;
      }
    }
  }
  if (choice.face.empty()) {
    // Nothing known is installed: ask for the first name with the Japanese character set and let
    // the font mapper find the closest face that has it.
    choice.face = Widen(kFaces[0]);
    choice.charset = SHIFTJIS_CHARSET;
  }
  return choice;
}

FontChoice InterfaceFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  FontChoice choice;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) && metrics.lfMessageFont.lfFaceName[0]) {
    choice.face = metrics.lfMessageFont.lfFaceName;
    choice.charset = metrics.lfMessageFont.lfCharSet;
  } else {
    choice.face = L"Tahoma";  // the interface font of the systems that cannot say
  }
  return choice;
}

UniqueFont MakeFont(const FontChoice& choice, int pixelHeight96, int dpi, bool underline) {
  LOGFONTW lf{};
  lf.lfHeight = -tavrin::dialog::ScaleForDpi(pixelHeight96, dpi);
  lf.lfWeight = FW_NORMAL;
  lf.lfUnderline = underline ? TRUE : FALSE;
  lf.lfCharSet = choice.charset;
  lf.lfQuality = CLEARTYPE_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  choice.face.copy(lf.lfFaceName, std::min<size_t>(choice.face.size(), LF_FACESIZE - 1));
  return UniqueFont(CreateFontIndirectW(&lf));
}

}  // namespace tavrin::win32::dialog
