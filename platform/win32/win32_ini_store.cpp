#include "platform/win32/win32_ini_store.h"

#include <cstring>

#include "common/errors.h"
#include "startup/cp932.h"

namespace tavrin::win32 {

namespace {

constexpr DWORD kReadBufferSize = 256;
constexpr size_t kNameField = 128;

// Section and key travel in fixed fields of 128 characters with a NUL right after the name;
// a longer name is cut so that the NUL always fits.
void FillNameField(char (&field)[kNameField], const std::string& name) {
  const size_t n = name.size() < kNameField - 1 ? name.size() : kNameField - 1;
  std::memcpy(field, name.data(), n);
  field[n] = '\0';
}

}  // namespace

std::string Win32IniStore::ReadIniString(const std::string& section, const std::string& key, const std::string& path) {
  char buffer[kReadBufferSize] = {};
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, kReadBufferSize, path.c_str());
  buffer[kReadBufferSize - 1] = '\0';
  return std::string(buffer);  // up to the first NUL
}

void Win32IniStore::WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                                   const std::string& path) {
  char sectionField[kNameField] = {};
  char keyField[kNameField] = {};
  FillNameField(sectionField, section);
  FillNameField(keyField, key);
  // A refused write (read-only folder or file, no disk space) must not pass for a saved setting.
  if (!WritePrivateProfileStringA(sectionField, keyField, value.c_str(), path.c_str())) {
    Raise(ErrorKind::InvalidCall, "cannot write the ini file");
  }
}

bool Win32IniStore::FileExists(const std::string& path) {
  // A final backslash goes only when it is a character of its own: "ソ" ends in the same byte.
  const std::string p(Cp932WithoutFinalBackslash(path));
  if (p.empty()) return false;
  bool exists = false;
  const DWORD attributes = GetFileAttributesA(p.c_str());
  // A folder is no music file, whatever opening it would do on this system.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const HANDLE file = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      exists = true;
      CloseHandle(file);
    }
  }
  SetLastError(ERROR_SUCCESS);  // a failed open leaves nothing behind for the caller
  return exists;
}

bool Win32IniStore::MakeFolder(const std::string& path) {
  CreateDirectoryA(path.c_str(), nullptr);  // fails when it is there already: asked below
  const DWORD attributes = GetFileAttributesA(path.c_str());
  SetLastError(ERROR_SUCCESS);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace tavrin::win32
