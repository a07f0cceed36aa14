// The filters with AVX-512 lanes: the same maths as the reference (image/filter_kinds.h), compiled
// with this set's flags and run only once the processor and the system were found to support it.
#include "formula/vector/vector_lanes_avx512.h"
#include "image/filter_kinds.h"

namespace tavrin::filter_kinds {

void FilterBandAvx512(const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout, int32_t firstLine,
                    int32_t lastLine) {
  RunBand(kFilterTable<vec::MathLanes>, filters, grid, width, bailout, firstLine, lastLine);
}

}  // namespace tavrin::filter_kinds
