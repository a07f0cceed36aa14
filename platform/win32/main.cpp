// Tavrin.scr: the program's entry. Windows starts a screen saver with its switches ("/s",
// "/p <hwnd>", "/c[:hwnd]", "/a <hwnd>"); start-up's logic (startup/startup.h) decides what runs,
// and this file gives it the real system.
#include <windows.h>

#include <string>

#include "platform/win32/handover.h"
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
  explicit Win32StartupHost(HINSTANCE instance) {
    ctx_.instance = instance;
    ctx_.exeFolder = ProgramFolder();
    ctx_.ini = &ini_;
  }

  bool TopLevelWindowExists(const char* caption) override { return FindWindowA(nullptr, caption) != nullptr; }
  bool IsNtPlatform() override { return win32::IsNtPlatform(); }
  int32_t HideCursor() override { return ::ShowCursor(FALSE); }
  void PwdChangePassword(int32_t owner) override { win32::PwdChangePassword(WindowFromNumber(owner)); }
  bool StartPreview(int32_t parent) override {
    const HWND parentWindow = WindowFromNumber(parent);
    if (!StartPreviewWindow(ctx_.instance, parentWindow)) return false;
    // The live preview shows the show as the user set it up (start-up itself reads no settings
    // for a preview; reading them here writes nothing). In the selection modes with scenes this
    // never returns.
    SkipOnError([&] { ctx_.settings = LoadSettings(); });
    SkipOnError([&] { RunPreviewShow(ctx_, PreviewWindow(), parentWindow); });
    return true;
  }
  Settings LoadSettings() override {
    // The user's own copy when there is one, else the file beside the program.
    ctx_.settingsFiles = LocateSettings(ctx_.exeFolder, UserAppDataFolder());
    ctx_.iniPath = SettingsFileToRead(ctx_.settingsFiles, ini_.FileExists(ctx_.settingsFiles.perUser));
    return tavrin::LoadSettings(ini_, ctx_.iniPath);
  }
  void RunSettingsMode(StartupState& state) override {
    Fill(state);
    win32::RunSettingsMode(ctx_);
  }
  void RunShowMode(StartupState& state) override {
    Fill(state);
    win32::RunShowMode(ctx_);
  }

 private:
  void Fill(const StartupState& state) {
    ctx_.switchLetter = state.commandLine.switchLetter;
    ctx_.isNt = state.isNt;
    ctx_.cursorCount = state.cursorCount;
    ctx_.settings = state.settings;
  }

  Win32IniStore ini_;
  ProgramContext ctx_;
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

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  using namespace tavrin;
  win32::Win32StartupHost host(instance);
  StartupState state;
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
