#pragma once
// The filters' maths and loops, written once over a lane type (common/vector_maths.h): the
// reference entry instantiates them with ScalarLanes (filters.cpp), each instruction set's entry
// with its vector lanes (image/vector/filters_*.cpp). Every pixel takes the same operations in
// the same order whatever the lane type, so every entry gives the reference's bits.
// Internal to image/: included by filters.cpp and the per-set files only.
#include <cstdint>
#include <vector>

#include "common/vector_maths.h"
#include "image/filters.h"

namespace tavrin::filter_kinds {

// What a filter's maths reads besides the pixel's record: its parameters and the escape threshold.
struct FilterArgs {
  double P1;
  double P2;
  double Bailout;
};

// sin(Y0^2) of one line's selected pixels, for filters 13 and 14 over the same pixels of a line:
// the first one to run keeps its values here and the second reads them, one sine instead of two.
// Filters change only Iter, so Y0 is the same for both.
struct LineSineCache {
  std::vector<double> values;  // by column
  bool filled = false;
};

using LinesFunction = void (*)(PixelGrid&, int32_t, const FilterArgs&, int32_t, uint8_t, LineSineCache*);

// One kind: what the catalogue shows of it, the record fields its maths reads besides Iter and
// Inside (which every filter reads), and its maths as a loop over one line's pixels.
struct FilterRow {
  FilterKind Info;
  RecordFields Reads = 0;
  LinesFunction Line = nullptr;  // nullptr: changes nothing (id 0)
  bool TakesSineOfY0Squared = false;  // 13 and 14: can share sin(Y0^2) through a LineSineCache
};

// A band on the calling thread with the rows of one lane type (kFilterTable below): every line
// through all the enabled filters, one line after the other, so a line of records stays in the
// cache while all the filters go over it (filters.cpp, compiled for every processor).
void RunBand(const FilterRow* rows, const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout,
             int32_t firstLine, int32_t lastLine);

// The entries of the instruction sets (image/vector/filters_*.cpp: RunBand with their lanes' rows).
void FilterBandSse2(const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout, int32_t firstLine,
                    int32_t lastLine);
void FilterBandAvx2(const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout, int32_t firstLine,
                    int32_t lastLine);
void FilterBandAvx512(const FilterSet& filters, PixelGrid& grid, int32_t width, double bailout, int32_t firstLine,
                      int32_t lastLine);

// Everything below has internal linkage: each instruction set's file gets its own copy, compiled
// with its own flags, and the linker cannot hand one of them to code that runs on any processor.
namespace {

// ---- The maths of each kind, over N pixels at once ------------------------------------------------
// Every expression is written in the order of its terms, left to right; the build forbids
// contracting them into fused multiply-adds, so each step rounds like a plain Double operation.

// N consecutive records' fields as lanes.
template <class L>
struct Pixels {
  using V = typename L::V;
  const PixelRecord* r;
  template <double PixelRecord::*Field>
  V Get() const {
    double values[L::N];
    for (int i = 0; i < L::N; ++i) values[i] = r[i].*Field;
    return L::Load(values);
  }
  V Iter() const { return Get<&PixelRecord::Iter>(); }
  V X0() const { return Get<&PixelRecord::X0>(); }
  V Y0() const { return Get<&PixelRecord::Y0>(); }
  V X1() const { return Get<&PixelRecord::X1>(); }
  V Y1() const { return Get<&PixelRecord::Y1>(); }
  V Xpos() const { return Get<&PixelRecord::Xpos>(); }
  V Ypos() const { return Get<&PixelRecord::Ypos>(); }
};

// The parameters on every lane.
template <class L>
struct LaneArgs {
  typename L::V P1, P2, Bailout;
  explicit LaneArgs(const FilterArgs& a) : P1(L::Set1(a.P1)), P2(L::Set1(a.P2)), Bailout(L::Set1(a.Bailout)) {}
};

inline constexpr double kOneNaN = __builtin_nan("");

template <class L>
typename L::V K(double c) {
  return L::Set1(c);
}

template <class L>
using V = typename L::V;

template <class L>
V<L> SquaredBefore(const Pixels<L>& r) { return r.X0() * r.X0() + r.Y0() * r.Y0(); }
template <class L>
V<L> SquaredAfter(const Pixels<L>& r) { return r.X1() * r.X1() + r.Y1() * r.Y1(); }

template <class L>
V<L> ContinuousIterations(const Pixels<L>& r, const LaneArgs<L>& a, V<L>) {
  const V<L> A = SquaredBefore(r);
  const V<L> span = SquaredAfter(r) - A;
  // An orbit that never escaped has both points equal: its count stays.
  return Select(span == K<L>(0.0), r.Iter(), r.Iter() + (a.Bailout - A) / span);
}
template <class L>
V<L> SquaredStart(const Pixels<L>& r, const LaneArgs<L>&, V<L>) { return SquaredBefore(r); }
template <class L>
V<L> AddP1(const Pixels<L>& r, const LaneArgs<L>& a, V<L>) { return r.Iter() + a.P1; }
template <class L>
V<L> MultiplyP1(const Pixels<L>& r, const LaneArgs<L>& a, V<L>) { return r.Iter() * a.P1; }
template <class L>
V<L> AddAbsX0(const Pixels<L>& r, const LaneArgs<L>& a, V<L>) { return r.Iter() + a.P1 * Abs(r.X0()); }
template <class L>
V<L> AddAbsY0(const Pixels<L>& r, const LaneArgs<L>& a, V<L>) { return r.Iter() + a.P1 * Abs(r.Y0()); }
template <class L>
V<L> AddAbsX1(const Pixels<L>& r, const LaneArgs<L>& a, V<L>) { return r.Iter() + a.P1 * Abs(r.X1()); }
template <class L>
V<L> AddAbsY1(const Pixels<L>& r, const LaneArgs<L>& a, V<L>) { return r.Iter() + a.P1 * Abs(r.Y1()); }
template <class L>
V<L> AddAbsCosX0(const Pixels<L>& r, const LaneArgs<L>& a, V<L>) { return r.Iter() + a.P1 * Abs(Cos<L>(r.X0())); }
template <class L>
V<L> AddAbsCosY0(const Pixels<L>& r, const LaneArgs<L>& a, V<L>) { return r.Iter() + a.P1 * Abs(Cos<L>(r.Y0())); }
template <class L>
V<L> AddAbsSinX0(const Pixels<L>& r, const LaneArgs<L>& a, V<L>) { return r.Iter() + a.P1 * Abs(Sin<L>(r.X0())); }
template <class L>
V<L> AddAbsSinY0(const Pixels<L>& r, const LaneArgs<L>& a, V<L>) { return r.Iter() + a.P1 * Abs(Sin<L>(r.Y0())); }
// Filters 13 and 14 both take sin(Y0^2), handed in (see LineSineCache).
template <class L>
V<L> SineOfY0Squared(const Pixels<L>& r) { return Sin<L>(r.Y0() * r.Y0()); }
template <class L>
V<L> CosSinSquares(const Pixels<L>& r, const LaneArgs<L>& a, V<L> sineY0Sq) {
  return r.Iter() + Abs(a.P1 * Cos<L>(r.X0() * r.X0()) + a.P2 * sineY0Sq);
}
template <class L>
V<L> Swirl(const Pixels<L>& r, const LaneArgs<L>& a, V<L> sineY0Sq) {
  const V<L> A = SquaredBefore(r);
  const V<L> B = SquaredAfter(r);
  return r.Iter() +
         a.P1 * Abs(sineY0Sq + Cos<L>((r.Y1() - r.Y0()) / (B - A + K<L>(0.01)) * K<L>(10.0) + A * A));
}
// The name says absolute values; the coordinates are in fact added with their signs.
template <class L>
V<L> AddCoordinates(const Pixels<L>& r, const LaneArgs<L>&, V<L>) { return r.X0() + r.Iter() + r.Y0(); }
template <class L>
V<L> TimesAbsX0(const Pixels<L>& r, const LaneArgs<L>&, V<L>) { return Abs(r.X0()) * r.Iter(); }
template <class L>
V<L> TimesAbsY0(const Pixels<L>& r, const LaneArgs<L>&, V<L>) { return Abs(r.Y0()) * r.Iter(); }
template <class L>
V<L> TimesAbsX0Y0(const Pixels<L>& r, const LaneArgs<L>&, V<L>) { return Abs(r.X0()) * r.Iter() * Abs(r.Y0()); }
template <class L>
V<L> XposBlend(const Pixels<L>& r, const LaneArgs<L>& a, V<L>) {
  return r.Iter() + (r.Y1() + r.X1() + r.X0() + r.Y0()) / (Abs(r.Xpos() * a.P2) + K<L>(0.1)) * a.P1;
}
template <class L>
V<L> TimesYpos(const Pixels<L>& r, const LaneArgs<L>&, V<L>) { return r.Ypos() * r.Iter(); }
template <class L>
V<L> TimesXposYpos(const Pixels<L>& r, const LaneArgs<L>&, V<L>) { return r.Xpos() * r.Iter() * r.Ypos(); }
template <class L>
V<L> TestMapping(const Pixels<L>& r, const LaneArgs<L>&, V<L>) {
  return r.Iter() +
         K<L>(3.0) * Cos<L>(Sin<L>((r.Ypos() + r.Xpos()) * (r.X1() - r.X0())) - Cos<L>(r.Y1() - r.Y0()));
}

// ---- The loop: one per kind and lane type, with the kind's maths inlined ----------------------------

template <class L>
using PixelMaths = V<L> (*)(const Pixels<L>&, const LaneArgs<L>&, V<L>);

// Rewrites Iter of the line's records whose Inside is `selector`, L::N pixels at a time and the
// last few one by one (the same operations on one lane). With a cache, the kind takes sin(Y0^2)
// from it, or fills it when it is the first of the line.
template <class L, class Scalar, PixelMaths<L> Maths, PixelMaths<Scalar> ScalarMaths, bool TakesSine>
void FilterLine(PixelGrid& grid, int32_t width, const FilterArgs& args, int32_t line, uint8_t selector,
                LineSineCache* cache) {
  const LaneArgs<L> a(args);
  const LaneArgs<Scalar> one(args);
  const int32_t wanted = selector;
  PixelRecord* row = grid.RecordRow(line);
  double* sines = cache != nullptr ? cache->values.data() : nullptr;
  const bool filled = cache != nullptr && cache->filled;
  const auto pixels = [&]<class Lanes, PixelMaths<Lanes> M>(const LaneArgs<Lanes>& la, int32_t x) {
    const Pixels<Lanes> r{row + x};
    typename Lanes::V sine = Lanes::Set1(0.0);
    if constexpr (TakesSine) {
      if (sines != nullptr && filled) {
        sine = Lanes::Load(sines + x);
      } else {
        sine = SineOfY0Squared(r);
        if (sines != nullptr) Lanes::Store(sines + x, sine);
      }
    }
    double out[Lanes::N];
    Lanes::Store(out, M(r, la, sine));
    for (int i = 0; i < Lanes::N; ++i) {
      // One NaN for every NaN: which operand's NaN an operation passes on depends on the order the
      // compiler put them in, which may differ between the scalar and the vector code.
      if (row[x + i].Inside == wanted) row[x + i].Iter = out[i] == out[i] ? out[i] : kOneNaN;
    }
  };
  int32_t x = 0;
  for (; x + L::N <= width; x += L::N) pixels.template operator()<L, Maths>(a, x);
  for (; x < width; ++x) pixels.template operator()<Scalar, ScalarMaths>(one, x);
  if (cache != nullptr) cache->filled = true;
}

template <class L, class Scalar, PixelMaths<L> Maths, PixelMaths<Scalar> ScalarMaths>
constexpr FilterRow Row(uint8_t kind, const char* name, uint8_t paramCount, RecordFields reads) {
  return {{kind, name, paramCount}, reads, &FilterLine<L, Scalar, Maths, ScalarMaths, false>};
}
template <class L, class Scalar, PixelMaths<L> Maths, PixelMaths<Scalar> ScalarMaths>
constexpr FilterRow RowSharingSine(uint8_t kind, const char* name, uint8_t paramCount, RecordFields reads) {
  return {{kind, name, paramCount}, reads, &FilterLine<L, Scalar, Maths, ScalarMaths, true>, true};
}

inline constexpr RecordFields kNone = 0, kX0 = kX0Field, kY0 = kY0Field, kX1 = kX1Field, kY1 = kY1Field;
inline constexpr RecordFields kStart = kX0Field | kY0Field, kOrbit = kStart | kX1Field | kY1Field;
inline constexpr RecordFields kXpos = kXposField, kYpos = kYposField;

// The 23 kinds, by id, for lane type L (the one-lane type for the pixels left over). Kind 6 maps
// the value, Kind 2 takes parameters. The fields a row reads are what the engine writes for a
// scene (FilterFieldsRead); tests/image/record_fields_test.cpp catches a row reading more than it says.
#define TAVRIN_FILTER_ROW(maths) Row<L, S, &maths<L>, &maths<S>>
#define TAVRIN_FILTER_ROW_SINE(maths) RowSharingSine<L, S, &maths<L>, &maths<S>>
template <class L, class S = ScalarLanes>
inline constexpr FilterRow kFilterTable[FilterCatalogueCount] = {
    /* 0 */ {{6, "Iterations", 0}},
    /* 1 */ TAVRIN_FILTER_ROW(ContinuousIterations)(6, "Continous Iterations", 0, kOrbit),
    /* 2 */ TAVRIN_FILTER_ROW(SquaredStart)(6, "X0^2 + Y0^2", 0, kStart),
    /* 3 */ TAVRIN_FILTER_ROW(AddP1)(2, "Add P1", 1, kNone),
    /* 4 */ TAVRIN_FILTER_ROW(MultiplyP1)(2, "Multiply with P1", 1, kNone),
    /* 5 */ TAVRIN_FILTER_ROW(AddAbsX0)(2, "Add P1 x Abs(X0)", 1, kX0),
    /* 6 */ TAVRIN_FILTER_ROW(AddAbsY0)(2, "Add P1 x Abs(Y0)", 1, kY0),
    /* 7 */ TAVRIN_FILTER_ROW(AddAbsX1)(2, "Add P1 x Abs(X1)", 1, kX1),
    /* 8 */ TAVRIN_FILTER_ROW(AddAbsY1)(2, "Add P1 x Abs(Y1)", 1, kY1),
    /* 9 */ TAVRIN_FILTER_ROW(AddAbsCosX0)(2, "Add P1 x Abs(Cos(X0))", 1, kX0),
    /* 10 */ TAVRIN_FILTER_ROW(AddAbsCosY0)(2, "Add P1 x Abs(Cos(Y0))", 1, kY0),
    /* 11 */ TAVRIN_FILTER_ROW(AddAbsSinX0)(2, "Add P1 x Abs(Sin(X0))", 1, kX0),
    /* 12 */ TAVRIN_FILTER_ROW(AddAbsSinY0)(2, "Add P1 x Abs(Sin(Y0))", 1, kY0),
    /* 13 */ TAVRIN_FILTER_ROW_SINE(CosSinSquares)(2, "Add P1 x Cos(X0^2) + P2 x Sin(Y0^2)", 2, kStart),
    /* 14 */ TAVRIN_FILTER_ROW_SINE(Swirl)(2, "Add P1 x < Swirl >", 1, kOrbit),
    /* 15 */ TAVRIN_FILTER_ROW(AddCoordinates)(6, "I + Abs(X0) + Abs(Y0)", 0, kStart),
    /* 16 */ TAVRIN_FILTER_ROW(TimesAbsX0)(6, "I x Abs(X0)", 0, kX0),
    /* 17 */ TAVRIN_FILTER_ROW(TimesAbsY0)(6, "I x Abs(Y0)", 0, kY0),
    /* 18 */ TAVRIN_FILTER_ROW(TimesAbsX0Y0)(6, "I x Abs(X0) x Abs(Y0)", 0, kStart),
    /* 19 */ TAVRIN_FILTER_ROW(XposBlend)(2, "Multiply with Xpos", 2, kOrbit | kXpos),
    /* 20 */ TAVRIN_FILTER_ROW(TimesYpos)(2, "Multiply with Ypos", 0, kYpos),
    /* 21 */ TAVRIN_FILTER_ROW(TimesXposYpos)(2, "Multiply with Xpos and Ypos", 0, kXpos | kYpos),
    /* 22 */ TAVRIN_FILTER_ROW(TestMapping)(6, "Test Mapping Filter", 0, kOrbit | kXpos | kYpos),
};
#undef TAVRIN_FILTER_ROW
#undef TAVRIN_FILTER_ROW_SINE

}  // namespace

}  // namespace tavrin::filter_kinds
