#include "formula/engine_fast.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "common/numeric.h"
#include "formula/vector/vector_table.h"

namespace tavrin {

namespace {

constexpr int kMostThreads = 64;

// Products of the power walk for z^n (n - 1, none for n <= 1).
int64_t Products(int32_t n) { return n <= 1 ? 0 : static_cast<int64_t>(n) - 1; }

// The lines of one call, shared by its workers: each takes the next line not yet taken.
struct SharedLines {
  PixelGrid* grid;
  int32_t firstLine;
  int64_t lineCount;
  double yMin, ySpan, h;
  const std::atomic<bool>* cancel;
  std::atomic<int64_t> next{0};
};

bool NextLine(void* ctx, PixelRecord** row, double* cy) {
  auto& lines = *static_cast<SharedLines*>(ctx);
  if (lines.cancel->load(std::memory_order_relaxed)) return false;
  const int64_t index = lines.next.fetch_add(1, std::memory_order_relaxed);
  if (index >= lines.lineCount) return false;
  const int32_t r = static_cast<int32_t>(lines.firstLine + index);
  *row = lines.grid->RecordRow(r);
  *cy = ((static_cast<double>(r) * lines.ySpan) / lines.h) + lines.yMin;  // as the scalar engine maps lines
  return true;
}

bool Cancelled(void* ctx) { return static_cast<SharedLines*>(ctx)->cancel->load(std::memory_order_relaxed); }

}  // namespace

namespace vec {

bool VectorCovers(const VectorJob& job) {
  switch (job.formula) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 12: case 15: case 16: case 17: case 18: case 23:
    case 24: case 25: case 26: case 28:
      return true;
    case 8:
      return job.maxIter >= 1;  // no step at all (also NaN): nothing to vectorise
    case 27:
      // The plain walk of the vector kernels costs every product; the scalar walk skips repeating
      // cycles, which only pays for long walks.
      return std::max(Products(job.n), Products(job.m)) <= 512;
    default:
      return false;
  }
}

}  // namespace vec

void ComputeLinesFast(RenderParams& p, int32_t firstLine, int32_t lastLine, int threads,
                      const std::atomic<bool>& cancel, std::optional<VectorIsa> isa) {
  const vec::VectorKernel kernel = isa ? vec::KernelFor(*isa) : nullptr;
  // Errors first, in the scalar engine's order: the limit, then the band window, then exponents.
  const int32_t iterLimit = ToInt32(p.MaxIter);
  if (firstLine > lastLine) return;
  const int64_t lineCount = static_cast<int64_t>(lastLine) - firstLine + 1;
  const bool stepsRun = iterLimit >= 0 && p.ScreenWidth > 0;

  vec::VectorJob job;
  job.formula = p.FormulaId;
  job.width = p.ScreenWidth;
  job.limit = static_cast<double>(iterLimit);
  job.maxIter = p.MaxIter;
  job.bailout = p.Bailout;
  job.p1Re = p.P1Re;
  job.p1Im = p.P1Im;
  job.ring = p.P1Re > 0 ? p.P1Re : 0.2;
  if (job.formula == 1 || job.formula == 3) {
    job.n = ToInt32((p.P2Re >= 1 && p.P2Re <= 200) ? p.P2Re : 1.0);
  } else if (job.formula == 27 && stepsRun && lineCount <= p.Grid.BandRows() && p.ScreenWidth <= p.Grid.Width()) {
    job.n = ToInt32(p.P1Re);
    job.m = ToInt32(p.P1Re - 1);
  }
  if (kernel == nullptr || p.ScreenWidth <= 0 || !vec::VectorCovers(job)) {
    ComputeLinesParallel(p, firstLine, lastLine, threads, cancel);  // raises the same errors
    return;
  }
  if (lineCount > p.Grid.BandRows()) Raise(ErrorKind::InvalidCall, "ComputeLines: lines do not fit the band window");
  if (p.ScreenWidth > p.Grid.Width()) Raise(ErrorKind::InvalidCall, "ComputeLines: screen wider than the grid");

  // The points of the columns, mapped once for all lines.
  const double xMin = p.XMin, xSpan = p.XMax - p.XMin, w = static_cast<double>(p.ScreenWidth);
  std::vector<double> columns(static_cast<size_t>(p.ScreenWidth));
  for (int32_t k = 0; k < p.ScreenWidth; ++k) columns[static_cast<size_t>(k)] = ((static_cast<double>(k) * xSpan) / w) + xMin;
  job.columns = columns.data();

  p.Grid.SetWindow(firstLine);
  SharedLines lines{&p.Grid, firstLine, lineCount, p.YMin, p.YMax - p.YMin, static_cast<double>(p.ScreenHeight), &cancel};
  const vec::LineFeed feed{&lines, &NextLine, &Cancelled};
  const auto work = [&] { kernel(job, feed); };

  const int64_t wanted = std::min<int64_t>(std::clamp(threads, 1, kMostThreads), lineCount);
  std::vector<std::thread> workers;
  for (int64_t t = 1; t < wanted; ++t) {
    try {
      workers.emplace_back(work);
    } catch (...) {
      break;  // fewer threads: those started and the calling thread share the lines
    }
  }
  work();
  for (auto& worker : workers) worker.join();
}

void ComputeLinesFast(RenderParams& p, int32_t firstLine, int32_t lastLine, int threads,
                      const std::atomic<bool>& cancel) {
  ComputeLinesFast(p, firstLine, lastLine, threads, cancel, ActiveIsa());
}

void ComputeLinesWith(EngineKind kind, RenderParams& p, int32_t firstLine, int32_t lastLine, int threads,
                      const std::atomic<bool>& cancel) {
  if (kind == EngineKind::Fast) {
    ComputeLinesFast(p, firstLine, lastLine, threads, cancel);
  } else {
    ComputeLinesParallel(p, firstLine, lastLine, threads, cancel);
  }
}

}  // namespace tavrin
