// Colour cycling keeps its arrays for the screen size: a scene's cycling writes where the last
// scene's did, draws what a first run draws, and a new screen size starts them afresh.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_host.h"
#include "show/scene_transitions.h"
#include "tests/image/pipeline_fixture.h"

namespace tavrin {
namespace {

constexpr int32_t kW = 9, kH = 5;

// A folded picture of offsets 0..(span - 1), different for every `span`.
void Picture(RenderParams& p, int span) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) p.Grid.Iter(y, x) = (x * 3 + 7 * y) % span;
}

// The window after `frames` frames of cycling `span`'s picture on parameters of their own.
std::vector<uint32_t> FreshRun(int span, int32_t frames) {
  RenderParams p = testing::MakeTestParams(kW, kH, kH);
  Picture(p, span);
  HeadlessHost host(kW, kH);
  CycleColours(p, frames, host, ComputeContext{});
  return host.window;
}

TEST(SceneBuffers, CyclingReusesItsArraysForTheScreenSizeAndDrawsTheSame) {
  RenderParams p = testing::MakeTestParams(kW, kH, kH);
  HeadlessHost host(kW, kH);
  const int spans[] = {21, 13, 40};
  const int32_t frames[] = {7, 30, 3};
  const int32_t* offsets = nullptr;
  const uint32_t* frame = nullptr;
  for (int scene = 0; scene < 3; ++scene) {
    Picture(p, spans[scene]);
    CycleColours(p, frames[scene], host, ComputeContext{});
    EXPECT_EQ(host.window, FreshRun(spans[scene], frames[scene])) << "scene " << scene;
    ASSERT_EQ(p.Cycling.Offsets.Offsets.size(), static_cast<size_t>(kW * kH));
    ASSERT_EQ(p.Cycling.FramePixels.size(), static_cast<size_t>(kW * kH));
    if (scene > 0) {
      EXPECT_EQ(p.Cycling.Offsets.Offsets.data(), offsets) << "scene " << scene << ": offsets made again";
      EXPECT_EQ(p.Cycling.FramePixels.data(), frame) << "scene " << scene << ": frame made again";
    }
    offsets = p.Cycling.Offsets.Offsets.data();
    frame = p.Cycling.FramePixels.data();
  }
  AllocateForScreen(p, kW + 1, kH);
  EXPECT_TRUE(p.Cycling.Offsets.Offsets.empty());
  EXPECT_TRUE(p.Cycling.FramePixels.empty());
  EXPECT_EQ(p.Cycling.Lookup.Pixels(), 0u);
}

}  // namespace
}  // namespace tavrin
