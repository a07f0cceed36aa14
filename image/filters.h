#pragma once
// Filters reshape a pixel's Iter (the value the colouring turns into a colour) from the other
// fields of its record. There are 23 kinds; a FilterSpec picks one kind and carries its
// parameters. The band renderer applies the enabled filters to each band before colouring.
#include <cstdint>
#include <string>
#include <vector>

#include "image/render_params.h"

namespace tavrin {

// One kind of filter as the catalogue lists it.
struct FilterKind {
  uint8_t Kind = 0;        // 6: maps the value, 2: takes parameters (informational only)
  std::string Name;        // display name
  uint8_t ParamCount = 0;  // 0, 1 or 2
};

inline constexpr int16_t FilterCatalogueCount = 23;

// The catalogue, indexed by filter id 0..22. Empty until BuildFilterCatalogue has run.
const std::vector<FilterKind>& FilterCatalogue();

// Fills the catalogue: Kind 6 entries first (ids 0, 1, 2, 15..18, 22), then Kind 2 (3..14, 19..21).
void BuildFilterCatalogue();
// Stores one entry; an id outside 0..22 raises TavrinError(Subscript).
void SetFilterKind(uint8_t kind, uint8_t paramCount, int16_t id, const std::string& name);

// Rewrites Iter of the records of lines firstLine..lastLine (both included, all columns) whose
// Inside equals `selector` (0: escaped pixels, 1: the others). Ids 0 and anything outside 1..22
// change nothing. Does not look at spec.Enabled: the band renderer does. The lines must lie in the
// grid's band window (TavrinError(Subscript) otherwise).
void ApplyFilter(RenderParams& p, const FilterSpec& spec, int32_t firstLine, int32_t lastLine, uint8_t selector);

// Appends an enabled filter to OutsideFilters (outsideList true) or InsideFilters and raises that
// list's count. ParamCount comes from the catalogue (built on first use if start-up has not built
// it yet); an id outside 0..22 raises TavrinError(Subscript) and leaves the count as it was.
void AddFilter(RenderParams& p, int16_t filterId, bool outsideList, double p1, double p2, double p3, double p4,
               double p5);

// Both extra lists become one cleared entry each, with counts 0.
void ResetFilterLists(RenderParams& p);

}  // namespace tavrin
