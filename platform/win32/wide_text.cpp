/*
 * Converts between UTF-8, UTF-16 and the system's ANSI code page. The UTF-8 pair goes through the
 * common UTF-16 helpers, the ANSI functions through Windows, where one call measures and a second
 * fills; there, empty input or a failed measurement gives an empty string.
 */
#include "platform/win32/wide_text.h"

#include "common/utf8_path.h"

namespace tavrin::win32 {

std::wstring WideFromUtf8(std::string_view utf8) {
  const std::u16string wide = Utf16FromUtf8(utf8);
  // wchar_t is 16 bits on Windows, so copying unit by unit keeps surrogate pairs whole.
  return std::wstring(wide.begin(), wide.end());
}

std::string Utf8FromWide(std::wstring_view wide) {
  return Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

std::wstring WideFromAnsi(std::string_view ansi) {
  if (ansi.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), n);
  return out;
}

namespace {

std::string AnsiFrom(std::wstring_view wide, DWORD flags, BOOL* usedDefault) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide.data(), size, out.data(), n, nullptr, usedDefault);
  return out;
}

}  // namespace

std::string AnsiFromWide(std::wstring_view wide) { return AnsiFrom(wide, 0, nullptr); }

std::optional<std::string> ExactAnsiFromWide(std::wstring_view wide) {
  // UTF-8 as the ANSI code page takes neither the flag nor the question; the round trip decides.
  const bool utf8 = GetACP() == CP_UTF8;
  BOOL usedDefault = FALSE;
  std::string ansi = AnsiFrom(wide, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, utf8 ? nullptr : &usedDefault);
  // The round trip also catches a failed conversion, whose empty text differs from a non-empty
  // input. An empty input passes and gives an empty string, not nullopt.
  if (!usedDefault && WideFromAnsi(ansi) == wide) return ansi;
  return std::nullopt;
}

}  // namespace tavrin::win32
