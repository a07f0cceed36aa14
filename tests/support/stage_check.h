#pragma once
// Every stage's entries against its reference, like a checkasm run: for each instruction set this
// machine runs that the stage's table has an entry of its own for, and for the stage's threaded
// driver, the same random inputs go through the reference entry and through the entry under test,
// and the outputs must be the same bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formula/compute_context.h"
#include "tests/support/stage_reference.h"

namespace tavrin::test {

// The contexts a stage is checked with: the reference entry on `threads` threads, then every set
// this machine runs for which the table has an entry of its own, on one thread and on `threads`.
template <class Entry>
std::vector<ComputeContext> ContextsToCheck(const StageTable<Entry>& table, int threads) {
  std::vector<ComputeContext> contexts{ReferenceContext().WithThreads(threads)};
  for (VectorIsa isa : SupportedIsas()) {
    if (!table.Has(isa)) continue;
    for (int t : {1, threads}) contexts.push_back({EngineKind::Fast, t, isa});
  }
  return contexts;
}

inline std::string ContextName(const ComputeContext& ctx) {
  return std::string(IsaName(ctx.Isa)) + " on " + std::to_string(ctx.Threads) + " threads";
}

// Bytes of an output, for a bitwise comparison.
template <class T>
std::vector<uint8_t> BytesOf(const T* values, size_t count) {
  std::vector<uint8_t> bytes(count * sizeof(T));
  if (count > 0) std::memcpy(bytes.data(), values, bytes.size());
  return bytes;
}

// For `rounds` random inputs (round r seeds them with seed + r), `run(ctx, seed)` returns the
// stage's output bytes with that context; every context of ContextsToCheck must give the
// reference's bytes. Returns the number of comparisons made (at least the rounds, so a check that
// ran nothing shows).
template <class Entry, class Run>
int CheckStage(const std::string& stage, const StageTable<Entry>& table, int rounds, uint64_t seed, Run&& run,
               int threads = 3) {
  int compared = 0;
  for (int r = 0; r < rounds; ++r) {
    const uint64_t roundSeed = seed + static_cast<uint64_t>(r);
    const std::vector<uint8_t> want = run(ReferenceContext(), roundSeed);
    for (const ComputeContext& ctx : ContextsToCheck(table, threads)) {
      const std::vector<uint8_t> got = run(ctx, roundSeed);
      ++compared;
      if (got == want) continue;
      size_t at = 0;
      while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
      ADD_FAILURE() << stage << ", " << ContextName(ctx) << ", round " << r << " (seed " << roundSeed
                    << "): differs from the reference at byte " << at << " of " << want.size();
      return compared;
    }
  }
  return compared;
}

}  // namespace tavrin::test
