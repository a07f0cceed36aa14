// x11-host-check: the X host against the in-memory one, on a real X server ($DISPLAY).
//
//   x11-host-check root|24|32 [noshm] [STEPS]
//
// Draws into the root window, or into a window of its own on a TrueColor visual of 24 or 32 bits,
// through X11ShowHost, and makes every call on a HeadlessHost of the same size too: surfaces of
// the window's size and of others, whole and partial transfers, copies onto the window inside and
// across its edges, runs of whole frames as colour cycling draws them (transferred, or written
// straight into the memory PixelsToOverwrite hands out where the window's layout allows), block moves, deletions,
// parts of the window cleared by the server (an Expose each) and, on a window of its own, new
// window sizes. After every step the window's pixels, read back from the server, must be the
// headless window's. Prints one line per finished check; exit status 0 when all agree, 1 at the
// first difference (with where), 2 for bad arguments, 3 when X cannot be used. The last line says
// how many cycling frames went straight into the host's memory ("direct frames N").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "image/dib_image.h"
#include "platform/headless/headless_host.h"
#include "platform/x11/stop_signals.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_show_host.h"
#include "platform/x11/xlib.h"
#include "tests/support/pixel_readback.h"

using namespace tavrin;
using namespace tavrin::x11;

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

// A window of its own on a visual of this depth, mapped, described as the hack describes one.
DrawTarget OwnWindow(Display* d, int depth) {
  const int screen = DefaultScreen(d);
  XVisualInfo info{};
  if (!XMatchVisualInfo(d, screen, depth, TrueColor, &info)) return {};
  XSetWindowAttributes a{};
  a.colormap = XCreateColormap(d, RootWindow(d, screen), info.visual, AllocNone);
  a.border_pixel = 0;
  a.background_pixel = 0;
  a.event_mask = StructureNotifyMask;
  const Window w = XCreateWindow(d, RootWindow(d, screen), 0, 0, kWidth, kHeight, 0, depth, InputOutput, info.visual,
                                 CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &a);
  XMapWindow(d, w);
  for (;;) {
    XEvent e;
    XWindowEvent(d, w, StructureNotifyMask, &e);
    if (e.type == MapNotify) break;
  }
  HackOptions options;
  options.target = Target::WindowId;
  options.windowId = w;
  std::string error;
  return OpenDrawTarget(d, options, nullptr, error);
}

// The X host with no pause between sends, so that everything drawn reaches the server at the
// next pump without waiting for the display's beat.
class CheckedHost : public X11ShowHost {
 public:
  using X11ShowHost::X11ShowHost;
  double FrameIntervalMs() override { return 0; }
};

struct Checker {
  Display* display;
  DrawTarget target;
  CheckedHost& host;
  std::unique_ptr<HeadlessHost> ref;
  bool resizable;
  int32_t width = kWidth, height = kHeight;
  std::mt19937 random{20240611};
  std::map<SurfaceId, SurfaceId> ids{};  // X host's id -> headless id
  std::map<SurfaceId, std::pair<int32_t, int32_t>> sizes{};
  long directFrames = 0;

  int32_t Any(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); }

  DibImage RandomImage(int32_t w, int32_t h) {
    DibImage image = MakeDibImage(w, h, true);
    for (uint8_t& b : image.Bits) b = static_cast<uint8_t>(random());
    return image;
  }

  // Everything sent, every repaint done: the server's events are in, and a pump handles them
  // (the host looks at the connection at most once a millisecond) and sends what is left.
  void Settle() {
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::microseconds(1100));
    host.PumpMessages();
  }

  // The window as the server has it, against the headless window.
  bool Agree(const std::string& step) {
    Settle();
    XImage* image = XGetImage(display, target.window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
      std::printf("%s: cannot read the window back\n", step.c_str());
      return false;
    }
    PixelLayout layout = target.layout;
    layout.bitsPerPixel = image->bits_per_pixel;
    layout.msbFirst = image->byte_order == MSBFirst;
    bool same = true;
    for (int32_t y = 0; y < height && same; ++y)
      for (int32_t x = 0; x < width && same; ++x) {
        const uint8_t* at = reinterpret_cast<const uint8_t*>(image->data) + static_cast<size_t>(y) * image->bytes_per_line +
                            static_cast<size_t>(x) * (image->bits_per_pixel / 8);
        const uint32_t got = ShowPixelValue(layout, at);
        const uint32_t want = ref->Pixel(x, y);
        if (got != want) {
          std::printf("%s: pixel (%d, %d) is %06x on the window, %06x in memory\n", step.c_str(), x, y, got, want);
          same = false;
        }
      }
    XDestroyImage(image);
    return same;
  }

  // As colour cycling draws: whole frames through one surface of the window's size, then (mostly)
  // the surface goes, and the melt or an Expose reads what the window shows.
  bool CyclingRun(const std::string& name) {
    const DibImage first = RandomImage(width, height);
    const SurfaceResult a = host.CreateSurface(first), b = ref->CreateSurface(first);
    if (a.id == 0) return false;
    for (int frame = Any(1, 4); frame > 0; --frame) {
      const DibImage next = RandomImage(width, height);
      const SurfaceMemory memory = Any(0, 2) != 0 ? host.PixelsToOverwrite(a.id) : SurfaceMemory{};
      if (memory.pixels != nullptr) {
        // Straight into the host's memory, rows in the order it says, as colour cycling writes a
        // frame: the show's values, the highest byte 0.
        auto* out = static_cast<uint32_t*>(memory.pixels);
        for (int32_t r = 0; r < height; ++r) {  // r: bottom-up row of `next`
          const int32_t row = memory.topDown ? height - 1 - r : r;
          for (int32_t x = 0; x < width; ++x) {
            uint32_t v = 0;
            std::memcpy(&v, &next.Bits[(static_cast<size_t>(r) * width + x) * 4], 4);
            out[static_cast<size_t>(row) * width + x] = v & 0x00FFFFFFu;
          }
        }
        ++directFrames;
      } else {
        host.TransferLines(a.id, next.InfoHeader, next.Bits.data(), height);
      }
      ref->TransferLines(b.id, next.InfoHeader, next.Bits.data(), height);
      // Between the new frame's transfer and its copy the window still shows the last one.
      if (Any(0, 2) == 0) {
        XClearArea(display, target.window, Any(0, width - 1), Any(0, height - 1), static_cast<unsigned>(Any(1, width)),
                   static_cast<unsigned>(Any(1, height)), True);
        if (!Agree(name + " (expose between frames)")) return false;
      }
      host.CopyToWindow(a.id, 0, 0, width, height);
      ref->CopyToWindow(b.id, 0, 0, width, height);
      if (!Agree(name + " (cycling frame)")) return false;
    }
    if (Any(0, 3) == 0) {  // left for the other steps
      ids[a.id] = b.id;
      sizes[a.id] = {width, height};
      return true;
    }
    host.DeleteSurface(a.id);
    ref->DeleteSurface(b.id);
    return Agree(name + " (cycling done)");
  }

  // A new size for the window, heard of while the surfaces live (the last cycling frame may still
  // be held by its surface): what was drawn stays where it fits, the rest black, as the host keeps
  // its picture until the show's next scene. Then the surfaces go, and the in-memory host that
  // stands for the window is made anew.
  bool Resize(const std::string& name) {
    const int32_t w = Any(60, 200), h = Any(40, 150);
    XResizeWindow(display, target.window, static_cast<unsigned>(w), static_cast<unsigned>(h));
    Settle();
    for (const auto& [id, refId] : ids) {
      host.DeleteSurface(id);
      ref->DeleteSurface(refId);
    }
    ids.clear();
    sizes.clear();
    auto next = std::make_unique<HeadlessHost>(w, h);
    for (int32_t y = 0; y < std::min(h, height); ++y)
      for (int32_t x = 0; x < std::min(w, width); ++x)
        next->window[static_cast<size_t>(y) * w + x] = ref->Pixel(x, y);
    ref = std::move(next);
    width = w;
    height = h;
    if (host.ScreenWidth() != w || host.ScreenHeight() != h) {
      std::printf("%s: the host has %dx%d after a resize to %dx%d\n", name.c_str(), host.ScreenWidth(),
                  host.ScreenHeight(), w, h);
      return false;
    }
    return Agree(name + " (resize to " + std::to_string(w) + "x" + std::to_string(h) + ")");
  }

  bool Step(int n) {
    const std::string name = "step " + std::to_string(n);
    const int kind = Any(0, resizable ? 11 : 10);
    if (kind == 10) return CyclingRun(name);
    if (kind == 11) return Resize(name);
    if (kind <= 1 || sizes.empty()) {  // a surface: half of them the window's size
      const bool whole = Any(0, 1) == 0;
      const int32_t w = whole ? width : Any(1, width + 20), h = whole ? height : Any(1, height + 20);
      const DibImage image = RandomImage(w, h);
      const SurfaceResult a = host.CreateSurface(image), b = ref->CreateSurface(image);
      if (a.id == 0 || a.transferred != b.transferred) {
        std::printf("%s: surface %dx%d not made as in memory\n", name.c_str(), w, h);
        return false;
      }
      ids[a.id] = b.id;
      sizes[a.id] = {w, h};
      return Agree(name + " (new surface)");
    }
    auto it = sizes.begin();
    std::advance(it, Any(0, static_cast<int32_t>(sizes.size()) - 1));
    const SurfaceId id = it->first;
    const auto [sw, sh] = it->second;
    if (kind <= 3) {  // new lines: all of them, or the bottom-up first few
      const DibImage image = RandomImage(sw, sh);
      const int32_t lines = Any(0, 1) == 0 ? sh : Any(1, sh + 3);
      const int32_t a = host.TransferLines(id, image.InfoHeader, image.Bits.data(), lines);
      const int32_t b = ref->TransferLines(ids[id], image.InfoHeader, image.Bits.data(), lines);
      if (a != b) {
        std::printf("%s: %d lines transferred, %d in memory\n", name.c_str(), a, b);
        return false;
      }
      return Agree(name + " (transfer)");
    }
    if (kind <= 6) {  // onto the window: the whole window, or anywhere across its edges
      int32_t x = 0, y = 0, w = width, h = height;
      if (Any(0, 2) != 0) {
        x = Any(-40, width + 10), y = Any(-40, height + 10), w = Any(0, sw + 10), h = Any(0, sh + 10);
      }
      host.CopyToWindow(id, x, y, w, h);
      ref->CopyToWindow(ids[id], x, y, w, h);
      return Agree(name + " (copy " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                   std::to_string(h) + ")");
    }
    if (kind == 7) {
      host.DeleteSurface(id);
      ref->DeleteSurface(ids[id]);
      ids.erase(id);
      sizes.erase(id);
      return Agree(name + " (delete)");
    }
    if (kind == 8) {  // block moves, a few at a time as the melt makes them
      for (int i = Any(1, 20); i > 0; --i) {
        const int32_t x = Any(-20, width), y = Any(-20, height), w = Any(0, 100), h = Any(0, 60);
        const int32_t tx = Any(0, 3) == 0 ? Any(-30, width) : x + Any(-1, 1);
        const int32_t ty = Any(0, 3) == 0 ? Any(-30, height) : y + Any(-1, 1);
        host.CopyWithinWindow(x, y, w, h, tx, ty);
        ref->CopyWithinWindow(x, y, w, h, tx, ty);
      }
      return Agree(name + " (block moves)");
    }
    // Part of the window cleared by the server: only the host's repaint brings it back.
    XClearArea(display, target.window, Any(0, width - 1), Any(0, height - 1), static_cast<unsigned>(Any(1, width)),
               static_cast<unsigned>(Any(1, height)), True);
    return Agree(name + " (expose)");
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string where = argv[1];
  bool shm = true;
  int steps = 300;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "noshm") == 0) shm = false;
    else steps = std::atoi(argv[i]);
  }
  InstallStopSignals();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 3;
  InstallErrorHandlers();
  DrawTarget target;
  if (where == "root") {
    HackOptions options;
    options.target = Target::Root;
    std::string error;
    target = OpenDrawTarget(display, options, nullptr, error);
  } else if (where == "24" || where == "32") {
    target = OwnWindow(display, std::atoi(where.c_str()));
  } else {
    return 2;
  }
  if (target.window == 0 || target.width != kWidth || target.height != kHeight) {
    std::printf("no %dx%d window to draw on (the root window must have that size)\n", kWidth, kHeight);
    return 3;
  }
  CheckedHost host(target, shm);
  host.ShowSaverWindow();
  Checker check{display, target, host, std::make_unique<HeadlessHost>(kWidth, kHeight), where != "root"};
  if (!check.Agree("start")) return 1;
  for (int n = 1; n <= steps; ++n)
    if (!check.Step(n)) return 1;
  std::printf("%s, depth %d, %s: the window agreed with memory after each of %d steps\n", where.c_str(), target.depth,
              host.UsesSharedMemory() ? "MIT-SHM" : "XPutImage", steps);
  std::printf("direct frames %ld\n", check.directFrames);
  return 0;
}
