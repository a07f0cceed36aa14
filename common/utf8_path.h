#pragma once
// Paths in the core are UTF-8 text. Windows names files in UTF-16 and the narrow C runtime would
// pass them through the system's ANSI code page, where a user name in Cyrillic or Chinese
// letters becomes '?': so files are opened here, from the UTF-8 path, with the wide runtime call
// on Windows and the ordinary one elsewhere (where a path is the bytes the system takes).
#include <cstdio>
#include <string>
#include <string_view>

namespace tavrin {

// UTF-8 to UTF-16. A byte that starts no well-formed sequence (a stray trail byte, an overlong
// or cut-off sequence, a surrogate written in UTF-8, a code point past U+10FFFF) becomes U+FFFD,
// and decoding goes on with the next byte.
std::u16string Utf16FromUtf8(std::string_view utf8);

// UTF-16 to UTF-8. A surrogate without its partner becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);

// std::fopen of a UTF-8 path (_wfopen of its UTF-16 form on Windows); nullptr and errno as
// std::fopen leaves them when the file cannot be opened.
std::FILE* OpenFileUtf8(const std::string& path, const char* mode);

}  // namespace tavrin
