// What the show does when the machine fails it: a screen too large for memory, drawing surfaces
// that cannot be made. Each ends in the program's own message or carries on; none ends in a crash,
// and nothing made is left behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "image/filters.h"
#include "image/load_param_file.h"
#include "show/dib_buffer.h"
#include "show/show_loop.h"
#include "show_test_support.h"

namespace tavrin {
namespace {

using testing::CallLog;
using testing::RecordingHost;
using testing::RecordingMusic;
using testing::RecordingSystem;
using Kind = HeadlessHost::EventKind;

// A host whose screen is as large as asked while its window in memory stays small.
class LargeScreenHost : public RecordingHost {
 public:
  LargeScreenHost(int32_t width, int32_t height, CallLog& calls)
      : RecordingHost(1, 1, calls), width_(width), height_(height) {}
  int32_t ScreenWidth() override { return width_; }
  int32_t ScreenHeight() override { return height_; }

 private:
  int32_t width_, height_;
};

TEST(ShowFaults, AScreenTooLargeForMemoryShowsTheDrawingBuffersMessageAndEnds) {
  constexpr int32_t kWidth = 65536, kHeight = 40000;
  CallLog calls;
  LargeScreenHost host(kWidth, kHeight, calls);
  RecordingSystem sys(calls);
  RecordingMusic music(calls);
  Settings settings;
  settings.SelectionMode = 2;
  settings.BgmKind = 1;
  RenderParams params;
  const ParamLoadResult loaded = LoadParamFile(params, "/nonexistent/Tavrin.fs1", MissingParamFile::Leave, kWidth, kHeight);
  ASSERT_TRUE(loaded.OutOfMemory);
  RandomSource random;
  SaverShow show(host, sys, settings, params, &music, 'S', -1, random);
  host.SetEvents(&show);
  EXPECT_THROW(show.Run(), ProgramEnded);
  EXPECT_EQ(host.messages, std::vector<std::string>{DibFailureMessage(kWidth, kHeight)});
  EXPECT_EQ(host.log.front(), "ShowMessage ! " + DibFailureMessage(kWidth, kHeight));
  // Straight to the end: no music, no window shown, no surface, only the unload's own steps.
  EXPECT_EQ(calls, (CallLog{"CancelComputation", "EndProgram"}));
  EXPECT_EQ(host.LiveSurfaces(), 0u);
}

TEST(ShowFaults, SurfacesThatCannotBeMadeAreSaidOnceEachAndTheShowGoesOn) {
  CallLog calls;
  RecordingHost host(32, 24, calls);
  RecordingSystem sys(calls);
  Settings settings;
  settings.SelectionMode = 0;
  settings.PresetIndex = 5;
  settings.Depth = 30;
  settings.DepthRandom = 0;
  settings.CycleInterval = 3;
  RenderParams params;
  testing::SetUpParams(params, 32, 24, 256, 4);
  params.OutsideFilter = {1, 0, 1, 1, 1, 1, 1, 0};
  host.FailSurfaces(true);
  RandomSource random;
  SaverShow show(host, sys, settings, params, nullptr, 'S', -1, random);
  host.SetEvents(&show);
  // One scene renders (14 pumps), cycles (none) and melts (37 x 101 moves); the key comes at the
  // second scene's first pump, once its band buffer has failed too.
  host.Script({14 + 37 * 101, Kind::Key, 32});
  EXPECT_THROW(show.Run(), ProgramEnded);
  // The band buffer, the cycling buffer, then the second scene's band buffer.
  EXPECT_EQ(host.messages, (std::vector<std::string>{DibFailureMessage(32, 4), DibFailureMessage(32, 24),
                                                      DibFailureMessage(32, 4)}));
  EXPECT_EQ(host.blockMoves, 37 * 101) << "the melt ran in full";
  EXPECT_EQ(host.framesCopied, 6 + 4) << "bands and frames are copied from no surface: nothing is drawn";
  EXPECT_TRUE(std::all_of(host.window.begin(), host.window.end(), [](uint32_t p) { return p == 0; }));
  EXPECT_EQ(host.LiveSurfaces(), 0u);
  EXPECT_EQ(calls.back(), "EndProgram");
}

}  // namespace
}  // namespace tavrin
