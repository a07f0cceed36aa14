// The dive at the seam: frames on the headless host's scripted clock from keys that come late or
// on time, keys from the scene pipeline, and the dive as an Explore scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "explore/explorer.h"
#include "image/colour_cycling.h"
#include "image/load_param_file.h"
#include "platform/headless/headless_host.h"
#include "show/dive_scene.h"
#include "show_test_support.h"

namespace tavrin {
namespace {

constexpr int32_t kW = 64, kH = 36;
// Frames of the fake keys: large enough that a frame's zoom moves the crop by a pixel or more.
constexpr int32_t kFrameW = 320, kFrameH = 180;

// Key i shows rings around the target, 40 to a key's width, in colour indices 1..200; each key
// is made `delayMs` of the host's clock after it was asked for and after the key before it.
class SlowKeys : public DiveKeySource {
 public:
  SlowKeys(ShowClock& clock, double delayMs) : clock_(clock), delayMs_(delayMs) {}
  void Request(int32_t index) override {
    const double after = readyAt_.empty() ? 0.0 : readyAt_.rbegin()->second;
    readyAt_[index] = std::max(clock_.NowMs(), after) + delayMs_;
  }
  std::shared_ptr<const DiveKey> Take(int32_t index) override {
    const auto due = readyAt_.find(index);
    if (due == readyAt_.end() || clock_.NowMs() < due->second || taken_.count(index) != 0) return nullptr;
    taken_.insert(index);
    auto key = std::make_shared<DiveKey>();
    key->Width = kFrameW * kDiveKeyScale;
    key->Height = kFrameH * kDiveKeyScale;
    key->Index = index;
    for (uint32_t e = 0; e < 256; ++e) key->Table.push_back(e * 0x010101u);
    key->MaxOffset = 255;  // no cycling: a frame changes only with the zoom
    for (int32_t y = 0; y < key->Height; ++y) {
      for (int32_t x = 0; x < key->Width; ++x) {
        const double r = std::hypot(x + 0.5 - key->Width / 2.0, y + 0.5 - key->Height / 2.0);
        key->Offsets.push_back(1 + static_cast<int32_t>(r * 40 / key->Width) % 200);
      }
    }
    return key;
  }
  bool Failed() override { return false; }

 private:
  ShowClock& clock_;
  double delayMs_;
  std::map<int32_t, double> readyAt_;
  std::set<int32_t> taken_;
};

// Notes every frame the window shows.
class FrameHost : public HeadlessHost {
 public:
  FrameHost() : HeadlessHost(kFrameW, kFrameH) {}
  void CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) override {
    HeadlessHost::CopyToWindow(id, x, y, width, height);
    frames.push_back(window);
  }
  std::vector<std::vector<uint32_t>> frames;
};

struct DiveRun {
  DiveReport report;
  std::vector<std::vector<uint32_t>> frames;
};

DiveRun Dive(double keyDelayMs, double seconds) {
  FrameHost host;
  RenderParams p;
  testing::SetUpParams(p, kFrameW, kFrameH);
  SlowKeys keys(host, keyDelayMs);
  DivePlan plan;
  DiveRunSettings run;
  run.Seconds = seconds;
  DiveRun result;
  result.report = RunDive(p, host, keys, plan, run, [] { return false; });
  result.frames = std::move(host.frames);
  return result;
}

TEST(DiveScene, FramesGoAt60ASecondOfTheClockAndTheDepthGrowsAtTheSetPace) {
  const DiveRun onTime = Dive(0, 12);
  EXPECT_NEAR(onTime.report.Frames, 12 * 60, 3);
  EXPECT_EQ(onTime.frames.size(), static_cast<size_t>(onTime.report.Frames));
  EXPECT_NEAR(onTime.report.Depth, 12.0 / 4, 0.01);  // twice as deep every 4 s
  EXPECT_EQ(onTime.report.LateKeys, 0);
  EXPECT_DOUBLE_EQ(onTime.report.SlowestSpeed, 1.0);
  // Every frame shows the rings' detail and moves on from the one before.
  for (size_t f = 1; f < onTime.frames.size(); ++f) {
    EXPECT_GE(std::set<uint32_t>(onTime.frames[f].begin(), onTime.frames[f].end()).size(), 10u) << f;
    EXPECT_NE(onTime.frames[f], onTime.frames[f - 1]) << f;
  }
}

TEST(DiveScene, LateKeysSlowTheZoomWithoutFreezingIt) {
  // Each key takes 6 s of the clock against a halving every 4 s.
  const DiveRun late = Dive(6000, 40);
  EXPECT_NEAR(late.report.Frames, 40 * 60, 3);  // from the first key on, every frame
  EXPECT_GE(late.report.LateKeys, 1);
  EXPECT_GT(late.report.SlowestSpeed, 0.0);
  EXPECT_LT(late.report.SlowestSpeed, 1.0);
  // The depth the keys allow: key n is there 6 n s after key 0.
  EXPECT_LT(late.report.Depth, 40.0 / 6 + kDiveBlendFrom);
  EXPECT_GT(late.report.Depth, 3.0);
  // The zoom goes on, only slower: at this small size a step below a pixel may leave a frame as
  // it was, but never for long.
  size_t still = 0, longest = 0;
  for (size_t f = 1; f < late.frames.size(); ++f) {
    still = late.frames[f] == late.frames[f - 1] ? still + 1 : 0;
    longest = std::max(longest, still);
  }
  EXPECT_LE(longest, 12u);
}

TEST(DiveScene, KeysComeFromTheScenePipelineAndStayDetailedPastDoublesFloor) {
  RenderParams look;
  LoadParamFile(look, "", MissingParamFile::Leave, kW, kH);
  ExploreView view;
  view.CentreRe = -0.743644786;
  view.CentreIm = 0.1318252536;
  view.Width = 1e-4;
  view.Depth = 300;
  const DivePlan plan = PlanDive(view, kW * kDiveKeyScale);
  ASSERT_TRUE(plan.BoundaryTarget);
  const ScreenSize size = DiveKeySize(kW, kH);
  for (const int32_t index : {0, 60, 200, 330}) {  // 1e-4 .. 1e-103
    SCOPED_TRACE(index);
    const DiveKey key = RenderDiveKey(plan, DiveLookOf(look), index, size, ComputeContextFromEnvironment());
    ASSERT_EQ(key.Offsets.size(), static_cast<size_t>(size.ScreenWidth) * size.ScreenHeight);
    EXPECT_EQ(key.Table.size(), MakeColourTable(look.Palette).size());
    EXPECT_GE(std::set<int32_t>(key.Offsets.begin(), key.Offsets.end()).size(), 8u);
  }
}

}  // namespace
}  // namespace tavrin
