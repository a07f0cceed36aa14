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
//
// In detail:
// - Parameters are read once at the start (a change takes effect with the next call).
// - FirstLine > LastLine computes nothing and leaves the window where it is.
// - The lines must fit the band window: LastLine - FirstLine + 1 <= Grid.BandRows() (1 row with
//   SingleRow), and ScreenWidth <= Grid.Width(); otherwise TavrinError(InvalidCall), nothing
//   written. Lines are otherwise not checked against the screen (the band renderer passes 0 <=
//   FirstLine and LastLine < ScreenHeight).
// - A FormulaId that names no formula computes nothing: the window is moved (so that readers of
//   those lines stay inside it) but no record changes.
// - Every error is raised before the first record is written.
// - Only the full records of the window are written, never the screen-wide Iter values.
void ComputeLines(RenderParams& p, int32_t firstLine, int32_t lastLine, int16_t singleRow);

// The same records, byte for byte, computed on `threads` threads (the calling thread is one of
// them; threads is taken into 1..64 and no more than one per line). Parameters are read and every error is raised on the calling
// thread before any worker starts. Workers look at `cancel` before every pixel and stop promptly
// when it is true; lines or pixels not reached keep their previous records. Returns when all
// workers have ended. Always writes line r to the window row of line r (no single-row mode), and
// does not call the priority hooks: the show runs it off the user-interface thread precisely so
// that the window keeps answering input.
void ComputeLinesParallel(RenderParams& p, int32_t firstLine, int32_t lastLine, int threads,
                          const std::atomic<bool>& cancel);

// The engine raises the calling thread's priority while ComputeLines runs and restores it at the
// end (also when it throws or computes nothing). The core knows no threads API, so the platform
// layer supplies both actions; null pointers (the default) do nothing.
void SetComputePriorityHooks(void (*raise)(), void (*restore)());

}  // namespace tavrin
