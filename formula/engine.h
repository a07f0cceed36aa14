#pragma once
// The formula engine: maps each pixel of a range of screen lines to its point in the complex
// plane, iterates the selected formula (formula/formula_table.h) and stores one PixelRecord per
// pixel in a band of records. It knows nothing of images, palettes or the show: it is given a
// view, iteration settings, formula parameters, the screen size and the records to fill.
#include <atomic>
#include <cstdint>

#include "formula/engine_select.h"
#include "formula/pixel_record.h"

namespace tavrin {

// The rectangle of the complex plane the screen shows: pixel (k, r) maps to
// (k * (XMax - XMin) / width + XMin, r * (YMax - YMin) / height + YMin).
struct ViewRect {
  double XMin = 0, YMin = 0;
  double XMax = 0, YMax = 0;
};

struct IterationSettings {
  double Bailout = 0;  // escape threshold (a step-length threshold for the root finders)
  double MaxIter = 0;  // rounded half to even into 32 bits when a computation starts
};

struct FormulaParams {
  uint8_t FormulaId = 0;  // a row of the formula table (formula/formula_table.h); any other id computes nothing
  double P1Re = 0, P1Im = 0, P2Re = 0;
};

struct ScreenSize {
  int32_t ScreenWidth = 0, ScreenHeight = 0;
};

// Everything one computation reads.
struct EngineInputs : ViewRect, IterationSettings, FormulaParams, ScreenSize {};

// The records to fill: `Rows` rows of `Width` records each, row after row.
struct RecordBand {
  PixelRecord* Records = nullptr;
  int32_t Width = 0;
  int32_t Rows = 0;
  PixelRecord* Row(int32_t r) const { return Records + static_cast<ptrdiff_t>(r) * Width; }
};

// Computes lines firstLine..lastLine (both included) with the engine of `choice`: line
// firstLine + r goes to row r of `band`. Every engine and every instruction set gives the oracle's
// records byte for byte (formula/engine_oracle.h). Throws TavrinError(Overflow) when MaxIter (or
// an exponent parameter) does not round into 32 bits.
//
// In detail:
// - The inputs are read once, and every error is raised, on the calling thread before any record
//   is written or any worker starts.
// - firstLine > lastLine computes nothing.
// - The lines must fit the band: lastLine - firstLine + 1 <= band.Rows and ScreenWidth <=
//   band.Width; otherwise TavrinError(InvalidCall). Lines are otherwise not checked against the
//   screen.
// - A FormulaId that names no formula iterates nothing: the lines' records (columns 0 ..
//   ScreenWidth - 1) become empty records, as a freshly allocated band holds them, unless the
//   call is cancelled first.
// - Runs on choice.Threads threads (ResolvedThreads; the calling thread is one of them, at most
//   64 and no more than one per line). Workers look at `cancel` before every pixel (the vector
//   kernels every few hundred steps) and stop promptly when it is true; pixels not reached keep
//   their previous records. Returns when all workers have ended. Does not call the priority
//   hooks: the show runs it off the user-interface thread precisely so that the window keeps
//   answering input.
// - The fast engine runs formula 8 without a step (MaxIter below 1) and formula 27 with exponents
//   above 513 on the scalar kernels, on the same threads.
void ComputeRecords(const EngineInputs& in, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                    const EngineChoice& choice, const std::atomic<bool>& cancel);

// The oracle (formula/engine_oracle.h) raises the calling thread's priority while it runs and
// restores it at the end (also when it throws or computes nothing). The core knows no threads
// API, so the platform layer supplies both actions; null pointers (the default) do nothing.
void SetComputePriorityHooks(void (*raise)(), void (*restore)());

}  // namespace tavrin
