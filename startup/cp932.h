#pragma once
// Text in the ANSI code page is taken as code page 932 (Shift-JIS): the key names of the ini file
// are in it, and the command line and the ini's values arrive in it (the music path too, before the
// store turns it into a path as the program carries it, see IniStore::PathFromIni). A lead byte starts a two-byte
// character whose second byte may look like an ASCII letter ("選" is 0x91 0x49, an "I" in second
// place), so anything that walks characters or folds case must step over whole characters.
#include <cstddef>
#include <string_view>

namespace tavrin {

inline bool IsCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Length in bytes of the character that starts at `pos` (1 or 2; a lead byte at the very end is
// a character of its own).
inline size_t Cp932CharLength(std::string_view text, size_t pos) {
  return (IsCp932LeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
}

// Byte offset of the character with the given 0-based index; text.size() when there are fewer.
inline size_t Cp932CharOffset(std::string_view text, size_t index) {
  size_t pos = 0;
  while (index > 0 && pos < text.size()) {
    pos += Cp932CharLength(text, pos);
    --index;
  }
  return index == 0 ? pos : text.size();
}

// Offset of the last character of the text (text.size() for an empty text). Shift-JIS cannot be
// walked backwards, since a trail byte may look like anything, so this walks from the start.
inline size_t Cp932LastCharOffset(std::string_view text) {
  size_t pos = 0, last = text.size();
  while (pos < text.size()) {
    last = pos;
    pos += Cp932CharLength(text, pos);
  }
  return last;
}

// Whether the text ends in a backslash that is a character of its own, not the second byte of a
// two-byte character ("ソ" is 0x83 0x5C).
inline bool Cp932EndsWithBackslash(std::string_view text) {
  const size_t last = Cp932LastCharOffset(text);
  return last + 1 == text.size() && text[last] == '\\';
}

// The text without its final backslash, when it ends in one (see Cp932EndsWithBackslash).
inline std::string_view Cp932WithoutFinalBackslash(std::string_view text) {
  return Cp932EndsWithBackslash(text) ? text.substr(0, text.size() - 1) : text;
}

// Offset of the last "\\" or "/" that is a character of its own; npos when there is none.
inline size_t Cp932LastSeparator(std::string_view text) {
  size_t found = std::string_view::npos;
  for (size_t pos = 0; pos < text.size(); pos += Cp932CharLength(text, pos)) {
    if (Cp932CharLength(text, pos) == 1 && (text[pos] == '\\' || text[pos] == '/')) found = pos;
  }
  return found;
}

// Case-insensitive comparison of two names the way the profile functions compare section and key
// names here: ASCII letters fold, the bytes of two-byte characters compare exactly.
inline bool Cp932EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
  size_t i = 0;
  while (i < a.size()) {
    const size_t len = Cp932CharLength(a, i);
    if (len == 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
    } else if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace tavrin
