#pragma once
// The formula engine: maps each pixel of a range of screen lines to its point in the complex
// plane, iterates the selected formula (formula/formula_table.h) and stores one PixelRecord per
// pixel in a band of records. It knows nothing of images, palettes or the show: it is given a
// view, iteration settings, formula parameters, the screen size, the records to fill and how to
// compute (formula/compute_context.h).
#include <cstdint>

#include "formula/compute_context.h"
#include "formula/engine_inputs.h"

namespace tavrin {

struct FormulaRow;

// Computes lines firstLine..lastLine (both included) with the engine of `ctx`: line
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
// - Runs on ctx.ResolvedThreads() threads (the calling thread is one of them, at most 64 and no
//   more than one per line). Workers look at ctx.Cancel before every pixel (the vector kernels
//   every few hundred steps) and stop promptly when it is true; pixels not reached keep their
//   previous records. Returns when all workers have ended.
// - The fast engine runs the formula's kernel of ctx.Isa, and the reference (scalar) kernel where
//   the row has none for that set, for formula 8 without a step (MaxIter below 1) and for formula
//   27 with exponents above 513.
// - Only the record fields of `fields` are written (formula/pixel_record.h: RecordFields); the
//   others keep what they held. The fields written are the oracle's, bit for bit, whatever the
//   mask (a FormulaId that names no formula still clears whole records).
void ComputeRecords(const EngineInputs& in, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                    const ComputeContext& ctx, RecordFields fields = kAllRecordFields);

// The same with a row of the caller's instead of the table's row of in.FormulaId.
void ComputeRowRecords(const FormulaRow& row, const EngineInputs& in, int32_t firstLine, int32_t lastLine,
                       const RecordBand& band, const ComputeContext& ctx, RecordFields fields = kAllRecordFields);

}  // namespace tavrin
