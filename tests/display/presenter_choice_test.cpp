#include "display/presenter_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "image/colour_cycling.h"
#include "show/scene_transitions.h"
#include "tests/show/show_test_support.h"

namespace tavrin {
namespace {

using testing::SetUpParams;

TEST(PresenterChoice, ModeFromTheVariable) {
  const struct {
    const char* text;
    PresenterMode mode;
  } cases[] = {{"", PresenterMode::Auto},    {"auto", PresenterMode::Auto}, {"gpu", PresenterMode::Gpu},
               {"GPU", PresenterMode::Gpu},  {"cpu", PresenterMode::Cpu},   {"Cpu", PresenterMode::Cpu},
               {"gpu ", PresenterMode::Auto}, {"d3d", PresenterMode::Auto}};
  for (const auto& c : cases) EXPECT_EQ(ParsePresenterMode(c.text), c.mode) << '"' << c.text << '"';
  for (PresenterMode m : {PresenterMode::Auto, PresenterMode::Gpu, PresenterMode::Cpu})
    EXPECT_EQ(ParsePresenterMode(PresenterModeName(m)), m);
}

TEST(PresenterChoice, PlanFromModeAndAdapter) {
  const AdapterFacts card{0x10de, 0x06cd, false};          // what Wine reports over a software rasteriser too
  const AdapterFacts flagged{0x10de, 0x06cd, true};        // the system's software flag
  const AdapterFacts basicRender{0x1414, 0x8c, false};     // the basic render driver (WARP)
  const AdapterFacts otherMicrosoft{0x1414, 0x8d, false};  // not the render driver
  const struct {
    PresenterMode mode;
    bool ready;
    AdapterFacts adapter;
    PresenterPlan plan;
  } cases[] = {
      {PresenterMode::Auto, true, card, PresenterPlan::Measure},
      {PresenterMode::Auto, true, flagged, PresenterPlan::Cpu},
      {PresenterMode::Auto, true, basicRender, PresenterPlan::Cpu},
      {PresenterMode::Auto, true, otherMicrosoft, PresenterPlan::Measure},
      {PresenterMode::Auto, false, card, PresenterPlan::Cpu},
      {PresenterMode::Gpu, true, card, PresenterPlan::Gpu},
      {PresenterMode::Gpu, true, basicRender, PresenterPlan::Gpu},  // asked for: the tests use it on software
      {PresenterMode::Gpu, false, card, PresenterPlan::Cpu},
      {PresenterMode::Cpu, true, card, PresenterPlan::Cpu},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlanPresenter(c.mode, c.ready, c.adapter), c.plan)
        << PresenterModeName(c.mode) << " ready=" << c.ready << " vendor=" << c.adapter.VendorId
        << " device=" << c.adapter.DeviceId << " software=" << c.adapter.SoftwareFlag;
}

TEST(PresenterChoice, TheCardOnlyWhenClearlyCheaper) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double cpuPath, gpu;
    PresenterKind kind;
  } cases[] = {
      {3.0, 0.5, PresenterKind::Gpu},   {3.0, 2.6, PresenterKind::Gpu},   {3.0, 2.8, PresenterKind::Cpu},
      {3.0, 3.0, PresenterKind::Cpu},   {1.2, 9.0, PresenterKind::Cpu},   {0.0, 0.0, PresenterKind::Cpu},
      {nan, 0.5, PresenterKind::Cpu},   {3.0, nan, PresenterKind::Cpu},   {inf, 0.5, PresenterKind::Cpu},
      {3.0, -1.0, PresenterKind::Cpu},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheaperPresenter(c.cpuPath, c.gpu), c.kind) << c.cpuPath << " vs " << c.gpu;
}

// Runs a trial over frames whose processor cost each presenter fixes; returns who showed each frame.
std::vector<PresenterKind> RunTrial(PresenterTrial& trial, int32_t frames, double cpuPathMs, double gpuMs,
                                    double frameWallMs) {
  std::vector<PresenterKind> shown;
  double cpu = 100.0, wall = 5000.0;
  for (int32_t f = 0; f < frames; ++f) {
    const PresenterKind k = trial.Next(cpu, wall);
    shown.push_back(k);
    cpu += k == PresenterKind::Gpu ? gpuMs : cpuPathMs;
    wall += frameWallMs;
  }
  return shown;
}

TEST(PresenterTrial, EachPresenterInTurnThenTheCheaper) {
  const struct {
    double cpuPathMs, gpuMs;
    PresenterKind choice;
  } cases[] = {{2.0, 0.2, PresenterKind::Gpu}, {1.0, 1.05, PresenterKind::Cpu}, {1.0, 1.0, PresenterKind::Cpu}};
  for (const auto& c : cases) {
    PresenterTrial trial(TrialLength{2, 5, 50.0});
    // 2 + 5 frames on the CPU path, 2 + 5 on the card (10 ms a frame: 5 frames are 50 ms).
    const std::vector<PresenterKind> shown = RunTrial(trial, 30, c.cpuPathMs, c.gpuMs, 10.0);
    for (int f = 0; f < 7; ++f) EXPECT_EQ(shown[f], PresenterKind::Cpu) << f;
    for (int f = 7; f < 14; ++f) EXPECT_EQ(shown[f], PresenterKind::Gpu) << f;
    for (int f = 14; f < 30; ++f) EXPECT_EQ(shown[f], c.choice) << f;
    ASSERT_TRUE(trial.Settled());
    EXPECT_EQ(trial.Choice(), c.choice);
    EXPECT_NEAR(trial.CpuPathMsPerFrame(), c.cpuPathMs, 1e-9);
    EXPECT_NEAR(trial.GpuMsPerFrame(), c.gpuMs, 1e-9);
  }
}

TEST(PresenterTrial, CountsUntilEnoughWallTimeHasPassed) {
  // 5 frames are asked for but 1 ms frames need 40 of them to make 40 ms.
  PresenterTrial trial(TrialLength{0, 5, 40.0});
  const std::vector<PresenterKind> shown = RunTrial(trial, 100, 3.0, 0.5, 1.0);
  EXPECT_EQ(shown[39], PresenterKind::Cpu);
  EXPECT_EQ(shown[40], PresenterKind::Gpu);
  EXPECT_EQ(shown[79], PresenterKind::Gpu);
  EXPECT_TRUE(trial.Settled());
  EXPECT_EQ(trial.Choice(), PresenterKind::Gpu);
}

TEST(PresenterTrial, ACardDearerThanTheWholeCpuCountEndsAtOnce) {
  const struct {
    double gpuMs;
    int32_t gpuFramesShown;  // frames the card shows before the choice
  } cases[] = {{100.0, 1}, {12.0, 1}, {3.0, 4}, {1.5, 7}};
  for (const auto& c : cases) {
    // 10 frames of 1 ms on the CPU path: 10 ms; the card's count ends once it passes that.
    PresenterTrial trial(TrialLength{0, 10, 0.0});
    const std::vector<PresenterKind> shown = RunTrial(trial, 40, 1.0, c.gpuMs, 10.0);
    int32_t onCard = 0;
    for (PresenterKind k : shown) onCard += k == PresenterKind::Gpu ? 1 : 0;
    EXPECT_EQ(onCard, c.gpuFramesShown) << c.gpuMs;
    EXPECT_TRUE(trial.Settled());
    EXPECT_EQ(trial.Choice(), PresenterKind::Cpu);
    EXPECT_NEAR(trial.GpuMsPerFrame(), c.gpuMs, 1e-9);
  }
}

TEST(PresenterTrial, AnInterruptionStartsTheCurrentCountAgain) {
  PresenterTrial trial(TrialLength{0, 4, 0.0});
  double cpu = 0;
  for (int f = 0; f < 3; ++f) EXPECT_EQ(trial.Next(cpu += 1.0, f), PresenterKind::Cpu);
  // Between runs the process spends 500 ms elsewhere: none of it is charged to a frame.
  trial.Interrupt();
  cpu += 500.0;
  for (int f = 0; f < 4; ++f) EXPECT_EQ(trial.Next(cpu += 1.0, f), PresenterKind::Cpu);
  EXPECT_EQ(trial.Next(cpu += 1.0, 10), PresenterKind::Gpu);
  EXPECT_DOUBLE_EQ(trial.CpuPathMsPerFrame(), 1.0);
  EXPECT_FALSE(trial.Settled());
}

// --- the seam: a host that shows cycling frames its own way ---

// A presenter that records what it is asked and shows its frames by scribbling over the headless
// window, so the window's last picture tells whether the show put the last frame back.
class FakePresenter : public CyclePresenter {
 public:
  struct Record {
    std::vector<int32_t> asked;     // frames asked about
    std::vector<int32_t> shifts;    // shifts presented
    int32_t failAt = -1;            // the n-th Present fails (0 first), -1 never
    int32_t takeFrom = 0;           // frames before this one are left to the show
    bool gone = false;
    std::vector<uint32_t> windowWhenGone;
  };
  FakePresenter(HeadlessHost& host, Record& record) : host_(host), r_(record) {}
  ~FakePresenter() override {
    r_.gone = true;
    r_.windowWhenGone = host_.window;
  }
  bool TakesFrame(int32_t frame) override {
    r_.asked.push_back(frame);
    return frame >= r_.takeFrom;
  }
  bool Present(int32_t shift) override {
    if (static_cast<int32_t>(r_.shifts.size()) == r_.failAt) return false;
    r_.shifts.push_back(shift);
    // Something else than any frame: a presenter's picture is not what the window keeps.
    for (auto& px : host_.window) px = 0xABCDEFu;
    return true;
  }

 private:
  HeadlessHost& host_;
  Record& r_;
};

class PresentingHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  FakePresenter::Record record;
  CycleRun seen;
  std::vector<int32_t> offsetsSeen;
  std::vector<uint32_t> tableSeen;
  std::unique_ptr<CyclePresenter> StartCycling(const CycleRun& run) override {
    seen = run;
    offsetsSeen = *run.Offsets;
    tableSeen = *run.Table;
    return std::make_unique<FakePresenter>(*this, record);
  }
};

void SetUpPicture(RenderParams& p) {
  SetUpParams(p, 9, 5, 64);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) p.Grid.Iter(y, x) = 3.0 + (x * 7 + y * 3) % 40 + 0.3 * y;
}

TEST(CyclePresenterSeam, TheHostGetsTheRunAndTheWindowKeepsTheLastFrame) {
  RenderParams p;
  SetUpPicture(p);
  const CycleOffsets expectedOffsets = ComputeCycleOffsets(p.Grid, p, false);
  const struct {
    int32_t frames, takeFrom, failAt;
  } cases[] = {{1, 0, -1}, {30, 0, -1}, {30, 10, -1}, {30, 0, 12}, {30, 40, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "frames " << c.frames << " takeFrom " << c.takeFrom << " failAt " << c.failAt);
    // The presenter goes after the last frame, or after the frame its present failed.
    const int32_t goneAfter = c.failAt >= 0 ? c.takeFrom + c.failAt : c.frames - 1;
    std::vector<uint32_t> last, whenGone;
    ASSERT_TRUE(CycleFrameTopDown(p.Grid, p, p, c.frames - 1, last));
    ASSERT_TRUE(CycleFrameTopDown(p.Grid, p, p, goneAfter, whenGone));
    PresentingHost host(9, 5);
    host.record.takeFrom = c.takeFrom;
    host.record.failAt = c.failAt;
    CycleColours(p, c.frames, host, ComputeContext{});
    EXPECT_EQ(host.seen.Width, 9);
    EXPECT_EQ(host.seen.Height, 5);
    EXPECT_EQ(host.seen.FrameCount, c.frames);
    EXPECT_EQ(host.seen.MaxOffset, expectedOffsets.MaxOffset);
    EXPECT_EQ(host.offsetsSeen, expectedOffsets.Offsets);
    EXPECT_EQ(host.tableSeen, MakeColourTable(p.Palette));
    // Asked about every frame in order until a failure; the shifts are the walk's.
    const int32_t asked = c.failAt >= 0 ? c.takeFrom + c.failAt + 1 : c.frames;
    ASSERT_EQ(static_cast<int32_t>(host.record.asked.size()), asked);
    for (int32_t f = 0; f < asked; ++f) EXPECT_EQ(host.record.asked[f], f);
    const int32_t tableTop = 63, numShifts = tableTop - expectedOffsets.MaxOffset;
    for (size_t i = 0; i < host.record.shifts.size(); ++i) {
      const int32_t f = c.takeFrom + static_cast<int32_t>(i);
      const int32_t t = f % (2 * numShifts);
      EXPECT_EQ(host.record.shifts[i], t <= numShifts ? t : 2 * numShifts - t) << "frame " << f;
    }
    // Frames the presenter took did not go through the surface.
    const long presented = static_cast<long>(host.record.shifts.size());
    const bool lastPresented = c.failAt < 0 && c.takeFrom < c.frames;
    EXPECT_EQ(host.framesCopied, c.frames - presented + (lastPresented ? 1 : 0));
    // Before the presenter went, the window got its last frame through the surface.
    EXPECT_TRUE(host.record.gone);
    EXPECT_EQ(host.record.windowWhenGone, whenGone);
    EXPECT_EQ(host.window, last);
    EXPECT_TRUE(p.StopRequested);
  }
}

}  // namespace
}  // namespace tavrin
