#include "image/filters.h"

#include <array>

#include "common/errors.h"
#include "common/parallel.h"
#include "image/filter_kinds.h"

namespace tavrin {

using namespace filter_kinds;

namespace {

// The reference's rows: one lane.
constexpr const FilterRow (&kReferenceRows)[FilterCatalogueCount] = kFilterTable<ScalarLanes>;

constexpr std::array<FilterKind, FilterCatalogueCount> MakeCatalogue() {
  std::array<FilterKind, FilterCatalogueCount> catalogue{};
  for (size_t id = 0; id < catalogue.size(); ++id) catalogue[id] = kReferenceRows[id].Info;
  return catalogue;
}
constexpr std::array<FilterKind, FilterCatalogueCount> kCatalogue = MakeCatalogue();

// Whether a filter changes pixels here.
bool Active(const FilterSpec& spec, int32_t width, int32_t firstLine, int32_t lastLine) {
  if (spec.FilterId < 0 || spec.FilterId >= FilterCatalogueCount || firstLine > lastLine || width <= 0) return false;
  return kReferenceRows[spec.FilterId].Line != nullptr;
}

// The one place the order of a band's filters is written: the enabled primary outside and inside
// filters, then every enabled entry of the outside list and of the inside list, each with the
// Inside value of the pixels it changes.
template <class Take>
void ForEachEnabled(const FilterSet& filters, Take&& take) {
  const auto enabled = [&](const FilterSpec& spec, uint8_t selector) {
    if (spec.Enabled != 0) take(spec, selector);
  };
  enabled(filters.OutsideFilter, 0);
  enabled(filters.InsideFilter, 1);
  for (const FilterSpec& spec : filters.OutsideFilters) enabled(spec, 0);
  for (const FilterSpec& spec : filters.InsideFilters) enabled(spec, 1);
}

// One enabled filter of a band's pass, ready to run.
struct Step {
  int16_t id;
  FilterArgs args;
  uint8_t selector;
  bool sharesSine = false;  // a filter 13 and a 14 over the same pixels: both take sin(Y0^2) once
};

void RequireBandWindow(const PixelGrid& grid, int32_t width, int32_t firstLine, int32_t lastLine) {
  if (!grid.Allocated() || !grid.InWindow(firstLine) || !grid.InWindow(lastLine) || width > grid.Width() ||
      width < 0) {
    Raise(ErrorKind::Subscript, "filter lines outside the grid's band window");
  }
}

// The steps of a band's pass, in that order; returns whether two of them share sin(Y0^2). The
// steps live on for the next call of the same thread, so a pass allocates nothing once warm.
bool CollectSteps(const FilterSet& filters, int32_t width, double bailout, int32_t firstLine, int32_t lastLine,
                  std::vector<Step>& steps) {
  steps.clear();
  ForEachEnabled(filters, [&](const FilterSpec& spec, uint8_t selector) {
    if (Active(spec, width, firstLine, lastLine)) {
      steps.push_back({spec.FilterId, FilterArgs{spec.P1, spec.P2, bailout}, selector});
    }
  });
  // The first selector (outside, then inside) over which two different kinds share the sine.
  int sineSelector = -1;
  for (const uint8_t selector : {uint8_t{0}, uint8_t{1}}) {
    int16_t first = -1;
    bool twoKinds = false;
    for (const Step& step : steps) {
      if (step.selector != selector || !kReferenceRows[step.id].TakesSineOfY0Squared) continue;
      if (first < 0) first = step.id;
      twoKinds |= step.id != first;
    }
    if (twoKinds && sineSelector < 0) sineSelector = selector;
  }
  for (Step& step : steps) {
    step.sharesSine = step.selector == sineSelector && kReferenceRows[step.id].TakesSineOfY0Squared;
  }
  return sineSelector >= 0;
}

void FilterBandReference(const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout, int32_t firstLine,
                         int32_t lastLine) {
  RunBand(kReferenceRows, filters, grid, width, bailout, firstLine, lastLine);
}

// The entries of the instruction sets this build compiles (image/vector/filters_*.cpp).
constexpr StageTable<FilterBandEntry> MakeFilterStage() {
  StageTable<FilterBandEntry> stage{&FilterBandReference};
#if defined(TAVRIN_VECTOR_SSE2)
  stage.ByIsa[static_cast<size_t>(VectorIsa::Sse2)] = &FilterBandSse2;
#endif
#if defined(TAVRIN_VECTOR_AVX)
  stage.ByIsa[static_cast<size_t>(VectorIsa::Avx2)] = &FilterBandAvx2;
  stage.ByIsa[static_cast<size_t>(VectorIsa::Avx512)] = &FilterBandAvx512;
#endif
  return stage;
}
constexpr StageTable<FilterBandEntry> kFilterStage = MakeFilterStage();

}  // namespace

namespace filter_kinds {

void RunBand(const FilterRow* rows, const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout,
             int32_t firstLine, int32_t lastLine) {
  thread_local std::vector<Step> steps;
  thread_local LineSineCache sines;
  const bool sharing = CollectSteps(filters, width, bailout, firstLine, lastLine, steps);
  if (steps.empty()) return;
  RequireBandWindow(grid, width, firstLine, lastLine);
  if (sharing && sines.values.size() < static_cast<size_t>(width)) sines.values.resize(static_cast<size_t>(width));
  for (int32_t line = firstLine; line <= lastLine; ++line) {
    sines.filled = false;
    for (const Step& step : steps) {
      rows[step.id].Line(grid, width, step.args, line, step.selector, step.sharesSine ? &sines : nullptr);
    }
  }
}

}  // namespace filter_kinds

std::span<const FilterKind, FilterCatalogueCount> FilterCatalogue() { return kCatalogue; }

const StageTable<FilterBandEntry>& FilterStage() { return kFilterStage; }

RecordFields FilterKindFieldsRead(int16_t filterId) {
  if (filterId < 0 || filterId >= FilterCatalogueCount || kReferenceRows[filterId].Line == nullptr) return 0;
  return kReferenceRows[filterId].Reads | kIterField | kInsideField;
}

RecordFields FilterFieldsRead(const FilterSet& filters) {
  RecordFields fields = 0;
  ForEachEnabled(filters, [&](const FilterSpec& spec, uint8_t) { fields |= FilterKindFieldsRead(spec.FilterId); });
  return fields;
}

void ApplyBandFilters(const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout, int32_t firstLine,
                      int32_t lastLine, const ComputeContext& ctx) {
  const FilterBandEntry entry = FilterStage().For(ctx.Isa);
  // The checks of the whole band before any record changes.
  thread_local std::vector<Step> steps;
  CollectSteps(filters, width, bailout, firstLine, lastLine, steps);
  if (steps.empty()) return;
  RequireBandWindow(grid, width, firstLine, lastLine);
  ForEachLine(firstLine, lastLine, ctx.ResolvedThreads(), ctx.CancelFlag(),
              [&](int32_t line) { entry(filters, grid, width, bailout, line, line); });
}

void AddFilter(FilterSet& filters, int16_t filterId, bool outsideList, double p1, double p2, double p3, double p4,
               double p5) {
  if (filterId < 0 || filterId >= FilterCatalogueCount) Raise(ErrorKind::Subscript, "filter id outside the catalogue");
  FilterSpec entry;
  entry.FilterId = filterId;
  entry.Enabled = -1;
  entry.P1 = p1;
  entry.P2 = p2;
  entry.P3 = p3;
  entry.P4 = p4;
  entry.P5 = p5;
  entry.ParamCount = FilterCatalogue()[static_cast<size_t>(filterId)].ParamCount;
  (outsideList ? filters.OutsideFilters : filters.InsideFilters).push_back(entry);
}

void ResetFilterLists(FilterSet& filters) {
  filters.InsideFilters.clear();
  filters.OutsideFilters.clear();
}

}  // namespace tavrin
