/*
 * Turns the text of a view file into an ExploreView, or into one line of text saying what was
 * wrong. The small helpers each check one JSON shape and throw ViewError at the first mismatch;
 * ReadViewJson calls them member by member, in a fixed order, and turns the throw into the string
 * result. A half-filled view therefore never reaches the caller, and a file with several mistakes
 * reports just the first one met.
 */
#include "tools/view_json.h"

#include <cstdlib>
#include <limits>

#include "common/numeric.h"
#include "image/filters.h"
#include "image/palette_formats.h"
#include "tools/params_json.h"

namespace tavrin {

namespace {

using params_json::Json;

struct ViewError {
  std::string message;
};

// The result refers into the parsed document, so it is usable only while that document lives.
// Lookup is by name, so extra members in a file go unnoticed.
const Json& Member(const Json& object, const char* name) {
  if (!object.is_object()) throw ViewError{"expected an object holding \"" + std::string(name) + "\""};
  const auto it = object.find(name);
  if (it == object.end()) throw ViewError{"member \"" + std::string(name) + "\" is missing"};
  return *it;
}

// A plane number: a decimal string (the writer's form), finite.
double Decimal(const Json& value, const std::string& what) {
  // A bare JSON number such as 0.5 is refused; it has to be written "0.5".
  if (!value.is_string()) throw ViewError{what + ": expected a decimal string"};
  const std::optional<double> v = ParseStrict(value.get<std::string>());
  // Later range tests rely on this: NaN compares false with everything, so it would pass the depth
  // check.
  if (!v || !std::isfinite(*v)) throw ViewError{what + ": not a finite decimal number: " + value.dump()};
  return *v;
}

// Both ends are allowed. Callers narrow the result to smaller types, so the range they pass must
// fit the target.
int64_t Whole(const Json& value, const std::string& what, int64_t low, int64_t high) {
  if (!value.is_number_integer()) throw ViewError{what + ": expected a whole number"};
  const int64_t v = value.get<int64_t>();
  if (v < low || v > high) throw ViewError{what + ": expected " + std::to_string(low) + " to " + std::to_string(high)};
  return v;
}

bool Flag(const Json& value, const std::string& what) {
  if (!value.is_boolean()) throw ViewError{what + ": expected true or false"};
  return value.get<bool>();
}

// re is already overwritten if the second number fails; the view being filled is then dropped.
void Pair(const Json& value, const std::string& what, double& re, double& im) {
  if (!value.is_array() || value.size() != 2) throw ViewError{what + ": expected two decimal strings"};
  re = Decimal(value[0], what);
  im = Decimal(value[1], what);
}

// Without withSwitch, Enabled keeps its default and an "enabled" member in the entry is ignored.
ViewFilter Filter(const Json& value, const std::string& what, bool withSwitch) {
  ViewFilter f;
  f.Id = static_cast<int16_t>(Whole(Member(value, "id"), what + " id", 0, FilterCatalogueCount - 1));
  if (withSwitch) f.Enabled = Flag(Member(value, "enabled"), what + " enabled");
  const Json& p = Member(value, "p");
  if (!p.is_array() || p.size() != 5) throw ViewError{what + " p: expected five decimal strings"};
  // Position decides the field: p[0] goes to P1, p[4] to P5.
  double* fields[] = {&f.P1, &f.P2, &f.P3, &f.P4, &f.P5};
  for (size_t i = 0; i < 5; ++i) *fields[i] = Decimal(p[i], what + " p");
  return f;
}

// Keeps the file's order, and an empty list is valid. 64 entries pass; 65 are refused before one
// is read.
std::vector<ViewFilter> List(const Json& value, const std::string& what) {
  if (!value.is_array()) throw ViewError{what + ": expected a list"};
  if (value.size() > 64) throw ViewError{what + ": more than 64 filters"};
  std::vector<ViewFilter> list;
  for (const Json& entry : value) list.push_back(Filter(entry, what, false));
  return list;
}

}  // namespace

std::variant<ExploreView, std::string> ReadViewJson(std::string_view text) {
  try {
    const Json doc = params_json::ParseJson(text);
    if (!doc.is_object()) return std::string("a view file holds one JSON object");
    if (Whole(Member(doc, "tavrinView"), "tavrinView", 1, 1) != 1) return std::string("unknown view format");
    ExploreView v;
    const Json& seed = Member(doc, "seed");
    if (!seed.is_string()) throw ViewError{"seed: expected a decimal string"};
    const std::string seedText = seed.get<std::string>();
    char* end = nullptr;
    v.Seed = std::strtoull(seedText.c_str(), &end, 10);
    // strtoull skips leading spaces and takes a sign, so " 7" and "-7" would parse; requiring a
    // digit first refuses both.
    if (seedText.empty() || seedText.size() > 20 || *end != '\0' || seedText[0] < '0' || seedText[0] > '9') {
      throw ViewError{"seed: not a whole number: " + seed.dump()};
    }
    v.FormulaId = static_cast<uint8_t>(Whole(Member(doc, "formula"), "formula", 0, 255));
    v.Julia = Flag(Member(doc, "julia"), "julia");
    Pair(Member(doc, "p1"), "p1", v.P1Re, v.P1Im);
    v.P2Re = Decimal(Member(doc, "p2"), "p2");
    Pair(Member(doc, "centre"), "centre", v.CentreRe, v.CentreIm);
    v.Width = Decimal(Member(doc, "width"), "width");
    if (!(v.Width > 0)) throw ViewError{"width: must be above 0"};
    v.Depth = Decimal(Member(doc, "depth"), "depth");
    // 0 and 2147483647 are themselves accepted.
    if (v.Depth < 0 || v.Depth > std::numeric_limits<int32_t>::max()) {
      throw ViewError{"depth: expected 0 to " + std::to_string(std::numeric_limits<int32_t>::max())};
    }
    v.Bailout = Decimal(Member(doc, "bailout"), "bailout");
    v.OutsideFilter = Filter(Member(doc, "outsideFilter"), "outsideFilter", true);
    v.InsideFilter = Filter(Member(doc, "insideFilter"), "insideFilter", true);
    v.OutsideList = List(Member(doc, "outsideList"), "outsideList");
    v.InsideList = List(Member(doc, "insideList"), "insideList");
    const Json& palette = Member(doc, "palette");
    // The file's own, or a file name of the palettes folder: no folder part, so a view file
    // never names a file outside it.
    const auto isPaletteName = [](const std::string& name) {
      // The length test asks for something before the four-character extension: "a.gpl" passes,
      // ".gpl" does not.
      return name == kFilePalette || (palette_formats::PaletteFormatOf(name) && name.size() > 4 &&
                                      name.find_first_of("/\\") == std::string::npos);
    };
    // The type test must come first, as reading a non-string value as a string would throw.
    if (!palette.is_string() || !isPaletteName(palette.get<std::string>())) {
      throw ViewError{std::string("palette: expected \"") + kFilePalette +
                      "\" or the file name of a .gpl or .map palette"};
    }
    v.Palette = palette.get<std::string>();
    return v;
  } catch (const ViewError& e) {
    return e.message;
  } catch (const params_json::JsonError& e) {
    return std::string(e.what());
  }
}

}  // namespace tavrin
