#include "image/filters.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/errors.h"
#include "common/parallel.h"

namespace tavrin {

namespace {

// What a filter's maths reads besides the pixel's record: its parameters and the escape threshold.
struct FilterArgs {
  double P1;
  double P2;
  double Bailout;
};

inline double SquaredBefore(const PixelRecord& r) { return r.X0 * r.X0 + r.Y0 * r.Y0; }
inline double SquaredAfter(const PixelRecord& r) { return r.X1 * r.X1 + r.Y1 * r.Y1; }

// ---- The maths of each kind: a record's new Iter -----------------------------------------------
// Every expression is written in the order of its terms, left to right; the build forbids
// contracting them into fused multiply-adds, so each step rounds like a plain Double operation.

double ContinuousIterations(const PixelRecord& r, const FilterArgs& a) {
  const double A = SquaredBefore(r);
  const double span = SquaredAfter(r) - A;
  if (span == 0.0) return r.Iter;  // an orbit that never escaped: both points equal
  return r.Iter + (a.Bailout - A) / span;
}
double SquaredStart(const PixelRecord& r, const FilterArgs&) { return SquaredBefore(r); }
double AddP1(const PixelRecord& r, const FilterArgs& a) { return r.Iter + a.P1; }
double MultiplyP1(const PixelRecord& r, const FilterArgs& a) { return r.Iter * a.P1; }
double AddAbsX0(const PixelRecord& r, const FilterArgs& a) { return r.Iter + a.P1 * std::fabs(r.X0); }
double AddAbsY0(const PixelRecord& r, const FilterArgs& a) { return r.Iter + a.P1 * std::fabs(r.Y0); }
double AddAbsX1(const PixelRecord& r, const FilterArgs& a) { return r.Iter + a.P1 * std::fabs(r.X1); }
double AddAbsY1(const PixelRecord& r, const FilterArgs& a) { return r.Iter + a.P1 * std::fabs(r.Y1); }
double AddAbsCosX0(const PixelRecord& r, const FilterArgs& a) { return r.Iter + a.P1 * std::fabs(std::cos(r.X0)); }
double AddAbsCosY0(const PixelRecord& r, const FilterArgs& a) { return r.Iter + a.P1 * std::fabs(std::cos(r.Y0)); }
double AddAbsSinX0(const PixelRecord& r, const FilterArgs& a) { return r.Iter + a.P1 * std::fabs(std::sin(r.X0)); }
double AddAbsSinY0(const PixelRecord& r, const FilterArgs& a) { return r.Iter + a.P1 * std::fabs(std::sin(r.Y0)); }
// Filters 13 and 14 both take sin(Y0^2); handed in, so two of them over the same pixels can share it.
double CosSinSquaresWith(const PixelRecord& r, const FilterArgs& a, double sineY0Sq) {
  return r.Iter + std::fabs(a.P1 * std::cos(r.X0 * r.X0) + a.P2 * sineY0Sq);
}
double SwirlWith(const PixelRecord& r, const FilterArgs& a, double sineY0Sq) {
  const double A = SquaredBefore(r);
  const double B = SquaredAfter(r);
  return r.Iter + a.P1 * std::fabs(sineY0Sq + std::cos((r.Y1 - r.Y0) / (B - A + 0.01) * 10.0 + A * A));
}
inline double SineOfY0Squared(const PixelRecord& r) { return std::sin(r.Y0 * r.Y0); }
double CosSinSquares(const PixelRecord& r, const FilterArgs& a) { return CosSinSquaresWith(r, a, SineOfY0Squared(r)); }
double Swirl(const PixelRecord& r, const FilterArgs& a) { return SwirlWith(r, a, SineOfY0Squared(r)); }
// The name says absolute values; the coordinates are in fact added with their signs.
double AddCoordinates(const PixelRecord& r, const FilterArgs&) { return r.X0 + r.Iter + r.Y0; }
double TimesAbsX0(const PixelRecord& r, const FilterArgs&) { return std::fabs(r.X0) * r.Iter; }
double TimesAbsY0(const PixelRecord& r, const FilterArgs&) { return std::fabs(r.Y0) * r.Iter; }
double TimesAbsX0Y0(const PixelRecord& r, const FilterArgs&) { return std::fabs(r.X0) * r.Iter * std::fabs(r.Y0); }
double XposBlend(const PixelRecord& r, const FilterArgs& a) {
  return r.Iter + (r.Y1 + r.X1 + r.X0 + r.Y0) / (std::fabs(r.Xpos * a.P2) + 0.1) * a.P1;
}
double TimesYpos(const PixelRecord& r, const FilterArgs&) { return r.Ypos * r.Iter; }
double TimesXposYpos(const PixelRecord& r, const FilterArgs&) { return r.Xpos * r.Iter * r.Ypos; }
double TestMapping(const PixelRecord& r, const FilterArgs&) {
  return r.Iter + 3.0 * std::cos(std::sin((r.Ypos + r.Xpos) * (r.X1 - r.X0)) - std::cos(r.Y1 - r.Y0));
}

// ---- The loops: one per kind, with the kind's maths inlined, so nothing is dispatched per pixel --

using PixelMaths = double (*)(const PixelRecord&, const FilterArgs&);
using SharedSineMaths = double (*)(const PixelRecord&, const FilterArgs&, double);

// sin(Y0^2) of one line's selected pixels, for filters 13 and 14 over the same pixels of a line:
// the first one to run keeps its values here and the second reads them, one call instead of two.
// Filters change only Iter, so Y0 is the same for both.
struct LineSineCache {
  std::vector<double> values;  // by column
  bool filled = false;
};

// Rewrites Iter of the selected records of lines firstLine..lastLine.
template <PixelMaths Maths>
void FilterLines(PixelGrid& grid, int32_t width, const FilterArgs& args, int32_t firstLine, int32_t lastLine,
                 uint8_t selector) {
  // A copy of its own: no record written in the loop can be the parameters, so they stay in registers.
  const FilterArgs a = args;
  const int32_t wanted = selector;
  for (int32_t y = firstLine; y <= lastLine; ++y) {
    PixelRecord* row = grid.RecordRow(y);
    for (int32_t x = 0; x < width; ++x) {
      PixelRecord& r = row[x];
      if (r.Inside == wanted) r.Iter = Maths(r, a);
    }
  }
}

// The same over one line, with sin(Y0^2) taken from the cache or computed into it.
template <SharedSineMaths Maths>
void FilterLineSharingSine(PixelGrid& grid, int32_t width, const FilterArgs& args, int32_t line, uint8_t selector,
                           LineSineCache& cache) {
  const FilterArgs a = args;  // in registers, as above
  const int32_t wanted = selector;
  PixelRecord* row = grid.RecordRow(line);
  for (int32_t x = 0; x < width; ++x) {
    PixelRecord& r = row[x];
    if (r.Inside != wanted) continue;
    double& sine = cache.values[static_cast<size_t>(x)];
    if (!cache.filled) sine = SineOfY0Squared(r);
    r.Iter = Maths(r, a, sine);
  }
  cache.filled = true;
}

using LinesFunction = void (*)(PixelGrid&, int32_t, const FilterArgs&, int32_t, int32_t, uint8_t);
using SharedSineLineFunction = void (*)(PixelGrid&, int32_t, const FilterArgs&, int32_t, uint8_t, LineSineCache&);

// One kind: what the catalogue shows of it, the record fields its maths reads besides Iter and
// Inside (which every filter reads), and its maths, as a loop over lines (and, for the two kinds
// that take sin(Y0^2), over one line sharing it).
struct FilterRow {
  FilterKind Info;
  RecordFields Reads = 0;
  LinesFunction Lines = nullptr;  // nullptr: changes nothing (id 0)
  SharedSineLineFunction LineSharingSine = nullptr;
};

template <PixelMaths Maths>
constexpr FilterRow Row(uint8_t kind, const char* name, uint8_t paramCount, RecordFields reads) {
  return {{kind, name, paramCount}, reads, &FilterLines<Maths>};
}
template <PixelMaths Maths, SharedSineMaths Shared>
constexpr FilterRow RowSharingSine(uint8_t kind, const char* name, uint8_t paramCount, RecordFields reads) {
  return {{kind, name, paramCount}, reads, &FilterLines<Maths>, &FilterLineSharingSine<Shared>};
}

constexpr RecordFields kNone = 0, kX0 = kX0Field, kY0 = kY0Field, kX1 = kX1Field, kY1 = kY1Field;
constexpr RecordFields kStart = kX0Field | kY0Field, kOrbit = kStart | kX1Field | kY1Field;
constexpr RecordFields kXpos = kXposField, kYpos = kYposField;

// The 23 kinds, by id. Kind 6 maps the value, Kind 2 takes parameters. The fields a row reads are
// what the engine writes for a scene (FilterFieldsRead); tests/image/record_fields_test.cpp
// catches a row reading more than it says.
constexpr FilterRow kFilterTable[FilterCatalogueCount] = {
    /* 0 */ {{6, "Iterations", 0}},
    /* 1 */ Row<ContinuousIterations>(6, "Continous Iterations", 0, kOrbit),
    /* 2 */ Row<SquaredStart>(6, "X0^2 + Y0^2", 0, kStart),
    /* 3 */ Row<AddP1>(2, "Add P1", 1, kNone),
    /* 4 */ Row<MultiplyP1>(2, "Multiply with P1", 1, kNone),
    /* 5 */ Row<AddAbsX0>(2, "Add P1 x Abs(X0)", 1, kX0),
    /* 6 */ Row<AddAbsY0>(2, "Add P1 x Abs(Y0)", 1, kY0),
    /* 7 */ Row<AddAbsX1>(2, "Add P1 x Abs(X1)", 1, kX1),
    /* 8 */ Row<AddAbsY1>(2, "Add P1 x Abs(Y1)", 1, kY1),
    /* 9 */ Row<AddAbsCosX0>(2, "Add P1 x Abs(Cos(X0))", 1, kX0),
    /* 10 */ Row<AddAbsCosY0>(2, "Add P1 x Abs(Cos(Y0))", 1, kY0),
    /* 11 */ Row<AddAbsSinX0>(2, "Add P1 x Abs(Sin(X0))", 1, kX0),
    /* 12 */ Row<AddAbsSinY0>(2, "Add P1 x Abs(Sin(Y0))", 1, kY0),
    /* 13 */ RowSharingSine<CosSinSquares, CosSinSquaresWith>(2, "Add P1 x Cos(X0^2) + P2 x Sin(Y0^2)", 2, kStart),
    /* 14 */ RowSharingSine<Swirl, SwirlWith>(2, "Add P1 x < Swirl >", 1, kOrbit),
    /* 15 */ Row<AddCoordinates>(6, "I + Abs(X0) + Abs(Y0)", 0, kStart),
    /* 16 */ Row<TimesAbsX0>(6, "I x Abs(X0)", 0, kX0),
    /* 17 */ Row<TimesAbsY0>(6, "I x Abs(Y0)", 0, kY0),
    /* 18 */ Row<TimesAbsX0Y0>(6, "I x Abs(X0) x Abs(Y0)", 0, kStart),
    /* 19 */ Row<XposBlend>(2, "Multiply with Xpos", 2, kOrbit | kXpos),
    /* 20 */ Row<TimesYpos>(2, "Multiply with Ypos", 0, kYpos),
    /* 21 */ Row<TimesXposYpos>(2, "Multiply with Xpos and Ypos", 0, kXpos | kYpos),
    /* 22 */ Row<TestMapping>(6, "Test Mapping Filter", 0, kOrbit | kXpos | kYpos),
};

constexpr std::array<FilterKind, FilterCatalogueCount> MakeCatalogue() {
  std::array<FilterKind, FilterCatalogueCount> catalogue{};
  for (size_t id = 0; id < catalogue.size(); ++id) catalogue[id] = kFilterTable[id].Info;
  return catalogue;
}
constexpr std::array<FilterKind, FilterCatalogueCount> kCatalogue = MakeCatalogue();

// The row of a filter that changes pixels here, or nullptr.
const FilterRow* ActiveRow(const FilterSpec& spec, int32_t width, int32_t firstLine, int32_t lastLine) {
  if (spec.FilterId < 0 || spec.FilterId >= FilterCatalogueCount || firstLine > lastLine || width <= 0) return nullptr;
  const FilterRow& row = kFilterTable[spec.FilterId];
  return row.Lines != nullptr ? &row : nullptr;
}

void RequireBandWindow(const PixelGrid& grid, int32_t width, int32_t firstLine, int32_t lastLine) {
  if (!grid.Allocated() || !grid.InWindow(firstLine) || !grid.InWindow(lastLine) || width > grid.Width() ||
      width < 0) {
    Raise(ErrorKind::Subscript, "filter lines outside the grid's band window");
  }
}

}  // namespace

std::span<const FilterKind, FilterCatalogueCount> FilterCatalogue() { return kCatalogue; }

namespace {

// One enabled filter of a band's pass, ready to run.
struct Step {
  const FilterRow* row;
  FilterArgs args;
  uint8_t selector;
  bool sharesSine = false;  // a filter 13 and a 14 over the same pixels: both take sin(Y0^2) once
};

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

// The steps of a band's pass, in that order. Returns the
// selector (0 or 1) whose sin(Y0^2) two different kinds share, or -1. The steps live on for the
// next call of the same thread, so a pass allocates nothing once warm.
int CollectSteps(const FilterSet& filters, int32_t width, double bailout, int32_t firstLine, int32_t lastLine,
                 std::vector<Step>& steps) {
  steps.clear();
  ForEachEnabled(filters, [&](const FilterSpec& spec, uint8_t selector) {
    const FilterRow* row = ActiveRow(spec, width, firstLine, lastLine);
    if (row != nullptr) steps.push_back({row, FilterArgs{spec.P1, spec.P2, bailout}, selector});
  });
  // The first selector (outside, then inside) over which two different kinds share the sine.
  int sineSelector = -1;
  for (const uint8_t selector : {uint8_t{0}, uint8_t{1}}) {
    const FilterRow* first = nullptr;
    bool twoKinds = false;
    for (const Step& step : steps) {
      if (step.selector != selector || step.row->LineSharingSine == nullptr) continue;
      if (first == nullptr) first = step.row;
      twoKinds |= step.row != first;
    }
    if (twoKinds && sineSelector < 0) sineSelector = selector;
  }
  for (Step& step : steps) step.sharesSine = step.selector == sineSelector && step.row->LineSharingSine != nullptr;
  return sineSelector;
}

// The reference entry: every line through all the enabled filters, one line after the other, on
// the calling thread. A line of records stays in the cache while all the filters go over it.
void FilterBandLines(const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout, int32_t firstLine,
                     int32_t lastLine) {
  thread_local std::vector<Step> steps;
  thread_local LineSineCache sines;
  const int sineSelector = CollectSteps(filters, width, bailout, firstLine, lastLine, steps);
  if (steps.empty()) return;
  RequireBandWindow(grid, width, firstLine, lastLine);
  if (sineSelector >= 0 && sines.values.size() < static_cast<size_t>(width)) sines.values.resize(static_cast<size_t>(width));
  for (int32_t line = firstLine; line <= lastLine; ++line) {
    sines.filled = false;
    for (const Step& step : steps) {
      if (step.sharesSine) {
        step.row->LineSharingSine(grid, width, step.args, line, step.selector, sines);
      } else {
        step.row->Lines(grid, width, step.args, line, line, step.selector);
      }
    }
  }
}

constexpr StageTable<FilterBandEntry> kFilterStage{&FilterBandLines};

}  // namespace

const StageTable<FilterBandEntry>& FilterStage() { return kFilterStage; }

RecordFields FilterKindFieldsRead(int16_t filterId) {
  if (filterId < 0 || filterId >= FilterCatalogueCount || kFilterTable[filterId].Lines == nullptr) return 0;
  return kFilterTable[filterId].Reads | kIterField | kInsideField;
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
