#include "platform/win32/system_info.h"

#include "platform/win32/gdi_raii.h"
#include "startup/cp932.h"

namespace tavrin::win32 {

double ProcessCpuMs() {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  const auto ms = [](FILETIME f) { return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

bool IsNtPlatform() {
  OSVERSIONINFOA info{};
  static_assert(sizeof(OSVERSIONINFOA) == 148, "the record the system expects");
  info.dwOSVersionInfoSize = 148;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const BOOL ok = GetVersionExA(&info);
#pragma GCC diagnostic pop
  return ok == 1 && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

std::string ProgramFolder() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return ".";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return ".";
    path.resize(path.size() * 2);
  }
  // The last separator that is a character of its own: a name may end in "ソ" (0x83 0x5C).
  const size_t slash = Cp932LastSeparator(path);
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash);
}

void PwdChangePassword(HWND owner) {
  char folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  std::string path(folder, n);
  if (!Cp932EndsWithBackslash(path)) path += '\\';
  path += "mpr.dll";
  const UniqueLibrary library(LoadLibraryA(path.c_str()));
  if (!library) return;
  using ChangePasswordFunction = DWORD(WINAPI*)(LPCSTR, HWND, UINT, UINT);
  const auto change = reinterpret_cast<ChangePasswordFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(library.get(), "PwdChangePasswordA")));
  if (change != nullptr) change("SCRSAVE", owner, 0, 0);
}

}  // namespace tavrin::win32
