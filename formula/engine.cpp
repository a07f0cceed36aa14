#include "formula/engine.h"

namespace tavrin {

// Placeholder until the formula engine lands: computes nothing.
void ComputeLines(RenderParams&, int32_t, int32_t, int16_t) {}

}  // namespace tavrin
