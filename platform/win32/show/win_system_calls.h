#pragma once
// What the show does to Windows besides drawing: the cursor's display count, the screen-saver
// system parameters and, on Windows 95/98/Me, the screen-saver password check.
#include <windows.h>
// The show's interface has a member of this name; this file calls the ANSI function by its own name.
#undef SystemParametersInfo

#include <cstdint>

#include "platform/win32/gdi_raii.h"
#include "show/show_loop.h"

namespace tavrin::win32 {

class WinSystemCalls : public SystemCalls {
 public:
  // `window` owns the password dialog; `isNt` is what start-up's IsNtPlatform found.
  WinSystemCalls(HWND window, bool isNt) : window_(window), isNt_(isNt) {}

  int32_t ShowCursor(bool show) override;
  void SystemParametersInfo(uint32_t action, uint32_t uiParam) override;
  // Only on Windows 95/98/Me: VerifyScreenSavePwd of password.cpl from the system folder (the
  // full path, so no other folder is ever searched). Where it cannot be had, nothing can be
  // checked and the show may end: a saver the user cannot leave would be worse.
  bool VerifyScreenSavePwd() override;
  bool IsNtPlatform() override { return isNt_; }

 private:
  HWND window_;
  bool isNt_;
  UniqueLibrary passwordLibrary_;
  using VerifyFunction = BOOL(WINAPI*)(HWND);
  VerifyFunction verify_ = nullptr;
  bool looked_ = false;
};

}  // namespace tavrin::win32
