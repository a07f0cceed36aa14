// Prints the image pipeline's memory per screen pixel at 1920x1080 and 3840x2160: what lives for
// the whole show (screen-wide Iter values, the screen image), what is held for one band (full
// records, the band image), and the heap in use at the height of colour cycling (the frame loop's
// offsets on top; frames go straight into the frame buffer's surface). The headless host's window stands for the screen and its surfaces for the
// display driver's bitmaps; neither is the pipeline's memory, so both are left out of the figures.
#include <malloc.h>

#include <cstdio>

#include "image/colour_cycling.h"
#include "image/load_param_file.h"
#include "platform/headless/headless_host.h"
#include "show/scene_transitions.h"

namespace {

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Samples the heap while a cycling frame goes onto the window: offsets and colour table are alive
// then. Frames go straight into the surface, as the show's on Windows do, so there are no frame
// pixels of the pipeline's own.
class SamplingHost : public tavrin::HeadlessHost {
 public:
  SamplingHost(int32_t w, int32_t h) : HeadlessHost(w, h) { SetDirectSurfaces(true); }
  size_t peak = 0;
  void CopyToWindow(tavrin::SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) override {
    const size_t now = HeapInUse();
    if (now > peak) peak = now;
    HeadlessHost::CopyToWindow(id, x, y, width, height);
  }
};

}  // namespace

int main() {
  using namespace tavrin;
  std::printf("%-10s %14s %14s %16s %16s\n", "screen", "show B/px", "band KiB", "cycling B/px", "target B/px");
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    const double pixels = static_cast<double>(w) * h;
    SamplingHost host(w, h);  // the "screen": allocated before the baseline
    const size_t base = HeapInUse();
    size_t cyclingPeak = 0, bandBytes = 0, longLived = 0;
    {
      RenderParams p;
      if (LoadBuiltinParams(p, w, h).OutOfMemory) return 1;
      bandBytes = p.Grid.BandBytes() + p.BandDib.Bits.size();
      longLived = p.Grid.LongLivedBytes() + p.ScreenDib.Bits.size();
      host.peak = 0;
      CycleColours(p, 1, host, ComputeContextFromEnvironment());  // one frame is enough to see the arrays
      const size_t surface = static_cast<size_t>(w) * h * 4;  // the frame buffer's bitmap
      cyclingPeak = host.peak > base + surface ? host.peak - base - surface : 0;
    }
    std::printf("%4dx%-5d %14.2f %14.1f %16.2f %16d\n", w, h, longLived / pixels, bandBytes / 1024.0,
                cyclingPeak / pixels, 24);
  }
  return 0;
}
