#include "show/band_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "formula/compute_context.h"
#include "image/filters.h"
#include "show/dib_buffer.h"
#include "platform/headless/headless_host.h"
#include "tests/image/pipeline_fixture.h"
#include "tests/support/error_kind.h"
#include "tests/show/show_test_support.h"

namespace tavrin {
namespace {

using testing::MakeTestParams;
using testing::StopOnKey;
using testing::TestColour;
using testing::WindowColour;

// Stands in for the engine's results: after each band is computed, every record gets the values
// `fill` chooses. Records what it saw.
class BandScript : public RenderObserver {
 public:
  std::function<void(PixelRecord&, int32_t line, int32_t col)> fill;
  std::vector<std::pair<int32_t, int32_t>> computed, coloured;
  void OnBandComputed(RenderParams& p, int32_t first, int32_t last) override {
    computed.emplace_back(first, last);
    if (!fill) return;
    for (int32_t y = first; y <= last; ++y)
      for (int32_t x = 0; x < p.ScreenWidth; ++x) fill(p.Grid.Rec(y, x), y, x);
  }
  void OnBandColoured(RenderParams&, int32_t first, int32_t last) override { coloured.emplace_back(first, last); }
};

std::vector<std::string> Copies(const HeadlessHost& host) {
  std::vector<std::string> out;
  for (const auto& l : host.log)
    if (l.rfind("CopyToWindow", 0) == 0) out.push_back(l);
  return out;
}

RenderParams QuickParams(int32_t width, int32_t height, int32_t bandHeight) {
  RenderParams p = MakeTestParams(width, height, bandHeight);
  p.FormulaId = 0;
  p.MaxIter = 2;
  return p;
}

TEST(RenderImage, BandsOfAScreenThatIsAMultipleOfTheBandHeight) {
  RenderParams p = QuickParams(4, 768, 16);
  HeadlessHost host(4, 768);
  BandScript script;
  RenderImage(p, host, ComputeContext{}, &script);
  const auto copies = Copies(host);
  ASSERT_EQ(copies.size(), 48u);  // band 48 is empty and draws nothing
  EXPECT_EQ(copies.front(), "CopyToWindow 0,0 4x16");
  EXPECT_EQ(copies.back(), "CopyToWindow 0,752 4x16");
  EXPECT_EQ(script.computed.size(), 48u);
  EXPECT_EQ(script.computed.back(), std::make_pair(752, 767));
  EXPECT_EQ(host.pumps, 2 * 49);  // the empty band still handles messages twice
  EXPECT_TRUE(p.StopRequested);
  EXPECT_FALSE(p.RenderAborted);
  EXPECT_EQ(host.LiveSurfaces(), 0u);
  EXPECT_EQ(host.log.front(), "CreateSurface 4x16");
  EXPECT_EQ(host.log.back(), "DeleteSurface");
}

TEST(RenderImage, ShortLastBandTransfersTheWholeBandImageAndCopiesItsLines) {
  RenderParams p = QuickParams(3, 770, 16);
  HeadlessHost host(3, 770);
  BandScript script;
  script.fill = [](PixelRecord& r, int32_t line, int32_t) {
    r.Iter = line >= 768 ? line - 760 : 1;  // lines 768, 769 -> entries 8, 9
    r.Inside = 0;
  };
  RenderImage(p, host, ComputeContext{}, &script);
  const auto copies = Copies(host);
  ASSERT_EQ(copies.size(), 49u);
  EXPECT_EQ(copies.back(), "CopyToWindow 0,768 3x2");
  // The band's two lines sit at the top of the 16-line band image: only a transfer of all 16
  // lines puts them at the top of the surface the copy starts from.
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(host.Pixel(x, 768), WindowColour(TestColour(8)));
    EXPECT_EQ(host.Pixel(x, 769), WindowColour(TestColour(9)));
    EXPECT_EQ(host.Pixel(x, 767), WindowColour(TestColour(1)));
  }
}

TEST(RenderImage, BandHeightAboveTheScreenIsOneBand) {
  for (const int32_t bandDibLines : {40, 10}) {  // band image as tall as asked, or cut to the screen
    RenderParams p = QuickParams(5, 10, 40);
    p.BandDib = MakeDibImage(5, bandDibLines, true);
    HeadlessHost host(5, 10);
    BandScript script;
    script.fill = [](PixelRecord& r, int32_t line, int32_t) {
      r.Iter = line;
      r.Inside = 0;
    };
    RenderImage(p, host, ComputeContext{}, &script);
    EXPECT_EQ(Copies(host), std::vector<std::string>{"CopyToWindow 0,0 5x10"});
    EXPECT_EQ(host.pumps, 2);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(host.Pixel(2, y), WindowColour(TestColour(y))) << bandDibLines;
  }
}

// A 4 x 64 picture in bands of 16 lines, stopped by Esc at the host's pump `keyAtPump`, as the
// show window's handler stops it.
struct StoppedRender {
  RenderParams p = QuickParams(4, 64, 16);
  HeadlessHost host{4, 64};
  StopOnKey events{p};
  BandScript script;
  explicit StoppedRender(int keyAtPump) {
    host.SetEvents(&events);
    host.Script({keyAtPump, HeadlessHost::EventKind::Key, 27});
  }
  void Run() { RenderImage(p, host, ComputeContext{}, &script); }
};

TEST(RenderImage, StopDuringTheFirstPumpShowsNothing) {
  StoppedRender r(0);
  r.script.fill = [](PixelRecord& rec, int32_t, int32_t) { rec.Iter = 300; };
  r.Run();
  EXPECT_EQ(r.script.computed.size(), 1u);
  EXPECT_TRUE(r.script.coloured.empty());
  EXPECT_TRUE(Copies(r.host).empty());
  EXPECT_EQ(r.host.pumps, 1);
  EXPECT_EQ(r.p.Grid.Iter(0, 0), 0.0);  // not folded
  EXPECT_EQ(r.p.Grid.Rec(0, 0).Iter, 300.0);
  EXPECT_EQ(r.host.LiveSurfaces(), 0u);
  EXPECT_EQ(r.host.log.back(), "DeleteSurface");
  EXPECT_TRUE(r.p.StopRequested);
}

TEST(RenderImage, StopDuringTheSecondPumpEndsAfterTheBandIsShown) {
  StoppedRender r(1);
  r.Run();
  EXPECT_EQ(r.script.coloured.size(), 1u);
  EXPECT_EQ(Copies(r.host).size(), 1u);
  EXPECT_EQ(r.host.pumps, 2);
  EXPECT_TRUE(r.p.StopRequested);
}

TEST(RenderImage, AFormulaThatComputesNothingGivesEveryBandAFreshStart) {
  // Before, each band inherited the previous band's filtered records: Iter 1, 1, 2, 2, 3, 3, ...
  RenderParams p = QuickParams(3, 8, 2);
  p.FormulaId = 6;
  p.OutsideFilter.FilterId = 3;  // Add P1
  p.OutsideFilter.Enabled = -1;
  p.OutsideFilter.P1 = 1;
  HeadlessHost host(3, 8);
  RenderImage(p, host, ComputeContext{});
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(p.Grid.Iter(y, x), 1.0) << x << "," << y;
}

TEST(RenderImage, EnabledFiltersOnlyInTheirOrder) {
  RenderParams p = QuickParams(4, 4, 2);
  auto spec = [](int16_t id, double p1, bool enabled) {
    FilterSpec s;
    s.FilterId = id;
    s.P1 = p1;
    s.Enabled = enabled ? -1 : 0;
    return s;
  };
  p.OutsideFilter = spec(3, 100, false);                                            // skipped
  p.InsideFilter = spec(3, 3, true);                                                // + 3
  p.OutsideFilters = {spec(3, 1, true), spec(4, 1000, false), spec(4, 2, true)};
  p.InsideFilters = {spec(4, 4, true)};
  HeadlessHost host(4, 4);
  BandScript script;
  script.fill = [](PixelRecord& r, int32_t, int32_t col) {
    r.Iter = 5;
    r.Inside = col % 2;
  };
  RenderImage(p, host, ComputeContext{}, &script);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p.Grid.Iter(y, x), x % 2 == 0 ? (5 + 1) * 2.0 : (5 + 3) * 4.0);
}

TEST(RenderImage, FailedBandBufferShowsTheMessageButFillsTheGrid) {
  RenderParams p = QuickParams(6, 8, 4);
  HeadlessHost host(6, 8);
  host.FailSurfaces(true);
  BandScript script;
  script.fill = [](PixelRecord& r, int32_t, int32_t) {
    r.Iter = 7;
    r.Inside = 1;
  };
  RenderImage(p, host, ComputeContext{}, &script);
  EXPECT_EQ(host.messages, std::vector<std::string>{DibFailureMessage(6, 4)});
  EXPECT_FALSE(p.RenderAborted);  // cleared after the buffer was made
  EXPECT_EQ(script.coloured.size(), 2u);
  EXPECT_EQ(p.Grid.Iter(7, 5), 7.0);
  EXPECT_TRUE(std::all_of(host.window.begin(), host.window.end(), [](uint32_t v) { return v == 0; }));
  EXPECT_TRUE(p.StopRequested);
}

TEST(RenderImage, BandHeightZeroFailsBeforeAnythingIsMade) {
  RenderParams p = QuickParams(2, 2, 1);
  p.BandHeight = 0;
  HeadlessHost host(2, 2);
  EXPECT_EQ(testing::RaisedKind([&] { RenderImage(p, host, ComputeContext{}); }), ErrorKind::DivisionByZero);
  EXPECT_TRUE(host.log.empty());
}

TEST(RenderImage, AnEngineErrorEndsTheRenderAndReleasesTheBuffer) {
  RenderParams p = QuickParams(2, 8, 4);
  p.MaxIter = 1e20;  // does not fit 32 bits
  p.StopRequested = false;
  p.Grid.SetWindow(4);  // where the last band left it
  HeadlessHost host(2, 8);
  EXPECT_EQ(testing::RaisedKind([&] { RenderImage(p, host, ComputeContext{}); }), ErrorKind::Overflow);
  EXPECT_EQ(p.Grid.WindowFirst(), 4);  // the failed engine moved nothing
  EXPECT_EQ(host.LiveSurfaces(), 0u);
  EXPECT_TRUE(Copies(host).empty());
  EXPECT_FALSE(p.StopRequested);
}

TEST(RenderImage, TheEngineFillsTheWholeScreen) {
  RenderParams p = QuickParams(8, 9, 4);
  p.MaxIter = 30;
  p.OutsideFilter.FilterId = 3;
  p.OutsideFilter.Enabled = -1;
  p.OutsideFilter.P1 = 40;  // escaped pixels far from entry 0
  HeadlessHost host(8, 9);
  RenderImage(p, host, ComputeContext{});
  // The corner (-2, -2) escapes at once; the centre (0, 0) never does.
  EXPECT_GE(p.Grid.Iter(0, 0), 40.0);
  EXPECT_EQ(host.Pixel(0, 0), WindowColour(TestColour(static_cast<int32_t>(p.Grid.Iter(0, 0)))));
  EXPECT_EQ(p.Grid.Iter(4, 4), 0.0);
  EXPECT_EQ(host.Pixel(4, 4), WindowColour(TestColour(0)));
  EXPECT_EQ(Copies(host).size(), 3u);
}

// Runs every computation on a thread of its own, as the Windows host does.
class ThreadedHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  int computations = 0;
  void RunComputation(const std::function<void(const std::atomic<bool>& cancel)>& work) override {
    ++computations;
    std::thread worker([&] { work(cancel_); });
    worker.join();
  }

 private:
  std::atomic<bool> cancel_{false};
};

// Engine choice and thread count change nothing of the picture or the grid: a scene with filters
// on both lists, rendered with each, against the serial scalar render. The wide screen has lines
// of records too large for more than one line per go through engine and filters.
TEST(RenderImage, EveryEngineAndThreadCountDrawsTheSamePicture) {
  for (const int32_t width : {37, 2100}) {
    const auto render = [width](const ComputeContext& ctx, HeadlessHost& host) {
      RenderParams p = QuickParams(width, 23, 5);
      p.MaxIter = 40;
      p.InterpolatePalette = true;
      p.OutsideFilter = FilterSpec{1, -1, 0, 0, 0, 0, 0, 0};
      AddFilter(p, 13, true, 1, 1, 1, 1, 1);
      AddFilter(p, 14, true, 1, 1, 1, 1, 1);
      AddFilter(p, 4, true, 8, 0, 1, 1, 1);
      AddFilter(p, 4, false, 20, 0, 1, 1, 1);
      RenderImage(p, host, ctx);
      return std::vector<double>(p.Grid.IterValues().begin(), p.Grid.IterValues().end());
    };
    HeadlessHost referenceHost(width, 23);
    const std::vector<double> reference = render({EngineKind::Scalar, 1}, referenceHost);
    const ComputeContext shows = ComputeContextFromEnvironment();
    std::vector<ComputeContext> contexts{shows, shows.WithThreads(1), shows.WithThreads(3), {EngineKind::Scalar, 4}};
    for (VectorIsa isa : SupportedIsas()) contexts.push_back({EngineKind::Fast, 2, isa});
    for (const ComputeContext& choice : contexts) {
      ThreadedHost host(width, 23);
      const std::vector<double> iter = render(choice, host);
      const bool fast = choice.Kind == EngineKind::Fast;
      EXPECT_EQ(0, std::memcmp(iter.data(), reference.data(), iter.size() * sizeof(double)))
          << width << " " << fast << " " << IsaName(choice.Isa) << " " << choice.Threads;
      EXPECT_EQ(host.window, referenceHost.window) << width << " " << fast << " " << IsaName(choice.Isa) << " "
                                                   << choice.Threads;
      EXPECT_EQ(host.computations, 2 * 5);  // engine and filters, then colouring, for each band
    }
  }
}

// With an observer the engine's records are seen before any filter, and the picture is the same.
TEST(RenderImage, AnObserverSeesTheRecordsBetweenEngineAndFilters) {
  const auto render = [](BandScript* script) {
    RenderParams p = QuickParams(2100, 9, 4);
    p.OutsideFilter = FilterSpec{3, -1, 1000, 0, 0, 0, 0, 0};
    HeadlessHost host(2100, 9);
    RenderImage(p, host, ComputeContextFromEnvironment().WithThreads(2), script);
    return host.window;
  };
  struct Seeing : BandScript {
    double largest = 0;
    void OnBandComputed(RenderParams& p, int32_t first, int32_t last) override {
      for (int32_t y = first; y <= last; ++y)
        for (int32_t x = 0; x < p.ScreenWidth; ++x) largest = std::max(largest, p.Grid.Rec(y, x).Iter);
    }
  } seeing;
  EXPECT_EQ(render(&seeing), render(nullptr));
  EXPECT_LE(seeing.largest, 2.0);  // escape counts up to MaxIter 2: no filter had added its 1000 yet
}

// An error raised on a worker thread (here by the colouring's fold) ends the render on the
// caller's thread, and the band buffer is released.
TEST(RenderImage, AnErrorOnAWorkerReachesTheCaller) {
  RenderParams p = QuickParams(16, 12, 6);
  p.Palette.resize(1);
  ThreadedHost host(16, 12);
  try {
    RenderImage(p, host, ComputeContextFromEnvironment().WithThreads(3));
    ADD_FAILURE() << "no error";
  } catch (const TavrinError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::DivisionByZero);
  }
  EXPECT_EQ(host.LiveSurfaces(), 0u);
  EXPECT_TRUE(Copies(host).empty());
}

}  // namespace
}  // namespace tavrin
