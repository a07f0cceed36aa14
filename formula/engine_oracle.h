#pragma once
// The oracle: the scalar kernels on the calling thread, line after line, exactly as the rules read.
// Every engine is tested against it; nothing in the show calls it.
#include "formula/engine.h"

namespace tavrin {

// ComputeRecords' contract on one thread and without a cancel, with two differences: with
// singleRow every line goes to row 0 (one row must fit the band), and the calling thread's
// priority is raised while it runs (SetComputePriorityHooks).
void ComputeRecordsOracle(const EngineInputs& in, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                          bool singleRow);

}  // namespace tavrin
