#pragma once
// The show's host on Windows: surfaces are memory DCs with DIB sections (32-bit, bottom-up: the
// program's own image layout, so a picture can be drawn straight into them), drawing is
// BitBlt onto the show window, pumping is the thread's message queue, pacing is the performance
// counter and a real sleep. Heavy computations run on a worker thread while the user-interface
// thread keeps answering input (WorkerComputation, with this host's wait).
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/gdi_raii.h"
#include "platform/win32/show/rest_watch.h"
#include "show/show_host.h"
#include "show/worker_computation.h"

namespace tavrin::win32 {

class CyclePresenting;
class WinCyclePresenter;
struct GpuMirror;

inline constexpr const char* kProgramTitle = "Tavrin";

class WinShowHost : public ShowSurface,
                    public ShowEventLoop,
                    public ShowClock,
                    public ShowTimers,
                    private WorkerWait {
 public:
  // `window` is the show window: everything is drawn onto its client area, message boxes are
  // owned by it and its timers belong to it.
  explicit WinShowHost(HWND window);
  ~WinShowHost() override;
  WinShowHost(const WinShowHost&) = delete;
  WinShowHost& operator=(const WinShowHost&) = delete;

  // The display's refresh, asked of the window's DC once.
  double FrameIntervalMs();
  // The surface's own pixels (its DIB section's bits, bottom-up), GDI done with them.
  void* SurfacePixels(SurfaceId id);

  // --- ShowSurface ---
  int32_t ScreenWidth() override;
  int32_t ScreenHeight() override;
  int32_t ClientWidth() override;
  int32_t ClientHeight() override;

  SurfaceResult CreateSurface(const DibImage& image) override;
  void DeleteSurface(SurfaceId id) override;
  int32_t TransferLines(SurfaceId id, const BitmapInfoHeader& header, const void* bits, int32_t lines) override;
  // The DIB section's bits: frames are drawn straight into them.
  SurfaceMemory PixelsToOverwrite(SurfaceId id) override { return {SurfacePixels(id), false}; }
  void CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void CopyWithinWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX, int32_t toY) override;
  // Colour cycling on the graphics card where that pays (cycle_presenting.h).
  std::unique_ptr<CyclePresenter> StartCycling(const CycleRun& run) override;

  // --- ShowEventLoop ---
  void PumpMessages() override;
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  bool InputPending() override;
  void ShowSaverWindow() override;
  void RunComputation(const std::function<void(const std::atomic<bool>& cancel)>& work) override {
    computation_.Run(work);
  }
  void CancelComputation() override { computation_.Cancel(); }
  [[noreturn]] void EndProgram() override;

  // --- ShowClock ---
  double NowMs() override;
  void SleepUntilMs(double when) override;
  float SecondsSinceMidnight() override;
  // Rest: what the system says about the display, the session and battery saver (RestWatch).
  bool Resting() override;
  void WaitWhileResting() override;
  bool PowerSaving() override;

  // --- ShowTimers ---
  void SetTimerEnabled(int timerId, bool enabled) override;
  bool TimerEnabled(int timerId) override;

  size_t LiveSurfaces() const { return surfaces_.size(); }

 protected:
  // A surface's memory DC and size, for a host that draws it somewhere else than straight onto
  // the window. A null DC when there is no such surface.
  struct SurfaceView {
    HDC dc = nullptr;
    int32_t width = 0;
    int32_t height = 0;
  };
  SurfaceView ViewSurface(SurfaceId id) const;
  HWND Window() const { return window_; }
  // The longest a rest's wait sleeps before the host pumps and looks again (INFINITE: until a
  // message comes); a host that must watch something no message reports sets a limit.
  void SetRestWaitLimitMs(DWORD ms) { restWaitLimitMs_ = ms; }
  // A cycling run's presenter that shows the frames on the other monitors `mirrors` gives too when
  // the graphics card shows them (asked for when the card's part of the run is made).
  std::unique_ptr<WinCyclePresenter> StartCyclingWith(const CycleRun& run,
                                                      std::function<std::vector<GpuMirror>()> mirrors);

 private:
  struct Surface {
    // Destroyed in reverse order: the previous bitmap goes back into the DC, then the bitmap and
    // the DC are deleted.
    UniqueMemoryDc dc;
    UniqueBitmap bitmap;
    std::optional<SelectGuard> selection;
    void* pixels = nullptr;  // the DIB section's bits, owned by the bitmap
    int32_t width = 0;
    int32_t height = 0;
  };
  // --- WorkerWait: the worker's "done" is an event, waited for beside the message queue ---
  bool CanWait() override { return workDone_.get() != nullptr; }
  void ResetDone() override { ResetEvent(workDone_.get()); }
  void SignalDone() override { SetEvent(workDone_.get()); }
  bool WaitForDoneOrEvents() override;
  // Dispatches pending messages while a computation runs: input, paints and sent messages, but
  // not timer ticks, which wait for the show's next pump.
  void DispatchDuringComputation();
  // Appends the live handle counts to handleLog_ (see the constructor).
  void LogLiveHandles(int32_t width, int32_t height);

  // The window's DC for drawing: its own DC for the window's life when its class has CS_OWNDC
  // (the saver window's has), otherwise borrowed per drawing call.
  class DrawingDc;
  HWND window_;
  HDC ownDc_ = nullptr;
  std::map<SurfaceId, std::unique_ptr<Surface>> surfaces_;
  SurfaceId nextId_ = 1;
  std::map<int, bool> timers_;
  double counterToMs_ = 0;
  static constexpr double kMinPumpGapMs = 1.0;
  double lastPumpMs_ = -1e300;
  double frameIntervalMs_ = 0;  // 0 until asked
  std::string handleLog_;       // TAVRIN_HANDLE_LOG: where LogLiveHandles writes; empty for nowhere
  std::unique_ptr<RestWatch> restWatch_;
  DWORD restWaitLimitMs_ = INFINITE;
  std::unique_ptr<CyclePresenting> presenting_;  // made at the first cycling run

  // The running computation, if any.
  UniqueKernelHandle workDone_;  // manual-reset event, set when `work` has returned
  WorkerComputation computation_{*this};
};

}  // namespace tavrin::win32
