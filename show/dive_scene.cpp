/*
 * Draws a dive from key pictures, each half as wide as the one before, and composes the frames
 * between them at the colour cycling rate. RenderDiveKey sends one key through the ordinary band
 * renderer behind a seam without a window, and keeps palette offsets rather than finished colours.
 * RunDive takes keys by index from a DiveKeySource and holds the current one and, once made, the
 * next. The depth counts halvings: its whole part picks the key, the rest is the way towards the
 * next.
 */
#include "show/dive_scene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/errors.h"
#include "deep/deep_engine.h"
#include "explore/view.h"
#include "image/colour_cycling.h"
#include "show/band_renderer.h"
#include "show/deep_records.h"
#include "show/scene_transitions.h"
#include "show/show_rest.h"

namespace tavrin {

namespace {

// The band renderer's seam for a key: no window, no messages, the computation on the caller's
// thread (already a background one), the key's own cancel flag.
class KeySeam : public ShowSurface, public ShowEventLoop, public ShowClock {
 public:
  explicit KeySeam(const std::atomic<bool>& cancel, ScreenSize size) : cancel_(cancel), size_(size) {}
  int32_t ScreenWidth() override { return size_.ScreenWidth; }
  int32_t ScreenHeight() override { return size_.ScreenHeight; }
  // Should CreateDibBuffer take this empty result for a failure, its message goes nowhere and
  // RenderImage clears RenderAborted afterwards, so the key is computed all the same.
  SurfaceResult CreateSurface(const DibImage&) override { return {}; }
  void DeleteSurface(SurfaceId) override {}
  int32_t TransferLines(SurfaceId, const BitmapInfoHeader&, const void*, int32_t) override { return 0; }
  SurfaceMemory PixelsToOverwrite(SurfaceId) override { return {}; }
  void CopyToWindow(SurfaceId, int32_t, int32_t, int32_t, int32_t) override {}
  void CopyWithinWindow(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void PumpMessages() override {}
  bool InputPending() override { return false; }
  void ShowMessage(const std::string&, MessageIcon) override {}
  void ShowSaverWindow() override {}
  void RunComputation(const std::function<void(const std::atomic<bool>& cancel)>& work) override { work(cancel_); }
  void CancelComputation() override {}
  // Marked as never returning, so an empty body like its neighbours' would be undefined behaviour.
  [[noreturn]] void EndProgram() override { std::abort(); }
  double NowMs() override { return 0; }
  void SleepUntilMs(double) override {}
  float SecondsSinceMidnight() override { return 0; }

 private:
  // Held by reference: the flag must outlive the seam.
  const std::atomic<bool>& cancel_;
  ScreenSize size_;
};

}  // namespace

ScreenSize DiveKeySize(int32_t screenWidth, int32_t screenHeight) {
  return {std::max(screenWidth, 1) * kDiveKeyScale, std::max(screenHeight, 1) * kDiveKeyScale};
}

// Only these bases and BandHeight are carried over; a setting kept elsewhere in RenderParams has
// its default value in every key.
RenderParams DiveLookOf(const RenderParams& loaded) {
  RenderParams look;
  static_cast<EngineInputs&>(look) = loaded;
  static_cast<FilterSet&>(look) = loaded;
  static_cast<ColourSettings&>(look) = loaded;
  look.BandHeight = loaded.BandHeight;
  return look;
}

DiveKey RenderDiveKey(const DivePlan& plan, const RenderParams& look, int32_t index, ScreenSize size,
                      const ComputeContext& ctx) {
  RenderParams k = DiveLookOf(look);
  AllocateForScreen(k, size.ScreenWidth, size.ScreenHeight);
  ExploreView view = plan.Look;
  // Rounded to double for the view; deepView below gets the decimal texts themselves, so no digits
  // are lost there. Text that is not a number makes stod throw.
  view.CentreRe = std::stod(plan.TargetRe);
  view.CentreIm = std::stod(plan.TargetIm);
  // Halves the start width index times: 3.0 at index 3 gives 0.375.
  view.Width = std::ldexp(plan.StartWidth, -index);
  view.Depth = std::round(DiveIterationLimitAt(plan, index));
  // The look's palette is the one the dive's view took already (imported or the file's own).
  view.Palette = kFilePalette;
  ViewPalettes lookPalette;
  lookPalette.File = k.Palette;
  ApplyView(view, k, lookPalette);
  const DeepView deepView{plan.TargetRe, plan.TargetIm, DiveWidthAt(plan, index)};
  std::unique_ptr<DeepRecords> deep;
  // While double suffices, `deep` stays null and RenderImage uses the formula engine. A formula
  // without a deep form keeps ApplyView's rectangle there, and raises an error below that.
  if (!ViewFitsDouble(deepView, size)) {
    if (!HasDeepForm(k.FormulaId)) Raise(ErrorKind::InvalidCall, "no deep form for a dive below double's floor");
    DeepOptions options;
    // The reference orbits are made in DeepRecords' constructor, before RenderImage hands the flag
    // to its stages, so it has to be passed separately.
    options.Cancel = &ctx.CancelFlag();
    deep = std::make_unique<DeepRecords>(k, deepView, options);
  } else if (HasDeepForm(k.FormulaId)) {
    // The rectangle from the decimal centre, as the deep engine would place it.
    static_cast<ViewRect&>(k) = DoubleViewRect(deepView, size);
  }
  KeySeam seam(ctx.CancelFlag(), size);
  RenderImage(k, ShowSeam(seam), ctx, nullptr, deep.get());

  DiveKey key;
  key.Width = size.ScreenWidth;
  key.Height = size.ScreenHeight;
  key.Index = index;
  const CycleOffsets offsets = ComputeCycleOffsets(k.Grid, k, k.CycleFromMinimum);
  key.Table = MakeColourTable(k.Palette);
  key.MaxOffset = std::max(offsets.MaxOffset, 0);
  // Cycling's offsets run bottom-up; frames are made top-down.
  key.Offsets = offsets.Offsets;
  TurnRowsOver(key.Offsets, static_cast<size_t>(key.Width));
  // Negative offsets become 0, matching the floor put on MaxOffset above.
  for (int32_t& o : key.Offsets) o = std::max(o, 0);
  return key;
}

DiveReport RunDive(RenderParams& p, const ShowSeam& host, DiveKeySource& keys, const DivePlan& plan,
                   const DiveRunSettings& settings, const std::function<bool()>& stop) {
  DiveReport report;
  p.StopRequested = false;
  const int32_t w = std::max(p.ScreenWidth, 0), h = std::max(p.ScreenHeight, 0);
  if (w == 0 || h == 0) return report;
  // A negative FloorDoublings means no floor; 12.6 gives key 12 as the last. INT32_MAX - 1 leaves
  // room for adding 1 to an index.
  const int32_t lastKey = plan.FloorDoublings < 0 ? INT32_MAX - 1 : static_cast<int32_t>(std::floor(plan.FloorDoublings));
  const auto cancelled = [&] { return p.StopRequested || stop(); };

  // The first key before the first frame; the window keeps answering meanwhile. As a still
  // scene's cycling starts after its picture, the scene's time starts with the first frame.
  int32_t asked = std::min(settings.KeysAhead, lastKey);
  // `asked` is the highest index requested so far: with KeysAhead 2, keys 0, 1 and 2.
  for (int32_t i = 0; i <= asked; ++i) keys.Request(i);
  std::shared_ptr<const DiveKey> current, next;
  // Polled about every 5 ms. Leaving here reports no frames, and KeyFailed stays false when the
  // dive was merely cancelled.
  while (!(current = keys.Take(0))) {
    host.loop.PumpMessages();
    if (cancelled() || keys.Failed()) {
      report.KeyFailed = keys.Failed();
      return report;
    }
    host.clock.SleepUntilMs(host.clock.NowMs() + 5);
  }

  const BitmapInfoHeader header = CycleFrameHeader(p);
  const SurfaceResult made = host.surface.CreateSurface(p.ScreenDib);
  // Releases the surface on every way out of the function, exceptions included.
  struct SurfaceGuard {
    ShowSurface& s;
    SurfaceId id;
    ~SurfaceGuard() {
      if (id != 0) s.DeleteSurface(id);
    }
  } guard{host.surface, made.id};
  std::vector<uint32_t> frame(static_cast<size_t>(w) * static_cast<size_t>(h));

  DiveFrameComposer composer(w, h);
  DivePacer pacer(settings.SecondsPerHalving);
  const double rate = host.clock.CycleFramesPerSecond();
  CycleFramePacer due(host.clock.NowMs());
  const double start = host.clock.NowMs();
  double last = start;
  ShiftWalk walk{0};
  int32_t pumps = 0;
  int64_t secondsTold = 0;

  for (;;) {
    // Both restart after a rest, or the time spent waiting would be dived through in one jump.
    if (WaitOutRest(host.clock) > 0) due = CycleFramePacer(host.clock.NowMs()), last = host.clock.NowMs();
    if (cancelled()) break;
    // The frame's moment: when it goes out, not when it is made.
    const double now = std::max(host.clock.NowMs(), due.DueMs());
    if (now - start >= settings.Seconds * 1000) break;
    // The keys in hand: the one showing and, once made, the next.
    if (!next) next = keys.Take(current->Index + 1);
    const int32_t readyThrough = next ? next->Index : current->Index;
    const double depth = pacer.Advance((now - last) / 1000.0, std::min(readyThrough, lastKey));
    last = now;
    report.SlowestSpeed = std::min(report.SlowestSpeed, pacer.Speed());
    // The next key takes over when the depth reaches its index, and one more is requested: moving
    // to key 3 with KeysAhead 2 asks for key 5. Nothing past lastKey is requested.
    if (next && depth >= next->Index) {
      current = std::move(next);
      next = keys.Take(current->Index + 1);
      if (current->Index + settings.KeysAhead > asked && asked < lastKey) keys.Request(++asked);
    }
    // Leaves before composing, so the window and report.Depth stay at the last frame shown.
    if (plan.FloorDoublings >= 0 && depth >= plan.FloorDoublings) {
      report.ReachedFloor = true;
      break;
    }
    // A failed source does not end the dive at once: the current key serves alone until the depth
    // is kDiveBlendFrom past its index. The 1e-3 lets a depth just short of that count.
    if (keys.Failed() && !next && depth >= current->Index + kDiveBlendFrom - 1e-3) {
      report.KeyFailed = true;
      break;
    }

    const int32_t top = static_cast<int32_t>(current->Table.size()) - 1;
    // One shift serves both keys, so the larger MaxOffset sets the limit. With 256 colours and
    // offsets up to 200, NumShifts is 55, and 200 + 55 is the last entry.
    walk.NumShifts = std::max(top - std::max(current->MaxOffset, next ? next->MaxOffset : 0), 0);
    const int32_t shift = walk.Current();
    // Bottom-up rows, as the surface takes them.
    composer.Compose(*current, next.get(), depth - current->Index, shift,
                     frame.data() + static_cast<size_t>(h - 1) * static_cast<size_t>(w), -static_cast<ptrdiff_t>(w),
                     settings.Compute);
    walk.Advance();
    host.clock.SleepUntilMs(due.DueMs());
    // Without a surface the frames are still composed and paced, but nothing is drawn.
    if (made.id != 0) host.surface.TransferLines(made.id, header, frame.data(), h);
    host.surface.CopyToWindow(made.id, 0, 0, w, h);
    // Power saving is asked about anew for each frame, so a change takes effect during the dive.
    due.FramePresented(host.clock.NowMs(), CycleFrameIntervalMs(rate, host.clock.PowerSaving()));
    ++report.Frames;
    report.Depth = depth;
    if (settings.EverySecond && now - start >= 1000.0 * (secondsTold + 1)) {
      // Set to the whole seconds gone by, not raised by one: after a stall from 0.9 s to 2.3 s
      // there is one call, and the next comes at 3 s.
      secondsTold = static_cast<int64_t>((now - start) / 1000.0);
      settings.EverySecond(depth);
    }
    // Pending input is handled without waiting for the full count; a stop set by a handler is seen
    // at the top of the next round.
    if (++pumps == kCycleFramesPerPump || host.loop.InputPending()) {
      pumps = 0;
      host.loop.PumpMessages();
    }
  }
  report.LateKeys = pacer.LateKeys();
  return report;
}

// Opened for appending and closed again for each line, so no text waits in a buffer between calls.
void AppendDiveLogLine(const std::string& path, const char* front, const char* event, const std::string& figures) {
  std::FILE* out = std::fopen(path.c_str(), "a");
  if (out == nullptr) return;
  std::fprintf(out, "dive %s front=%s %s\n", event, front, figures.c_str());
  std::fclose(out);
}

}  // namespace tavrin
