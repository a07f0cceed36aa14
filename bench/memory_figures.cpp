// Prints the image pipeline's memory per screen pixel at 1920x1080 and 3840x2160: what lives for
// the whole show (screen-wide Iter values, the screen image), what is held for one band (full
// records, the band image), and the heap in use at the height of colour cycling (offsets and
// frame pixels on top). The headless host's window stands for the screen and its surfaces for the
// display driver's bitmaps; neither is the pipeline's memory, so both are left out of the figures.
#include <malloc.h>

#include <cstdio>

#include "image/builtin_params.h"
#include "image/colour_cycling.h"
#include "show/scene_transitions.h"
#include "image/param_file.h"
#include "platform/headless/headless_host.h"

namespace {

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Samples the heap while a cycling frame is being transferred: offsets, colour table and frame
// pixels are all alive then.
class SamplingHost : public tavrin::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  size_t peak = 0;
  int32_t TransferLines(tavrin::SurfaceId id, const tavrin::BitmapInfoHeader& header, const void* bits,
                        int32_t lines) override {
    const size_t now = HeapInUse();
    if (now > peak) peak = now;
    return HeadlessHost::TransferLines(id, header, bits, lines);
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
      if (ParseParamBytes(p, BuiltinParamFile(), w, h) != ParamFileFault::None) return 1;
      bandBytes = p.Grid.BandBytes() + p.BandDib.Bits.size();
      longLived = p.Grid.LongLivedBytes() + p.ScreenDib.Bits.size();
      host.peak = 0;
      CycleColours(p, 1, host);  // one frame is enough to see the arrays
      const size_t surface = static_cast<size_t>(w) * h * 4;  // the frame buffer's bitmap
      cyclingPeak = host.peak > base + surface ? host.peak - base - surface : 0;
    }
    std::printf("%4dx%-5d %14.2f %14.1f %16.2f %16d\n", w, h, longLived / pixels, bandBytes / 1024.0,
                cyclingPeak / pixels, 24);
  }
  return 0;
}
