#pragma once
// Which engine computes the records: the scalar engine (the oracle's kernels, formula/engine_oracle.h)
// or the fast engine (vector kernels, bit for bit the same records), and which instruction set
// the fast engine and colour cycling use. The show and tavrin-render go through the same choice.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrin {

enum class EngineKind : uint8_t { Scalar, Fast };

// Instruction sets of the fast engine's kernels, lowest first.
enum class VectorIsa : uint8_t { Sse2, Avx2, Avx512 };

const char* IsaName(VectorIsa isa);  // "sse2", "avx2", "avx512"
std::optional<VectorIsa> ParseIsa(std::string_view name);

// The instruction sets that the processor, the operating system (it saves the wider registers)
// and this build (the 32-bit build carries only SSE2) all support, lowest first. Empty on a
// processor without SSE2, and in builds for other processors.
std::vector<VectorIsa> SupportedIsas();

// The choice made from the supported sets and the TAVRIN_ISA environment variable (null when it
// is not set): the highest supported set, or the named set when it is supported, or else the
// highest supported one below it. A name that is no instruction set is ignored. Empty when
// nothing is supported.
std::optional<VectorIsa> ChooseIsa(const std::vector<VectorIsa>& supported, const char* requested);

// The set the fast engine and colour cycling's lookup use, chosen once per process (ChooseIsa with
// the real machine and TAVRIN_ISA). Empty: the fast engine runs the scalar kernels on its threads.
std::optional<VectorIsa> ActiveIsa();

// How to compute: the engine, the number of threads (0: one per processor core) and the fast
// engine's instruction set (empty: ActiveIsa(); tests and benchmarks name one, and a set this
// build does not carry runs the scalar kernels). The show and tavrin-render share one
// process-wide choice; the default is the fast engine on all cores.
struct EngineChoice {
  EngineKind Kind = EngineKind::Fast;
  int Threads = 0;
  std::optional<VectorIsa> Isa = std::nullopt;
};
void SetEngineChoice(EngineChoice choice);
EngineChoice CurrentEngineChoice();
// The threads a choice stands for: Threads when above 0, else the processor cores (at least 1).
int ResolvedThreads(EngineChoice choice);

}  // namespace tavrin
