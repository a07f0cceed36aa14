// Tavrin.scr: the program's entry. Windows starts a screen saver with its switches ("/s",
// "/p <hwnd>", "/c[:hwnd]", "/a <hwnd>"); start-up's logic (startup/startup.h) decides what runs,
// and this file gives it the real system.
#include <windows.h>

#include <string>

#include "platform/win32/modes.h"
#include "platform/win32/preview_window.h"
#include "platform/win32/show/preview_show.h"
#include "platform/win32/system_info.h"
#include "platform/win32/user_folders.h"
#include "platform/win32/win32_ini_store.h"
#include "common/errors.h"
#include "startup/startup.h"

namespace tavrin::win32 {

namespace {

class Win32StartupHost : public StartupHost {
 public:
  // `state` is the one RunStartup fills; it must outlive the host.
  explicit Win32StartupHost(StartupState& state) : state_(state) {
    state_.exeFolder = ProgramFolder();
    state_.ini = &ini_;
  }

  bool TopLevelWindowExists(const char* caption) override { return FindWindowA(nullptr, caption) != nullptr; }
  bool IsNtPlatform() override { return win32::IsNtPlatform(); }
  int32_t HideCursor() override { return ::ShowCursor(FALSE); }
  void PwdChangePassword(int32_t owner) override { win32::PwdChangePassword(WindowFromNumber(owner)); }
  bool StartPreview(int32_t parent) override {
    const HWND parentWindow = WindowFromNumber(parent);
    if (!StartPreviewWindow(GetModuleHandleA(nullptr), parentWindow)) return false;
    // The live preview shows the show as the user set it up: its settings are read here, once its
    // window exists (reading them writes nothing). In the selection modes with scenes this never
    // returns.
    SkipOnError([&] { state_.settings = LoadSettings(); });
    SkipOnError([&] { RunPreviewShow(state_, PreviewWindow(), parentWindow); });
    return true;
  }
  Settings LoadSettings() override {
    // The user's own copy when there is one, else the file beside the program.
    state_.settingsFiles = LocateSettings(state_.exeFolder, UserAppDataFolder());
    state_.iniPath = SettingsFileToRead(state_.settingsFiles, ini_.FileExists(state_.settingsFiles.perUser));
    return tavrin::LoadSettings(ini_, state_.iniPath);
  }
  void RunSettingsMode(StartupState& state) override { win32::RunSettingsMode(state); }
  void RunShowMode(StartupState& state) override { win32::RunShowMode(state); }

 private:
  StartupState& state_;
  Win32IniStore ini_;
};

BOOL CALLBACK CountWindow(HWND window, LPARAM found) {
  // The system gives every thread with windows its own input-method windows; they are not the
  // program's and must not keep it running.
  char windowClass[16] = {};
  GetClassNameA(window, windowClass, sizeof windowClass);
  if (lstrcmpiA(windowClass, "IME") == 0 || lstrcmpiA(windowClass, "MSCTFIME UI") == 0) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

// The program's top-level windows, and the preview, which is a child of another program's window.
bool ThreadHasWindows() {
  bool found = false;
  EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&found));
  return found || PreviewWindowAlive();
}

// Handles messages for as long as a window of the program lives. A quit message ends it, and so
// does the last window going without one, so the process can never linger without a window.
void RunWhileWindowsLive() {
  MSG msg;
  while (ThreadHasWindows()) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 250, QS_ALLINPUT);
  }
}

}  // namespace

}  // namespace tavrin::win32

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  using namespace tavrin;
  StartupState state;
  win32::Win32StartupHost host(state);
  // Each start-up step skips its own failures; this is the last line: an error nobody handled ends
  // the program quietly rather than with the system's crash report.
  SkipOnError([&] {
    switch (RunStartup(commandLine != nullptr ? commandLine : "", host, state)) {
      case StartupOutcome::PreviewRunning:
      case StartupOutcome::ShowReturned:
        win32::RunWhileWindowsLive();
        break;
      default:
        break;
    }
  });
  return 0;
}
