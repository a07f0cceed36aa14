#include "platform/x11/hack_params.h"

#include <new>

#include "image/load_param_file.h"

namespace tavrin::x11 {

std::string LoadHackParams(RenderParams& p, const std::string& path, bool named, int32_t width, int32_t height) {
  const ParamLoadResult r = LoadParamFile(p, path, MissingParamFile::Leave, width, height);
  if (r.OutOfMemory) throw std::bad_alloc();
  if (!r.Rejected) return "";
  if (r.Rejected->Fault == ParamFileFault::Missing) {
    return named ? "no parameter file " + path + "; using the built-in parameters" : "";
  }
  const std::string why = r.Rejected->Fault == ParamFileFault::Unreadable
                              ? "cannot be read"
                              : std::string("cannot serve: ") + DescribeParamFileFault(r.Rejected->Fault);
  return path + " " + why + "; using the built-in parameters";
}

}  // namespace tavrin::x11
