// Fuzz target: the palette files tavrin-params imports (GIMP .gpl, 256-line .map). Any bytes give a
// palette or a one-line error; a palette has 2 to kMaxPaletteCount colours (a .map exactly 256),
// reads back unchanged from the GIMP palette export-palette writes of it (named after the input's
// first bytes, line breaks and all), draws as a strip of its own size, and put into the built-in
// parameters as import-palette puts it, makes a file that serves and holds it.
//
// Input: the palette file, followed by its format (the last byte: even .gpl, odd .map).
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "image/builtin_params.h"
#include "image/param_file.h"
#include "image/palette_formats.h"

namespace {

using namespace tavrin;
using namespace tavrin::fuzz;
namespace pf = tavrin::palette_formats;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const pf::PaletteFormat format = in.Flag() ? pf::PaletteFormat::Map : pf::PaletteFormat::Gpl;
  const pf::PaletteResult palette = pf::ParsePalette(format, in.Rest());
  if (!palette.Error.empty()) {
    if (palette.Error.find('\n') != std::string::npos) Broken("an error of more than one line");
    return 0;
  }
  const size_t n = palette.Colours.size();
  if (n < pf::kMinPaletteEntries || n > static_cast<size_t>(kMaxPaletteCount)) Broken("a palette of a size no file takes");
  if (format == pf::PaletteFormat::Map && n != pf::kMapEntries) Broken("a map of other than 256 colours");

  const std::string name(in.RestText().substr(0, 24));
  const std::string gpl = pf::FormatGpl(palette.Colours, name);
  const pf::PaletteResult again =
      pf::ParseGpl({reinterpret_cast<const uint8_t*>(gpl.data()), gpl.size()});
  if (!again.Error.empty() || again.Colours != palette.Colours) Broken("the exported palette does not read back");

  const pf::RgbPicture strip = pf::PaletteStrip(palette.Colours);
  if (strip.Width <= 0 || strip.Height <= 0 || strip.Width > 1024 ||
      strip.Rgb.size() != static_cast<size_t>(strip.Width) * static_cast<size_t>(strip.Height) * 3) {
    Broken("the strip's size");
  }

  static const ParamFileContents builtin = ReadParamFileContents(BuiltinParamFile());
  ParamFileContents file = builtin;
  file.Palette = palette.Colours;
  file.PaletteCount = static_cast<int32_t>(n);
  const std::vector<uint8_t> bytes = SerializeParamFile(file);
  if (CheckParamBytes(bytes)) Broken("an imported palette makes a file that cannot serve");
  if (ReadParamFileContents(bytes).Palette != palette.Colours) Broken("the file does not hold the palette");
  return 0;
}
