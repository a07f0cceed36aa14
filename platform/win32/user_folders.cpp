#include "platform/win32/user_folders.h"

#include <windows.h>

#include <shlobj.h>

#include "platform/win32/wide_text.h"

namespace tavrin::win32 {

namespace {

// SHGetFolderPathW came with later shells: looked up at run time, so the program still starts on
// a system without it (the environment variable then answers, or nothing does).
std::wstring ShellAppDataFolder() {
  using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  HMODULE shell = GetModuleHandleW(L"shell32.dll");  // linked by the program: loaded, nothing to free
  if (!shell) return {};
  auto getFolderPath =
      reinterpret_cast<GetFolderPath>(reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetFolderPathW")));
  if (!getFolderPath) return {};
  wchar_t path[MAX_PATH] = {};
  if (getFolderPath(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  path[MAX_PATH - 1] = L'\0';
  return path;
}

std::wstring EnvironmentAppDataFolder() {
  const DWORD needed = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", value.data(), needed);
  if (length == 0 || length >= needed) return {};
  value.resize(length);
  return value;
}

// %APPDATA%\Tavrin\<leaf> as a wide path; empty without an application-data folder.
std::filesystem::path TavrinDataFolder(const wchar_t* leaf) {
  const std::string appData = UserAppDataFolder();
  if (appData.empty()) return {};
  return std::filesystem::path(WideFromUtf8(appData)) / L"Tavrin" / leaf;
}

}  // namespace

std::string UserAppDataFolder() {
  // Wide all the way: the folder is inside the user's profile, named after the user.
  std::wstring folder = ShellAppDataFolder();
  if (folder.empty()) folder = EnvironmentAppDataFolder();
  SetLastError(ERROR_SUCCESS);  // a failed lookup leaves nothing behind for the caller
  return Utf8FromWide(folder);
}

std::filesystem::path ViewHistoryFolder() { return TavrinDataFolder(L"views"); }

std::filesystem::path PaletteFolder() { return TavrinDataFolder(L"palettes"); }

}  // namespace tavrin::win32
