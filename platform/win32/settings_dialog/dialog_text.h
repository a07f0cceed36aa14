#pragma once
// Text, font and DPI helpers of the settings dialog. Captions are resources in UTF-16 and are drawn
// with the wide (W) functions, so they read correctly whatever the system's ANSI code page is.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/win32/gdi_raii.h"

namespace tavrin::win32::dialog {

std::wstring Widen(std::string_view utf8);  // UTF-8 to UTF-16 (texts and paths alike)
std::string Utf8(std::wstring_view wide);   // UTF-16 to UTF-8

// Dots per inch of the monitor the window is on (GetDpiForWindow where the system has it, else the
// system DPI, else the screen DC's); 96 when nothing answers.
int WindowDpi(HWND window);

// The face of the dialog's text: "ＭＳ Ｐゴシック" where it is installed, else the first
// Japanese-capable UI font that is (MS UI Gothic, Meiryo, Yu Gothic, IPA Gothic under Wine...).
struct FontChoice {
  std::wstring face;
  BYTE charset = DEFAULT_CHARSET;
};
FontChoice PickJapaneseFont();
// The face of the system's interface font (the message font of SPI_GETNONCLIENTMETRICS): the
// English dialog's.
FontChoice InterfaceFont();

// A font of `pixelHeight96` pixels character height at 96 DPI, scaled for `dpi`.
UniqueFont MakeFont(const FontChoice& choice, int pixelHeight96, int dpi, bool underline);

}  // namespace tavrin::win32::dialog
