#pragma once
// The formula engine: maps each pixel of a range of screen lines to its point in the complex
// plane, iterates the selected formula and stores one PixelRecord per pixel in the grid.
#include <atomic>
#include <cstdint>

#include "image/render_params.h"

namespace tavrin {

// Computes lines FirstLine..LastLine (both included) into p.Grid. The scalar reference engine.
// Moves the grid's band window to FirstLine (or to line 0 when SingleRow is not 0: every line
// then goes to the window's first row). Throws TavrinError(Overflow) when MaxIter (or an exponent
// parameter) does not round into 32 bits.
void ComputeLines(RenderParams& p, int32_t firstLine, int32_t lastLine, int16_t singleRow);

}  // namespace tavrin
