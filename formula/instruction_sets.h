#pragma once
// The instruction sets the fast code paths are written for, the one chooser among them, and the
// shape every computing stage's table of entries takes (the engine's kernels, the filters, the
// colouring, colour cycling's lookup): a reference entry, plain code that every other entry must
// match bit for bit, and optional entries per instruction set.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrin {

// Instruction sets of the vector code, lowest first.
enum class VectorIsa : uint8_t { Sse2, Avx2, Avx512 };
inline constexpr size_t kIsaCount = 3;
inline constexpr std::array<VectorIsa, kIsaCount> kAllIsas{VectorIsa::Sse2, VectorIsa::Avx2, VectorIsa::Avx512};

// "sse2", "avx2", "avx512"; no set at all (the reference code) is "scalar".
const char* IsaName(std::optional<VectorIsa> isa);
// The set of one of those names; empty for "scalar" and for any other name.
std::optional<VectorIsa> ParseIsa(std::string_view name);

// The instruction sets that the processor, the operating system (it saves the wider registers)
// and this build (the 32-bit build carries only SSE2) all support, lowest first. Empty on a
// processor without SSE2, and in builds for other processors.
std::vector<VectorIsa> SupportedIsas();

// The one chooser: the highest supported set, or the `requested` set (a name, as the TAVRIN_ISA
// environment variable gives it; null when not set) when it is supported, or else the highest
// supported one below it. A name that is no instruction set is ignored. Empty when nothing is
// supported.
std::optional<VectorIsa> ChooseIsa(const std::vector<VectorIsa>& supported, const char* requested);

// One stage's entries. An entry of a set is left empty (value-initialised: a null function) when
// the stage has no code of its own for that set; that set then runs the reference. Tables are
// constants, made once, and every entry is checked against the reference on every set the machine
// runs (tests/support/stage_check.h).
template <class Entry>
struct StageTable {
  Entry Reference{};
  std::array<Entry, kIsaCount> ByIsa{};

  bool Has(VectorIsa isa) const { return !(ByIsa[static_cast<size_t>(isa)] == Entry{}); }
  // The entry that runs for `isa`: the set's own, or else the reference.
  const Entry& For(std::optional<VectorIsa> isa) const {
    return isa && Has(*isa) ? ByIsa[static_cast<size_t>(*isa)] : Reference;
  }
};

}  // namespace tavrin
