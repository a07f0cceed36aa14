/*
 * Picks the window to draw on and describes it in a DrawTarget. OpenDrawTarget either looks up an
 * existing window with DescribeExisting or creates one with MakeOwnWindow; both pass the visual
 * through LayoutOf, which refuses what the pixel conversion cannot store. InstallErrorHandlers
 * must run before this: ErrorTrap works by watching the count its protocol handler keeps, and
 * Xlib's default handler would end the program on the first bad window id.
 */
#include "platform/x11/x11_display.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace tavrin::x11 {

namespace {

// Grows by one for each protocol error and is never reset; a trap compares it with the value it
// saw at its start.
int g_errorCount = 0;

extern "C" int OnProtocolError(Display*, XErrorEvent*) {
  ++g_errorCount;
  return 0;
}

extern "C" int OnConnectionLost(Display*) {
  // The server is gone: nothing is left to draw on. Workers may still be computing, so the
  // process ends here without running destructors.
  static const char message[] = "tavrin: the X connection was lost\n";
  [[maybe_unused]] const ssize_t n = write(2, message, sizeof message - 1);
  // Returning would not keep the program alive: Xlib then calls exit() itself, which runs static
  // destructors.
  _exit(1);
}

std::string Hex(unsigned long id) {
  std::ostringstream out;
  out << "0x" << std::hex << id;
  return out.str();
}

// Bits per pixel the server uses for images of this depth (0 when it has no such format).
int BitsPerPixelOfDepth(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  // Stays 0 when no format matches or the list could not be allocated; CheckPixelLayout then
  // refuses the layout, as it takes only 24 or 32.
  int bits = 0;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  if (formats != nullptr) XFree(formats);
  return bits;
}

// The layout of a window of this visual and depth; empty `why` when the show can draw on it.
PixelLayout LayoutOf(Display* display, const Visual* visual, int depth, std::string& why) {
  PixelLayout layout;
  layout.depth = depth;
  layout.bitsPerPixel = BitsPerPixelOfDepth(display, depth);
  layout.msbFirst = ImageByteOrder(display) == MSBFirst;
  layout.redMask = static_cast<uint32_t>(visual->red_mask);
  layout.greenMask = static_cast<uint32_t>(visual->green_mask);
  layout.blueMask = static_cast<uint32_t>(visual->blue_mask);
  // Masks alone do not settle it: a DirectColor visual has them too, but its channels pass through
  // a colormap that can be changed.
  if (visual->c_class != TrueColor) {
    why = "not a TrueColor visual";
  } else {
    why = CheckPixelLayout(layout);
  }
  return layout;
}

bool DescribeExisting(Display* display, Window window, DrawTarget& target, std::string& error) {
  XWindowAttributes attributes{};
  Status ok = 0;
  {
    // The id comes from outside and may name a window that is gone, so the error it causes is
    // caught here and becomes a message.
    ErrorTrap trap(display);
    ok = XGetWindowAttributes(display, window, &attributes);
    if (trap.Failed()) ok = 0;
  }
  if (!ok) {
    error = "there is no window " + Hex(window);
    return false;
  }
  if (attributes.c_class != InputOutput) {
    error = "window " + Hex(window) + " cannot be drawn on (input only)";
    return false;
  }
  std::string why;
  // Judged by the window's own visual and depth, which may differ from the screen's default.
  target.layout = LayoutOf(display, attributes.visual, attributes.depth, why);
  if (!why.empty()) {
    error = "window " + Hex(window) + " has " + why + "; the show needs a 24- or 32-bit TrueColor visual";
    return false;
  }
  target.display = display;
  target.window = window;
  target.visual = attributes.visual;
  target.depth = attributes.depth;
  target.width = attributes.width;
  target.height = attributes.height;
  // Pictures, size changes and the window's end; the window's owner keeps its input.
  XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  return true;
}

bool MakeOwnWindow(Display* display, DrawTarget& target, std::string& error) {
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  int depth = DefaultDepth(display, screen);
  Colormap colormap = DefaultColormap(display, screen);
  std::string why;
  PixelLayout layout = LayoutOf(display, visual, depth, why);
  if (!why.empty()) {
    // Not the default visual, then: any TrueColor visual of depth 24 or 32 will do.
    XVisualInfo info{};
    // Depth 24 is tried first, so a visual with spare alpha bits is taken only when no depth-24
    // one serves.
    for (int d : {24, 32}) {
      if (!XMatchVisualInfo(display, screen, d, TrueColor, &info)) continue;
      std::string whyNot;
      const PixelLayout l = LayoutOf(display, info.visual, d, whyNot);
      if (!whyNot.empty()) continue;
      visual = info.visual;
      depth = d;
      layout = l;
      why.clear();
      // A window's colormap must belong to the window's visual, or XCreateWindow fails with
      // BadMatch; the default colormap fits only the default visual.
      colormap = XCreateColormap(display, RootWindow(display, screen), visual, AllocNone);
      break;
    }
  }
  if (!why.empty()) {
    error = "the display offers no 24- or 32-bit TrueColor visual";
    return false;
  }
  XSetWindowAttributes attributes{};
  attributes.background_pixel = WindowPixelValue(layout, 0);  // black (and opaque)
  // Set even though the border is 0 wide: the default copies the parent's border, which is a
  // BadMatch when the depths differ.
  attributes.border_pixel = 0;
  attributes.colormap = colormap;
  attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask;
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, kOwnWindowWidth, kOwnWindowHeight, 0, depth,
                    InputOutput, visual, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
  if (window == 0) {
    error = "cannot make a window";
    return false;
  }
  XStoreName(display, window, kWindowTitle);
  XClassHint* hint = XAllocClassHint();
  if (hint != nullptr) {
    // The hint's fields are plain char*, but XSetClassHint only reads them, so the constants stay
    // untouched.
    hint->res_name = const_cast<char*>(kProgramName);
    hint->res_class = const_cast<char*>(kWindowTitle);
    XSetClassHint(display, window, hint);
    XFree(hint);
  }
  // With this protocol set, the window manager's close box sends a client message instead of
  // cutting the connection.
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);

  target.display = display;
  target.window = window;
  target.visual = visual;
  target.depth = depth;
  target.layout = layout;
  // The size asked for; if the window manager chooses another, StructureNotifyMask above brings
  // the news as an event.
  target.width = kOwnWindowWidth;
  target.height = kOwnWindowHeight;
  target.ownWindow = true;
  target.deleteWindow = deleteWindow;
  return true;
}

}  // namespace

void InstallErrorHandlers() {
  XSetErrorHandler(&OnProtocolError);
  XSetIOErrorHandler(&OnConnectionLost);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), savedCount_(g_errorCount) {}
ErrorTrap::~ErrorTrap() = default;

bool ErrorTrap::Failed() {
  // Xlib buffers requests and errors come back later, so the count is final only after this round
  // trip. False keeps the events already queued.
  XSync(display_, False);
  return g_errorCount != savedCount_;
}

DrawTarget OpenDrawTarget(Display* display, const HackOptions& options, const char* screenSaverWindow,
                          std::string& error) {
  DrawTarget target;
  switch (options.target) {
    case Target::Root: {
      Window window = DefaultRootWindow(display);
      if (screenSaverWindow != nullptr && screenSaverWindow[0] != '\0') {
        // strtoul reports an overflow only through errno and leaves it alone on success, so an old
        // value must be cleared first.
        errno = 0;
        char* end = nullptr;
        // Base 0 takes the id in hexadecimal or decimal: "0x1c00007" and "29360135" name the same
        // window.
        const unsigned long id = std::strtoul(screenSaverWindow, &end, 0);
        // The whole text must be one number: "12ab" stops at 'a' and is refused, as are text
        // without digits and the id 0, which is X's None.
        if (errno == 0 && end != screenSaverWindow && *end == '\0' && id != 0) {
          window = id;
        } else {
          std::fprintf(stderr, "%s: XSCREENSAVER_WINDOW=\"%s\" names no window; drawing on the root window\n",
                       kProgramName, screenSaverWindow);
        }
      }
      // DescribeExisting may have filled in the layout before it failed; the blank target clears
      // that and leaves window 0, the caller's sign of failure.
      if (!DescribeExisting(display, window, target, error)) target = DrawTarget{};
      break;
    }
    case Target::WindowId:
      if (!DescribeExisting(display, options.windowId, target, error)) target = DrawTarget{};
      break;
    case Target::Window:
      if (!MakeOwnWindow(display, target, error)) target = DrawTarget{};
      break;
  }
  return target;
}

}  // namespace tavrin::x11
