#include "image/render_params.h"

#include <algorithm>

#include "formula/engine_fast.h"

namespace tavrin {

void AllocateForScreen(RenderParams& p, int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const int32_t bandLines = std::clamp(p.BandHeight, 0, height);
  DibImage bandDib = MakeDibImage(width, bandLines, true);
  DibImage screenDib = MakeDibImage(width, height, true);
  PixelGrid grid;
  grid.Allocate(width, height, bandLines);
  p.ScreenWidth = width;
  p.ScreenHeight = height;
  p.Grid = std::move(grid);
  p.BandDib = std::move(bandDib);
  p.ScreenDib = std::move(screenDib);
}

void ComputeLines(RenderParams& p, int32_t firstLine, int32_t lastLine, int16_t singleRow) {
  ComputeRecords(p, firstLine, lastLine, p.Grid.WindowRecords(), singleRow != 0);
  if (firstLine <= lastLine) p.Grid.SetWindow(singleRow != 0 ? 0 : firstLine);
}

void ComputeLinesParallel(RenderParams& p, int32_t firstLine, int32_t lastLine, int threads,
                          const std::atomic<bool>& cancel) {
  ComputeRecordsParallel(p, firstLine, lastLine, p.Grid.WindowRecords(), threads, cancel);
  if (firstLine <= lastLine) p.Grid.SetWindow(firstLine);
}

void ComputeLinesWith(EngineKind kind, RenderParams& p, int32_t firstLine, int32_t lastLine, int threads,
                      const std::atomic<bool>& cancel) {
  ComputeRecordsWith(kind, p, firstLine, lastLine, p.Grid.WindowRecords(), threads, cancel);
  if (firstLine <= lastLine) p.Grid.SetWindow(firstLine);
}

}  // namespace tavrin
