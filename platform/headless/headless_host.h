#pragma once
// The show's host in memory (every role of show/show_host.h): the window is a top-down 32-bit pixel array, surfaces are pixel arrays,
// the clock is scripted (sleeping advances it), and input is a script of events delivered at
// chosen pump calls. Every call the show makes is logged so tests can check counts and order.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "show/show_host.h"
#include "show/show_rest.h"

namespace tavrin {

// Thrown by HeadlessHost::EndProgram: the program would have ended here.
struct ProgramEnded {};

// Runs `run`; true when the program ended inside it (ProgramEnded), false when it returned.
template <class F>
bool EndsProgram(F&& run) {
  try {
    run();
  } catch (const ProgramEnded&) {
    return true;
  }
  return false;
}

class HeadlessHost : public ShowSurface, public ShowEventLoop, public ShowClock, public ShowTimers {
 public:
  HeadlessHost(int32_t width, int32_t height);

  // --- scripting ---
  void SetEvents(ShowEvents* events) { events_ = events; }
  // Close: the system closes the window or ends the session.
  enum class EventKind { Key, Mouse, Timer, Close };
  struct ScriptedEvent {
    long pumpIndex;  // delivered during this PumpMessages call (0-based)
    EventKind kind;
    int code;        // key code, button or timer id (nothing for Close)
  };
  void Script(ScriptedEvent e) { script_.push_back(e); }
  // Timers fire during pumps when enabled and their interval has passed on the scripted clock.
  void SetTimersFireOnClock(bool on) { timersOnClock_ = on; }
  // Make the next CreateSurface calls fail.
  void FailSurfaces(bool fail) { failSurfaces_ = fail; }
  // Hand out the surfaces' pixels through SurfacePixels (off by default: then every picture comes
  // in through TransferLines, as from a host that keeps its surfaces to itself).
  void SetDirectSurfaces(bool on) { directSurfaces_ = on; }
  // With direct surfaces: PixelsToOverwrite hands out top-down memory (as the X host does), which
  // the surface takes over, turned the right way up, at its next use.
  void SetTopDownSurfaces(bool on) { topDownSurfaces_ = on; }
  // The display's refresh, 60 Hz unless set: the show's pace must not follow it.
  void SetFrameIntervalMs(double ms) { frameIntervalMs_ = ms; }
  // The system's power and session events, heard in order: each once `atCopy` CopyToWindow calls
  // have been made, but while the host rests only as the show waits the rest out, one after the
  // other, each after `waitMs` on the scripted clock (and a pump: scripted input reaches the show
  // meanwhile). A rest the script never ends ends the program ("Rest without end" in the log).
  struct ScriptedPowerEvent {
    long atCopy;
    PowerEvent event;
    double waitMs = 0;
  };
  void ScriptPower(ScriptedPowerEvent e) { power_.push_back(e); }

  // --- what happened ---
  std::vector<uint32_t> window;  // top-down, 0x00RRGGBB as blue, green, red bytes in memory order
  std::vector<std::string> log;  // one line per seam call of interest
  std::vector<std::string> messages;  // texts of message boxes
  long pumps = 0;
  long framesCopied = 0;  // CopyToWindow calls
  long blockMoves = 0;    // CopyWithinWindow calls
  long surfacePixelCalls = 0;  // SurfacePixels calls that handed out pixels
  long overwriteCalls = 0;     // PixelsToOverwrite calls that handed out memory
  long rests = 0;              // WaitWhileResting calls that waited
  uint32_t Pixel(int32_t x, int32_t y) const { return window[static_cast<size_t>(y) * width_ + x]; }

  // With direct surfaces: the surface's own pixels, bottom-up (counted in surfacePixelCalls).
  void* SurfacePixels(SurfaceId id);
  double FrameIntervalMs() const { return frameIntervalMs_; }

  // --- ShowSurface ---
  int32_t ScreenWidth() override { return width_; }
  int32_t ScreenHeight() override { return height_; }
  SurfaceResult CreateSurface(const DibImage& image) override;
  void DeleteSurface(SurfaceId id) override;
  int32_t TransferLines(SurfaceId id, const BitmapInfoHeader& header, const void* bits, int32_t lines) override;
  // Without top-down surfaces: SurfacePixels.
  SurfaceMemory PixelsToOverwrite(SurfaceId id) override;
  void CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void CopyWithinWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX, int32_t toY) override;

  // --- ShowEventLoop ---
  void PumpMessages() override;
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  // A scripted key or button is due at the next pump.
  bool InputPending() override;
  void ShowSaverWindow() override { log.push_back("ShowSaverWindow"); }
  // The work runs here, on the calling thread: nothing to cancel.
  void RunComputation(const std::function<void(const std::atomic<bool>& cancel)>& work) override;
  void CancelComputation() override { log.push_back("CancelComputation"); }
  [[noreturn]] void EndProgram() override;

  // --- ShowClock ---
  double NowMs() override { return nowMs_; }
  void SleepUntilMs(double when) override;
  bool Resting() override;
  void WaitWhileResting() override;
  bool PowerSaving() override;
  float SecondsSinceMidnight() override { return secondsSinceMidnight_; }
  void SetSecondsSinceMidnight(float s) { secondsSinceMidnight_ = s; }

  // --- ShowTimers ---
  void SetTimerEnabled(int timerId, bool enabled) override;
  bool TimerEnabled(int timerId) override;

  void AdvanceClock(double ms) { nowMs_ += ms; }
  size_t LiveSurfaces() const { return surfaces_.size(); }

 private:
  struct Surface {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // bottom-up rows, as in a 32-bit DIB: row r is line height - 1 - r
    std::vector<uint32_t> topDown;  // handed out by PixelsToOverwrite, not yet taken over
    bool topDownPending = false;
  };
  void Deliver(const ScriptedEvent& e);
  void HearDuePower();
  // The surface, with top-down memory handed out taken over first; null when there is none.
  Surface* Find(SurfaceId id);

  int32_t width_, height_;
  ShowEvents* events_ = nullptr;
  std::deque<ScriptedEvent> script_;
  std::map<SurfaceId, Surface> surfaces_;
  SurfaceId nextId_ = 1;
  bool failSurfaces_ = false;
  bool directSurfaces_ = false;
  bool topDownSurfaces_ = false;
  double frameIntervalMs_ = 1000.0 / 60.0;
  std::deque<ScriptedPowerEvent> power_;
  RestState rest_;
  bool timersOnClock_ = false;
  double nowMs_ = 0;
  float secondsSinceMidnight_ = 43200.0f;
  std::map<int, bool> timers_;
  std::map<int, double> timerDue_;
  std::vector<uint32_t> block_;  // CopyWithinWindow's temporary, kept between calls
};

}  // namespace tavrin
