#pragma once
// Rest and pace. When nobody can see the show (the display is off, or the session is
// disconnected from every screen) it draws nothing and waits without using the processor, then
// goes on where it was. A locked session is still seen: with a password on the saver the system
// locks the console a few seconds into the show, while the show stays on the screen in front of
// the lock. Colour cycling advances at kCycleFramesPerSecond of the show's clock whatever the
// display's refresh, and at half that rate while the system saves power (battery saver).
//
// The hosts hear of the display, the session and the power from the system and keep what they
// heard in a RestState; the scripted host plays the same events from a test's script. The show
// asks the host's clock (ShowClock::Resting, WaitWhileResting, PowerSaving) at the points where it may
// stop: before each cycling frame, between bands and between the melt's passes.
#include <cstdint>

#include "show/show_host.h"

namespace tavrin {

// One thing the system said about the display, the session or the power.
struct PowerEvent {
  enum class Kind { DisplayState, SessionChange, PowerSaving };
  Kind kind;
  uint32_t value;  // a display state, a session change code, or 0 / 1 for power saving off / on
};

// The console display's states, and the session changes that matter here, as the system numbers
// them. Dimmed is still showing: the show goes on. Lock and unlock are listed to be told apart
// from the rest: they change nothing.
enum DisplayState : uint32_t { kDisplayOff = 0, kDisplayOn = 1, kDisplayDimmed = 2 };
enum SessionChange : uint32_t {
  kConsoleConnect = 1, kConsoleDisconnect = 2, kRemoteConnect = 3, kRemoteDisconnect = 4,
  kSessionLock = 7, kSessionUnlock = 8,
};

// What the host has heard so far. Anything not heard of counts as "on, connected, no power
// saving"; a lock, an unlock, and an event of a kind or value not listed above change nothing.
class RestState {
 public:
  void Apply(const PowerEvent& event);
  bool Resting() const { return displayOff_ || disconnected_; }
  bool PowerSaving() const { return powerSaving_; }

 private:
  bool displayOff_ = false;
  bool disconnected_ = false;
  bool powerSaving_ = false;
};

// Colour cycling's rate on the show's clock; a host may ask for another (the live preview's).
inline constexpr double kCycleFramesPerSecond = 60.0;

// The milliseconds from one cycling frame to the next at `framesPerSecond` (60 when it is not a
// positive number), twice that while the system saves power.
double CycleFrameIntervalMs(double framesPerSecond, bool powerSaving);

// The moments cycling frames go out. The first is due at once; each next one a frame interval
// after the one before, or at once when that moment has passed already (a late frame or a rest:
// no burst of frames to catch up).
class CycleFramePacer {
 public:
  explicit CycleFramePacer(double nowMs) : dueMs_(nowMs) {}
  double DueMs() const { return dueMs_; }
  void FramePresented(double nowMs, double intervalMs);

 private:
  double dueMs_;
};

// When the host rests, waits until it no longer does (input may end the program meanwhile) and
// returns the milliseconds the rest took on the host's clock; 0 at once when it does not rest.
double WaitOutRest(ShowClock& clock);

}  // namespace tavrin
