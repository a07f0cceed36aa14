#pragma once
// How to compute: one small value handed to every stage that computes (the engine, the filters,
// the colouring, colour cycling, and the render and cycling built on them). Nothing computes
// from a process-wide setting: the show makes its context once, tavrin-render from its options,
// tests and benchmarks name theirs.
#include <atomic>
#include <cstdint>
#include <optional>

#include "formula/instruction_sets.h"

namespace tavrin {

enum class EngineKind : uint8_t { Scalar, Fast };

struct ComputeContext {
  // The engine: the fast one (the instruction set's kernels) or the scalar one (the reference
  // kernels, on the same threads). Every engine gives the same records, bit for bit.
  EngineKind Kind = EngineKind::Fast;
  int Threads = 0;  // 0 (or less): one per processor core
  // The instruction set whose entries the stages run; empty: the reference entries.
  std::optional<VectorIsa> Isa = std::nullopt;
  // Turns true when the computation should stop (null: never). The stages look at it between
  // lines (the engine between pixels) and leave what they had not reached as it was.
  const std::atomic<bool>* Cancel = nullptr;

  // Threads when above 0, else the processor cores (at least 1).
  int ResolvedThreads() const;
  bool Cancelled() const { return Cancel != nullptr && Cancel->load(std::memory_order_relaxed); }
  // The flag to hand to code that wants one: Cancel, or one that never turns true.
  const std::atomic<bool>& CancelFlag() const;
  // Copies with one field changed.
  ComputeContext WithThreads(int threads) const;
  ComputeContext WithCancel(const std::atomic<bool>& cancel) const;
};

// The show's context: the fast engine on all cores with the instruction set ChooseIsa picks from
// this machine's sets and the TAVRIN_ISA environment variable (a cap, for measurements).
ComputeContext ComputeContextFromEnvironment();

}  // namespace tavrin
