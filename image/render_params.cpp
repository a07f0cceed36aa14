#include "image/render_params.h"

#include "formula/engine_fast.h"

namespace tavrin {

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
