// LoadParamFile lives apart from the format code in param_file.cpp: it is the one piece that needs
// the built-in bytes, and tavrin-params, which makes those bytes, must link without them.
#include <algorithm>
#include <fstream>
#include <vector>

#include "image/builtin_params.h"
#include "image/param_file.h"

namespace tavrin {

namespace {

// Appends up to `count` bytes from `in` to `out`; stops early at the end of the file.
void ReadUpTo(std::ifstream& in, std::vector<uint8_t>& out, uint64_t count) {
  constexpr uint64_t kChunk = uint64_t{1} << 20;
  while (count > 0 && in) {
    const size_t step = static_cast<size_t>(std::min(count, kChunk));
    const size_t before = out.size();
    out.resize(before + step);
    in.read(reinterpret_cast<char*>(out.data() + before), static_cast<std::streamsize>(step));
    const auto got = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0));
    out.resize(before + got);
    if (got < step) break;
    count -= step;
  }
}

}  // namespace

ParamLoadResult LoadParamFile(RenderParams& p, const std::string& path, int32_t screenWidth,
                              int32_t screenHeight) {
  ParamLoadResult result;
  std::vector<uint8_t> bytes;
  std::ifstream in(path, std::ios::binary);
  if (in.is_open()) {
    // The header and counts first: they say how much more is worth reading, and a file that
    // cannot serve is not read any further. The reserved records at the end are never read.
    ReadUpTo(in, bytes, kParamPaletteOffset);
    result.Fault = CheckParamFile(bytes);
    if (result.Fault == ParamFileFault::None) ReadUpTo(in, bytes, ParamBytesNeeded(bytes) - bytes.size());
  } else {
    // A missing file is created empty. Opening for appending creates it without ever truncating
    // a file that exists but could not be read.
    std::ofstream create(path, std::ios::binary | std::ios::app);
    result.Created = create.is_open();
    result.Unreadable = !result.Created;
    if (result.Created) result.Fault = CheckParamFile(bytes);  // no bytes: reads as zeros
  }
  in.close();

  if (result.Fault == ParamFileFault::None && !result.Unreadable) {
    result.Fault = ParseParamBytes(p, bytes, screenWidth, screenHeight);
  }
  if (result.Fault != ParamFileFault::None || result.Unreadable) {
    result.UsedBuiltinDefault = true;
    ParseParamBytes(p, BuiltinParamFile(), screenWidth, screenHeight);
  }
  return result;
}

}  // namespace tavrin
