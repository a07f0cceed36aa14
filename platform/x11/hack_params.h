#pragma once
// The render parameters of the Linux hack: loaded from the parameter file as the show loads them,
// and re-sized when the window it draws into changes size. No X here.
#include <cstdint>
#include <string>

#include "image/render_params.h"

namespace tavrin::x11 {

// Loads the parameter file at `path` for a window of width x height pixels, or the built-in
// parameters when the file cannot serve. Unlike the Windows program, a missing file is not
// created: the hack's folder belongs to the user. Returns a note for standard error, empty when
// there is nothing to say: a file that exists but cannot serve is always named; a missing one only
// when the user named it (`named`, the -params option).
std::string LoadHackParams(RenderParams& p, const std::string& path, bool named, int32_t width, int32_t height);

// Makes the grid and the two images for a window of the new size (the band window as the loader
// makes it: min(BandHeight, height) lines). Everything else in `p` stays, so the next scene
// renders as a show started at this size would. Sizes below 1 count as 1.
void ResizeRenderParams(RenderParams& p, int32_t width, int32_t height);

}  // namespace tavrin::x11
