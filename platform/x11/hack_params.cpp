/*
 * Fills the render parameters from a file when there is one and from the built-in bytes otherwise,
 * and turns the outcome into an empty note or one line of text.
 */
#include "platform/x11/hack_params.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/errors.h"
#include "image/builtin_params.h"
#include "image/param_file.h"

namespace tavrin::x11 {

std::string LoadHackParams(RenderParams& p, const std::string& path, bool named, int32_t width, int32_t height) {
  std::error_code ec;
  // With the error code passed, a path that cannot be examined counts as no file instead of
  // throwing.
  const bool isFile = !path.empty() && std::filesystem::is_regular_file(path, ec);
  if (isFile) {
    // The file exists, so the loader only reads it (it creates only what is missing).
    const ParamLoadResult r = LoadParamFile(p, path, width, height);
    if (!r.UsedBuiltinDefault) return "";
    const std::string why = r.Unreadable ? "cannot be read" : std::string("cannot serve: ") + DescribeParamFileFault(r.Fault);
    return path + " " + why + "; using the built-in parameters";
  }
  const ParamFileFault builtin = ParseParamBytes(p, BuiltinParamFile(), width, height);
  // Nothing is left to fall back on after the built-in bytes, so a fault here is raised, not
  // noted.
  if (builtin != ParamFileFault::None) {
    Raise(ErrorKind::InvalidCall, std::string("built-in parameters cannot serve: ") + DescribeParamFileFault(builtin));
  }
  return named ? "no parameter file " + path + "; using the built-in parameters" : "";
}

}  // namespace tavrin::x11
