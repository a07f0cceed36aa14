// LoadParamFile lives apart from the format code in param_file.cpp: it is the one piece that needs
// the built-in bytes, and tavrin-params, which makes those bytes, must link without them.
#include <algorithm>
#include <fstream>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/errors.h"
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

// Runs `step`; memory that cannot be had is an answer, not an error: false then. ParseParamBytes
// builds everything aside before it changes its record, so a step that ran out leaves it as it was.
template <class Step>
bool WithinMemory(Step&& step) {
  try {
    step();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {  // more elements than a vector can ever hold
  } catch (const TavrinError& e) {
    if (e.kind() != ErrorKind::OutOfMemory) throw;
  }
  return false;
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
  } else {
    // A missing file is created empty. Opening for appending creates it without ever truncating
    // a file that exists but could not be read.
    std::ofstream create(path, std::ios::binary | std::ios::app);
    result.Created = create.is_open();
    result.Unreadable = !result.Created;
    if (result.Created) result.Fault = CheckParamFile(bytes);  // no bytes: reads as zeros
  }

  bool fileServed = false;
  if (result.Fault == ParamFileFault::None && !result.Unreadable) {
    // A palette from the file may be what does not fit in memory; the built-in one is tried then.
    fileServed = WithinMemory([&] {
      ReadUpTo(in, bytes, ParamBytesNeeded(bytes) - bytes.size());
      result.Fault = ParseParamBytes(p, bytes, screenWidth, screenHeight);
    }) && result.Fault == ParamFileFault::None;
  }
  in.close();
  bytes = {};

  if (!fileServed) {
    result.UsedBuiltinDefault = true;
    result.OutOfMemory = !WithinMemory([&] { ParseParamBytes(p, BuiltinParamFile(), screenWidth, screenHeight); });
  }
  return result;
}

}  // namespace tavrin
