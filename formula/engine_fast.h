#pragma once
// The fast engine: the scalar engine's records, bit for bit, computed by vector kernels on several
// threads. Each pixel runs in one lane of a vector; a lane whose pixel has finished takes the next
// pixel of its thread's lines, and several vectors are in flight so that the processor's latencies
// are hidden. The kernels exist for SSE2, AVX2 and AVX-512; the engine uses ActiveIsa().
#include <atomic>
#include <cstdint>
#include <optional>

#include "formula/engine.h"
#include "formula/engine_select.h"

namespace tavrin {

// Same contract as ComputeLinesParallel: the same records, the same errors raised before any
// record is written, `cancel` observed promptly (pixels not finished keep their records).
void ComputeLinesFast(RenderParams& p, int32_t firstLine, int32_t lastLine, int threads,
                      const std::atomic<bool>& cancel);

// The same with a given instruction set (tests and benchmarks compare them); an empty or
// unsupported set runs the scalar kernels on the fast engine's threads.
void ComputeLinesFast(RenderParams& p, int32_t firstLine, int32_t lastLine, int threads,
                      const std::atomic<bool>& cancel, std::optional<VectorIsa> isa);

// The engine a choice names: the scalar parallel engine or the fast one, on `threads` threads.
void ComputeLinesWith(EngineKind kind, RenderParams& p, int32_t firstLine, int32_t lastLine, int threads,
                      const std::atomic<bool>& cancel);

}  // namespace tavrin
