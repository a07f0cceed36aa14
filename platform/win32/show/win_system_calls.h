#pragma once
// What the show does to Windows besides drawing: the cursor's display count, the screen-saver
// system parameters and, on Windows 95/98/Me, the screen-saver password check.
#include <windows.h>
// The show's interface has a member of this name; this file calls the ANSI function by its own name.
#undef SystemParametersInfo

#include <cstdint>

#include "platform/win32/gdi_raii.h"
#include "platform/win32/show/monitor_mirrors.h"
#include "show/show_loop.h"

namespace tavrin::win32 {

class WinSystemCalls : public SystemCalls {
 public:
  // `window` owns the password dialog; `isNt` is what start-up's IsNtPlatform found. `mirrors`,
  // when given, must outlive this: the other monitors' windows take no input while the password
  // dialog is up, as around the show's message boxes.
  WinSystemCalls(HWND window, bool isNt, MonitorMirrors* mirrors = nullptr)
      : window_(window), isNt_(isNt), mirrors_(mirrors) {}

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
  MonitorMirrors* mirrors_;
  UniqueLibrary passwordLibrary_;
  using VerifyFunction = BOOL(WINAPI*)(HWND);
  VerifyFunction verify_ = nullptr;
  bool looked_ = false;
};

}  // namespace tavrin::win32
