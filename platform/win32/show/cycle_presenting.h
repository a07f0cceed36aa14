#pragma once
// Which presenter shows the Windows show's cycling frames, run by run: the CPU path (the show's
// surfaces) or the graphics card (gpu_presenter.h), as TAVRIN_PRESENTER=auto|gpu|cpu asks and
// display/presenter_choice.h decides. Lives as long as the show, so a choice measured in the first
// run holds for the rest.
//
// TAVRIN_LOG=FILE: one line per cycling run, appended once its presenter is settled:
//   cycling presenter=gpu|cpu bytes_per_frame=N mode=... size=WxH adapter="..." ...
// (N: the constant for the card, the whole frame for the CPU path; with other monitors,
// mirrors_on_card= says on how many of them the card shows the frames), and a line with fallback=
// whenever the card fails during a run; when the card's part of a run goes,
//   cycling card_released bound=N
// (N: the shader resources, constant buffers and render targets still bound on the card, 0);
//   cycling device_thread=started            when the device's thread starts making a device
//   cycling end device_thread=finished|given_up   when the program ends while one was started TAVRIN_HOLD_CYCLE_FRAME=K (tests): the run stops after
// showing frame K and keeps it on the screen, handling messages, until input ends the show.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/off_thread_maker.h"
#include "platform/win32/show/gpu_presenter.h"
#include "display/presenter_choice.h"
#include "show/show_host.h"

namespace tavrin::win32 {

// A run's presenter, as the Windows host's monitors need it.
class WinCyclePresenter : public CyclePresenter {
 public:
  // How many other monitors the card shows the last presented frame on (0: none; they follow the
  // show window's pixels).
  virtual size_t MirrorsOnCard() const = 0;
  // The monitors changed: the card's windows on the other monitors go, for the rest of the run.
  virtual void DropMirrors() = 0;
};

// The other monitors the card should show the frames on, as they are when asked (called on the
// show window's thread).
using GpuMirrorSource = std::function<std::vector<GpuMirror>()>;

class CyclePresenting {
 public:
  CyclePresenting();
  ~CyclePresenting();
  CyclePresenting(const CyclePresenting&) = delete;
  CyclePresenting& operator=(const CyclePresenting&) = delete;

  // The presenter of one run on `showWindow`, and on the monitors `mirrors` gives when the card's
  // part of the run is made; `pump` handles the show's messages (a held frame waits in it). Never
  // fails: without a card it is a presenter that leaves every frame to the show.
  std::unique_ptr<WinCyclePresenter> Start(HWND showWindow, const CycleRun& run, std::function<void()> pump,
                                           GpuMirrorSource mirrors = {});

  // The program is about to end: waits at most `limit` for the device's thread. False when it is
  // still making the device (and so may be inside the graphics runtime, its loader work included).
  bool DeviceThreadFinished(std::chrono::milliseconds limit);

 private:
  friend class RunPresenter;
  // A device made on the device's thread, with how long that took (wall time).
  struct OpenedDevice {
    std::unique_ptr<GpuDevice> Device;
    double OpenMs = 0;
  };
  // Takes over the device once its thread has made it; false while it is still being made.
  bool DeviceArrived();
  // Settles the device (made now if need be) and the plan of a run, makes the card's part of the
  // run when the plan has the card in it, and logs a settled choice.
  PresenterPlan Begin(HWND showWindow, const CycleRun& run, const std::vector<GpuMirror>& mirrors,
                      std::unique_ptr<GpuCycleRun>& gpu);
  // After a lost device: the next run's device is made anew on the device's thread.
  void DeviceLost();
  void Log(PresenterKind kind, const CycleRun& run, const char* extra) const;
  void LogReleased() const;
  void LogLine(const char* line) const;

  PresenterMode mode_ = PresenterMode::Auto;
  std::string logPath_;
  int32_t holdFrame_ = -1;
  // Only the show window's thread touches the device; a device being made on the device's thread
  // (in "auto", and after a lost device) is a different object until it is handed over.
  std::unique_ptr<GpuDevice> device_;
  OffThreadMaker<OpenedDevice> opener_;
  bool offThread_ = false;  // the device comes from the device's thread: never made on this one
  PresenterTrial trial_;
  std::string swapModel_ = "none";
  double openMs_ = 0;      // how long making the device took (wall time)
  double runStartMs_ = 0;  // how long the last run's textures, window and swap chain took
  size_t mirrorsAsked_ = 0;   // the last run's other monitors
  size_t mirrorsOnCard_ = 0;  // ... of which the card shows the frames on
  std::string mirrorFailure_;
};

}  // namespace tavrin::win32
