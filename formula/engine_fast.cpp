#include "formula/engine_fast.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "common/numeric.h"
#include "common/worker_pool.h"
#include "formula/vector/vector_table.h"

namespace tavrin {

namespace {

constexpr int kMostThreads = 64;

// Products of the power walk for z^n (n - 1, none for n <= 1).
int64_t Products(int32_t n) { return n <= 1 ? 0 : static_cast<int64_t>(n) - 1; }

// The lines of one call, shared by its workers: each takes the next line not yet taken.
struct SharedLines {
  int32_t firstLine;
  int64_t lineCount;
  double yMin, ySpan, h;
  const std::atomic<bool>* cancel;
  std::atomic<int64_t> next{0};
};

bool NextLine(void* ctx, int32_t* row, double* cy) {
  auto& lines = *static_cast<SharedLines*>(ctx);
  if (lines.cancel->load(std::memory_order_relaxed)) return false;
  const int64_t index = lines.next.fetch_add(1, std::memory_order_relaxed);
  if (index >= lines.lineCount) return false;
  const int32_t r = static_cast<int32_t>(lines.firstLine + index);
  *row = static_cast<int32_t>(index);
  *cy = ((static_cast<double>(r) * lines.ySpan) / lines.h) + lines.yMin;  // as the scalar engine maps lines
  return true;
}

bool Cancelled(void* ctx) { return static_cast<SharedLines*>(ctx)->cancel->load(std::memory_order_relaxed); }

// The points of the columns, mapped as the scalar engine maps them, then kMaxLanes more values
// for the kernels' whole-vector loads. The band renderer calls the engine line by line, so each
// thread keeps the last table and maps anew only when the view or the width changed.
const double* ColumnPoints(double xMin, double xMax, int32_t width) {
  struct Table {
    uint64_t minBits = 0, maxBits = 0;
    int32_t width = -1;
    std::vector<double> points;
  };
  thread_local Table table;
  const uint64_t minBits = std::bit_cast<uint64_t>(xMin), maxBits = std::bit_cast<uint64_t>(xMax);
  if (table.width != width || table.minBits != minBits || table.maxBits != maxBits) {
    table.width = -1;  // until the new table is whole
    table.points.assign(static_cast<size_t>(width) + vec::kMaxLanes, 0.0);
    const double xSpan = xMax - xMin, w = static_cast<double>(width);
    for (int32_t k = 0; k < width; ++k) {
      table.points[static_cast<size_t>(k)] = ((static_cast<double>(k) * xSpan) / w) + xMin;
    }
    table.minBits = minBits;
    table.maxBits = maxBits;
    table.width = width;
  }
  return table.points.data();
}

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

void ComputeRecordsFast(const EngineInputs& in, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                        int threads, const std::atomic<bool>& cancel, std::optional<VectorIsa> isa) {
  const vec::VectorKernel kernel = isa ? vec::KernelFor(*isa) : nullptr;
  // Errors first, in the scalar engine's order: the limit, the band, then the exponents.
  const int32_t iterLimit = ToInt32(in.MaxIter);
  if (firstLine > lastLine) return;
  const int64_t lineCount = static_cast<int64_t>(lastLine) - firstLine + 1;
  const bool fits = lineCount <= band.Rows && in.ScreenWidth <= band.Width;
  const bool stepsRun = iterLimit >= 0 && in.ScreenWidth > 0;

  vec::VectorJob job;
  job.formula = in.FormulaId;
  job.width = in.ScreenWidth;
  job.limit = static_cast<double>(iterLimit);
  job.maxIter = in.MaxIter;
  job.bailout = in.Bailout;
  job.p1Re = in.P1Re;
  job.p1Im = in.P1Im;
  job.ring = in.P1Re > 0 ? in.P1Re : 0.2;  // NaN takes 0.2 too
  if (job.formula == 1 || job.formula == 3) {
    job.n = ToInt32((in.P2Re >= 1 && in.P2Re <= 200) ? in.P2Re : 1.0);
  } else if (job.formula == 27 && stepsRun && fits) {
    job.n = ToInt32(in.P1Re);
    job.m = ToInt32(in.P1Re - 1);
  }
  if (kernel == nullptr || !fits || in.ScreenWidth <= 0 || !vec::VectorCovers(job)) {
    // The scalar kernels: also what raises InvalidCall, and what clears the lines of an unknown
    // formula.
    ComputeRecordsParallel(in, firstLine, lastLine, band, threads, cancel);
    return;
  }

  job.columns = ColumnPoints(in.XMin, in.XMax, in.ScreenWidth);
  job.records = band.Records;
  job.stride = band.Width;

  SharedLines lines{firstLine, lineCount, in.YMin, in.YMax - in.YMin, static_cast<double>(in.ScreenHeight),
                    &cancel};
  const vec::LineFeed feed{&lines, &NextLine, &Cancelled};

  const auto work = [&] { kernel(job, feed); };

  const int64_t wanted = std::min<int64_t>(std::clamp(threads, 1, kMostThreads), lineCount);
  RunOnThreads(wanted, work);
}

void ComputeRecordsFast(const EngineInputs& in, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                        int threads, const std::atomic<bool>& cancel) {
  ComputeRecordsFast(in, firstLine, lastLine, band, threads, cancel, ActiveIsa());
}

void ComputeRecordsWith(EngineKind kind, const EngineInputs& in, int32_t firstLine, int32_t lastLine,
                        const RecordBand& band, int threads, const std::atomic<bool>& cancel) {
  if (kind == EngineKind::Fast) {
    ComputeRecordsFast(in, firstLine, lastLine, band, threads, cancel);
  } else {
    ComputeRecordsParallel(in, firstLine, lastLine, band, threads, cancel);
  }
}

}  // namespace tavrin
