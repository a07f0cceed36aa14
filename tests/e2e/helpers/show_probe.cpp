// show-probe.exe: what the show's end-to-end tests look at or put on the screen from inside Wine.
//
//   show-probe cursor
//       Prints "cursor showing" or "cursor hidden" for the foreground window's input (the show's,
//       while its window is in front), then "foreground <caption>".
//   show-probe paint X Y W H RRGGBB MS
//       An ordinary window at (X, Y), W x H, filled with the colour, for MS milliseconds: something
//       on the desktop for the show to capture.
//   show-probe cover X Y W H RRGGBB MS
//       The same as a topmost window, so it lies over the show's window; when it goes, the part it
//       covered is uncovered again.
//   show-probe close
//       Posts WM_CLOSE to the show window, as the system does when it closes a program's window.
//   show-probe invalidate X Y W H
//       Asks the show window ("Tavrin_main") to repaint that part of its client area, as the system
//       does when a part of it is uncovered without a compositor keeping its pixels, and returns
//       once the window has handled the paint (the test then looks at a settled screen).
//   show-probe monitors
//       Prints "monitors N" (the system's monitor count), then one line per monitor as the system
//       enumerates them: "monitor X Y W H primary|other".
//   show-probe displaychange
//       Sends the show window the message the system sends every top-level window when the
//       display changes (the layout itself stays as it is).
//   show-probe mode W H
//       Changes the primary display's resolution to W x H, as a user would in the display settings
//       (the system then tells every top-level window); prints "mode W H <result>", 0 when it took.
//   show-probe screen
//       Prints "screen W H", the primary screen's size as the system sees it now.
// Lines are flushed at once ("shown" when a window is up, "gone" when it is destroyed).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

COLORREF g_colour = 0;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      HBRUSH brush = CreateSolidBrush(g_colour);
      RECT r;
      GetClientRect(window, &r);
      FillRect(dc, &r, brush);
      DeleteObject(brush);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_TIMER:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

int ShowWindowFor(bool topmost, int argc, char** argv) {
  if (argc < 8) return 2;
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), w = std::atoi(argv[4]), h = std::atoi(argv[5]);
  const unsigned long rgb = std::strtoul(argv[6], nullptr, 16);
  const UINT ms = static_cast<UINT>(std::atoi(argv[7]));
  g_colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  WNDCLASSA wc{};
  wc.lpfnWndProc = Procedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ShowProbe";
  RegisterClassA(&wc);
  const DWORD exStyle = WS_EX_TOOLWINDOW | (topmost ? WS_EX_TOPMOST : 0);
  HWND window = CreateWindowExA(exStyle, "ShowProbe", "show-probe", WS_POPUP, x, y, w, h, nullptr, nullptr,
                                wc.hInstance, nullptr);
  if (!window) return 3;
  // Shown without taking the focus from the show.
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  SetTimer(window, 1, ms, nullptr);
  std::printf("shown\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  std::printf("gone\n");
  std::fflush(stdout);
  return 0;
}

int Cursor() {
  CURSORINFO info{};
  info.cbSize = sizeof info;
  if (!GetCursorInfo(&info)) return 3;
  char caption[256] = {};
  GetWindowTextA(GetForegroundWindow(), caption, sizeof caption);
  std::printf("cursor %s\nforeground %s\n", (info.flags & CURSOR_SHOWING) ? "showing" : "hidden", caption);
  std::fflush(stdout);
  return 0;
}

int Close() {
  HWND show = FindWindowA(nullptr, "Tavrin_main");
  if (!show) {
    std::printf("no show window\n");
    return 4;
  }
  const BOOL ok = PostMessageA(show, WM_CLOSE, 0, 0);
  std::printf("closed %d\n", ok ? 1 : 0);
  std::fflush(stdout);
  return ok ? 0 : 3;
}

int Invalidate(int argc, char** argv) {
  if (argc < 6) return 2;
  HWND show = FindWindowA(nullptr, "Tavrin_main");
  if (!show) {
    std::printf("no show window\n");
    return 4;
  }
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), w = std::atoi(argv[4]), h = std::atoi(argv[5]);
  RECT r{x, y, x + w, y + h};
  const BOOL ok = InvalidateRect(show, &r, TRUE) && UpdateWindow(show);
  std::printf("invalidated %d\n", ok ? 1 : 0);
  std::fflush(stdout);
  return ok ? 0 : 3;
}

BOOL CALLBACK PrintMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  std::printf("monitor %ld %ld %ld %ld %s\n", static_cast<long>(r.left), static_cast<long>(r.top),
              static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top),
              (info.dwFlags & MONITORINFOF_PRIMARY) ? "primary" : "other");
  return TRUE;
}

int DisplayChange() {
  HWND show = FindWindowA(nullptr, "Tavrin_main");
  if (!show) {
    std::printf("no show window\n");
    return 4;
  }
  DWORD_PTR result = 0;
  const LPARAM size = MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  const LRESULT ok = SendMessageTimeoutA(show, WM_DISPLAYCHANGE, 32, size, SMTO_ABORTIFHUNG, 5000, &result);
  std::printf("displaychange %d\n", ok ? 1 : 0);
  std::fflush(stdout);
  return ok ? 0 : 3;
}

int Mode(int argc, char** argv) {
  if (argc < 4) return 2;
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(std::atoi(argv[2]));
  mode.dmPelsHeight = static_cast<DWORD>(std::atoi(argv[3]));
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  const LONG result = ChangeDisplaySettingsExA(nullptr, &mode, nullptr, 0, nullptr);
  std::printf("mode %lu %lu %ld\n", mode.dmPelsWidth, mode.dmPelsHeight, static_cast<long>(result));
  std::fflush(stdout);
  return result == DISP_CHANGE_SUCCESSFUL ? 0 : 3;
}

int Screen() {
  std::printf("screen %d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  std::fflush(stdout);
  return 0;
}

int Monitors() {
  std::printf("monitors %d\n", GetSystemMetrics(SM_CMONITORS));
  EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, 0);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "cursor") return Cursor();
  if (mode == "paint") return ShowWindowFor(false, argc, argv);
  if (mode == "cover") return ShowWindowFor(true, argc, argv);
  if (mode == "invalidate") return Invalidate(argc, argv);
  if (mode == "close") return Close();
  if (mode == "monitors") return Monitors();
  if (mode == "displaychange") return DisplayChange();
  if (mode == "mode") return Mode(argc, argv);
  if (mode == "screen") return Screen();
  std::fprintf(stderr, "usage: show-probe cursor | close | paint|cover X Y W H RRGGBB MS | invalidate X Y W H | monitors | displaychange | mode W H | screen\n");
  return 2;
}
