#pragma once
// The show as the Linux hack runs it: the same scene loop, scenes, bands, cycling and melt as on
// Windows (SaverShow), plus what a window on X asks for: a size change starts a new scene at the
// new size. No X here: the X host implements HackHost, and tests drive the show headless.
#include <cstdint>
#include <optional>
#include <utility>

#include "show/show_loop.h"

namespace tavrin::x11 {

// What the hack's show needs of its host beyond ShowHost.
class HackHost : public ShowHost {
 public:
  // Blocks until something happens (an event, a stop signal), then handles what is pending as
  // PumpMessages does. The show's idle loop.
  virtual void WaitAndPump() = 0;
  // The running computation's result is no longer wanted: it is told to end soon, without waiting
  // for it. Nothing happens when nothing computes.
  virtual void AbandonComputation() = 0;
};

// Thrown out of a pump (by HackShow::OnResize) to end a running melt early; no error, so the
// show's "resume next" handling lets it pass.
struct SceneInterrupted {};

// No system to tell anything: no cursor count, no screen-saver flags, no password check here.
class NoSystemCalls : public SystemCalls {
 public:
  int32_t ShowCursor(bool) override { return 0; }
  void SystemParametersInfo(uint32_t, uint32_t) override {}
  bool VerifyScreenSavePwd() override { return true; }
  bool IsNtPlatform() override { return true; }
};

class HackShow : public SaverShow {
 public:
  // `holdPictures`: every finished picture stays as it is (no cycling, no melt) until the window
  // changes size or the program ends; tests compare it with tavrin-render's picture that way.
  HackShow(HackHost& host, SystemCalls& sys, Settings& settings, RenderParams& params, bool holdPictures);

  // The window now has this size (the host calls it from a pump). The running step ends at its
  // next look at the stop flag (a computing band is abandoned, a melt ends at once), the rest of
  // the scene is left out, and the next scene is drawn at the new size.
  void OnResize(int32_t width, int32_t height);

  // Run(), then, when the selection mode draws no scene, handling events until the program ends.
  [[noreturn]] void RunForever();

  std::optional<std::pair<int32_t, int32_t>> PendingSize() const { return pendingSize_; }

 protected:
  void ApplySceneStep() override;
  void CycleColoursStep() override;
  void MeltTransitionStep() override;

 private:
  HackHost& hackHost_;
  bool holdPictures_;
  bool melting_ = false;
  std::optional<std::pair<int32_t, int32_t>> pendingSize_;
};

}  // namespace tavrin::x11
