/*
 * Carries an ExploreView into the three forms that draw or keep it: live render parameters, a
 * parameter file's contents and a JSON text. ApplyView and WriteViewToParamFile share ViewRectFor
 * and WriteViewFilters, so both get the same rectangle for the same size and the same filters.
 * ViewToJson stores the centre and width instead of a rectangle, which leaves the aspect to
 * whoever draws the view. No state is kept between calls.
 */
#include "explore/view.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "image/filters.h"

namespace tavrin {

namespace {

FilterSpec SpecOf(const ViewFilter& f) {
  FilterSpec spec;
  spec.FilterId = f.Id;
  spec.Enabled = f.Enabled ? -1 : 0;  // the parameter file's "on"
  spec.P1 = f.P1;
  spec.P2 = f.P2;
  spec.P3 = f.P3;
  spec.P4 = f.P4;
  spec.P5 = f.P5;
  // The range test guards the catalogue lookup: a primary filter with an unknown id gets a
  // parameter count of 0 instead of reading past the table.
  spec.ParamCount = f.Id >= 0 && f.Id < FilterCatalogueCount ? FilterCatalogue()[f.Id].ParamCount : 0;
  return spec;
}

std::string Quoted(double value) {
  std::string text = "\"";
  text += FormatExact(value);
  text += '"';
  return text;
}

// The switch is written for the primary filters. List entries leave it out, as WriteViewFilters
// does not pass it on for them either.
std::string FilterJson(const ViewFilter& f, bool withSwitch) {
  std::string text = "{\"id\": " + std::to_string(f.Id);
  if (withSwitch) text += std::string(", \"enabled\": ") + (f.Enabled ? "true" : "false");
  text += ", \"p\": [" + Quoted(f.P1) + ", " + Quoted(f.P2) + ", " + Quoted(f.P3) + ", " + Quoted(f.P4) + ", " +
          Quoted(f.P5) + "]}";
  return text;
}

std::string ListJson(const std::vector<ViewFilter>& list) {
  std::string text = "[";
  for (size_t i = 0; i < list.size(); ++i) text += (i ? ", " : "") + FilterJson(list[i], false);
  return text + "]";
}

}  // namespace

ViewRect ViewRectFor(const ExploreView& view, int32_t width, int32_t height) {
  // Half the height in the plane: a width of 4 at 1920x1080 gives 4 * 1080 / 3840 = 1.125. The
  // products are computed as doubles, so large sizes cannot overflow an int. A width of 0 gives a
  // rectangle without height.
  const double halfHeight = width > 0 ? view.Width * height / (2.0 * width) : 0.0;
  return ViewRect{view.CentreRe - view.Width / 2, view.CentreIm - halfHeight, view.CentreRe + view.Width / 2,
                  view.CentreIm + halfHeight};
}

bool ApplyView(const ExploreView& view, RenderParams& p, const ViewPalettes& palettes) {
  p.FormulaId = view.FormulaId;
  p.P1Re = view.P1Re;
  p.P1Im = view.P1Im;
  p.P2Re = view.P2Re;
  // Replaces just the rectangle part of p. The screen size is read from p, so it must be set
  // before this call.
  static_cast<ViewRect&>(p) = ViewRectFor(view, p.ScreenWidth, p.ScreenHeight);
  p.Bailout = view.Bailout;
  p.MaxIter = view.Depth;
  WriteViewFilters(view, p);
  // The palette replaces the whole of ColourSettings::Palette, so colouring and colour cycling see
  // only its size and colours, exactly as they would see a parameter file holding it.
  if (view.Palette != kFilePalette) {
    // Relies on Imported being sorted by name with the same byte comparison; ReadPaletteFolder
    // sorts that way.
    const auto it = std::lower_bound(palettes.Imported.begin(), palettes.Imported.end(), view.Palette,
                                     [](const NamedPalette& n, const std::string& name) { return n.Name < name; });
    // The search stops at the first name not less than the wanted one, which may be a different
    // palette, hence the equality test.
    if (it != palettes.Imported.end() && it->Name == view.Palette) {
      p.Palette = it->Colours;
      return true;
    }
  }
  // Assigned even when the view asks for nothing else, so an imported palette from the view before
  // does not linger in p.
  p.Palette = palettes.File;
  return view.Palette == kFilePalette;
}

void WriteViewFilters(const ExploreView& view, FilterSet& filters) {
  // The old lists are emptied first because AddFilter is called once per entry below; without
  // this, a second view's filters would join the first's.
  ResetFilterLists(filters);
  filters.OutsideFilter = SpecOf(view.OutsideFilter);
  filters.InsideFilter = SpecOf(view.InsideFilter);
  for (const ViewFilter& f : view.OutsideList) AddFilter(filters, f.Id, true, f.P1, f.P2, f.P3, f.P4, f.P5);
  for (const ViewFilter& f : view.InsideList) AddFilter(filters, f.Id, false, f.P1, f.P2, f.P3, f.P4, f.P5);
}

void WriteViewToParamFile(const ExploreView& view, int32_t width, int32_t height, ParamFileContents& file) {
  FilterSet filters;
  // Done before any field of file is written, so an unknown filter id in a list raises its error
  // with the contents still untouched.
  WriteViewFilters(view, filters);
  const ViewRect rect = ViewRectFor(view, width, height);
  file.FormulaId = view.FormulaId;
  file.P1Re = view.P1Re;
  file.P1Im = view.P1Im;
  file.P2Re = view.P2Re;
  file.XMin = rect.XMin;
  file.YMin = rect.YMin;
  file.XMax = rect.XMax;
  file.YMax = rect.YMax;
  file.Bailout = view.Bailout;
  file.MaxIter = view.Depth;
  file.OutsideFilter = filters.OutsideFilter;
  file.InsideFilter = filters.InsideFilter;
  file.OutsideFilters = filters.OutsideFilters;
  file.InsideFilters = filters.InsideFilters;
  // The counts are taken from the lists just copied, so the two agree.
  file.OutsideFilterCount = static_cast<int32_t>(filters.OutsideFilters.size());
  file.InsideFilterCount = static_cast<int32_t>(filters.InsideFilters.size());
}

std::string FormatExact(double value) {
  char text[40];
  // Tries 15, 16, then 17 digits and stops at the first text that reads back equal. 0.1 is done at
  // 15, while 0.1 + 0.2 needs 17: 0.30000000000000004. A NaN equals nothing, itself included, so
  // it leaves through the 17-digit test.
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (digits == 17 || std::strtod(text, nullptr) == value) break;
  }
  return text;
}

std::string ViewToJson(const ExploreView& v) {
  char seed[24];
  std::snprintf(seed, sizeof seed, "%" PRIu64, v.Seed);
  std::string text = "{\n";
  text += "  \"tavrinView\": 1,\n";
  // The seed goes out as a string because many JSON readers hold numbers as doubles, which cannot
  // represent every integer above 2^53.
  text += std::string("  \"seed\": \"") + seed + "\",\n";
  text += "  \"formula\": " + std::to_string(v.FormulaId) + ",\n";
  text += std::string("  \"julia\": ") + (v.Julia ? "true" : "false") + ",\n";
  text += "  \"p1\": [" + Quoted(v.P1Re) + ", " + Quoted(v.P1Im) + "],\n";
  text += "  \"p2\": " + Quoted(v.P2Re) + ",\n";
  text += "  \"centre\": [" + Quoted(v.CentreRe) + ", " + Quoted(v.CentreIm) + "],\n";
  text += "  \"width\": " + Quoted(v.Width) + ",\n";
  text += "  \"depth\": " + Quoted(v.Depth) + ",\n";
  text += "  \"bailout\": " + Quoted(v.Bailout) + ",\n";
  text += "  \"outsideFilter\": " + FilterJson(v.OutsideFilter, true) + ",\n";
  text += "  \"insideFilter\": " + FilterJson(v.InsideFilter, true) + ",\n";
  text += "  \"outsideList\": " + ListJson(v.OutsideList) + ",\n";
  text += "  \"insideList\": " + ListJson(v.InsideList) + ",\n";
  std::string palette;  // names are plain words; quotes and backslashes would need escapes
  // The cast to unsigned char keeps the bytes of UTF-8 names: as signed values they would be
  // negative and be replaced. Names that ReadPaletteFolder accepts contain none of the replaced
  // characters, so they pass unchanged and can be found again.
  for (char c : v.Palette) palette += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
  text += "  \"palette\": \"" + palette + "\"\n";
  return text + "}\n";
}

}  // namespace tavrin
