#pragma once
// Renders one scene's picture onto the show window, band by band from the top: compute the band's
// records, apply the enabled filters, let the window handle its messages, colour the band into
// BandDib and copy it onto the window, handle messages again.
#include <atomic>
#include <cstdint>
#include <exception>

#include "formula/compute_context.h"
#include "image/render_params.h"
#include "show/show_host.h"

namespace tavrin {

// Lets a caller look at each band as it passes (tavrin-render saves the records this way).
// Both are called with the band's records in the grid's band window.
class RenderObserver {
 public:
  virtual ~RenderObserver() = default;
  // Right after the engine computed the band, before any filter. Tests may stand in for the
  // engine here by writing the records.
  virtual void OnBandComputed(RenderParams& p, int32_t firstLine, int32_t lastLine) = 0;
  // After the colouring: the records as filtered and folded, BandDib holding the band's colours.
  virtual void OnBandColoured(RenderParams& p, int32_t firstLine, int32_t lastLine) = 0;
};

// What computes a band's records in place of the formula engine (a deep view's engine, for one):
// lines firstLine..lastLine into rows 0.. of `band`, as ComputeRecords would from p, with `ctx`
// (its threads and cancel flag), possibly a few lines at a time from several threads at once.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual void ComputeLines(const RenderParams& p, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                            const ComputeContext& ctx) const = 0;
};

// Bands of p.BandHeight lines; band b covers lines b*BandHeight .. (b+1)*BandHeight - 1 cut to the
// screen, for b = 0 .. ScreenHeight / BandHeight (one past the last full band, which is empty
// when the height is a multiple of the band height; an empty band draws nothing).
// Stops at a band boundary when a message handler sets StopRequested (or RenderAborted).
// On return StopRequested is true. BandHeight 0 raises TavrinError(DivisionByZero) before anything
// is made or drawn; errors of the engine, filters or colouring end the call (the band buffer is
// released) and pass to the caller.
// Every stage computes with `ctx` (its engine, threads and instruction set); the cancel flag is
// the one the host hands to each stage's computation. With a `source`, it computes the records in
// place of the formula engine; everything after the records is the same.
// Without an observer the engine writes only the record fields the picture reads
// (PictureFieldsRead, image/render_params.h); an observer sees whole records, and a source
// writes whole records.
void RenderImage(RenderParams& p, const ShowSeam& host, const ComputeContext& ctx, RenderObserver* observer = nullptr,
                 const RecordSource* source = nullptr);

// Runs one stage through the host, so that a host with a message loop keeps the window answering
// while it runs; the stage gets `ctx` with the cancel flag the host hands over. An error raised on
// a worker reaches the caller.
template <class Stage>
void RunOnHost(ShowEventLoop& host, const ComputeContext& ctx, Stage&& stage) {
  std::exception_ptr failure;
  host.RunComputation([&](const std::atomic<bool>& cancel) {
    try {
      stage(ctx.WithCancel(cancel));
    } catch (...) {
      failure = std::current_exception();  // the host may run this on another thread
    }
  });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tavrin
