// x11-window-helper: windows for the hack's end-to-end tests, on $DISPLAY.
//
//   x11-window-helper make WxH DEPTH   a mapped top-level window of that size on a TrueColor visual
//                                      of DEPTH (24 or 32) bits, black; prints "window 0x..." and
//                                      keeps it until killed
//   x11-window-helper cover X Y W H MS an override-redirect magenta window over that part of the
//                                      screen for MS milliseconds (prints "covered" once it is
//                                      there), then gone again
//   x11-window-helper resize ID W H    gives window ID a new size
//   x11-window-helper close ID         asks window ID to close (WM_DELETE_WINDOW), as a window
//                                      manager's close box does
// Exit status 0 done, 1 failed (a line on stderr), 2 bad arguments.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "x11-window-helper: %s\n", what);
  return 1;
}

Window ParseId(const char* text) { return static_cast<Window>(std::strtoul(text, nullptr, 0)); }

int Make(Display* d, const char* size, int depth) {
  unsigned w = 0, h = 0;
  if (std::sscanf(size, "%ux%u", &w, &h) != 2 || w == 0 || h == 0) return 2;
  const int screen = DefaultScreen(d);
  XVisualInfo info{};
  if (!XMatchVisualInfo(d, screen, depth, TrueColor, &info)) return Fail("no TrueColor visual of that depth");
  XSetWindowAttributes a{};
  a.colormap = XCreateColormap(d, RootWindow(d, screen), info.visual, AllocNone);
  a.background_pixel = depth == 32 ? 0xFF000000u : 0u;
  a.border_pixel = 0;
  const Window window = XCreateWindow(d, RootWindow(d, screen), 10, 10, w, h, 0, depth, InputOutput, info.visual,
                                      CWColormap | CWBackPixel | CWBorderPixel, &a);
  XStoreName(d, window, "x11-window-helper");
  XSelectInput(d, window, StructureNotifyMask);
  XMapWindow(d, window);
  for (;;) {  // until it is on the screen
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapNotify) break;
  }
  std::printf("window 0x%lx\n", window);
  std::fflush(stdout);
  for (;;) pause();
}

int Cover(Display* d, int x, int y, int w, int h, int ms) {
  const int screen = DefaultScreen(d);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = 0xFF00FFu;
  const Window window = XCreateWindow(d, RootWindow(d, screen), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(d, window);
  XSync(d, False);
  std::printf("covered\n");
  std::fflush(stdout);
  usleep(static_cast<useconds_t>(ms) * 1000u);
  XDestroyWindow(d, window);
  XSync(d, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return Fail("cannot open the display");
  const std::string command = argv[1];
  if (command == "make" && argc == 4) return Make(d, argv[2], std::atoi(argv[3]));
  if (command == "cover" && argc == 7)
    return Cover(d, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
  if (command == "resize" && argc == 5) {
    XResizeWindow(d, ParseId(argv[2]), static_cast<unsigned>(std::atoi(argv[3])), static_cast<unsigned>(std::atoi(argv[4])));
    XSync(d, False);
    return 0;
  }
  if (command == "close" && argc == 3) {
    const Window window = ParseId(argv[2]);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XSync(d, False);
    return 0;
  }
  return 2;
}
