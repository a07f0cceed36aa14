// tavrin-show-measure: figures of the real show window on this machine (not a test).
//
//   tavrin-show-measure cycle [FRAMES]
//       Colour cycling over a synthetic scene at the size of the primary screen, FRAMES frames
//       (default 300), paced as the show paces them, with the show's windows on the other
//       monitors following it, on the presenter TAVRIN_PRESENTER picks (auto, gpu, cpu). Prints
//       frames per second beside the process's CPU time per frame (and the show thread's own)
//       and its share of one core, the wall time of the frame's parts (transfer, when frames do not
//       go straight into the surface; copy to the window) and, with more than one monitor, how
//       often the others were brought up to date and what that took.
//   tavrin-show-measure latency [EXPONENT]
//       The real show (SaverShow, no cursor or password calls) on a scene whose every band costs
//       many seconds: formula 27 with the exponent EXPONENT (default 100000). A key or a button
//       ends it; it prints how long the message waited before its handler ran and how long the
//       stop took from there until the workers were joined and the process was about to end.
//   tavrin-show-measure latency-scene SCENE DEPTH
//       The same on one of the 14 scenes at the given depth (scene 13 always takes 700 steps: the
//       deepest), with the figures of the key or button that ends it.
//   tavrin-show-measure melt
//       The melt, again and again; a key or a button ends it, with the same figures.
//
// Lines of the form "name value" go to standard output, for scripts.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/show_measuring.h"
#include "image/colour_cycling.h"
#include "platform/win32/show/mirroring_show_host.h"
#include "platform/win32/show/monitor_mirrors.h"
#include "platform/win32/show/saver_window.h"
#include "platform/win32/show/win_show_host.h"
#include "platform/win32/show/win_system_calls.h"
#include "show/scene_transitions.h"
#include "show/show_loop.h"

using namespace tavrin;
using namespace tavrin::measure;
using namespace tavrin::win32;

namespace {

double FileTimeMs(FILETIME f) { return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e4; }

// The process's processor time (every thread, a graphics driver's own included).
double CpuMs() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  return FileTimeMs(kernel) + FileTimeMs(user);
}

// The show's own thread only.
double ThreadCpuMs() {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
  return FileTimeMs(kernel) + FileTimeMs(user);
}

// The show window over the captured desktop, and the show's windows on the other monitors.
struct ShowWindows {
  SaverWindow window;
  std::unique_ptr<MonitorMirrors> mirrors;
  // False when the show window cannot be made.
  bool Open() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!window.Create(instance)) return false;
    window.CaptureBackdrop();
    mirrors = std::make_unique<MonitorMirrors>(instance, window.hwnd(), window.width(), window.height());
    mirrors->Create();
    return true;
  }
};

// Notes when input reached the show and how long the stop took.
class StopTimingHost : public MirroringShowHost {
 public:
  using MirroringShowHost::MirroringShowHost;
  double inputAtMs = 0;
  [[noreturn]] void EndProgram() override {
    const double t = NowMs();
    CancelComputation();
    const double joined = NowMs();
    std::printf("handler_to_end_ms %.2f\njoin_ms %.2f\n", joined - inputAtMs, joined - t);
    std::fflush(stdout);
    ExitProcess(0);
  }
};

class InputTiming : public ShowEvents {
 public:
  InputTiming(ShowEvents& show, StopTimingHost& host) : show_(show), host_(host) {}
  void Arrived() {
    host_.inputAtMs = host_.NowMs();
    // GetMessageTime: when the message was posted, on the tick clock.
    std::printf("message_wait_ms %ld\n", static_cast<long>(GetTickCount() - static_cast<DWORD>(GetMessageTime())));
    std::fflush(stdout);
  }
  void OnKeyDown(int keyCode) override {
    Arrived();
    show_.OnKeyDown(keyCode);
  }
  void OnMouseDown(int button) override {
    Arrived();
    show_.OnMouseDown(button);
  }
  void OnTimer(int timerId) override { show_.OnTimer(timerId); }
  void OnClose() override { show_.OnClose(); }

 private:
  ShowEvents& show_;
  StopTimingHost& host_;
};

int MeasureCycling(int frames) {
  ShowWindows screen;
  if (!screen.Open()) return 3;
  SaverWindow& window = screen.window;
  MonitorMirrors& mirrors = *screen.mirrors;
  MirroringShowHost host(window.hwnd(), mirrors);
  TimedSeam timed(host);
  host.ShowSaverWindow();
  const int w = host.ScreenWidth(), h = host.ScreenHeight();
  RenderParams p;
  if (!SyntheticScene(p, w, h)) return 4;
  Settings settings;
  settings.CycleInterval = static_cast<int16_t>(frames - 1);

  const double wall0 = host.NowMs(), cpu0 = CpuMs(), thread0 = ThreadCpuMs();
  CycleColours(p, settings.CycleInterval + 1, timed, ComputeContextFromEnvironment());
  const double wall = host.NowMs() - wall0, cpu = CpuMs() - cpu0, thread = ThreadCpuMs() - thread0;
  // Every frame is shown (through the surface or by the graphics card: TAVRIN_PRESENTER).
  const double drawn = std::max(1, settings.CycleInterval + 1);
  std::printf("thread_cpu_ms_per_frame %.3f\nsurface_frames %ld\n", thread / drawn, timed.copies);
  std::printf("screen %dx%d\nframes %ld\nframe_interval_ms %.3f\nfps %.2f\nwall_ms_per_frame %.3f\n"
              "cpu_ms_per_frame %.3f\ncpu_percent_of_a_core %.1f\nframes_straight_into_surface %s\n"
              "transfer_ms_per_frame %.3f\ncopy_ms_per_frame %.3f\n",
              w, h, static_cast<long>(drawn), host.FrameIntervalMs(), 1000.0 * drawn / wall, wall / drawn, cpu / drawn,
              100.0 * cpu / wall, timed.direct > 0 ? "yes" : "no", timed.transfers > 0 ? timed.transferMs / timed.transfers : 0.0,
              timed.copyMs / std::max(1L, timed.copies));
  std::printf("monitors %d\n", GetSystemMetrics(SM_CMONITORS));
  for (const MonitorPlacement& m : mirrors.Placements())
    std::printf("mirror %dx%d picture %dx%d\n", m.Area.Width, m.Area.Height, m.Picture.Width, m.Picture.Height);
  if (mirrors.Count() > 0 && mirrors.Refreshes() > 0)
    std::printf("mirror_refreshes_per_s %.1f\nmirror_ms_per_refresh %.3f\nmirror_ms_per_frame %.3f\n",
                1000.0 * mirrors.Refreshes() / wall, mirrors.RefreshMs() / mirrors.Refreshes(),
                mirrors.RefreshMs() / drawn);
  if (mirrors.Refreshes() > 0)
    std::printf("mirror_read_ms %.3f\nmirror_scale_ms %.3f\nmirror_present_ms %.3f\n",
                mirrors.ReadMs() / mirrors.Refreshes(), mirrors.ScaleMs() / mirrors.Refreshes(),
                mirrors.PresentMs() / mirrors.Refreshes());
  std::fflush(stdout);
  return 0;
}

// Input during the melt: the handler's wait and the time to the end, as in the latency mode.
class MeltStop : public ShowEvents {
 public:
  explicit MeltStop(StopTimingHost& host) : host_(host) {}
  void Stop() {
    host_.inputAtMs = host_.NowMs();
    std::printf("message_wait_ms %ld\n", static_cast<long>(GetTickCount() - static_cast<DWORD>(GetMessageTime())));
    std::fflush(stdout);
    host_.EndProgram();
  }
  void OnKeyDown(int) override { Stop(); }
  void OnMouseDown(int) override { Stop(); }
  void OnTimer(int) override {}

 private:
  StopTimingHost& host_;
};

[[noreturn]] void MeasureMelt() {
  ShowWindows screen;
  if (!screen.Open()) ExitProcess(3);
  SaverWindow& window = screen.window;
  MonitorMirrors& mirrors = *screen.mirrors;
  StopTimingHost host(window.hwnd(), mirrors);
  // Where the melt's time goes: block copies, message pumps, sleeps.
  TimedSeam timed(host);
  MeltStop stop(host);
  window.SetEvents(&stop);
  host.ShowSaverWindow();
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    const double t = host.NowMs(), cpu = CpuMs();
    const long refreshes = mirrors.Refreshes();
    const double refreshMs = mirrors.RefreshMs();
    timed.Reset();
    MeltTransition(timed, ProcessRandom());
    std::printf("melt_ms %.1f cpu_ms %.1f moves %ld copy_us_per_move %.2f pump_us_per_move %.2f sleep_ms %.1f",
                host.NowMs() - t, CpuMs() - cpu, timed.moves, 1000 * timed.moveMs / timed.moves,
                1000 * timed.pumpMs / timed.moves, timed.sleepMs);
    if (mirrors.Count() > 0)
      std::printf(" mirror_refreshes %ld mirror_ms %.1f", mirrors.Refreshes() - refreshes,
                  mirrors.RefreshMs() - refreshMs);
    std::printf("\n");
    std::fflush(stdout);
  }
}

// The show on one scene, again and again, until a key or a button. `scene` outside 0..13 is the
// parameter file's own scene, made very costly: Newton's method for z^n + 1 = 0 with n = exponent.
[[noreturn]] void MeasureLatency(int scene, int depth, double exponent) {
  ShowWindows screen;
  if (!screen.Open()) ExitProcess(3);
  SaverWindow& window = screen.window;
  MonitorMirrors& mirrors = *screen.mirrors;
  StopTimingHost host(window.hwnd(), mirrors);
  WinSystemCalls sys(window.hwnd(), true);
  RenderParams p;
  if (!LoadBuiltin(p, host.ScreenWidth(), host.ScreenHeight())) ExitProcess(4);
  p.FormulaId = 27;
  p.P1Re = exponent;
  p.P1Im = 0;
  Settings settings;
  settings.PresetIndex = static_cast<int16_t>(scene);
  settings.SelectionMode = 0;
  settings.Depth = static_cast<int16_t>(depth);
  settings.DepthRandom = 0;
  settings.CycleInterval = 10;
  SaverShow show(host, host, sys, settings, p, nullptr, 0, 0);
  InputTiming timing(show, host);
  window.SetEvents(&timing);
  std::printf("ready\n");
  std::fflush(stdout);
  show.Run();
  ExitProcess(0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "cycle") return MeasureCycling(argc > 2 ? std::max(1, std::atoi(argv[2])) : 300);
  if (mode == "latency") MeasureLatency(99, 50, argc > 2 ? std::atof(argv[2]) : 100000.0);
  if (mode == "latency-scene" && argc > 3) MeasureLatency(std::atoi(argv[2]), std::atoi(argv[3]), 0);
  if (mode == "melt") MeasureMelt();
  std::fprintf(stderr, "usage: tavrin-show-measure cycle [FRAMES] | latency [EXPONENT] | latency-scene SCENE DEPTH | melt\n");
  return 2;
}
