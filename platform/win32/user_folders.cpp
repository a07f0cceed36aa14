#include "platform/win32/user_folders.h"

#include <windows.h>

#include <shlobj.h>

namespace tavrin::win32 {

namespace {

// SHGetFolderPathA came with later shells: looked up at run time, so the program still starts on
// a system without it (the environment variable then answers, or nothing does).
std::string ShellAppDataFolder() {
  using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
  HMODULE shell = GetModuleHandleA("shell32.dll");  // linked by the program: loaded, nothing to free
  if (!shell) return {};
  auto getFolderPath =
      reinterpret_cast<GetFolderPath>(reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetFolderPathA")));
  if (!getFolderPath) return {};
  char path[MAX_PATH] = {};
  if (getFolderPath(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  path[MAX_PATH - 1] = '\0';
  return path;
}

std::string EnvironmentAppDataFolder() {
  const DWORD needed = GetEnvironmentVariableA("APPDATA", nullptr, 0);
  if (needed == 0) return {};
  std::string value(needed, '\0');
  const DWORD length = GetEnvironmentVariableA("APPDATA", value.data(), needed);
  if (length == 0 || length >= needed) return {};
  value.resize(length);
  return value;
}

}  // namespace

std::string UserAppDataFolder() {
  std::string folder = ShellAppDataFolder();
  if (folder.empty()) folder = EnvironmentAppDataFolder();
  SetLastError(ERROR_SUCCESS);  // a failed lookup leaves nothing behind for the caller
  return folder;
}

}  // namespace tavrin::win32
