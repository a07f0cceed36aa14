#pragma once
// What the show's measuring programs (show_measure.cpp on Windows, x11_measure.cpp on X) share:
// the parameters they draw with, the synthetic scene colour cycling runs over, and a seam that
// times the show's calls on its way to the real host.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "image/load_param_file.h"
#include "image/render_params.h"
#include "show/show_host.h"

namespace tavrin::measure {

// The built-in parameters for a screen of w x h, through the loader; false when they do not fit.
inline bool LoadBuiltin(RenderParams& p, int32_t w, int32_t h) { return !LoadBuiltinParams(p, w, h).OutOfMemory; }

// The built-in parameters with a picture whose offsets spread over half the palette, so the
// cycling shift has room to run: the same scene on every platform.
inline bool SyntheticScene(RenderParams& p, int32_t w, int32_t h) {
  if (!LoadBuiltin(p, w, h)) return false;
  p.CycleFromMinimum = false;
  const int32_t span = std::max(1, static_cast<int32_t>(p.Palette.size()) / 2);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) p.Grid.Iter(y, x) = static_cast<double>((x / 3 + y / 2 + (x * y) / 4096) % span);
  return true;
}

// The real host's seam with the time of its drawing, pumping and sleeping calls added up on the
// host's clock (a copy onto the window includes whatever the host does with it, such as bringing
// other monitors up to date).
class TimedSeam : public ShowSurface, public ShowEventLoop, public ShowClock {
 public:
  explicit TimedSeam(ShowSeam host) : host_(host) {}

  // Off: PixelsToOverwrite hands out nothing, so every frame goes through TransferLines.
  bool directFrames = true;
  double transferMs = 0, copyMs = 0, moveMs = 0, pumpMs = 0, sleepMs = 0;
  long transfers = 0, copies = 0, moves = 0, direct = 0;
  void Reset() {
    transferMs = copyMs = moveMs = pumpMs = sleepMs = 0;
    transfers = copies = moves = direct = 0;
  }

  int32_t ScreenWidth() override { return host_.surface.ScreenWidth(); }
  int32_t ScreenHeight() override { return host_.surface.ScreenHeight(); }
  int32_t ClientWidth() override { return host_.surface.ClientWidth(); }
  int32_t ClientHeight() override { return host_.surface.ClientHeight(); }
  SurfaceResult CreateSurface(const DibImage& image) override { return host_.surface.CreateSurface(image); }
  void DeleteSurface(SurfaceId id) override { host_.surface.DeleteSurface(id); }
  int32_t TransferLines(SurfaceId id, const BitmapInfoHeader& header, const void* bits, int32_t lines) override {
    ++transfers;
    return Timed(transferMs, [&] { return host_.surface.TransferLines(id, header, bits, lines); });
  }
  SurfaceMemory PixelsToOverwrite(SurfaceId id) override {
    const SurfaceMemory memory = directFrames ? host_.surface.PixelsToOverwrite(id) : SurfaceMemory{};
    if (memory.pixels != nullptr) ++direct;
    return memory;
  }
  void CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) override {
    ++copies;
    Timed(copyMs, [&] { host_.surface.CopyToWindow(id, x, y, width, height); });
  }
  void CopyWithinWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX, int32_t toY) override {
    ++moves;
    Timed(moveMs, [&] { host_.surface.CopyWithinWindow(x, y, width, height, toX, toY); });
  }
  std::unique_ptr<CyclePresenter> StartCycling(const CycleRun& run) override { return host_.surface.StartCycling(run); }

  void PumpMessages() override { Timed(pumpMs, [&] { host_.loop.PumpMessages(); }); }
  bool InputPending() override { return host_.loop.InputPending(); }
  void ShowMessage(const std::string& text, MessageIcon icon) override { host_.loop.ShowMessage(text, icon); }
  void ShowSaverWindow() override { host_.loop.ShowSaverWindow(); }
  void RunComputation(const std::function<void(const std::atomic<bool>& cancel)>& work) override {
    host_.loop.RunComputation(work);
  }
  void CancelComputation() override { host_.loop.CancelComputation(); }
  [[noreturn]] void EndProgram() override {
    host_.loop.EndProgram();
    std::abort();  // not reached: the compiler does not carry the promise through a virtual call
  }

  double NowMs() override { return host_.clock.NowMs(); }
  void SleepUntilMs(double when) override { Timed(sleepMs, [&] { host_.clock.SleepUntilMs(when); }); }
  float SecondsSinceMidnight() override { return host_.clock.SecondsSinceMidnight(); }
  double CycleFramesPerSecond() override { return host_.clock.CycleFramesPerSecond(); }
  bool Resting() override { return host_.clock.Resting(); }
  void WaitWhileResting() override { host_.clock.WaitWhileResting(); }
  bool PowerSaving() override { return host_.clock.PowerSaving(); }

 private:
  template <class Call>
  auto Timed(double& total, Call&& call) -> decltype(call()) {
    const double from = host_.clock.NowMs();
    struct Add {
      double& total;
      double from;
      ShowClock& clock;
      ~Add() { total += clock.NowMs() - from; }
    } add{total, from, host_.clock};
    return call();
  }

  ShowSeam host_;
};

}  // namespace tavrin::measure
