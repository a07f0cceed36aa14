#include "platform/x11/hack_show.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "image/builtin_params.h"
#include "image/filters.h"
#include "image/param_file.h"
#include "platform/headless/headless_host.h"
#include "platform/x11/hack_params.h"
#include "show/band_renderer.h"
#include "show/scene_presets.h"

namespace tavrin::x11 {
namespace {

namespace fs = std::filesystem;

// The hack's host in memory: a headless window that a test can give a new size at chosen moments.
// The new size reaches the show the way the X host delivers it: from the next pump, or from inside
// a running computation.
class ResizingHost : public HackHost {
 public:
  ResizingHost(int32_t width, int32_t height) : window_(std::make_unique<HeadlessHost>(width, height)) {}

  HackShow* show = nullptr;
  // Hooks: each cycling frame transferred (its number, 1 first), each melt move, each wait of the
  // idle or hold loop, each band computation. A hook may call Resize or End.
  std::function<void(long)> onCycleFrame;
  std::function<void(long)> onMove;
  std::function<void(long)> onWait;
  std::function<void(long)> onCompute;

  long cycleFrames = 0, moves = 0, waits = 0, computations = 0;
  bool abandonedWhileComputing = false;
  std::vector<std::string> surfaces;  // sizes of the surfaces made, in order

  HeadlessHost& Window() { return *window_; }
  // The window gets a new size now; the show hears of it at the next pump.
  void Resize(int32_t width, int32_t height) {
    window_ = std::make_unique<HeadlessHost>(width, height);
    pending_ = std::make_pair(width, height);
  }
  [[noreturn]] static void End() { throw ProgramEnded{}; }

  int32_t ScreenWidth() override { return window_->ScreenWidth(); }
  int32_t ScreenHeight() override { return window_->ScreenHeight(); }
  SurfaceResult CreateSurface(const DibImage& image) override {
    surfaces.push_back(std::to_string(image.Width) + "x" + std::to_string(image.Height));
    return window_->CreateSurface(image);
  }
  void DeleteSurface(SurfaceId id) override { window_->DeleteSurface(id); }
  SurfaceMemory PixelsToOverwrite(SurfaceId) override { return {}; }
  int32_t TransferLines(SurfaceId id, const BitmapInfoHeader& header, const void* bits, int32_t lines) override {
    const int32_t n = window_->TransferLines(id, header, bits, lines);
    // A whole-screen transfer is a cycling frame (bands are shorter here).
    if (header.biHeight == window_->ScreenHeight()) {
      ++cycleFrames;
      if (onCycleFrame) onCycleFrame(cycleFrames);
    }
    return n;
  }
  void CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t w, int32_t h) override {
    window_->CopyToWindow(id, x, y, w, h);
  }
  void CopyWithinWindow(int32_t x, int32_t y, int32_t w, int32_t h, int32_t toX, int32_t toY) override {
    window_->CopyWithinWindow(x, y, w, h, toX, toY);
    ++moves;
    if (onMove) onMove(moves);
  }
  void PumpMessages() override {
    window_->PumpMessages();
    Deliver();
  }
  void ShowMessage(const std::string& text, MessageIcon icon) override { window_->ShowMessage(text, icon); }
  bool InputPending() override { return pending_.has_value(); }
  void ShowSaverWindow() override {}
  double NowMs() override { return window_->NowMs(); }
  void SleepUntilMs(double when) override { window_->SleepUntilMs(when); }
  float SecondsSinceMidnight() override { return 1000.0f; }
  void SetTimerEnabled(int id, bool on) override { window_->SetTimerEnabled(id, on); }
  bool TimerEnabled(int id) override { return window_->TimerEnabled(id); }
  void RunComputation(const std::function<void(const std::atomic<bool>& cancel)>& work) override {
    computing_ = true;
    cancel_ = false;
    ++computations;
    if (onCompute) onCompute(computations);
    Deliver();  // the X host handles events while the workers compute
    work(cancel_);
    computing_ = false;
  }
  void CancelComputation() override {}
  [[noreturn]] void EndProgram() override { End(); }
  void WaitAndPump() override {
    ++waits;
    if (!onWait) End();  // nothing more will happen: the test is over
    onWait(waits);
    PumpMessages();
  }
  void AbandonComputation() override {
    if (computing_) abandonedWhileComputing = true;
    cancel_ = true;
  }

 private:
  void Deliver() {
    if (!pending_ || show == nullptr) return;
    const auto [w, h] = *pending_;
    pending_.reset();
    show->OnResize(w, h);
  }
  std::unique_ptr<HeadlessHost> window_;
  std::optional<std::pair<int32_t, int32_t>> pending_;
  std::atomic<bool> cancel_{false};
  bool computing_ = false;
};

// A show of scene 3 at depth 20 again and again, on a window of width x height.
struct Rig {
  ResizingHost host;
  NoSystemCalls sys;
  Settings settings;
  RenderParams params;
  std::unique_ptr<HackShow> show;

  Rig(int32_t width, int32_t height, bool hold, int16_t cycleInterval = 1000) : host(width, height) {
    EXPECT_EQ(ParseParamBytes(params, BuiltinParamFile()), std::nullopt);
    AllocateForScreen(params, width, height);
    settings.SelectionMode = 0;
    settings.PresetIndex = 3;
    settings.Depth = 20;
    settings.DepthRandom = 0;
    settings.CycleInterval = cycleInterval;
    show = std::make_unique<HackShow>(host, sys, settings, params, hold);
    host.show = show.get();
  }
  bool RunUntilEnd() {
    return EndsProgram([&] { show->RunForever(); });
  }
  // Ends the program at the show's cycling frame `frame` (counted over all scenes).
  void EndAtCycleFrame(long frame) {
    host.onCycleFrame = [frame](long n) {
      if (n == frame) ResizingHost::End();
    };
  }
};

// Scene 3 at depth 20 rendered by a show that started at this size: the window's pixels.
std::vector<uint32_t> FreshPicture(int32_t width, int32_t height) {
  RenderParams p;
  EXPECT_EQ(ParseParamBytes(p, BuiltinParamFile()), std::nullopt);
  AllocateForScreen(p, width, height);
  Settings s;
  s.PresetIndex = 3;
  s.Depth = 20;
  s.DepthRandom = 0;
  RandomSource random;
  PrepareScene(p, s, random);
  HeadlessHost host(width, height);
  RenderImage(p, host, ComputeContext{});
  return host.window;
}

TEST(HackShow, AResizeDuringABandAbandonsItAndTheNextSceneIsDrawnAtTheNewSize) {
  Rig rig(48, 40, /*hold=*/true);
  rig.host.onCompute = [&](long n) {
    if (n == 2) rig.host.Resize(36, 28);  // during the second band
  };
  ASSERT_TRUE(rig.RunUntilEnd());
  EXPECT_TRUE(rig.host.abandonedWhileComputing);
  // The first scene got no further than its second band; the second was drawn whole at 36x28.
  EXPECT_EQ(rig.host.surfaces, (std::vector<std::string>{"48x16", "36x16"}));
  EXPECT_EQ(rig.params.ScreenWidth, 36);
  EXPECT_EQ(rig.params.ScreenHeight, 28);
  EXPECT_EQ(rig.host.Window().window, FreshPicture(36, 28));
}

TEST(HackShow, AHeldPictureStaysUntilTheSizeChanges) {
  Rig rig(40, 30, /*hold=*/true);
  rig.host.onWait = [&](long n) {
    if (n == 3) rig.host.Resize(30, 20);
    if (n == 5) ResizingHost::End();
  };
  ASSERT_TRUE(rig.RunUntilEnd());
  // Two quiet waits with the first picture, then the new size: the second scene, drawn whole and
  // held in turn. No cycling, no melt.
  EXPECT_EQ(rig.host.waits, 5);
  EXPECT_EQ(rig.host.cycleFrames, 0);
  EXPECT_EQ(rig.host.moves, 0);
  EXPECT_EQ(rig.host.surfaces, (std::vector<std::string>{"40x16", "30x16"}));
  EXPECT_EQ(rig.host.Window().window, FreshPicture(30, 20));
}

TEST(HackShow, AResizeWhileCyclingEndsTheCyclingAtOnceAndSkipsTheMelt) {
  Rig rig(40, 30, /*hold=*/false);
  rig.host.onCycleFrame = [&](long n) {
    if (n == 5) rig.host.Resize(32, 24);
    if (n == 6) ResizingHost::End();  // the next scene's first frame
  };
  ASSERT_TRUE(rig.RunUntilEnd());
  EXPECT_EQ(rig.host.moves, 0);
  // Render and cycling at 40x30; the next scene's render and cycling at 32x24.
  EXPECT_EQ(rig.host.surfaces, (std::vector<std::string>{"40x16", "40x30", "32x16", "32x24"}));
}

TEST(HackShow, AResizeDuringTheMeltEndsItAtOnce) {
  Rig rig(40, 30, /*hold=*/false, /*cycleInterval=*/0);
  rig.host.onMove = [&](long n) {
    if (n == 50) rig.host.Resize(32, 24);
    if (n > 50) ResizingHost::End();  // the melt went on
  };
  rig.EndAtCycleFrame(2);  // the next scene's cycling
  ASSERT_TRUE(rig.RunUntilEnd());
  EXPECT_EQ(rig.host.moves, 50);
  EXPECT_EQ(rig.host.surfaces, (std::vector<std::string>{"40x16", "40x30", "32x16", "32x24"}));
}

TEST(HackShow, WithoutResizesTheSceneStepsRunAsOnWindows) {
  Rig rig(40, 30, /*hold=*/false, /*cycleInterval=*/3);
  rig.EndAtCycleFrame(5);  // the second scene's first frame
  ASSERT_TRUE(rig.RunUntilEnd());
  // Four frames, then the whole melt (passes 0..45 of 101 moves), then the same scene again.
  EXPECT_EQ(rig.host.moves, 46 * 101);
  EXPECT_EQ(rig.host.surfaces, (std::vector<std::string>{"40x16", "40x30", "40x16", "40x30"}));
}

TEST(HackShow, ASelectionModeWithoutScenesWaitsForEventsForEver) {
  Rig rig(40, 30, /*hold=*/false);
  rig.settings.SelectionMode = 4;
  rig.host.onWait = [&](long n) {
    if (n == 4) ResizingHost::End();
  };
  ASSERT_TRUE(rig.RunUntilEnd());
  EXPECT_EQ(rig.host.waits, 4);
  EXPECT_TRUE(rig.host.surfaces.empty());
}

class HackParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tavrin-hack-params-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(HackParamsTest, AMissingFileGivesTheBuiltInParametersAndIsNotCreated) {
  for (bool named : {false, true}) {
    RenderParams p;
    const std::string path = PathOf("Tavrin.fs1");
    const std::string note = LoadHackParams(p, path, named, 64, 48);
    EXPECT_EQ(p.Palette.size(), 65536u);
    EXPECT_EQ(p.BandHeight, 16);
    EXPECT_EQ(p.ScreenWidth, 64);
    EXPECT_EQ(p.Grid.Height(), 48);
    EXPECT_FALSE(fs::exists(path));
    // Only a file the user named is worth a word.
    EXPECT_EQ(note.empty(), !named);
    if (named) {
      EXPECT_NE(note.find(path), std::string::npos) << note;
    }
  }
  RenderParams p;
  EXPECT_EQ(LoadHackParams(p, "", false, 64, 48), "");  // no folder known at all
  EXPECT_EQ(p.Palette.size(), 65536u);
}

TEST_F(HackParamsTest, AFileIsReadAndOneThatCannotServeIsNamed) {
  // A good file: the shipped parameters with a band height of 5.
  ParamFileContents contents = ReadParamFileContents(BuiltinParamFile());
  contents.BandHeight = 5;
  const std::string good = PathOf("good.fs1");
  {
    const std::vector<uint8_t> bytes = SerializeParamFile(contents);
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  }
  RenderParams p;
  EXPECT_EQ(LoadHackParams(p, good, true, 64, 48), "");
  EXPECT_EQ(p.BandHeight, 5);
  EXPECT_EQ(p.Grid.BandRows(), 5);

  // Ten bytes: the rest reads as zeros, so the palette is too small. The file stays as it was.
  const std::string bad = PathOf("bad.fs1");
  std::ofstream(bad, std::ios::binary) << "0123456789";
  RenderParams q;
  const std::string note = LoadHackParams(q, bad, false, 64, 48);
  EXPECT_NE(note.find(bad), std::string::npos) << note;
  EXPECT_NE(note.find("cannot serve"), std::string::npos) << note;
  EXPECT_EQ(q.BandHeight, 16);
  EXPECT_EQ(fs::file_size(bad), 10u);

  // A folder where the file should be.
  fs::create_directories(PathOf("dir.fs1"));
  RenderParams r;
  EXPECT_NE(LoadHackParams(r, PathOf("dir.fs1"), true, 64, 48), "");
  EXPECT_EQ(r.Palette.size(), 65536u);
}

}  // namespace
}  // namespace tavrin::x11
