#pragma once
// Filters reshape a pixel's Iter (the value the colouring turns into a colour) from the other
// fields of its record. There are 23 kinds; a FilterSpec picks one kind and carries its
// parameters. The band renderer applies the enabled filters to each band before colouring.
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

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

// Rewrites Iter of the records of lines firstLine..lastLine (both included, columns 0..width - 1)
// whose Inside equals `selector` (0: escaped pixels, 1: the others); `bailout` is the escape
// threshold the records were computed with. Ids 0 and anything outside 1..22 change nothing.
// Does not look at spec.Enabled: ApplyBandFilters does. The lines must lie in the grid's band
// window and width must not exceed the grid's (TavrinError(Subscript) otherwise).
void ApplyFilter(PixelGrid& grid, int32_t width, double bailout, const FilterSpec& spec, int32_t firstLine,
                 int32_t lastLine, uint8_t selector);

// A band's filter pass: the enabled primary outside and inside filters, then every enabled entry
// of the outside list and of the inside list, in that order.
void ApplyBandFilters(const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout, int32_t firstLine,
                      int32_t lastLine);

// The same pass on up to `threads` threads: each line goes through all the enabled filters in the
// order above, lines shared among the threads (common/parallel.h). Pixels are independent of each
// other, so the records come out exactly as from ApplyBandFilters; its checks are made before any
// record changes. When `cancel` turns true, lines not yet started stay unfiltered.
void ApplyBandFiltersParallel(const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout,
                              int32_t firstLine, int32_t lastLine, int threads, const std::atomic<bool>& cancel);

// Appends an enabled filter to OutsideFilters (outsideList true) or InsideFilters. ParamCount
// comes from the catalogue; an id outside
// 0..22 raises TavrinError(Subscript) and leaves the list as it was.
void AddFilter(FilterSet& filters, int16_t filterId, bool outsideList, double p1, double p2, double p3, double p4,
               double p5);

// Both extra lists become empty.
void ResetFilterLists(FilterSet& filters);

}  // namespace tavrin
