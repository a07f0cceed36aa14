// rest-probe.exe: the show's rest as the system brings it about, from inside Wine.
//
//   rest-probe session CODE
//       Brings WM_WTSSESSION_CHANGE with CODE (7 lock, 8 unlock, 2 console disconnect, 1 console
//       connect, 4 remote disconnect, 3 remote connect) to every window of class
//       "Tavrin_RestWatch", as the system does for a program that asked for session
//       notifications, and returns once each window's procedure has taken it (sent, not posted:
//       the test then knows the show has heard it, without guessing how long that takes).
//       Prints "sent N" (the windows it reached).
//   rest-probe selftest
//       A RestWatch of its own: sends its window what the system sends (power setting changes,
//       whose POWERBROADCAST_SETTING cannot cross processes, and session changes), and prints one
//       line per message, "<what> resting=R saving=S".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/show/rest_watch.h"

namespace {

using tavrin::win32::kRestWatchClass;
using tavrin::win32::RestWatch;

BOOL CALLBACK PostTo(HWND window, LPARAM context) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::strcmp(name, kRestWatchClass) == 0) {
    auto* what = reinterpret_cast<std::pair<WPARAM, int>*>(context);
    // The show's thread takes sent messages at its next pump (every 20 frames while cycling, at
    // once while resting); a minute is only the ceiling for a show that hangs.
    DWORD_PTR result = 0;
    if (SendMessageTimeoutA(window, WM_WTSSESSION_CHANGE, what->first, 0, SMTO_NORMAL, 60000, &result)) ++what->second;
  }
  return TRUE;
}

// A POWERBROADCAST_SETTING with a four-byte value, as the system hands it over.
std::vector<unsigned char> Setting(const GUID& guid, DWORD value) {
  std::vector<unsigned char> bytes(sizeof(GUID) + 2 * sizeof(DWORD));
  const DWORD length = sizeof value;
  std::memcpy(bytes.data(), &guid, sizeof guid);
  std::memcpy(bytes.data() + sizeof guid, &length, sizeof length);
  std::memcpy(bytes.data() + sizeof guid + sizeof length, &value, sizeof value);
  return bytes;
}

int SelfTest() {
  const GUID display = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
  const GUID saving = {0xe00958c0, 0xc213, 0x4ace, {0xac, 0x77, 0xfe, 0xcc, 0xed, 0x2e, 0xee, 0xa5}};
  RestWatch watch;
  if (watch.Window() == nullptr) {
    std::printf("no window\n");
    return 1;
  }
  struct Step {
    const char* what;
    UINT message;
    WPARAM wParam;
    std::vector<unsigned char> setting;
  };
  const Step steps[] = {
      {"display-off", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, Setting(display, 0)},
      {"display-dimmed", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, Setting(display, 2)},
      {"battery-saver-on", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, Setting(saving, 1)},
      {"lock", WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, {}},
      {"unlock", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, {}},
      {"remote-disconnect", WM_WTSSESSION_CHANGE, WTS_REMOTE_DISCONNECT, {}},
      {"console-connect", WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, {}},
      {"battery-saver-off", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, Setting(saving, 0)},
  };
  for (const Step& s : steps) {
    const LPARAM l = s.setting.empty() ? 0 : reinterpret_cast<LPARAM>(s.setting.data());
    if (s.setting.empty()) {
      PostMessageA(watch.Window(), s.message, s.wParam, l);  // the system posts session changes
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    } else {
      SendMessageA(watch.Window(), s.message, s.wParam, l);
    }
    std::printf("%s resting=%d saving=%d\n", s.what, watch.State().Resting() ? 1 : 0,
                watch.State().PowerSaving() ? 1 : 0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "selftest") == 0) return SelfTest();
  if (argc >= 3 && std::strcmp(argv[1], "session") == 0) {
    std::pair<WPARAM, int> what{static_cast<WPARAM>(std::atoi(argv[2])), 0};
    EnumWindows(&PostTo, reinterpret_cast<LPARAM>(&what));
    std::printf("sent %d\n", what.second);
    return what.second > 0 ? 0 : 1;
  }
  std::fprintf(stderr, "usage: rest-probe session CODE | selftest\n");
  return 2;
}
