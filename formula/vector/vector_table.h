#pragma once
// The fast engine's table of kernels, one per instruction set this build carries.
#include <optional>

#include "formula/engine_select.h"
#include "formula/vector/vector_job.h"

namespace tavrin::vec {

// The kernel of `isa`; null when the build does not carry it.
VectorKernel KernelFor(VectorIsa isa);

// The kernel of ActiveIsa(), looked up once; null when there is none.
VectorKernel ActiveKernel();

}  // namespace tavrin::vec
