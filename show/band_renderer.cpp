#include "show/band_renderer.h"

#include <algorithm>
#include <exception>

#include "common/errors.h"
#include "image/colouring.h"
#include "image/filters.h"
#include "show/dib_buffer.h"

namespace tavrin {

namespace {

void ComputeBand(RenderParams& p, ShowHost& host, int32_t firstLine, int32_t lastLine) {
  // The engine of the process-wide choice (the fast one unless tavrin-render was told otherwise);
  // every engine gives the scalar ComputeLines' records, byte for byte, and moves the grid's band
  // window to the band. Through RunComputation, a host with a message loop keeps the window
  // answering while the band computes.
  const EngineChoice engine = CurrentEngineChoice();
  const int threads = ResolvedThreads(engine);
  std::exception_ptr failure;
  host.RunComputation([&](const std::atomic<bool>& cancel) {
    try {
      ComputeLinesWith(engine.Kind, p, firstLine, lastLine, threads, cancel);
    } catch (...) {
      failure = std::current_exception();  // the host may run this on another thread
    }
  });
  if (failure) std::rethrow_exception(failure);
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

void RenderImage(RenderParams& p, ShowHost& host, RenderObserver* observer) {
  if (p.BandHeight == 0) Raise(ErrorKind::DivisionByZero, "division by zero (band height 0)");
  const int64_t bandHeight = p.BandHeight;
  const int64_t screenHeight = p.ScreenHeight;
  const int64_t bandCount = screenHeight / bandHeight;
  RequireBandMemory(p);

  DibBufferGuard buffer(host, CreateDibBuffer(host, p.BandDib, p));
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
      ComputeBand(p, host, firstLine, lastLine);
      if (observer != nullptr) observer->OnBandComputed(p, firstLine, lastLine);
      ApplyBandFilters(p, p.Grid, p.ScreenWidth, p.Bailout, firstLine, lastLine);
    }

    host.PumpMessages();
    if (p.StopRequested || p.RenderAborted) break;

    if (!empty) {
      ColourLines(p, p.Grid, p.ScreenWidth, p.BandDib, firstLine, lastLine);
      if (observer != nullptr) observer->OnBandColoured(p, firstLine, lastLine);
      // The whole band image goes across, even when the last band is shorter; only its lines
      // are copied onto the window.
      if (buffer.Surface() != 0) {
        host.TransferLines(buffer.Surface(), p.BandDib.InfoHeader, p.BandDib.Bits.data(), p.BandDib.Height);
      }
      host.CopyToWindow(buffer.Surface(), 0, firstLine, p.ScreenWidth, lastLine - firstLine + 1);
    }

    host.PumpMessages();
    if (p.StopRequested) break;
  }

  buffer.Delete();  // on an error the guard deletes it, and the flag stays as it was
  p.StopRequested = true;
}

}  // namespace tavrin
