#include "show/band_renderer.h"

#include <algorithm>

#include "common/errors.h"
#include "common/parallel.h"
#include "formula/engine.h"
#include "image/colouring.h"
#include "image/filters.h"
#include "show/dib_buffer.h"
#include "show/show_rest.h"

namespace tavrin {

namespace {

// Lines a thread computes and filters in one go: their records (64 bytes a pixel) stay in the
// processor's cache from the engine to the last filter.
int32_t LinesPerChunk(int32_t width) {
  constexpr int64_t kChunkBytes = 256 * 1024;
  const int64_t lineBytes = std::max<int64_t>(1, int64_t{width} * static_cast<int64_t>(sizeof(PixelRecord)));
  return static_cast<int32_t>(std::clamp<int64_t>(kChunkBytes / lineBytes, 1, 64));
}

// The engine, then the filters, over the grid's band window, which moves to the band. The band's
// lines go to the threads a few at a time, each through the engine and every filter while its
// records are still in the processor's cache; the records come out as from the whole band through
// the engine and then through every filter. With an observer, the engine does the whole band
// first, the observer sees it, then the filters run.
void ComputeAndFilterBand(RenderParams& p, ShowEventLoop& host, int32_t firstLine, int32_t lastLine,
                          const ComputeContext& ctx, RenderObserver* observer, const RecordSource* source) {
  const RecordBand window = p.Grid.WindowRecords();
  // Without an observer, which may read any field, only the fields the picture needs are written.
  const RecordFields fields = observer != nullptr ? kAllRecordFields : PictureFieldsRead(p);
  const auto compute = [&](int32_t from, int32_t to, const RecordBand& band, const ComputeContext& stage) {
    if (source != nullptr) {
      source->ComputeLines(p, from, to, band, stage);
    } else {
      ComputeRecords(p, from, to, band, stage, fields);
    }
  };
  const int32_t chunk = LinesPerChunk(p.ScreenWidth);
  const auto rowsFrom = [&](int32_t line, int32_t last) {
    return RecordBand{window.Row(line - firstLine), window.Width, last - line + 1};
  };
  const auto filter = [&](int32_t from, int32_t to, const ComputeContext& stage) {
    ApplyBandFilters(p, p.Grid, p.ScreenWidth, p.Bailout, from, to, stage);
  };
  RunOnHost(host, ctx, [&](const ComputeContext& stage) {
    const int32_t windowBefore = p.Grid.WindowFirst();
    p.Grid.SetWindow(firstLine);
    try {
      if (observer != nullptr) {
        compute(firstLine, lastLine, window, stage);
        return;
      }
      const int64_t lines = int64_t{lastLine} - firstLine + 1;
      const auto chunks = static_cast<int32_t>((lines + chunk - 1) / chunk);
      const ComputeContext oneThread = stage.WithThreads(1);
      ForEachLine(0, chunks - 1, stage.Threads, stage.CancelFlag(), [&](int32_t c) {
        const int32_t from = firstLine + c * chunk;
        const int32_t to = static_cast<int32_t>(std::min<int64_t>(int64_t{from} + chunk - 1, lastLine));
        compute(from, to, rowsFrom(from, to), oneThread);
        filter(from, to, oneThread);
      });
    } catch (...) {
      // The engine's errors come from its inputs, the same for every part of the band, and are
      // raised before it writes a record: the first part's error is the band's, nothing was
      // written, and the window goes back to where it was.
      p.Grid.SetWindow(windowBefore);
      throw;
    }
  });
  if (observer != nullptr) {
    observer->OnBandComputed(p, firstLine, lastLine);
    RunOnHost(host, ctx, [&](const ComputeContext& stage) { filter(firstLine, lastLine, stage); });
  }
}

// The grid must cover the screen and hold records for a whole band (the engine writes them).
void RequireBandMemory(const RenderParams& p) {
  const int64_t bandLines = std::min<int64_t>(std::max(p.BandHeight, 0), std::max(p.ScreenHeight, 0));
  if (p.ScreenWidth < 0 || p.ScreenHeight < 0) Raise(ErrorKind::Subscript, "negative screen size");
  if (p.ScreenWidth == 0 || p.ScreenHeight == 0) return;  // nothing to compute
  if (!p.Grid.Allocated() || p.Grid.Width() != p.ScreenWidth || p.Grid.Height() != p.ScreenHeight ||
      p.Grid.BandRows() < bandLines) {
    Raise(ErrorKind::Subscript, "pixel grid does not match the screen and band height");
  }
}

}  // namespace

void RenderImage(RenderParams& p, const ShowSeam& host, const ComputeContext& context, RenderObserver* observer,
                 const RecordSource* source) {
  if (p.BandHeight == 0) Raise(ErrorKind::DivisionByZero, "division by zero (band height 0)");
  const int64_t bandHeight = p.BandHeight;
  const int64_t screenHeight = p.ScreenHeight;
  const int64_t bandCount = screenHeight / bandHeight;
  RequireBandMemory(p);

  // The threads every stage uses, counted once.
  const ComputeContext ctx = context.WithThreads(context.ResolvedThreads());

  DibBufferGuard buffer(host.surface, CreateDibBuffer(host, p.BandDib, p));
  // Cleared after the buffer is made: a failed buffer shows its message but does not stop the
  // render; the grid is still filled.
  p.StopRequested = false;
  p.RenderAborted = false;

  for (int64_t b = 0; b <= bandCount; ++b) {
    const int64_t first = b * bandHeight;
    const int64_t last = std::min((b + 1) * bandHeight - 1, screenHeight - 1);
    const bool empty = first > last;  // the band past the last full one, when nothing is left
    const auto firstLine = static_cast<int32_t>(first);
    const auto lastLine = static_cast<int32_t>(empty ? first - 1 : last);

    if (!empty) {
      ComputeAndFilterBand(p, host.loop, firstLine, lastLine, ctx, observer, source);
    }

    host.loop.PumpMessages();
    if (p.StopRequested || p.RenderAborted) break;

    if (!empty) {
      RunOnHost(host.loop, ctx, [&](const ComputeContext& stage) {
        ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, firstLine, lastLine, stage);
      });
      if (observer != nullptr) observer->OnBandColoured(p, firstLine, lastLine);
      // The whole band image goes across, even when the last band is shorter; only its lines
      // are copied onto the window.
      if (buffer.Surface() != 0) {
        host.surface.TransferLines(buffer.Surface(), p.BandDib.InfoHeader, p.BandDib.Bits.data(), p.BandDib.Height);
      }
      host.surface.CopyToWindow(buffer.Surface(), 0, firstLine, p.ScreenWidth, lastLine - firstLine + 1);
    }

    host.loop.PumpMessages();
    if (p.StopRequested) break;
    // While nobody can see the show, the next band waits until somebody can.
    WaitOutRest(host.clock);
    if (p.StopRequested) break;
  }

  buffer.Delete();  // on an error the guard deletes it, and the flag stays as it was
  p.StopRequested = true;
}

}  // namespace tavrin
