// Fuzz target: JSON into a parameter file, as `tavrin-params build` makes it (JsonToParamBytes).
// Any text must give the file's bytes or a one-line error, and never throw. What it builds must
// dump and build back to the same bytes, and read back to the same bytes.
//
// Files are capped at 16 MB here (the tool allows 1 GiB), so a count near the limit does not make
// every run write hundreds of megabytes; the cap's error is the tool's own.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "image/param_file.h"
#include "tools/params_json.h"

namespace {

using namespace tavrin;
using namespace tavrin::fuzz;

constexpr uint64_t kMaxFileBytes = uint64_t{1} << 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const params_json::ParamBytesResult built = params_json::JsonToParamBytes(text, kMaxFileBytes);
  if (!built.Error.empty()) {
    if (!built.Bytes.empty()) Broken("bytes and an error at once");
    if (built.Error.find('\n') != std::string::npos) Broken("an error of more than one line");
    return 0;
  }

  const ParamFileContents read = ReadParamFileContents(built.Bytes);
  if (SerializeParamFile(read, kMaxFileBytes) != built.Bytes) Broken("the built file does not read back");
  const params_json::ParamBytesResult again = params_json::JsonToParamBytes(params_json::FileToJson(read), kMaxFileBytes);
  if (!again.Error.empty() || again.Bytes != built.Bytes) Broken("dump and build do not give the built file back");
  return 0;
}
