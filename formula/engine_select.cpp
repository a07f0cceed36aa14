/*
 * Finds which vector instruction sets the machine can run and holds the process-wide choice of
 * engine, threads and set. Detection asks CPUID and, for the AVX sets, XCR0; ChooseIsa then picks
 * the highest set from that list under an optional cap. SupportedIsas and ActiveIsa keep their
 * first result, so changing TAVRIN_ISA after the first ActiveIsa call has no effect. The choice
 * lives in atomics that SetEngineChoice writes and CurrentEngineChoice reads back.
 */
#include "formula/engine_select.h"

#include <atomic>
#include <cstdlib>
#include <thread>


#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define TAVRIN_X86 1
#endif

namespace tavrin {

namespace {

#if TAVRIN_X86 && TAVRIN_VECTOR_AVX
// XCR0: which register states the operating system saves on a thread switch.
uint64_t EnabledStates() {
  uint32_t lo = 0, hi = 0;
  // Register index 0 in ecx selects XCR0. The instruction faults unless OSXSAVE is set, so
  // DetectIsas tests that bit before calling this.
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<uint64_t>(hi) << 32) | lo;
}
#endif

std::vector<VectorIsa> DetectIsas() {
  std::vector<VectorIsa> found;
#if TAVRIN_X86 && TAVRIN_VECTOR_SSE2
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (d & bit_SSE2) == 0) return found;
  found.push_back(VectorIsa::Sse2);
#if TAVRIN_VECTOR_AVX
  // AVX needs the processor's support and the system's (XSAVE enabled, the registers saved).
  if ((c & bit_AVX) == 0 || (c & bit_OSXSAVE) == 0) return found;
  const uint64_t states = EnabledStates();
  constexpr uint64_t kYmm = 0x6;   // SSE and AVX state
  constexpr uint64_t kZmm = 0xE6;  // and the AVX-512 mask and upper register state
  if ((states & kYmm) != kYmm) return found;
  // Leaf 7 overwrites a to d, so the leaf 1 bits must be tested before this call.
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0 || (b & bit_AVX2) == 0) return found;
  found.push_back(VectorIsa::Avx2);
  if ((b & bit_AVX512F) != 0 && (states & kZmm) == kZmm) found.push_back(VectorIsa::Avx512);
#endif
#endif
  return found;
}

std::atomic<EngineKind> g_kind{EngineKind::Fast};
std::atomic<int> g_threads{0};
std::atomic<int> g_isa{-1};  // a VectorIsa, or -1 for none

}  // namespace

const char* IsaName(VectorIsa isa) {
  switch (isa) {
    case VectorIsa::Sse2: return "sse2";
    case VectorIsa::Avx2: return "avx2";
    case VectorIsa::Avx512: return "avx512";
  }
  return "?";
}

std::optional<VectorIsa> ParseIsa(std::string_view name) {
  for (VectorIsa isa : {VectorIsa::Sse2, VectorIsa::Avx2, VectorIsa::Avx512}) {
    if (name == IsaName(isa)) return isa;
  }
  return std::nullopt;
}

std::vector<VectorIsa> SupportedIsas() {
  static const std::vector<VectorIsa> supported = DetectIsas();
  return supported;
}

std::optional<VectorIsa> ChooseIsa(const std::vector<VectorIsa>& supported, const char* requested) {
  std::optional<VectorIsa> best;
  const std::optional<VectorIsa> cap = requested != nullptr ? ParseIsa(requested) : std::nullopt;
  for (VectorIsa isa : supported) {
    // With SSE2, AVX2 and AVX-512 supported and "avx2" requested, AVX-512 is skipped and AVX2
    // wins.
    if (cap && isa > *cap) continue;
    if (!best || isa > *best) best = isa;
  }
  return best;
}

std::optional<VectorIsa> ActiveIsa() {
  static const std::optional<VectorIsa> active = ChooseIsa(SupportedIsas(), std::getenv("TAVRIN_ISA"));
  return active;
}

void SetEngineChoice(EngineChoice choice) {
  g_kind.store(choice.Kind);
  g_threads.store(choice.Threads);
  // Sse2 has the value 0, so "no set" needs a negative number; CurrentEngineChoice tests for >= 0.
  g_isa.store(choice.Isa ? static_cast<int>(*choice.Isa) : -1);
}

EngineChoice CurrentEngineChoice() {
  const int isa = g_isa.load();
  return EngineChoice{g_kind.load(), g_threads.load(),
                      isa >= 0 ? std::optional<VectorIsa>(static_cast<VectorIsa>(isa)) : std::nullopt};
}

int ResolvedThreads(EngineChoice choice) {
  if (choice.Threads > 0) return choice.Threads;
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown; one thread is used then.
  return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace tavrin
