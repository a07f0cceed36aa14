#pragma once
// Filters reshape a pixel's Iter (the value the colouring turns into a colour) from the other
// fields of its record. There are 23 kinds; a FilterSpec picks one kind and carries its
// parameters. The band renderer applies the enabled filters to each band before colouring.
#include <cstdint>
#include <span>
#include <vector>

#include "formula/compute_context.h"
#include "image/pixel_grid.h"

namespace tavrin {

// One filter: a kind of the catalogue, its switch and its parameters.
struct FilterSpec {
  int16_t FilterId = 0;
  int16_t Enabled = 0;  // not 0 = enabled
  double P1 = 0;
  double P2 = 0;
  double P3 = 0;
  double P4 = 0;
  double P5 = 0;
  uint8_t ParamCount = 0;
};

// The filters a band goes through: the two primary filters of the parameter file, then the two
// extra lists a scene sets (every entry of a list counts).
struct FilterSet {
  FilterSpec OutsideFilter;
  FilterSpec InsideFilter;
  std::vector<FilterSpec> OutsideFilters;
  std::vector<FilterSpec> InsideFilters;
};

// One kind of filter as the catalogue lists it.
struct FilterKind {
  uint8_t Kind = 0;            // 6: maps the value, 2: takes parameters (informational only)
  const char* Name = "";       // display name
  uint8_t ParamCount = 0;      // 0, 1 or 2
};

inline constexpr int16_t FilterCatalogueCount = 23;

// The catalogue, indexed by filter id 0..22: a constant table, made when the program is built
// (each kind's row in filters.cpp also carries its maths).
std::span<const FilterKind, FilterCatalogueCount> FilterCatalogue();

// A band's filter pass, lines firstLine..lastLine (both included, columns 0..width - 1): the
// enabled primary outside and inside filters, then every enabled entry of the outside list and of
// the inside list, in that order. A filter rewrites Iter of the records whose Inside is 0 (outside
// filters) or 1 (inside filters) from the other fields; `bailout` is the escape threshold the
// records were computed with. Ids 0 and anything outside 1..22 change nothing. When a filter
// changes pixels the lines must lie in the grid's band window and width must not exceed the
// grid's (TavrinError(Subscript) otherwise), checked before any record changes.
//
// The stage's entries (FilterStage) take one band on the calling thread; ApplyBandFilters runs
// the entry of ctx.Isa over the lines on the context's threads (common/parallel.h). Pixels are
// independent of each other, so the records come out as from the reference entry over the whole
// band. When ctx.Cancel turns true, lines not yet started stay unfiltered.
using FilterBandEntry = void (*)(const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout,
                                 int32_t firstLine, int32_t lastLine);
const StageTable<FilterBandEntry>& FilterStage();

void ApplyBandFilters(const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout, int32_t firstLine,
                      int32_t lastLine, const ComputeContext& ctx);

// The record fields the filters of `filters` that change pixels read (each reads Iter and Inside
// and the fields of its kind): what the engine must write for them. 0 when no filter changes pixels.
RecordFields FilterFieldsRead(const FilterSet& filters);
// The same for one kind, as if enabled (0 for id 0 and ids outside the catalogue).
RecordFields FilterKindFieldsRead(int16_t filterId);

// Appends an enabled filter to OutsideFilters (outsideList true) or InsideFilters. ParamCount
// comes from the catalogue; an id outside
// 0..22 raises TavrinError(Subscript) and leaves the list as it was.
void AddFilter(FilterSet& filters, int16_t filterId, bool outsideList, double p1, double p2, double p3, double p4,
               double p5);

// Both extra lists become empty.
void ResetFilterLists(FilterSet& filters);

}  // namespace tavrin
