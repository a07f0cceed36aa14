#pragma once
// The user's eight settings and the ini file they live in (folder of the program + "\Tavrin.ini",
// section "Section", key names in code page 932 bytes).
#include <cstdint>
#include <string>

namespace tavrin {

struct Settings {
  int16_t PresetIndex = 0;
  int16_t SelectionMode = 0;
  int16_t Depth = 0;
  int16_t DepthRandom = 0;
  int16_t CycleInterval = 0;
  int16_t BgmKind = 0;
  int16_t BgmRepeat = 0;
  std::string BgmFile;  // bytes in the system's ANSI code page
};

// Access to the ini file and to files: the real private-profile functions on Windows, a small
// reader/writer with the same observable behaviour natively.
class IniStore {
 public:
  virtual ~IniStore() = default;
  // Value of the key, blanks around it dropped, cut to 255 bytes; empty when missing.
  virtual std::string ReadIniString(const std::string& section, const std::string& key, const std::string& path) = 0;
  virtual void WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                              const std::string& path) = 0;
  // True when the path names a file that can be opened for reading (a final "\" is dropped first).
  virtual bool FileExists(const std::string& path) = 0;
};

}  // namespace tavrin
