#pragma once
// The render parameters of the Linux hack, loaded from the parameter file as the show loads them
// (image/load_param_file.h). No X here. A new window size remakes the grid and images with
// AllocateForScreen (image/render_params.h) in the show loop, as for a show started at that size.
#include <cstdint>
#include <string>

#include "image/render_params.h"

namespace tavrin::x11 {

// Loads the parameter file at `path` for a window of width x height pixels, or the built-in
// parameters when the file cannot serve. Unlike the Windows program, a missing file is not
// created: the hack's folder belongs to the user. Returns a note for standard error, empty when
// there is nothing to say: a file that exists but cannot serve is always named; a missing one only
// when the user named it (`named`, the -params option). A window too large for memory throws
// std::bad_alloc.
std::string LoadHackParams(RenderParams& p, const std::string& path, bool named, int32_t width, int32_t height);

}  // namespace tavrin::x11
