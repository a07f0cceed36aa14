// The engine around the kernels: one call's checks, the pixel-to-plane mapping, the lines shared
// by the workers, and the choice of the formula's kernel from its row's table
// (formula/formula_table.h): the reference (scalar) one or the entry of an instruction set. The
// kernel is chosen once per call; it runs the line and pixel loops itself, so nothing is
// dispatched per pixel or per step.
#include "formula/engine.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "common/errors.h"
#include "common/numeric.h"
#include "common/worker_pool.h"
#include "formula/complex.h"
#include "formula/engine_oracle.h"
#include "formula/formula_table.h"

namespace tavrin {

namespace {

constexpr int kMostThreads = 64;

// Where pixel `index` of `count` along one side of the screen lies in the plane: (index * span) /
// count + min, in that order of operations, for columns and lines alike.
inline double PlanePoint(int32_t index, double min, double span, double count) {
  return ((static_cast<double>(index) * span) / count) + min;
}

// The lines of one call, shared by its workers: each takes the next line not yet taken.
struct SharedLines {
  int32_t firstLine;
  int64_t lineCount;
  bool singleRow;
  double yMin, ySpan, h;
  const std::atomic<bool>* cancel;
  std::atomic<int64_t> next{0};
};

bool NextLine(void* ctx, int32_t* row, double* cy) {
  auto& lines = *static_cast<SharedLines*>(ctx);
  if (lines.cancel->load(std::memory_order_relaxed)) return false;
  const int64_t index = lines.next.fetch_add(1, std::memory_order_relaxed);
  if (index >= lines.lineCount) return false;
  *row = lines.singleRow ? 0 : static_cast<int32_t>(index);
  *cy = PlanePoint(static_cast<int32_t>(lines.firstLine + index), lines.yMin, lines.ySpan, lines.h);
  return true;
}

bool Cancelled(void* ctx) { return static_cast<SharedLines*>(ctx)->cancel->load(std::memory_order_relaxed); }

// The points of the columns, then kMaxLanes more values for the vector kernels' whole-vector
// loads. The band renderer calls the engine a few lines at a time, so each thread keeps the last
// table and maps anew only when the view or the width changed.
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
    table.points.assign(static_cast<size_t>(width) + kMaxLanes, 0.0);
    const double xSpan = xMax - xMin, w = static_cast<double>(width);
    for (int32_t k = 0; k < width; ++k) table.points[static_cast<size_t>(k)] = PlanePoint(k, xMin, xSpan, w);
    table.minBits = minBits;
    table.maxBits = maxBits;
    table.width = width;
  }
  return table.points.data();
}

// A formula that computes nothing leaves its lines as a fresh grid holds them, so that nothing of
// an earlier band (already filtered and folded) is taken for this one's result.
void ClearRows(const RecordBand& band, int64_t rows, int32_t width) {
  for (int64_t r = 0; r < rows; ++r) std::fill_n(band.Row(static_cast<int32_t>(r)), width, PixelRecord{});
}

// One call: the checks in their order (the limit, the band, the formula's own constants), then the
// kernel of the formula — the entry of `isa` where the row has one and it covers the call, else
// the reference — on `threads` threads.
void Compute(const FormulaRow* formula, const EngineInputs& in, int32_t firstLine, int32_t lastLine,
             const RecordBand& band, bool singleRow, std::optional<VectorIsa> isa, int threads,
             const std::atomic<bool>& cancel, RecordFields fields) {
  ToInt32(in.MaxIter);  // overflow ends the call before anything is written
  if (firstLine > lastLine) return;
  const int64_t lineCount = static_cast<int64_t>(lastLine) - firstLine + 1;
  const int64_t rows = singleRow ? 1 : lineCount;
  if (rows > band.Rows) Raise(ErrorKind::InvalidCall, "ComputeRecords: lines do not fit the band window");
  if (in.ScreenWidth > band.Width) Raise(ErrorKind::InvalidCall, "ComputeRecords: screen wider than the grid");
  if (formula == nullptr) {
    if (!cancel.load()) ClearRows(band, rows, in.ScreenWidth);
    return;
  }
  const PreparedFormula constants = PrepareFormula(*formula, in);
  if (in.ScreenWidth <= 0) return;

  const FormulaKernel kernel = constants.vectorCovers ? formula->Kernels.For(isa) : formula->Kernels.Reference;
  FormulaJob job;
  static_cast<FormulaConstants&>(job) = constants;
  job.columns = ColumnPoints(in.XMin, in.XMax, in.ScreenWidth);
  job.width = in.ScreenWidth;
  job.records = band.Records;
  job.stride = band.Width;
  job.fields = fields;
  SharedLines lines{firstLine, lineCount, singleRow, in.YMin, in.YMax - in.YMin,
                    static_cast<double>(in.ScreenHeight), &cancel};
  const LineFeed feed{&lines, &NextLine, &Cancelled, &cancel};
  const auto work = [&] {
    SetPowerAbandonFlag(&cancel);  // a cancel also stops a long power walk
    kernel(job, feed);
    SetPowerAbandonFlag(nullptr);
  };
  RunOnThreads(std::min<int64_t>(std::clamp(threads, 1, kMostThreads), lineCount), work);
}

// The instruction set of the context's engine: none for the scalar one.
std::optional<VectorIsa> KernelIsa(const ComputeContext& ctx) {
  return ctx.Kind == EngineKind::Fast ? ctx.Isa : std::nullopt;
}

}  // namespace

void ComputeRecords(const EngineInputs& in, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                    const ComputeContext& ctx, RecordFields fields) {
  Compute(FindFormula(in.FormulaId), in, firstLine, lastLine, band, false, KernelIsa(ctx), ctx.ResolvedThreads(),
          ctx.CancelFlag(), fields);
}

void ComputeRowRecords(const FormulaRow& row, const EngineInputs& in, int32_t firstLine, int32_t lastLine,
                       const RecordBand& band, const ComputeContext& ctx, RecordFields fields) {
  Compute(&row, in, firstLine, lastLine, band, false, KernelIsa(ctx), ctx.ResolvedThreads(), ctx.CancelFlag(),
          fields);
}

void ComputeRecordsOracle(const EngineInputs& in, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                          bool singleRow) {
  Compute(FindFormula(in.FormulaId), in, firstLine, lastLine, band, singleRow, std::nullopt, 1,
          ComputeContext{}.CancelFlag(), kAllRecordFields);
}

}  // namespace tavrin
