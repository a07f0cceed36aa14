#pragma once
// The settings store on Windows: the system's own private-profile functions, the wide ones, so
// the ini file's path may hold any character (paths are UTF-8 in the program).
#include <windows.h>

#include "startup/settings.h"

namespace tavrin::win32 {

class Win32IniStore : public IniStore {
 public:
  std::string ReadIniString(const std::string& section, const std::string& key, const std::string& path) override;
  void WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool MakeFolder(const std::string& path) override;
  std::string PathFromIni(const std::string& value) override;
  std::optional<std::string> PathToIni(const std::string& path) override;
};

}  // namespace tavrin::win32
