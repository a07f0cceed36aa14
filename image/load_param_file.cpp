#include "image/load_param_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "common/errors.h"
#include "common/utf8_path.h"
#include "image/builtin_params.h"

namespace tavrin {

namespace {

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// Appends up to `count` bytes from `in` to `out`; stops early at the end of the file. False on a
// read error (a folder opened as a file reads with an error, too).
bool ReadUpTo(std::FILE* in, std::vector<uint8_t>& out, uint64_t count) {
  constexpr uint64_t kChunk = uint64_t{1} << 20;
  while (count > 0) {
    const size_t step = static_cast<size_t>(std::min(count, kChunk));
    const size_t before = out.size();
    out.resize(before + step);
    const size_t got = std::fread(out.data() + before, 1, step, in);
    out.resize(before + got);
    if (got < step) return std::ferror(in) == 0;
    count -= step;
  }
  return true;
}

// Runs `step`; memory that cannot be had is an answer, not an error: false then. The steps build
// everything aside before they change their record, so a step that ran out leaves it as it was.
template <class Step>
bool WithinMemory(Step&& step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {  // more elements than a vector can ever hold
    return false;
  } catch (const TavrinError& e) {
    if (e.kind() != ErrorKind::OutOfMemory) throw;
    return false;
  }
  return true;
}

// Opens the file, or says why not. When asked, a file that cannot be opened is created empty
// (it stays rejected: it holds nothing); opening for appending never truncates a file that exists.
File Open(const std::string& path, MissingParamFile missing, ParamFileBytes& result) {
  errno = 0;
  File in(path.empty() ? nullptr : OpenFileUtf8(path, "rb"));
  if (in) return in;
  const bool absent = path.empty() || errno == ENOENT;
  if (missing == MissingParamFile::CreateEmpty && !path.empty()) {
    result.Created = File(OpenFileUtf8(path, "ab")) != nullptr;
  }
  const bool nothingThere = absent || result.Created;
  result.Rejected = ParamFileRejection{nothingThere ? ParamFileFault::Missing : ParamFileFault::Unreadable, path};
  return in;
}

// Parses `bytes` and allocates for the screen into a record of its own: `p` changes only when
// both have worked.
void LoadInto(RenderParams& p, std::span<const uint8_t> bytes, int32_t screenWidth, int32_t screenHeight) {
  RenderParams loaded;
  if (const auto fault = ParseParamBytes(loaded, bytes)) {
    Raise(ErrorKind::InvalidCall, std::string("parameters cannot serve: ") + DescribeParamFileFault(*fault));
  }
  AllocateForScreen(loaded, screenWidth, screenHeight);
  p = std::move(loaded);
}

}  // namespace

ParamFileBytes ReadParamFile(const std::string& path, MissingParamFile missing) {
  ParamFileBytes result;
  const File in = Open(path, missing, result);
  if (!in) return result;
  const auto reject = [&](ParamFileFault fault) {
    result.Rejected = ParamFileRejection{fault, path};
    result.Bytes = {};
  };
  if (!ReadUpTo(in.get(), result.Bytes, kParamPaletteOffset)) {
    reject(ParamFileFault::Unreadable);
  } else if (const auto fault = CheckParamBytes(result.Bytes)) {
    reject(*fault);
  } else if (!ReadUpTo(in.get(), result.Bytes, ParamBytesNeeded(result.Bytes) - result.Bytes.size())) {
    reject(ParamFileFault::Unreadable);
  }
  return result;
}

std::optional<ParamFileRejection> CheckParamFile(const std::string& path) {
  ParamFileBytes head;
  const File in = Open(path, MissingParamFile::Leave, head);
  if (!in) return head.Rejected;
  if (!ReadUpTo(in.get(), head.Bytes, kParamPaletteOffset)) return ParamFileRejection{ParamFileFault::Unreadable, path};
  if (const auto fault = CheckParamBytes(head.Bytes)) return ParamFileRejection{*fault, path};
  return std::nullopt;
}

ParamLoadResult LoadParamFile(RenderParams& p, const std::string& path, MissingParamFile missing,
                              int32_t screenWidth, int32_t screenHeight) {
  ParamLoadResult result;
  // The file's palette may be what does not fit in memory; the built-in one is tried then.
  const bool fileServed = WithinMemory([&] {
    ParamFileBytes file = ReadParamFile(path, missing);
    result.Created = file.Created;
    result.Rejected = std::move(file.Rejected);
    if (!result.Rejected) LoadInto(p, file.Bytes, screenWidth, screenHeight);
  });
  if (!fileServed) result.Rejected = ParamFileRejection{ParamFileFault::OutOfMemory, path};
  if (result.Rejected) result.OutOfMemory = LoadBuiltinParams(p, screenWidth, screenHeight).OutOfMemory;
  return result;
}

ParamLoadResult LoadBuiltinParams(RenderParams& p, int32_t screenWidth, int32_t screenHeight) {
  ParamLoadResult result;
  result.OutOfMemory = !WithinMemory([&] { LoadInto(p, BuiltinParamFile(), screenWidth, screenHeight); });
  return result;
}

}  // namespace tavrin
