/*
 * Power and session events become flags that decide resting and pace, while cycling frames are
 * spaced by a running due time and rests are measured on the host's clock.
 */
#include "show/show_rest.h"

#include <algorithm>
#include <cmath>

namespace tavrin {

// Display and session keep separate flags, so a reconnect doesn't end the rest while the display
// is still off.
void RestState::Apply(const PowerEvent& event) {
  switch (event.kind) {
    case PowerEvent::Kind::DisplayState:
      if (event.value == kDisplayOff) displayOff_ = true;
      if (event.value == kDisplayOn || event.value == kDisplayDimmed) displayOff_ = false;
      break;
    case PowerEvent::Kind::SessionChange:
      switch (event.value) {
        case kConsoleDisconnect:
        case kRemoteDisconnect: disconnected_ = true; break;
        case kConsoleConnect:
        case kRemoteConnect: disconnected_ = false; break;
        default: break;
      }
      break;
    case PowerEvent::Kind::PowerSaving:
      powerSaving_ = event.value != 0;
      break;
  }
}

double CycleFrameIntervalMs(double framesPerSecond, bool powerSaving) {
  const double rate = std::isfinite(framesPerSecond) && framesPerSecond > 0 ? framesPerSecond : kCycleFramesPerSecond;
  return (powerSaving ? 2000.0 : 1000.0) / rate;
}

void CycleFramePacer::FramePresented(double nowMs, double intervalMs) {
  const double next = dueMs_ + (std::isfinite(intervalMs) && intervalMs > 0 ? intervalMs : 0.0);
  // With 100 due and an interval of 20, a frame shown at 105 makes 120 next, so small delays don't
  // add up; one shown at 150 makes it 150.
  dueMs_ = std::isfinite(nowMs) ? std::max(next, nowMs) : next;
}

double WaitOutRest(ShowClock& clock) {
  if (!clock.Resting()) return 0;
  const double from = clock.NowMs();
  clock.WaitWhileResting();
  const double rested = clock.NowMs() - from;
  // A clock that stepped backwards or gave a non-finite reading counts as no rest.
  return std::isfinite(rested) && rested > 0 ? rested : 0;
}

}  // namespace tavrin
