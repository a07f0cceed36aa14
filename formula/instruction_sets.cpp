/*
 * Detects the vector instruction sets that can run here, maps them to and from names, and chooses
 * one. DetectIsas climbs from SSE2 and returns at the first failed test, so its list ascends
 * without gaps. ChooseIsa works only on the list and name passed in and reads no environment
 * itself.
 */
#include "formula/instruction_sets.h"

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
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0 || (b & bit_AVX2) == 0) return found;
  found.push_back(VectorIsa::Avx2);
  // All bits of kZmm must be set: states of 0x7 masks to 0x6, so the list ends at AVX2.
  if ((b & bit_AVX512F) != 0 && (states & kZmm) == kZmm) found.push_back(VectorIsa::Avx512);
#endif
#endif
  return found;
}

}  // namespace

const char* IsaName(std::optional<VectorIsa> isa) {
  if (!isa) return "scalar";
  switch (*isa) {
    case VectorIsa::Sse2: return "sse2";
    case VectorIsa::Avx2: return "avx2";
    case VectorIsa::Avx512: return "avx512";
  }
  return "?";
}

std::optional<VectorIsa> ParseIsa(std::string_view name) {
  for (VectorIsa isa : kAllIsas) {
    // The match is exact and case-sensitive. "scalar" finds nothing because the loop passes only
    // real sets to IsaName.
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
    // A list from DetectIsas that is not empty starts with SSE2, the lowest set, so no cap can
    // rule out every entry.
    if (cap && isa > *cap) continue;
    if (!best || isa > *best) best = isa;
  }
  return best;
}

}  // namespace tavrin
