/*
 * Resolves a context's thread count and cancel flag, and builds contexts by copying or from the
 * environment.
 */
#include "formula/compute_context.h"

#include <cstdlib>
#include <thread>

namespace tavrin {

int ComputeContext::ResolvedThreads() const {
  if (Threads > 0) return Threads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

// The fallback is static because the caller gets a reference, which must stay valid after this
// call returns.
const std::atomic<bool>& ComputeContext::CancelFlag() const {
  static const std::atomic<bool> kNever{false};
  return Cancel != nullptr ? *Cancel : kNever;
}

ComputeContext ComputeContext::WithThreads(int threads) const {
  ComputeContext copy = *this;
  copy.Threads = threads;
  return copy;
}

// Only the address is stored, so the flag must outlive the copy.
ComputeContext ComputeContext::WithCancel(const std::atomic<bool>& cancel) const {
  ComputeContext copy = *this;
  copy.Cancel = &cancel;
  return copy;
}

ComputeContext ComputeContextFromEnvironment() {
  ComputeContext ctx;
  ctx.Isa = ChooseIsa(SupportedIsas(), std::getenv("TAVRIN_ISA"));
  return ctx;
}

}  // namespace tavrin
