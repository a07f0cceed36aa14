// Fuzz target: any bytes as a parameter file through `tavrin-params dump` and `build`. The promise
// is that dump then build gives back the file byte for byte, whatever the file holds: counts that
// claim more than the file has, negative counts, files that end early, bytes after the end. Also
// checks that what the show would read of the file (CheckParamFile, ParamBytesNeeded) agrees with
// the counts the dump shows.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_input.h"
#include "image/param_file.h"
#include "tools/params_json.h"

namespace {

using namespace tavrin;
using namespace tavrin::fuzz;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const ParamFileContents read = ReadParamFileContents(file);
  const std::vector<uint8_t> original(file.begin(), file.end());
  if (SerializeParamFile(read) != original) Broken("the file does not write back as it was read");

  const params_json::ParamBytesResult built = params_json::JsonToParamBytes(params_json::FileToJson(read));
  if (!built.Error.empty()) Broken("the dump of a file does not build");
  if (built.Bytes != original) Broken("dump then build changed the file");

  const uint64_t needed = ParamBytesNeeded(file);
  const uint64_t complete = ParamFileSize(read.PaletteCount, read.OutsideFilterCount, read.InsideFilterCount,
                                          read.ExtraUpper);
  if (needed > complete || complete - needed != kReservedRecordSize * ReservedRecordsFor(read.ExtraUpper)) {
    Broken("the bytes the show reads are not the file without its reserved records");
  }
  if (!CheckParamBytes(file).has_value() != (read.PaletteCount >= 2 && read.PaletteCount <= kMaxPaletteCount &&
                                          read.BandHeight >= 1 && read.OutsideFilterCount <= kMaxFilterListCount &&
                                          read.InsideFilterCount <= kMaxFilterListCount)) {
    Broken("the check disagrees with the counts");
  }
  return 0;
}
