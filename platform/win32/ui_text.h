#pragma once
// The language of what the user reads, and the texts in it. Texts are resources (string tables
// per language, resources/strings.rc); Japanese for a user whose interface language is Japanese,
// English for everyone else. Ini keys, window captions and file names never depend on it.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace tavrin::win32 {

enum class UiLanguage { Japanese, English };

// The user's interface language (GetUserDefaultUILanguage) as one of the two we have.
UiLanguage UserUiLanguage();

// The resource language of a string table.
LANGID ResourceLanguage(UiLanguage language);

// Text `id` of the string table of `language`, looked up in exactly that table (LoadString
// would follow the thread's language, which need not be the user's); the English one when that
// table lacks it; empty when neither has it.
std::wstring LoadUiString(HINSTANCE instance, UINT id, UiLanguage language);

// `pattern` with %1, %2 ... replaced by the arguments in order (a % before anything else stays).
std::wstring FillPlaceholders(std::wstring_view pattern, std::initializer_list<std::wstring_view> arguments);

}  // namespace tavrin::win32
