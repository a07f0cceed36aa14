#pragma once
// The show as the Linux hack runs it: the same scene loop, scenes, bands, cycling and melt as on
// Windows (SaverShow, which also starts a new scene at a new window size), plus what the hack adds:
// an idle loop over X events and pictures held for the tests. No X here: the X host implements
// HackHost, and tests drive the show headless.
#include <cstdint>
#include <string>
#include <utility>

#include "show/show_loop.h"

namespace tavrin::x11 {

// What the hack's show needs of its host: every role of the seam, and two calls of its own.
class HackHost : public ShowSurface, public ShowEventLoop, public ShowClock, public ShowTimers {
 public:
  // Blocks until something happens (an event, a stop signal), then handles what is pending as
  // PumpMessages does. The show's idle loop.
  virtual void WaitAndPump() = 0;
  // The running computation's result is no longer wanted: it is told to end soon, without waiting
  // for it. Nothing happens when nothing computes.
  virtual void AbandonComputation() = 0;
};

class HackShow : public SaverShow {
 public:
  // `holdPictures`: every finished picture stays as it is (no cycling, no melt) until the window
  // changes size or the program ends; tests compare it with tavrin-render's picture that way.
  HackShow(HackHost& host, SystemCalls& sys, Settings& settings, RenderParams& params, bool holdPictures);

  // The window now has this size (the host calls it from a pump): SaverShow::OnScreenResized.
  void OnResize(int32_t width, int32_t height) { OnScreenResized(width, height); }

  // Run(), then, when the selection mode draws no scene, handling events until the program ends.
  [[noreturn]] void RunForever();

  // Each dive scene's lines (start, depth once a second, end) are added to the file at `path`,
  // as the Windows show writes them; a file that cannot be opened is left out silently.
  void LogDivesTo(std::string path) { diveLogPath_ = std::move(path); }

 protected:
  void CycleColoursStep() override;
  void MeltTransitionStep() override;
  void AbandonComputation() override { hackHost_.AbandonComputation(); }
  void DiveLog(const char* event, const std::string& figures) override;

 private:
  HackHost& hackHost_;
  bool holdPictures_;
  std::string diveLogPath_;
};

}  // namespace tavrin::x11
