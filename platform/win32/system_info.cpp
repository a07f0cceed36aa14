/*
 * Asks Windows about the running process and the platform, and opens the password-change dialog.
 * The functions share no state, and each answers a failed call with a quiet fallback: 0 ms, not
 * NT, the folder ".", or no dialog.
 */
#include "platform/win32/system_info.h"

#include "platform/win32/gdi_raii.h"
#include "platform/win32/wide_text.h"
#include "startup/cp932.h"

namespace tavrin::win32 {

double ProcessCpuMs() {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  // A FILETIME counts units of 100 ns in two 32-bit halves. The high half weighs 2^32, and 10,000
  // units make a millisecond, so a low half of 50,000 under a zero high half gives 5 ms.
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
  // Wide: a folder inside a profile whose user name the ANSI code page cannot write would come
  // back full of '?' from the ANSI call, and nothing beside the program would be found.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return ".";
    // A result that fills the buffer was cut, so the size doubles and the call repeats: 260, 520
    // and so on to 33280, the first size past the limit below, after which the answer is ".".
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return ".";
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return ".";
  return Utf8FromWide(std::wstring_view(path).substr(0, slash));
}

void PwdChangePassword(HWND owner) {
  char folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  std::string path(folder, n);
  if (!Cp932EndsWithBackslash(path)) path += '\\';
  path += "mpr.dll";
  // Stays in scope past the call below, as change points into it.
  const UniqueLibrary library(LoadLibraryA(path.c_str()));
  if (!library) return;
  using ChangePasswordFunction = DWORD(WINAPI*)(LPCSTR, HWND, UINT, UINT);
  const auto change = reinterpret_cast<ChangePasswordFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(library.get(), "PwdChangePasswordA")));
  if (change != nullptr) change("SCRSAVE", owner, 0, 0);
}

}  // namespace tavrin::win32
