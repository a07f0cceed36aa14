/*
 * Converts text between UTF-8 and UTF-16 and opens files whose paths are UTF-8. Both conversions
 * go through single code points and never fail: malformed input becomes U+FFFD and the scan goes
 * on. On Windows the path is converted to UTF-16 before opening; elsewhere its bytes are passed on
 * unchanged.
 */
#include "common/utf8_path.h"

#include <cstdint>

namespace tavrin {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsTrail(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point that starts at `pos` and the bytes it takes; U+FFFD and one byte for anything
// that is not a well-formed sequence.
char32_t DecodeAt(std::string_view s, size_t pos, size_t& length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const unsigned char lead = byte(0);
  // Every failure below leaves the length at 1, so the caller always advances and retries at the
  // next byte: E2 82 41 gives two replacements, then "A".
  length = 1;
  if (lead < 0x80) return lead;
  size_t need = 0;
  char32_t cp = 0, least = 0;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, cp = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07, least = 0x10000;
  } else {
    return kReplacement;
  }
  if (pos + need >= s.size()) return kReplacement;  // cut off by the end of the text
  for (size_t i = 1; i <= need; ++i) {
    if (!IsTrail(byte(i))) return kReplacement;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // Rejects overlong forms, surrogates and values past Unicode's end: E0 80 80 decodes to 0, below
  // the three-byte minimum of 0x800.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  length = need + 1;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t length = 0;
  for (size_t pos = 0; pos < utf8.size(); pos += length) {
    const char32_t cp = DecodeAt(utf8, pos, length);
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      // For U+1F600 the offset is 0xF600; its upper bits 0x3D give D83D and its low ten bits 0x200
      // give DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    char32_t cp = unit;
    // A high surrogate counts only with a low one right after it; the bounds test comes first so
    // that a high surrogate at the end is not read past.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::FILE* OpenFileUtf8(const std::string& path, const char* mode) {
#ifdef _WIN32
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows names files in UTF-16");
  const std::u16string wide = Utf16FromUtf8(path);
  const std::wstring widePath(wide.begin(), wide.end());
  const std::string_view narrowMode(mode);
  const std::wstring wideMode(narrowMode.begin(), narrowMode.end());  // "rb", "ab": ASCII
  return _wfopen(widePath.c_str(), wideMode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace tavrin
