/*
 * Chooses between Japanese and English and fetches interface texts from the string tables in the
 * resources. LoadUiString turns the language into a resource language and lets FindInTable read
 * the raw block, first for that language and then for English; FillPlaceholders puts run-time
 * values into a pattern.
 */
#include "platform/win32/ui_text.h"

#include <vector>

namespace tavrin::win32 {

UiLanguage UserUiLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? UiLanguage::Japanese : UiLanguage::English;
}

LANGID ResourceLanguage(UiLanguage language) {
  return language == UiLanguage::Japanese ? MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)
                                          : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

namespace {

// A string table resource holds its texts in blocks of 16: block n + 1 has texts 16n .. 16n + 15,
// each a length (in UTF-16 units) followed by that many units, no terminator.
constexpr UINT kStringsPerBlock = 16;

bool FindInTable(HINSTANCE instance, UINT id, LANGID language, std::wstring& text) {
  // Id 35, for example, is in block 35 / 16 + 1 = 3, as entry 35 % 16 = 3 counted from 0.
  const auto block = static_cast<WORD>(id / kStringsPerBlock + 1);
  HRSRC res = FindResourceExW(instance, MAKEINTRESOURCEW(6) /* RT_STRING */, MAKEINTRESOURCEW(block), language);
  if (!res) return false;
  const DWORD size = SizeofResource(instance, res);
  HGLOBAL data = LoadResource(instance, res);
  const auto* units = data ? static_cast<const WCHAR*>(LockResource(data)) : nullptr;
  if (!units) return false;
  const size_t count = size / sizeof(WCHAR);
  size_t at = 0;
  for (UINT i = 0; i < id % kStringsPerBlock; ++i) {
    if (at >= count) return false;
    at += 1 + units[at];
  }
  // Length 0 marks an id without text, which counts as missing so that the English table gets its
  // turn; a length running past the resource is refused before the copy.
  if (at >= count || units[at] == 0 || at + 1 + units[at] > count) return false;
  text.assign(units + at + 1, units[at]);
  return true;
}

}  // namespace

std::wstring LoadUiString(HINSTANCE instance, UINT id, UiLanguage language) {
  if (!instance) instance = GetModuleHandleW(nullptr);
  std::wstring text;
  if (FindInTable(instance, id, ResourceLanguage(language), text)) return text;
  if (FindInTable(instance, id, ResourceLanguage(UiLanguage::English), text)) return text;
  return {};
}

std::wstring FillPlaceholders(std::wstring_view pattern, std::initializer_list<std::wstring_view> arguments) {
  const std::vector<std::wstring_view> args(arguments);
  std::wstring out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == L'%' && i + 1 < pattern.size() && pattern[i + 1] >= L'1' && pattern[i + 1] <= L'9') {
      // One digit only: %12 is argument 1 followed by "2". A number beyond the arguments vanishes
      // from the output, and inserted text is not scanned again.
      const size_t n = static_cast<size_t>(pattern[i + 1] - L'1');
      if (n < args.size()) out += args[n];
      ++i;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace tavrin::win32
