#pragma once
// The one way in to a parameter file on disk, for the Windows program, the Linux hack and
// tavrin-render alike: read the bytes (ReadParamFile), parse them into RenderParams
// (ParseParamBytes, image/param_file.h), allocate for a screen (AllocateForScreen,
// image/render_params.h). LoadParamFile runs the three and falls back on the built-in parameters;
// CheckParamFile answers whether a file could be used, without allocating anything of the screen.
//
// Apart from the format code in param_file.cpp: this is the one piece that needs the built-in
// bytes, and tavrin-params, which makes those bytes, must link without them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/param_file.h"
#include "image/render_params.h"

namespace tavrin {

// A parameter file that cannot be used: which one, and why.
struct ParamFileRejection {
  ParamFileFault Fault = ParamFileFault::Missing;
  std::string Path;
  bool operator==(const ParamFileRejection&) const = default;
};

// What a missing file becomes. The show beside the program creates it empty (and, reading as
// zeros, it cannot serve); the live preview, the Linux hack and the tools leave it missing.
enum class MissingParamFile { Leave, CreateEmpty };

struct ParamFileBytes {
  std::vector<uint8_t> Bytes;  // the header, counts, palette and lists; the reserved records are not read
  std::optional<ParamFileRejection> Rejected;  // set when the file cannot serve
  bool Created = false;  // the file was missing and has been created empty
};

// Reads what the show needs of the file at `path`: the header and counts first, since they say
// how much more is worth reading, and no further when they cannot serve. An existing file is only
// read, never changed. A palette too large for memory ends it with std::bad_alloc.
// Paths are UTF-8 on Windows (common/utf8_path.h), the bytes the system takes elsewhere.
ParamFileBytes ReadParamFile(const std::string& path, MissingParamFile missing);

// Whether the file at `path` can serve: nothing when it can, else which file and why. Reads the
// header and counts only, and never creates or changes anything.
std::optional<ParamFileRejection> CheckParamFile(const std::string& path);

struct ParamLoadResult {
  // Set when the file could not be used; the built-in parameters were loaded instead.
  std::optional<ParamFileRejection> Rejected;
  bool Created = false;  // the file was missing and has been created empty
  // The grid and the images for this screen could not be had (not even with the built-in
  // palette): `p` was left as it was.
  bool OutOfMemory = false;
};

// Loads the parameter file at `path` for a screen of `screenWidth` x `screenHeight`: `p` becomes
// the file's parameters with the grid and images made for that screen. When the file cannot serve
// or cannot be read, the built-in parameters (BuiltinParamFile(), the same bytes as the shipped
// Tavrin.fs1) are loaded instead; so they are when the file's own parameters do not fit in memory
// (ParamFileFault::OutOfMemory). A screen too large for memory leaves `p` as it was and says so
// (OutOfMemory); it never ends in an error.
ParamLoadResult LoadParamFile(RenderParams& p, const std::string& path, MissingParamFile missing,
                              int32_t screenWidth, int32_t screenHeight);

// The built-in parameters alone, loaded as LoadParamFile loads them when no file can serve (for
// programs that measure or test with the shipped parameters).
ParamLoadResult LoadBuiltinParams(RenderParams& p, int32_t screenWidth, int32_t screenHeight);

}  // namespace tavrin
