#pragma once
// What start-up asks of the system: the platform family, the program's folder, and the
// Windows 95/98/Me password-change dialog.
#include <windows.h>

#include <cstdint>
#include <string>

namespace tavrin::win32 {

// True only when GetVersionExA (record size 148) answers exactly 1 and names the NT platform.
bool IsNtPlatform();

// The process's CPU time so far (all threads, ended ones too), in milliseconds.
double ProcessCpuMs();

// Folder of the program file, in UTF-8, without a final backslash.
std::string ProgramFolder();

// The system's screen-saver password-change dialog (mpr.dll, Windows 95/98/Me) for the
// "SCRSAVE" key, owned by `owner`. The library is loaded from the system folder by its full path
// only, never by a bare name. Does nothing where the library or the function is missing.
void PwdChangePassword(HWND owner);

// Window handles arrive as 32-bit numbers; 64-bit Windows widens them with their sign.
inline HWND WindowFromNumber(int32_t value) { return reinterpret_cast<HWND>(static_cast<intptr_t>(value)); }

}  // namespace tavrin::win32
