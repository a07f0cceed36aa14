// window-helper.exe: a plain top-level window for the end-to-end tests, standing in for the
// display settings' preview box (/p <hwnd>) or for a window whose caption keeps Tavrin out.
//
//   window-helper [--caption TEXT] [--pos X,Y] [--size WxH] [--report-after MS]
//                 [--destroy-after MS] [--exit-after MS] [--wait-child MS]
//
// --wait-child MS: report as soon as the window has had a child for 500 ms (or after MS with
// none); --destroy-after then counts from that report instead of from the start.
//
// Prints, one line each, flushed at once:
//   hwnd <decimal handle>                     as soon as the window is shown
//   desktop <decimal handle>                  the desktop window, right after
//   child <class>|<caption>|<x>,<y>|<w>x<h>|<visible>|<pid>   for each child, at --report-after
//   report done                                after the children
//   destroyed                                  when it has destroyed its window (--destroy-after)
// and ends at --exit-after (default 60000 ms after the start), so it never outlives a test.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND g_window = nullptr;
// Thread timers get their ids from the system.
UINT_PTR g_reportTimer = 0, g_destroyTimer = 0, g_exitTimer = 0, g_childTimer = 0;
long g_destroyAfter = -1;
long g_childWaited = 0, g_childSeen = -1, g_childLimit = 0;
constexpr long kChildPoll = 100;

BOOL CALLBACK ReportChild(HWND child, LPARAM parent) {
  if (GetParent(child) != reinterpret_cast<HWND>(parent)) return TRUE;  // direct children only
  char cls[256] = {}, caption[256] = {};
  GetClassNameA(child, cls, sizeof cls);
  GetWindowTextA(child, caption, sizeof caption);
  RECT r{};
  GetWindowRect(child, &r);
  POINT origin{r.left, r.top};
  ScreenToClient(reinterpret_cast<HWND>(parent), &origin);
  DWORD pid = 0;
  GetWindowThreadProcessId(child, &pid);
  std::printf("child %s|%s|%ld,%ld|%ldx%ld|%d|%lu\n", cls, caption, origin.x, origin.y, r.right - r.left,
              r.bottom - r.top, IsWindowVisible(child) ? 1 : 0, static_cast<unsigned long>(pid));
  return TRUE;
}

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && window == g_window) {
    g_window = nullptr;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  if (id == g_reportTimer) {
    KillTimer(nullptr, id);
    if (g_window != nullptr) EnumChildWindows(g_window, ReportChild, reinterpret_cast<LPARAM>(g_window));
    std::printf("report done\n");
    if (g_childTimer != 0 && g_destroyAfter >= 0) {
      g_destroyTimer = SetTimer(nullptr, 0, static_cast<UINT>(g_destroyAfter), OnTimer);
    }
  } else if (id == g_destroyTimer) {
    KillTimer(nullptr, id);
    if (g_window != nullptr) DestroyWindow(g_window);
    std::printf("destroyed\n");
  } else if (id == g_childTimer) {
    g_childWaited += kChildPoll;
    if (g_childSeen < 0 && g_window != nullptr && GetWindow(g_window, GW_CHILD) != nullptr) g_childSeen = g_childWaited;
    if ((g_childSeen >= 0 && g_childWaited - g_childSeen >= 500) || g_childWaited >= g_childLimit) {
      KillTimer(nullptr, id);
      g_reportTimer = SetTimer(nullptr, 0, 0, OnTimer);
    }
  } else if (id == g_exitTimer) {
    PostQuitMessage(0);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string caption = "Tavrin test parent";
  int x = 50, y = 50, width = 400, height = 300;
  long reportAfter = -1, destroyAfter = -1, exitAfter = 60000, waitChild = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--caption") caption = value;
    else if (option == "--pos") std::sscanf(value, "%d,%d", &x, &y);
    else if (option == "--size") std::sscanf(value, "%dx%d", &width, &height);
    else if (option == "--report-after") reportAfter = std::atol(value);
    else if (option == "--destroy-after") destroyAfter = std::atol(value);
    else if (option == "--exit-after") exitAfter = std::atol(value);
    else if (option == "--wait-child") waitChild = std::atol(value);
    else {
      std::fprintf(stderr, "window-helper: unknown option %s\n", option.c_str());
      return 2;
    }
  }

  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "TavrinTestParent";
  RegisterClassA(&wc);
  // Borderless, so its window rectangle is its client area.
  g_window = CreateWindowExA(0, wc.lpszClassName, caption.c_str(), WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y,
                             width, height, nullptr, nullptr, wc.hInstance, nullptr);
  if (g_window == nullptr) {
    std::fprintf(stderr, "window-helper: CreateWindow failed\n");
    return 1;
  }
  UpdateWindow(g_window);
  std::printf("hwnd %lu\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(g_window) & 0xffffffffu));
  std::printf("desktop %lu\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(GetDesktopWindow()) & 0xffffffffu));
  std::fflush(stdout);

  g_destroyAfter = destroyAfter;
  if (waitChild >= 0) {
    g_childLimit = waitChild;
    g_childTimer = SetTimer(nullptr, 0, kChildPoll, OnTimer);
  } else {
    if (reportAfter >= 0) g_reportTimer = SetTimer(nullptr, 0, static_cast<UINT>(reportAfter), OnTimer);
    if (destroyAfter >= 0) g_destroyTimer = SetTimer(nullptr, 0, static_cast<UINT>(destroyAfter), OnTimer);
  }
  g_exitTimer = SetTimer(nullptr, 0, static_cast<UINT>(exitAfter), OnTimer);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
