#pragma once
// Text across the Win32 boundary. Paths and captions travel in the program as UTF-8 and reach the
// system as UTF-16 through the wide (W) functions, so any user name or folder name works whatever
// the system's ANSI code page is. Only what older files hold in that code page (the ini's keys and
// values) is converted to and from it.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::win32 {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

// The system's ANSI code page to UTF-16.
std::wstring WideFromAnsi(std::string_view ansi);
// UTF-16 to the system's ANSI code page; a character the code page cannot write becomes '?'.
std::string AnsiFromWide(std::wstring_view wide);
// UTF-16 to the system's ANSI code page; nothing when a character has no exact form there (a
// look-alike substitute counts as none: it would name another file).
std::optional<std::string> ExactAnsiFromWide(std::wstring_view wide);

}  // namespace tavrin::win32
