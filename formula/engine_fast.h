#pragma once
// The fast engine: the scalar engine's records, bit for bit, computed by vector kernels on several
// threads. Each pixel runs in one lane of a vector; a lane whose pixel has finished takes the next
// pixel of its thread's lines, and several vectors are in flight so that the processor's latencies
// are hidden. Kernels exist for SSE2, AVX2 and AVX-512; the engine uses ActiveIsa().
#include <atomic>
#include <cstdint>
#include <optional>

#include "formula/engine.h"
#include "formula/engine_select.h"

namespace tavrin {

// Same contract as ComputeRecordsParallel: the same records, the same errors raised before any
// record is written, `cancel` observed promptly (the kernels look at it every few hundred steps;
// pixels not finished keep their records). Formula 8 without a step (MaxIter below 1) and formula
// 27 with exponents above 513 run on the scalar kernels, on the same threads.
void ComputeRecordsFast(const EngineInputs& in, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                        int threads, const std::atomic<bool>& cancel);

// The same with a given instruction set (tests and benchmarks compare them); no set, or one this
// build does not carry, runs the scalar kernels on the fast engine's threads.
void ComputeRecordsFast(const EngineInputs& in, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                        int threads, const std::atomic<bool>& cancel, std::optional<VectorIsa> isa);

// The engine `kind` names: ComputeRecordsParallel or ComputeRecordsFast.
void ComputeRecordsWith(EngineKind kind, const EngineInputs& in, int32_t firstLine, int32_t lastLine,
                        const RecordBand& band, int threads, const std::atomic<bool>& cancel);

}  // namespace tavrin
