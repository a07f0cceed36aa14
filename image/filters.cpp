#include "image/filters.h"

#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "common/parallel.h"

namespace tavrin {

namespace {

struct FilterRow {
  int16_t Id;
  const char* Name;
  uint8_t Kind;
  uint8_t ParamCount;
};

// The 23 kinds, by id. Kind 6 maps the value, Kind 2 takes parameters.
constexpr FilterRow kFilterTable[FilterCatalogueCount] = {
    // Id  Name                                     Kind ParamCount
    {0, "Iterations", 6, 0},
    {1, "Continous Iterations", 6, 0},
    {2, "X0^2 + Y0^2", 6, 0},
    {3, "Add P1", 2, 1},
    {4, "Multiply with P1", 2, 1},
    {5, "Add P1 x Abs(X0)", 2, 1},
    {6, "Add P1 x Abs(Y0)", 2, 1},
    {7, "Add P1 x Abs(X1)", 2, 1},
    {8, "Add P1 x Abs(Y1)", 2, 1},
    {9, "Add P1 x Abs(Cos(X0))", 2, 1},
    {10, "Add P1 x Abs(Cos(Y0))", 2, 1},
    {11, "Add P1 x Abs(Sin(X0))", 2, 1},
    {12, "Add P1 x Abs(Sin(Y0))", 2, 1},
    {13, "Add P1 x Cos(X0^2) + P2 x Sin(Y0^2)", 2, 2},
    {14, "Add P1 x < Swirl >", 2, 1},
    {15, "I + Abs(X0) + Abs(Y0)", 6, 0},
    {16, "I x Abs(X0)", 6, 0},
    {17, "I x Abs(Y0)", 6, 0},
    {18, "I x Abs(X0) x Abs(Y0)", 6, 0},
    {19, "Multiply with Xpos", 2, 2},
    {20, "Multiply with Ypos", 2, 0},
    {21, "Multiply with Xpos and Ypos", 2, 0},
    {22, "Test Mapping Filter", 6, 0},
};

std::vector<FilterKind>& CatalogueStorage() {
  static std::vector<FilterKind> catalogue;
  return catalogue;
}

// One loop over the band for one kind: `value` is inlined into it, so the kind is chosen once per
// call and nothing is dispatched per pixel.
template <class NewIter>
void ForSelected(PixelGrid& grid, int32_t width, int32_t firstLine, int32_t lastLine, uint8_t selector,
                 NewIter value) {
  const int32_t wanted = selector;
  for (int32_t y = firstLine; y <= lastLine; ++y) {
    PixelRecord* row = grid.RecordRow(y);
    for (int32_t x = 0; x < width; ++x) {
      PixelRecord& r = row[x];
      if (r.Inside == wanted) r.Iter = value(r);
    }
  }
}

inline double SquaredBefore(const PixelRecord& r) { return r.X0 * r.X0 + r.Y0 * r.Y0; }
inline double SquaredAfter(const PixelRecord& r) { return r.X1 * r.X1 + r.Y1 * r.Y1; }

void RequireBandWindow(const PixelGrid& grid, int32_t width, int32_t firstLine, int32_t lastLine) {
  if (!grid.Allocated() || !grid.InWindow(firstLine) || !grid.InWindow(lastLine) || width > grid.Width() ||
      width < 0) {
    Raise(ErrorKind::Subscript, "filter lines outside the grid's band window");
  }
}

}  // namespace

const std::vector<FilterKind>& FilterCatalogue() { return CatalogueStorage(); }

void SetFilterKind(uint8_t kind, uint8_t paramCount, int16_t id, const std::string& name) {
  auto& catalogue = CatalogueStorage();
  if (catalogue.size() != static_cast<size_t>(FilterCatalogueCount)) catalogue.assign(FilterCatalogueCount, {});
  if (id < 0 || id >= FilterCatalogueCount) Raise(ErrorKind::Subscript, "filter id outside the catalogue");
  catalogue[static_cast<size_t>(id)] = FilterKind{kind, name, paramCount};
}

void BuildFilterCatalogue() {
  CatalogueStorage().assign(FilterCatalogueCount, {});
  for (const uint8_t kind : {uint8_t{6}, uint8_t{2}}) {
    for (const FilterRow& row : kFilterTable) {
      if (row.Kind == kind) SetFilterKind(row.Kind, row.ParamCount, row.Id, row.Name);
    }
  }
}

namespace {

bool ChangesPixels(const FilterSpec& spec, int32_t width, int32_t firstLine, int32_t lastLine) {
  return spec.FilterId >= 1 && spec.FilterId <= 22 && firstLine <= lastLine && width > 0;
}

// sin(Y0^2) of one line's selected pixels. Filters 13 and 14 both take it; when both run over the
// same pixels of a line, the first one to run keeps its values here and the second reads them:
// the same function of the same argument, one call instead of two. Filters change only Iter, so
// Y0 is the same for both.
struct LineSineCache {
  std::vector<double> values;  // by column
  bool filled = false;
};

// sin(y0 * y0) for column x, through the cache when there is one.
inline double SineOfSquare(LineSineCache* cache, int32_t x, double y0) {
  if (cache == nullptr) return std::sin(y0 * y0);
  if (cache->filled) return cache->values[static_cast<size_t>(x)];
  return cache->values[static_cast<size_t>(x)] = std::sin(y0 * y0);
}

// Filters 13 and 14 over one line with the shared sine.
template <class NewIter>
void ForSelectedInLine(PixelGrid& grid, int32_t width, int32_t line, uint8_t selector, LineSineCache* cache,
                       NewIter value) {
  const int32_t wanted = selector;
  PixelRecord* row = grid.RecordRow(line);
  for (int32_t x = 0; x < width; ++x) {
    PixelRecord& r = row[x];
    if (r.Inside == wanted) r.Iter = value(r, SineOfSquare(cache, x, r.Y0));
  }
  if (cache != nullptr) cache->filled = true;
}

// ApplyFilter once its checks have passed. `sines` (filters 13 and 14 over one line only) shares
// sin(Y0^2) between them.
void FilterLines(PixelGrid& grid, int32_t width, double bailout, const FilterSpec& spec, int32_t firstLine,
                 int32_t lastLine, uint8_t selector, LineSineCache* sines = nullptr) {
  const double P1 = spec.P1;
  const double P2 = spec.P2;
  if (sines != nullptr && firstLine == lastLine && (spec.FilterId == 13 || spec.FilterId == 14)) {
    if (spec.FilterId == 13) {
      ForSelectedInLine(grid, width, firstLine, selector, sines, [P1, P2](const PixelRecord& r, double sineY0Sq) {
        return r.Iter + std::fabs(P1 * std::cos(r.X0 * r.X0) + P2 * sineY0Sq);
      });
    } else {
      ForSelectedInLine(grid, width, firstLine, selector, sines, [P1](const PixelRecord& r, double sineY0Sq) {
        const double A = SquaredBefore(r);
        const double B = SquaredAfter(r);
        return r.Iter + P1 * std::fabs(sineY0Sq + std::cos((r.Y1 - r.Y0) / (B - A + 0.01) * 10.0 + A * A));
      });
    }
    return;
  }
  // Every expression is written in the order of its terms, left to right; the build forbids
  // contracting them into fused multiply-adds, so each step rounds like a plain Double operation.
  switch (spec.FilterId) {
    case 1:
      ForSelected(grid, width, firstLine, lastLine, selector, [bailout](const PixelRecord& r) {
        const double A = SquaredBefore(r);
        const double B = SquaredAfter(r);
        const double span = B - A;
        if (span == 0.0) return r.Iter;  // an orbit that never escaped: both points equal
        return r.Iter + (bailout - A) / span;
      });
      break;
    case 2:
      ForSelected(grid, width, firstLine, lastLine, selector, [](const PixelRecord& r) { return SquaredBefore(r); });
      break;
    case 3:
      ForSelected(grid, width, firstLine, lastLine, selector, [P1](const PixelRecord& r) { return r.Iter + P1; });
      break;
    case 4:
      ForSelected(grid, width, firstLine, lastLine, selector, [P1](const PixelRecord& r) { return r.Iter * P1; });
      break;
    case 5:
      ForSelected(grid, width, firstLine, lastLine, selector,
                  [P1](const PixelRecord& r) { return r.Iter + P1 * std::fabs(r.X0); });
      break;
    case 6:
      ForSelected(grid, width, firstLine, lastLine, selector,
                  [P1](const PixelRecord& r) { return r.Iter + P1 * std::fabs(r.Y0); });
      break;
    case 7:
      ForSelected(grid, width, firstLine, lastLine, selector,
                  [P1](const PixelRecord& r) { return r.Iter + P1 * std::fabs(r.X1); });
      break;
    case 8:
      ForSelected(grid, width, firstLine, lastLine, selector,
                  [P1](const PixelRecord& r) { return r.Iter + P1 * std::fabs(r.Y1); });
      break;
    case 9:
      ForSelected(grid, width, firstLine, lastLine, selector,
                  [P1](const PixelRecord& r) { return r.Iter + P1 * std::fabs(std::cos(r.X0)); });
      break;
    case 10:
      ForSelected(grid, width, firstLine, lastLine, selector,
                  [P1](const PixelRecord& r) { return r.Iter + P1 * std::fabs(std::cos(r.Y0)); });
      break;
    case 11:
      ForSelected(grid, width, firstLine, lastLine, selector,
                  [P1](const PixelRecord& r) { return r.Iter + P1 * std::fabs(std::sin(r.X0)); });
      break;
    case 12:
      ForSelected(grid, width, firstLine, lastLine, selector,
                  [P1](const PixelRecord& r) { return r.Iter + P1 * std::fabs(std::sin(r.Y0)); });
      break;
    case 13:
      ForSelected(grid, width, firstLine, lastLine, selector, [P1, P2](const PixelRecord& r) {
        return r.Iter + std::fabs(P1 * std::cos(r.X0 * r.X0) + P2 * std::sin(r.Y0 * r.Y0));
      });
      break;
    case 14:
      ForSelected(grid, width, firstLine, lastLine, selector, [P1](const PixelRecord& r) {
        const double A = SquaredBefore(r);
        const double B = SquaredAfter(r);
        return r.Iter + P1 * std::fabs(std::sin(r.Y0 * r.Y0) + std::cos((r.Y1 - r.Y0) / (B - A + 0.01) * 10.0 + A * A));
      });
      break;
    case 15:
      // The name says absolute values; the coordinates are in fact added with their signs.
      ForSelected(grid, width, firstLine, lastLine, selector, [](const PixelRecord& r) { return r.X0 + r.Iter + r.Y0; });
      break;
    case 16:
      ForSelected(grid, width, firstLine, lastLine, selector, [](const PixelRecord& r) { return std::fabs(r.X0) * r.Iter; });
      break;
    case 17:
      ForSelected(grid, width, firstLine, lastLine, selector, [](const PixelRecord& r) { return std::fabs(r.Y0) * r.Iter; });
      break;
    case 18:
      ForSelected(grid, width, firstLine, lastLine, selector,
                  [](const PixelRecord& r) { return std::fabs(r.X0) * r.Iter * std::fabs(r.Y0); });
      break;
    case 19:
      ForSelected(grid, width, firstLine, lastLine, selector, [P1, P2](const PixelRecord& r) {
        return r.Iter + (r.Y1 + r.X1 + r.X0 + r.Y0) / (std::fabs(r.Xpos * P2) + 0.1) * P1;
      });
      break;
    case 20:
      ForSelected(grid, width, firstLine, lastLine, selector, [](const PixelRecord& r) { return r.Ypos * r.Iter; });
      break;
    case 21:
      ForSelected(grid, width, firstLine, lastLine, selector, [](const PixelRecord& r) { return r.Xpos * r.Iter * r.Ypos; });
      break;
    case 22:
      ForSelected(grid, width, firstLine, lastLine, selector, [](const PixelRecord& r) {
        return r.Iter + 3.0 * std::cos(std::sin((r.Ypos + r.Xpos) * (r.X1 - r.X0)) - std::cos(r.Y1 - r.Y0));
      });
      break;
    default:
      break;
  }
}

}  // namespace

void ApplyFilter(PixelGrid& grid, int32_t width, double bailout, const FilterSpec& spec, int32_t firstLine,
                 int32_t lastLine, uint8_t selector) {
  if (!ChangesPixels(spec, width, firstLine, lastLine)) return;
  RequireBandWindow(grid, width, firstLine, lastLine);
  FilterLines(grid, width, bailout, spec, firstLine, lastLine, selector);
}

void ApplyBandFiltersParallel(const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout,
                              int32_t firstLine, int32_t lastLine, int threads, const std::atomic<bool>& cancel) {
  struct Step {
    const FilterSpec* spec;
    uint8_t selector;
    bool sharesSine = false;  // a filter 13 and a 14 over the same pixels: both take sin(Y0^2) once
  };
  std::vector<Step> steps;
  const auto take = [&](const FilterSpec& spec, uint8_t selector) {
    if (spec.Enabled != 0 && ChangesPixels(spec, width, firstLine, lastLine)) steps.push_back({&spec, selector});
  };
  take(filters.OutsideFilter, 0);
  take(filters.InsideFilter, 1);
  for (const FilterSpec& spec : filters.OutsideFilters) take(spec, 0);
  for (const FilterSpec& spec : filters.InsideFilters) take(spec, 1);
  if (steps.empty()) return;
  // The first filter's check, as the serial pass makes it, before anything changes.
  RequireBandWindow(grid, width, firstLine, lastLine);
  uint8_t sineSelector = 2;  // none
  for (const uint8_t selector : {uint8_t{0}, uint8_t{1}}) {
    bool has13 = false, has14 = false;
    for (const Step& step : steps) {
      has13 |= step.selector == selector && step.spec->FilterId == 13;
      has14 |= step.selector == selector && step.spec->FilterId == 14;
    }
    if (has13 && has14 && sineSelector == 2) sineSelector = selector;
  }
  for (Step& step : steps) {
    step.sharesSine = step.selector == sineSelector && (step.spec->FilterId == 13 || step.spec->FilterId == 14);
  }
  // A line of records stays in the cache while all the filters go over it.
  ForEachLine(firstLine, lastLine, threads, cancel, [&](int32_t line) {
    thread_local LineSineCache sines;
    sines.filled = false;
    if (sineSelector != 2 && sines.values.size() < static_cast<size_t>(width)) sines.values.resize(static_cast<size_t>(width));
    for (const Step& step : steps) {
      FilterLines(grid, width, bailout, *step.spec, line, line, step.selector, step.sharesSine ? &sines : nullptr);
    }
  });
}

void ApplyBandFilters(const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout, int32_t firstLine,
                      int32_t lastLine) {
  const auto apply = [&](const FilterSpec& spec, uint8_t selector) {
    if (spec.Enabled != 0) ApplyFilter(grid, width, bailout, spec, firstLine, lastLine, selector);
  };
  apply(filters.OutsideFilter, 0);
  apply(filters.InsideFilter, 1);
  for (const FilterSpec& spec : filters.OutsideFilters) apply(spec, 0);
  for (const FilterSpec& spec : filters.InsideFilters) apply(spec, 1);
}

void AddFilter(FilterSet& filters, int16_t filterId, bool outsideList, double p1, double p2, double p3, double p4,
               double p5) {
  if (FilterCatalogue().empty()) BuildFilterCatalogue();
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
