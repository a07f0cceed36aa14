#pragma once
// The seam between the show and a screen: everything the show does to a window goes through the
// four interfaces below, each a role (the picture, the window's message loop, the clock, the
// timers). platform/win32 implements them with GDI and USER, platform/x11 with Xlib, and
// platform/headless with memory, scripted input and a scripted clock, for tests and the tools.
//
// Extending the seam: add the call to the role it belongs to, with a default body only where
// nearly every host would write the same.
#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/dib_image.h"

namespace tavrin {

enum class MessageIcon { None, Exclamation };

// Timer ids of the show window.
inline constexpr int kTimerMp3Watch = 1;  // 1000 ms
inline constexpr int kTimerCdWatch = 2;   // 200 ms

// What the show window reacts to; the host calls these from PumpMessages (or from a message box).
class ShowEvents {
 public:
  virtual ~ShowEvents() = default;
  virtual void OnKeyDown(int keyCode) = 0;
  virtual void OnMouseDown(int button) = 0;
  virtual void OnTimer(int timerId) = 0;
  // The window is closed by the system or the session ends: the show ends as after a stop.
  virtual void OnClose() {}
};

using SurfaceId = uint32_t;  // 0: no surface

// Memory for a whole new picture of a surface (ShowSurface::PixelsToOverwrite).
struct SurfaceMemory {
  void* pixels = nullptr;  // null: the host has none to hand out
  bool topDown = false;    // rows top-down (else bottom-up, as in a DIB)
};

struct SurfaceResult {
  SurfaceId id = 0;          // 0 when the surface could not be made
  bool transferred = false;  // the first transfer of the image's lines moved at least one line
};

// Colour cycling handed to the host: what every frame of one run is made of. Frame k shows pixel i
// as Table[Offsets[i] + shift(k)]; Offsets are in the row order of a bottom-up DIB (value
// Width * r + x is screen pixel (x, Height - 1 - r)), 0 <= Offsets[i] <= MaxOffset, and every shift
// keeps the index inside Table. The pointers are good only during StartCycling.
struct CycleRun {
  int32_t Width = 0;
  int32_t Height = 0;
  const std::vector<int32_t>* Offsets = nullptr;
  const std::vector<uint32_t>* Table = nullptr;  // blue in the lowest byte, then green, then red
  int32_t MaxOffset = 0;
  int32_t FrameCount = 0;
};

// A host's own way to show cycling frames (a graphics card, say), for one run.
class CyclePresenter {
 public:
  virtual ~CyclePresenter() = default;
  // Whether the presenter shows frame `frame` (0 first, asked once per frame, in order, before
  // it is drawn); false: the show draws it through the surfaces as without a presenter.
  virtual bool TakesFrame(int32_t frame) = 0;
  // Puts the frame of `shift` on the window: one present, no more. False when it could not: the
  // show draws this frame and the rest of the run itself. When the presenter goes, the show
  // has already copied the last frame onto the window through its surface.
  virtual bool Present(int32_t shift) = 0;
};

// A host class usually implements all four roles. Every drawing step of the show takes the three
// it uses (ShowSeam, below); only the scene loop (SaverShow) takes the timers too.

// The picture: the screen and the show window's client area, off-screen surfaces of finished
// pixels, block copies onto and within the window, and a host's own way of showing cycling frames.
class ShowSurface {
 public:
  virtual ~ShowSurface() = default;

  // The primary screen in real pixels, and the show window's client area.
  virtual int32_t ScreenWidth() = 0;
  virtual int32_t ScreenHeight() = 0;
  virtual int32_t ClientWidth() { return ScreenWidth(); }
  virtual int32_t ClientHeight() { return ScreenHeight(); }

  // Off-screen surfaces. CreateSurface makes one of the image's size and transfers all of the
  // image's lines into it.
  virtual SurfaceResult CreateSurface(const DibImage& image) = 0;
  virtual void DeleteSurface(SurfaceId id) = 0;
  // Transfers `lines` lines of 32-bit bottom-up pixels, described by `header`, into the surface
  // from its line 0 on. Returns the number of lines transferred (0 on failure).
  virtual int32_t TransferLines(SurfaceId id, const BitmapInfoHeader& header, const void* bits, int32_t lines) = 0;
  // Memory for a whole new picture of the surface, which the caller writes in full before the
  // next call that draws from it (a cycling frame). What the memory holds beforehand is
  // unspecified, so a host that keeps the window's picture in memory of its own may hand out
  // memory the window no longer needs; whatever the host was still doing with the surface is
  // finished first. Rows of 32-bit pixels, blue in the lowest byte, Width pixels apart, in the row
  // order it says. A host that hands out memory for a surface once does so, in the same row order,
  // until the surface is deleted. Null pixels when the host keeps its surfaces out of reach; then
  // TransferLines is the way in.
  virtual SurfaceMemory PixelsToOverwrite(SurfaceId id) = 0;
  // Block copy from the surface's (0, 0) onto the window at (x, y). Surface 0 draws nothing.
  virtual void CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // Block copy within the window, clipped at its edges.
  virtual void CopyWithinWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX, int32_t toY) = 0;

  // A presenter for the cycling run described by `run`, or null: the show draws every frame
  // through its surfaces (CopyToWindow), as the headless and X11 hosts always do.
  virtual std::unique_ptr<CyclePresenter> StartCycling(const CycleRun& /*run*/) { return nullptr; }
};

// The show window's message loop: input and the window's other messages reach the show (ShowEvents)
// only from inside these calls, and a handler may end the program from inside any of them.
class ShowEventLoop {
 public:
  virtual ~ShowEventLoop() = default;

  // Handles every pending window message: input and timer handlers run from inside this call.
  virtual void PumpMessages() = 0;
  // True when a key or mouse-button message waits for the window. Lets a loop that handles
  // messages only now and then (colour cycling) answer input at once; it changes nothing else.
  virtual bool InputPending() = 0;
  // Modal message box with an OK button and the program's title as caption.
  virtual void ShowMessage(const std::string& text, MessageIcon icon) = 0;
  // Shows the (sized, backdrop-filled) show window in its normal state, not modally: the load
  // handler's step between starting the music and the first scene.
  virtual void ShowSaverWindow() = 0;

  // Runs a heavy computation. A host with a message loop keeps handling messages meanwhile (the
  // Windows and X11 hosts run `work` on a worker thread: WorkerComputation; the headless host on
  // the calling thread); `cancel` turns true when the program is ending, and `work` must return
  // soon after. An error of `work` reaches the caller.
  virtual void RunComputation(const std::function<void(const std::atomic<bool>& cancel)>& work) = 0;
  // Stops a running RunComputation and waits until its workers have ended, so that what they
  // write can be freed. ShutdownShow calls it first, before it frees the grid (a key handled while
  // a band is computing reaches ShutdownShow from inside RunComputation). No-op when nothing runs.
  virtual void CancelComputation() = 0;

  // Ends the program at once: no further handler runs. Never returns.
  [[noreturn]] virtual void EndProgram() = 0;
};

// Time, pace and rest (show/show_rest.h).
class ShowClock {
 public:
  virtual ~ShowClock() = default;

  // A steady clock in milliseconds and a sleep until a moment on it (the thread sleeps, it does
  // not spin).
  virtual double NowMs() = 0;
  virtual void SleepUntilMs(double when) = 0;
  // Seconds since midnight, for seeding the random source.
  virtual float SecondsSinceMidnight() = 0;
  // Colour cycling's frames per second on the clock, whatever the display's refresh
  // (show/show_rest.h: kCycleFramesPerSecond).
  virtual double CycleFramesPerSecond() { return 60.0; }
  // Resting: nobody can see the show now (the display is off, the session
  // disconnected). WaitWhileResting blocks until that ends without using the processor, handling
  // messages meanwhile (input may end the program from inside); at once when not resting.
  // PowerSaving: the system saves power (battery saver); cycling runs at half its rate. A host
  // that hears nothing of the system never rests and never saves power.
  virtual bool Resting() { return false; }
  virtual void WaitWhileResting() {}
  virtual bool PowerSaving() { return false; }
};

// The show window's two timers (kTimerMp3Watch, kTimerCdWatch), for the music's watches; their
// ticks reach ShowEvents::OnTimer from a pump.
class ShowTimers {
 public:
  virtual ~ShowTimers() = default;
  virtual void SetTimerEnabled(int timerId, bool enabled) = 0;
  virtual bool TimerEnabled(int timerId) = 0;
};

// What every drawing step (the band renderer, colour cycling, the melt) works through. Made from
// a host that implements the three roles, or from three parts.
struct ShowSeam {
  ShowSurface& surface;
  ShowEventLoop& loop;
  ShowClock& clock;

  ShowSeam(ShowSurface& s, ShowEventLoop& l, ShowClock& c) : surface(s), loop(l), clock(c) {}
  template <class Host>
    requires std::derived_from<Host, ShowSurface> && std::derived_from<Host, ShowEventLoop> &&
             std::derived_from<Host, ShowClock>
  ShowSeam(Host& host) : surface(host), loop(host), clock(host) {}  // NOLINT: a host is a seam
};

}  // namespace tavrin
