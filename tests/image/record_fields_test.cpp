// Lean records: the engine writes only the record fields a picture reads. Fields left unwritten
// are poisoned here (NaN with a payload of our own, Inside an odd sentinel), so that a filter or
// the colouring reading a field outside what it declares shows in its result, and an engine
// writing a field it was not asked for shows in the record.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "formula/formula_table.h"
#include "image/render_params.h"
#include "platform/headless/headless_host.h"
#include "show/band_renderer.h"
#include "show/scene_presets.h"
#include "tests/image/pipeline_fixture.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/stage_check.h"

namespace tavrin {
namespace {

const double kPoison = std::bit_cast<double>(uint64_t{0x7FF8DEADBEEF0001});
constexpr int32_t kPoisonInside = 0x5A5A5A5A;

constexpr RecordFields kEachField[] = {kIterField, kX0Field,     kY0Field,   kX1Field,
                                       kY1Field,   kInsideField, kXposField, kYposField};

// The fields of `fields` from `from`, the poison in the others.
PixelRecord Poisoned(const PixelRecord& from, RecordFields fields) {
  PixelRecord r{kPoison, kPoison, kPoison, kPoison, kPoison, kPoisonInside, kPoison, kPoison};
  CopyRecordFields(r, from, fields);
  return r;
}

void PoisonWindow(PixelGrid& grid, RecordFields keep) {
  for (int32_t line = grid.WindowFirst(); line < grid.WindowFirst() + grid.BandRows(); ++line) {
    PixelRecord* row = grid.RecordRow(line);
    for (int32_t x = 0; x < grid.Width(); ++x) row[x] = Poisoned(row[x], keep);
  }
}

// The view of a formula's scene (the whole plane from -2 to 2 for a formula no scene draws), small.
test::FormulaSetup SetupOf(const FormulaRow& row, double& xMin, double& yMin, double& xMax, double& yMax) {
  test::FormulaSetup s{row.Id, 4, 60, 0.3, 0.2, 3};
  xMin = yMin = -2;
  xMax = yMax = 2;
  for (const ScenePreset& scene : ScenePresets()) {
    if (scene.FormulaId != row.Id) continue;
    xMin = scene.XMin, yMin = scene.YMin, xMax = scene.XMax, yMax = scene.YMax;
    s.bailout = scene.Bailout;
    s.p1Re = scene.P1Re.value_or(s.p1Re);
    s.p1Im = scene.P1Im.value_or(s.p1Im);
  }
  return s;
}

// Every engine (the scalar one and the fast one with every set this machine runs, on one thread
// and on several) writes exactly the fields asked for: those the oracle's bits, the others untouched.
TEST(LeanRecords, EveryEngineWritesTheAskedFieldsOnly) {
  std::vector<RecordFields> masks(std::begin(kEachField), std::end(kEachField));
  for (int16_t id = 1; id < FilterCatalogueCount; ++id) masks.push_back(FilterKindFieldsRead(id) | kColouringFieldsRead);
  masks.push_back(kColouringFieldsRead);
  masks.push_back(kAllRecordFields & ~kXposField);
  std::vector<ComputeContext> engines{{EngineKind::Scalar, 2}};
  for (const ComputeContext& ctx : test::ContextsToCheck(FormulaTable()[0].Kernels, 2)) {
    if (ctx.Isa) engines.push_back(ctx);
  }
  constexpr int32_t w = 37, h = 9;  // vectors left partly filled at the lines' ends
  int compared = 0;
  for (const FormulaRow& row : FormulaTable()) {
    double xMin, yMin, xMax, yMax;
    const test::FormulaSetup setup = SetupOf(row, xMin, yMin, xMax, yMax);
    RenderParams want = test::Image(w, h, setup, xMin, yMin, xMax, yMax);
    test::ComputeLines(want, 0, h - 1);
    for (const ComputeContext& ctx : engines) {
      for (RecordFields mask : masks) {
        RenderParams got = test::Image(w, h, setup, xMin, yMin, xMax, yMax);
        PoisonWindow(got.Grid, 0);
        ComputeRecords(got, 0, h - 1, got.Grid.WindowRecords(), ctx, mask);
        PixelGrid expected;
        expected.Allocate(w, h, h);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) expected.Rec(y, x) = Poisoned(want.Grid.Rec(y, x), mask);
        const std::string diff = test::FirstDifference(got.Grid, expected, 0, h - 1);
        ++compared;
        ASSERT_EQ(diff, "") << "formula " << int{row.Id} << ", fields 0x" << std::hex << int{mask} << std::dec
                            << ", " << (ctx.Isa ? IsaName(ctx.Isa) : "scalar engine") << " on " << ctx.Threads
                            << " threads: " << diff;
      }
    }
  }
  EXPECT_GT(compared, 0);
}

// The records of a picture with escaped and inside pixels, as the oracle writes them, with Iter
// moved off 0 as an earlier filter would (a product with the count of an inside pixel changes
// nothing otherwise).
RenderParams OracleImage() {
  RenderParams p = testing::MakeTestParams(40, 30, 30);
  test::ComputeLines(p, 0, 29);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) p.Grid.Rec(y, x).Iter += 1.5;
  return p;
}

std::vector<uint64_t> IterBits(const PixelGrid& grid) {
  std::vector<uint64_t> bits;
  for (int32_t y = 0; y < grid.Height(); ++y)
    for (int32_t x = 0; x < grid.Width(); ++x) bits.push_back(std::bit_cast<uint64_t>(grid.Rec(y, x).Iter));
  return bits;
}

// Every filter kind, on outside and on inside pixels, gives the same values from records that hold
// only the fields it declares as from whole ones: one reading more would take in the poison.
TEST(LeanRecords, EveryFilterReadsOnlyWhatItDeclares) {
  const RenderParams whole = OracleImage();
  for (int16_t id = 1; id < FilterCatalogueCount; ++id) {
    const RecordFields declared = FilterKindFieldsRead(id);
    ASSERT_EQ(declared & (kIterField | kInsideField), kIterField | kInsideField) << "filter " << id;
    bool changed = false;  // on one side at least (filter 1 keeps an inside count as it is)
    for (const bool outside : {true, false}) {
      FilterSet filters;
      AddFilter(filters, id, outside, 0.7, 1.3, 1, 1, 1);
      ASSERT_EQ(FilterFieldsRead(filters), declared);
      RenderParams lean = OracleImage();
      PoisonWindow(lean.Grid, declared);
      RenderParams full = OracleImage();
      ApplyBandFilters(filters, full.Grid, 40, full.Bailout, 0, 29, ComputeContext{});
      ApplyBandFilters(filters, lean.Grid, 40, lean.Bailout, 0, 29, ComputeContext{});
      EXPECT_EQ(IterBits(lean.Grid), IterBits(full.Grid)) << "filter " << id << (outside ? " outside" : " inside");
      changed |= IterBits(full.Grid) != IterBits(whole.Grid);
    }
    EXPECT_TRUE(changed) << "filter " << id << " changed nothing: no test";
  }
  FilterSet none;
  AddFilter(none, 0, true, 1, 1, 1, 1, 1);
  none.OutsideFilter.FilterId = 1;  // not enabled
  EXPECT_EQ(FilterFieldsRead(none), 0);
}

// The colouring reads the filtered Iter only: the same folded values and colours without the rest.
TEST(LeanRecords, ColouringReadsOnlyIter) {
  RenderParams full = OracleImage();
  RenderParams lean = OracleImage();
  PoisonWindow(lean.Grid, kColouringFieldsRead);
  for (RenderParams* p : {&full, &lean}) {
    p->BandDib = MakeDibImage(40, 30, true);
    ColourLines(*p, p->Grid, 40, p->BandDib, 0, 29, ComputeContext{});
  }
  EXPECT_EQ(std::vector<uint8_t>(lean.BandDib.Bits.begin(), lean.BandDib.Bits.end()),
            std::vector<uint8_t>(full.BandDib.Bits.begin(), full.BandDib.Bits.end()));
  EXPECT_EQ(IterBits(lean.Grid), IterBits(full.Grid));
}

// Looks at nothing; a render with an observer writes every field.
class WholeRecords : public RenderObserver {
 public:
  void OnBandComputed(RenderParams&, int32_t, int32_t) override {}
  void OnBandColoured(RenderParams&, int32_t, int32_t) override {}
};

// For every filter kind, as the primary outside filter and in the inside list, a render with lean
// records (the records' window poisoned first: what the engine leaves out stays poison) gives the
// picture and values of a render with whole records, on the fast engine of every set.
TEST(LeanRecords, EveryFilterDrawsTheSamePictureWithLeanRecords) {
  for (int16_t id = 0; id < FilterCatalogueCount; ++id) {
    for (const bool outside : {true, false}) {
      for (const ComputeContext& ctx : test::ContextsToCheck(FormulaTable()[0].Kernels, 2)) {
        std::vector<uint32_t> pictures[2];
        std::vector<uint64_t> values[2];
        for (int lean = 0; lean < 2; ++lean) {
          RenderParams p = testing::MakeTestParams(45, 20, 7);
          p.MaxIter = 40;
          if (outside) {
            p.OutsideFilter = {id, -1, 0.6, 1.1, 1, 1, 1, 2};
          } else {
            AddFilter(p, id, false, 0.6, 1.1, 1, 1, 1);
          }
          PoisonWindow(p.Grid, 0);
          HeadlessHost host(45, 20);
          WholeRecords observer;
          RenderImage(p, host, ctx, lean ? nullptr : &observer);
          pictures[lean] = host.window;
          for (double v : p.Grid.IterValues()) values[lean].push_back(std::bit_cast<uint64_t>(v));
        }
        EXPECT_EQ(pictures[1], pictures[0]) << "filter " << id << (outside ? " outside, " : " inside, ")
                                            << test::ContextName(ctx);
        EXPECT_EQ(values[1], values[0]) << "filter " << id << (outside ? " outside, " : " inside, ")
                                        << test::ContextName(ctx);
      }
    }
  }
}

}  // namespace
}  // namespace tavrin
