#pragma once
// An explored view: everything that draws it again, exactly, on top of the parameter file's
// palette and band height. The centre and width are kept as doubles that print (FormatExact) and
// read back without loss, so a kept view file gives the same pixels as the show drew.
#include <cstdint>
#include <string>
#include <vector>

#include "image/param_file.h"
#include "image/render_params.h"

namespace tavrin {

// A filter of the view: a kind of the catalogue (image/filters.h), its switch and parameters.
struct ViewFilter {
  int16_t Id = 0;
  bool Enabled = true;
  double P1 = 0, P2 = 0, P3 = 0, P4 = 0, P5 = 0;
  bool operator==(const ViewFilter&) const = default;
};

// A view's palette: the parameter file's own by this name, else the file name (".gpl" or ".map")
// of a palette in the user's palettes folder (explore/palette_folder.h).
inline constexpr const char* kFilePalette = "parameter-file";

// A palette of the palettes folder, named by its file name.
struct NamedPalette {
  std::string Name;
  std::vector<PaletteEntry> Colours;  // at least 2, at most kMaxPaletteCount: as a parameter file's
};

// The palettes a view may be drawn with.
struct ViewPalettes {
  std::vector<PaletteEntry> File;     // the parameter file's own, as loaded
  std::vector<NamedPalette> Imported;  // sorted by name, each name once
};

struct ExploreView {
  uint64_t Seed = 0;        // the seed it was found from (FindView)
  uint8_t FormulaId = 0;    // a row of the formula table
  bool Julia = false;       // P1 is a Julia seed taken from the formula's parameter plane
  double P1Re = 0, P1Im = 0;
  double P2Re = 2;          // the exponent of formulas 1 and 3
  double CentreRe = 0, CentreIm = 0;
  double Width = 4;         // of the picture, in the plane; the height follows the picture's aspect
  double Depth = 200;       // the iteration limit (MaxIter)
  double Bailout = 4;
  ViewFilter OutsideFilter, InsideFilter;       // the primary filters
  std::vector<ViewFilter> OutsideList, InsideList;  // the extra lists, every entry enabled
  std::string Palette = kFilePalette;
  bool operator==(const ExploreView&) const = default;
};

// The plane's rectangle a width x height picture of the view shows: the view's width across,
// the height in the picture's aspect, centred on the centre.
ViewRect ViewRectFor(const ExploreView& view, int32_t width, int32_t height);

// Writes the view into parameters loaded from a parameter file and allocated for the screen (the
// show's and tavrin-render's way to draw it): formula, P1, P2, rectangle for p's screen size,
// escape threshold, depth, both primary filters, both extra lists in place of what they held, and
// the palette the view names, taken from `palettes`. Everything else (band height, colouring
// switches) stays as loaded. Returns false when the view names a palette `palettes` does not hold:
// it is drawn with the parameter file's own then.
// A filter id outside the catalogue in a list raises TavrinError(Subscript).
bool ApplyView(const ExploreView& view, RenderParams& p, const ViewPalettes& palettes);

// The view's filters as the pipeline takes them: both primaries and both lists (replaced).
void WriteViewFilters(const ExploreView& view, FilterSet& filters);

// Writes the view into a parameter file's contents for pictures of width x height (the rectangle
// takes that aspect): what ApplyView writes but the palette, the depth as MaxIter and both lists
// with their counts. Palette, band height and every other field stay. Drawn as it is (tavrin-render --as-is)
// at that size, the file gives the view's picture. A list's filter id outside the catalogue
// raises TavrinError(Subscript).
void WriteViewToParamFile(const ExploreView& view, int32_t width, int32_t height, ParamFileContents& file);

// A double as the shortest text of at most 17 significant digits that reads back to the same
// double ("%.17g" when nothing shorter does). Not-a-number and infinities give "nan", "inf", "-inf".
std::string FormatExact(double value);

// The view file: a small JSON document, numbers of the plane written as decimal strings
// (FormatExact) so no reader rounds them. tools/view_json reads it back.
std::string ViewToJson(const ExploreView& view);

}  // namespace tavrin
