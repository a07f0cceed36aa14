#include "show/scene_transitions.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "common/errors.h"
#include "common/numeric.h"
#include "common/parallel.h"
#include "image/colour_cycling.h"
#include "show/dib_buffer.h"
#include "show/show_rest.h"

namespace tavrin {

namespace {

// Draws the frames of one run. A frame goes on one thread while that keeps well within the
// frame interval; when frames take more than a quarter of the frame interval several times in a
// row (a very large screen, a slow machine), the pixels are shared among the pipeline's threads
// from then on. One slow frame alone is the machine's other work taking the processor away for a
// moment, and sharing would then only add the threads' own cost to every frame after it.
class CycleFrameDrawer {
 public:
  CycleFrameDrawer(const CycleLookup& lookup, const std::vector<uint32_t>& table, const ComputeContext& ctx,
                   double intervalMs)
      : lookup_(lookup), table_(table), ctx_(ctx), threads_(ctx.ResolvedThreads()), budgetMs_(intervalMs / 4) {}

  void Draw(int32_t shift, uint32_t* out) {
    const size_t pixels = lookup_.Pixels();
    if (!split_) {
      const auto start = std::chrono::steady_clock::now();
      lookup_.Draw(ctx_, table_.data(), shift, out, 0, pixels);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      slowInARow_ = ms > budgetMs_ ? slowInARow_ + 1 : 0;
      split_ = threads_ > 1 && slowInARow_ >= kSlowFramesToSplit;
      return;
    }
    constexpr size_t kChunk = 64 * 1024;
    const auto chunks = static_cast<int32_t>((pixels + kChunk - 1) / kChunk);
    ForEachLine(0, chunks - 1, threads_, ctx_.CancelFlag(), [&](int32_t c) {
      const size_t begin = static_cast<size_t>(c) * kChunk;
      lookup_.Draw(ctx_, table_.data(), shift, out, begin, std::min(pixels, begin + kChunk));
    });
  }

 private:
  const CycleLookup& lookup_;
  const std::vector<uint32_t>& table_;
  ComputeContext ctx_;
  int threads_;
  static constexpr int kSlowFramesToSplit = 3;
  double budgetMs_;
  int slowInARow_ = 0;
  bool split_ = false;
};

}  // namespace

void TurnRowsOver(std::vector<int32_t>& values, size_t width) {
  if (width == 0) return;
  const size_t rows = values.size() / width;
  for (size_t top = 0, bottom = rows; top + 1 < bottom; ++top, --bottom) {
    std::swap_ranges(values.begin() + static_cast<std::ptrdiff_t>(top * width),
                     values.begin() + static_cast<std::ptrdiff_t>((top + 1) * width),
                     values.begin() + static_cast<std::ptrdiff_t>((bottom - 1) * width));
  }
}


BitmapInfoHeader CycleFrameHeader(const RenderParams& p) {
  BitmapInfoHeader header = p.ScreenDib.InfoHeader;
  header.biWidth = std::max(p.ScreenWidth, 0);
  header.biHeight = std::max(p.ScreenHeight, 0);
  header.biBitCount = 32;
  header.biSizeImage = static_cast<uint32_t>(header.biWidth) * static_cast<uint32_t>(header.biHeight) * 4u;
  return header;
}

void CycleColours(RenderParams& p, int32_t frameCount, const ShowSeam& host, const ComputeContext& ctx) {
  p.StopRequested = false;
  DibBufferGuard buffer(host.surface, CreateDibBuffer(host, p.ScreenDib, p));

  // The offsets and the lookup go into the arrays of the screen size made by an earlier run.
  CycleOffsets& o = p.Cycling.Offsets;
  ComputeCycleOffsets(p.Grid, p, p.CycleFromMinimum, o);
  const std::vector<uint32_t> table = MakeColourTable(p.Palette);
  const int32_t tableTop = static_cast<int32_t>(table.size()) - 1;

  if (o.MaxOffset >= tableTop) {
    host.loop.ShowMessage(kNoFramesMessage, MessageIcon::None);
    return;  // StopRequested stays false here
  }
  // Offsets below 0 would read before the colour table at the very first frame.
  if (o.MinOffset < 0) Raise(ErrorKind::Subscript, "palette offset below 0");

  const int32_t w = std::max(p.ScreenWidth, 0);
  const int32_t h = std::max(p.ScreenHeight, 0);
  const BitmapInfoHeader header = CycleFrameHeader(p);

  // Frames go straight into memory the host hands out for the frame buffer when it does (its
  // surface has the screen image's size, which is the frame's); otherwise into memory of our own
  // and across. Memory with its rows top-down gets offsets in that order, turned once below.
  const SurfaceId surface = buffer.Surface();
  const bool sized = surface != 0 && p.ScreenDib.Width == w && p.ScreenDib.Height == h;
  const SurfaceMemory target = sized ? host.surface.PixelsToOverwrite(surface) : SurfaceMemory{};
  const bool direct = target.pixels != nullptr;
  std::vector<uint32_t>& framePixels = p.Cycling.FramePixels;
  if (!direct) framePixels.resize(o.Offsets.size());

  // A host that can show the frames better (a graphics card) takes what they are made of now,
  // in the picture's own bottom-up order.
  std::unique_ptr<CyclePresenter> presenter =
      host.surface.StartCycling(CycleRun{w, h, &o.Offsets, &table, o.MaxOffset, frameCount});
  if (direct && target.topDown) TurnRowsOver(o.Offsets, static_cast<size_t>(w));
  p.Cycling.Lookup.Reset(o, table.size());
  const CycleLookup& lookup = p.Cycling.Lookup;
  ShiftWalk walk{tableTop - o.MaxOffset};
  int32_t frame = 0;
  int32_t messages = 0;

  // Frames at the show's own rate on the clock (half of it while the system saves power),
  // whatever the display's refresh; a late frame is followed at once, never by a burst.
  const double rate = host.clock.CycleFramesPerSecond();
  CycleFrameDrawer drawer(lookup, table, ctx, CycleFrameIntervalMs(rate, host.clock.PowerSaving()));
  CycleFramePacer pacer(host.clock.NowMs());

  auto drawFrame = [&](int32_t shift) {
    if (direct) {
      auto* pixels = static_cast<uint32_t*>(host.surface.PixelsToOverwrite(surface).pixels);
      if (pixels != nullptr) drawer.Draw(shift, pixels);
    } else {
      drawer.Draw(shift, framePixels.data());
      host.surface.TransferLines(surface, header, framePixels.data(), h);
    }
  };
  int32_t shift = 0;
  bool presented = false;  // the last frame went through the presenter

  do {
    // While nobody can see the show, no frame: it waits, then shows this one at once and keeps
    // its pace from there.
    if (WaitOutRest(host.clock) > 0) pacer = CycleFramePacer(host.clock.NowMs());
    if (p.StopRequested) break;
    shift = walk.Current();
    presented = presenter && presenter->TakesFrame(frame);
    if (!presented) drawFrame(shift);
    host.clock.SleepUntilMs(pacer.DueMs());
    if (presented && !presenter->Present(shift)) {
      // It failed: this frame and the rest of the run go through the surface, this one onto the
      // window before the presenter goes.
      drawFrame(shift);
      host.surface.CopyToWindow(surface, 0, 0, w, h);
      presenter.reset();
      presented = false;
    } else if (!presented) {
      host.surface.CopyToWindow(surface, 0, 0, w, h);
    }
    pacer.FramePresented(host.clock.NowMs(), CycleFrameIntervalMs(rate, host.clock.PowerSaving()));

    if (++messages == kCycleFramesPerPump) {
      messages = 0;
      host.loop.PumpMessages();
      if (p.StopRequested) break;
    } else if (host.loop.InputPending()) {
      // A key or a button waits: answer it now rather than up to 19 frames later.
      host.loop.PumpMessages();
      if (p.StopRequested) break;
    }
    walk.Advance();
    ++frame;
  } while (frame < frameCount);

  // The melt and the next scene draw over the window itself: it gets the last frame as the
  // surfaces would have left it before the presenter goes.
  if (presented) {
    drawFrame(shift);
    host.surface.CopyToWindow(surface, 0, 0, w, h);
  }
  presenter.reset();
  p.StopRequested = true;
}

void MeltTransition(const ShowSeam& host, RandomSource& random, const std::function<bool()>& interrupted) {
  SkipOnError([&] { random.SeedFromTimeOfDay(host.clock.SecondsSinceMidnight()); });
  const int32_t clientWidth = host.surface.ClientWidth();
  const int32_t clientHeight = host.surface.ClientHeight();
  const double lastPass = 1.5 * static_cast<double>(clientHeight);

  // Pass is kept wider than 16 bits so that no screen height can make the count stall.
  int32_t pass = 0;
  int32_t count = 0;
  int16_t x = 0, y = 0, dx = 0, dy = 0;
  // Paced as cycling's frames are: a pass late (a stall, a rest) is followed at once, never by a
  // burst of passes to catch up.
  CycleFramePacer pacer(host.clock.NowMs());

  for (;;) {
    const double r1 = random.Next();
    const double r2 = random.Next();
    const double r3 = random.Next();
    const double r4 = random.Next();
    // A value that does not fit keeps the previous one, as a skipped statement would. X stays
    // at most ClientWidth - 128, so a block (100 wide, moved by at most 1) never reaches the
    // right-most 27 columns.
    SkipOnError([&] { x = ToInt16(static_cast<double>(clientWidth - 128) * r1); });
    SkipOnError([&] { y = ToInt16(static_cast<double>(pass - 128) * r2); });
    SkipOnError([&] { dx = ToInt16(2.0 * r3 - 1.0); });
    SkipOnError([&] { dy = ToInt16(2.0 * r4 - 1.0); });
    const int32_t blockHeight = std::min(pass, kMeltMaxBlockHeight);

    host.surface.CopyWithinWindow(x, y, kMeltBlockWidth, blockHeight, x + dx, y + dy);
    host.loop.PumpMessages();
    if (interrupted && interrupted()) break;

    if (++count >= kMeltMovesPerPass) {
      count = 0;
      ++pass;
      // While nobody can see the show the melt waits, then goes on at once and at its pace.
      WaitOutRest(host.clock);
      pacer.FramePresented(host.clock.NowMs(), kMeltPassMs);
      host.clock.SleepUntilMs(pacer.DueMs());
      if (pass > lastPass) break;
    }
  }
}

}  // namespace tavrin
