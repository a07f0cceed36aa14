#pragma once
// The oracle: the scalar kernels on the calling thread, line after line, exactly as the rules read.
// Every engine is tested against it; nothing in the show calls it.
#include <cstdint>

#include "formula/engine_inputs.h"

namespace tavrin {

// ComputeRecords' contract (formula/engine.h) on one thread and without a cancel, with one
// difference: with singleRow every line goes to row 0 (one row must fit the band).
void ComputeRecordsOracle(const EngineInputs& in, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                          bool singleRow);

}  // namespace tavrin
