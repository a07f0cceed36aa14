// tavrin-x11-measure: figures of the X11 host on this machine (not a test).
//
//   tavrin-x11-measure cycle [FRAMES] [noshm] [convert]
//       Colour cycling over a synthetic scene on the root window of $DISPLAY, FRAMES frames
//       (default 300), paced as the show paces them: the same scene and count as the Windows
//       measuring program's "cycle". Prints the process's CPU time per frame and the wall time of
//       the frame's parts (transfer into the surface, copy onto the window). Frames go straight
//       into the shared image where the window's layout allows; `convert` makes them go through
//       the program's own memory and a conversion pass, as on any other layout.
//   tavrin-x11-measure melt [noshm]
//       One melt over the same picture: its wall time, CPU time and moves.
//
// Lines of the form "name value" go to standard output, for scripts.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/show_measuring.h"
#include "platform/x11/stop_signals.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_show_host.h"
#include "show/scene_transitions.h"
#include "show/show_rest.h"

using namespace tavrin;
using namespace tavrin::measure;
using namespace tavrin::x11;

namespace {

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](timeval t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "cycle") != 0 && std::strcmp(argv[1], "melt") != 0)) {
    std::fprintf(stderr, "usage: tavrin-x11-measure cycle [FRAMES] [noshm] | melt [noshm]\n");
    return 2;
  }
  const bool cycle = std::strcmp(argv[1], "cycle") == 0;
  int frames = 300;
  bool shm = true;
  bool convert = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "noshm") == 0) shm = false;
    else if (std::strcmp(argv[i], "convert") == 0) convert = true;
    else frames = std::max(1, std::atoi(argv[i]));
  }
  InstallStopSignals();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 3;
  InstallErrorHandlers();
  HackOptions options;
  options.target = Target::Root;
  std::string error;
  const DrawTarget target = OpenDrawTarget(display, options, nullptr, error);
  if (target.window == 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 3;
  }
  X11ShowHost host(target, shm);
  TimedSeam timed(host);
  timed.directFrames = !convert;
  const int w = host.ScreenWidth(), h = host.ScreenHeight();
  RenderParams p;
  if (!SyntheticScene(p, w, h)) return 4;
  host.ShowSaverWindow();
  std::printf("screen %dx%d\nshared_memory %d\n", w, h, host.UsesSharedMemory() ? 1 : 0);

  const double wall0 = host.NowMs(), cpu0 = CpuMs();
  if (cycle) {
    CycleColours(p, frames, timed, ComputeContextFromEnvironment());
    const double wall = host.NowMs() - wall0, cpu = CpuMs() - cpu0;
    const long copies = std::max(timed.copies, 1L);
    std::printf("frames %ld\ntransfers %ld\ncycle_interval_ms %.3f\nwall_ms_per_frame %.3f\n"
                "cpu_ms_per_frame %.3f\ntransfer_ms_per_frame %.3f\ncopy_ms_per_frame %.3f\n",
                timed.copies, timed.transfers, CycleFrameIntervalMs(host.CycleFramesPerSecond(), false),
                wall / copies, cpu / copies, timed.transferMs / copies, timed.copyMs / copies);
  } else {
    MeltTransition(timed, ProcessRandom());
    std::printf("melt_ms %.1f\ncpu_ms %.1f\nmoves %ld\n", host.NowMs() - wall0, CpuMs() - cpu0, timed.moves);
  }
  std::fflush(stdout);
  return 0;
}
