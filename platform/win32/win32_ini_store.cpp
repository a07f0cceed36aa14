#include "platform/win32/win32_ini_store.h"

#include <algorithm>

#include "common/errors.h"
#include "platform/win32/wide_text.h"

namespace tavrin::win32 {

namespace {

constexpr DWORD kReadBufferSize = 256;
constexpr size_t kNameField = 127;

// Section and key travel in fixed fields of 128 bytes with a NUL right after the name; a longer
// name is cut so that the NUL always fits.
std::wstring NameField(const std::string& name) { return WideFromAnsi(name.substr(0, std::min(name.size(), kNameField))); }

// The text of a value cut to `limit` bytes in the ANSI code page, never inside a character, as
// the profile reader with a 256-byte buffer returns it.
std::string CutToBytes(std::wstring wide, size_t limit) {
  std::string ansi = AnsiFromWide(wide);
  while (ansi.size() > limit && !wide.empty()) {
    wide.pop_back();
    ansi = AnsiFromWide(wide);
  }
  return ansi;
}

}  // namespace

// The ini's names and values are bytes in the ANSI code page (the keys code page 932 bytes): they
// go through the wide functions widened from that code page and come back narrowed to it, the
// very conversion the ANSI functions make, so the file holds the same bytes as ever; only the
// file's path is wide, taken from UTF-8.
std::string Win32IniStore::ReadIniString(const std::string& section, const std::string& key, const std::string& path) {
  wchar_t buffer[kReadBufferSize] = {};
  GetPrivateProfileStringW(WideFromAnsi(section).c_str(), WideFromAnsi(key).c_str(), L"", buffer, kReadBufferSize,
                           WideFromUtf8(path).c_str());
  buffer[kReadBufferSize - 1] = L'\0';
  return CutToBytes(buffer, kReadBufferSize - 1);  // up to the first NUL
}

void Win32IniStore::WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                                   const std::string& path) {
  // A refused write (read-only folder or file, no disk space) must not pass for a saved setting.
  if (!WritePrivateProfileStringW(NameField(section).c_str(), NameField(key).c_str(), WideFromAnsi(value).c_str(),
                                  WideFromUtf8(path).c_str())) {
    Raise(ErrorKind::InvalidCall, "cannot write the ini file");
  }
}

bool Win32IniStore::FileExists(const std::string& path) {
  std::wstring p = WideFromUtf8(path);
  if (!p.empty() && p.back() == L'\\') p.pop_back();
  if (p.empty()) return false;
  bool exists = false;
  const DWORD attributes = GetFileAttributesW(p.c_str());
  // A folder is no music file, whatever opening it would do on this system.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const HANDLE file = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      exists = true;
      CloseHandle(file);
    }
  }
  SetLastError(ERROR_SUCCESS);  // a failed open leaves nothing behind for the caller
  return exists;
}

bool Win32IniStore::MakeFolder(const std::string& path) {
  const std::wstring p = WideFromUtf8(path);
  CreateDirectoryW(p.c_str(), nullptr);  // fails when it is there already: asked below
  const DWORD attributes = GetFileAttributesW(p.c_str());
  SetLastError(ERROR_SUCCESS);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string Win32IniStore::PathFromIni(const std::string& value) { return Utf8FromWide(WideFromAnsi(value)); }

std::optional<std::string> Win32IniStore::PathToIni(const std::string& path) {
  return ExactAnsiFromWide(WideFromUtf8(path));
}

}  // namespace tavrin::win32
