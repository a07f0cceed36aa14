#pragma once
// The ini file without the operating system: a small reader/writer that behaves, as far as a
// caller can see, like the Windows private-profile functions that the real program uses:
// - names of sections and keys compare without regard to ASCII case, after blanks around them
//   are dropped; only the first section of a name is searched, and its first key of the name wins;
// - a value loses the blanks around it and one pair of matching quotes ("..." or '...'), and
//   comes back cut to 255 bytes;
// - lines may end in CR LF, LF or CR; a line "[name]" (up to its last "]", blanks inside the
//   brackets dropped) opens a section;
// - a write replaces the value of an existing key in place, adds a missing key at the end of its
//   section, appends a missing section at the end of the file, and creates a missing file;
//   every other byte of the file stays as it was; a write that cannot be made throws TavrinError.
// Paths are native paths here (tests and tools); the music check treats them the same way.
#include <string>
#include <string_view>

#include "startup/settings.h"

namespace tavrin {

// The longest value a read returns (the real program reads into a 256-byte buffer).
inline constexpr size_t kIniValueMax = 255;

// Value of `key` in `section` of the ini text, as the profile reader returns it; empty when missing.
std::string IniTextRead(std::string_view text, std::string_view section, std::string_view key);

// The ini text after writing `key`=`value` into `section`.
std::string IniTextWrite(std::string_view text, std::string_view section, std::string_view key, std::string_view value);

class NativeIniStore : public IniStore {
 public:
  std::string ReadIniString(const std::string& section, const std::string& key, const std::string& path) override;
  void WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool MakeFolder(const std::string& path) override;
};

}  // namespace tavrin
