// How the show ends and what disturbs it: every way out puts the system back exactly once (also a
// screen too large for memory, with the cursor shown before its message), a stop during the
// password check does nothing, surfaces that cannot be made are said and the show goes on, and a
// new screen size starts the next scene at that size.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "image/filters.h"
#include "image/load_param_file.h"
#include "show/dib_buffer.h"
#include "show/show_loop.h"
#include "show_test_support.h"

namespace tavrin {
namespace {

using namespace testing;  // show_test_support.h: recorders, the watched show and its rig

constexpr int32_t kHugeWidth = 65536, kHugeHeight = 40000;

// A host whose screen is as large as asked while its window in memory stays small; its screen
// size can also fail to be read once (an error no step of the show handles).
class OddScreenHost : public RecordingHost {
 public:
  OddScreenHost(int32_t width, int32_t height, CallLog& calls)
      : RecordingHost(1, 1, calls), width_(width), height_(height) {}
  bool failOnce = false;
  int32_t ScreenWidth() override {
    if (std::exchange(failOnce, false)) throw std::runtime_error("no screen size");
    return width_;
  }
  int32_t ScreenHeight() override { return height_; }

 private:
  int32_t width_, height_;
};

TEST(ShowEnd, EveryWayOutPutsTheSystemBackOnceBeforeTheProgramEnds) {
  enum class Way { Key, Button, CloseOrSessionEnd, OutOfMemory, KeyDuringOutOfMemoryMessage, Error };
  struct Case {
    const char* name;
    Way way;
    CallLog calls;  // from the start of the show on
  };
  // With /s on NT and CD music.
  const CallLog started{"CdOpen", "CdWatchTimer on", "ShowSaverWindow"};
  const CallLog putBack{"CdWatchTimer off", "CdClose", "SPI(97,0)", "ShowCursor(show)=0", "SPI(17,1)"};
  const CallLog putBackBeforeMusic{"SPI(97,0)", "ShowCursor(show)=0", "SPI(17,1)"};
  const CallLog end{"CancelComputation", "EndProgram"};
  const auto join = [](std::initializer_list<CallLog> parts) {
    CallLog all;
    for (const CallLog& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const Case cases[] = {
      {"a key", Way::Key, join({started, putBack, end})},
      {"a mouse button", Way::Button, join({started, putBack, end})},
      {"the window closed or the session ending", Way::CloseOrSessionEnd, join({started, putBack, end})},
      // The cursor shows before the message box does.
      {"a screen too large for memory", Way::OutOfMemory, join({putBackBeforeMusic, {"Message"}, end})},
      {"a key in the out-of-memory message", Way::KeyDuringOutOfMemoryMessage,
       join({putBackBeforeMusic, {"Message"}, end})},
      {"an error no step handles", Way::Error, join({putBackBeforeMusic, end})},
  };
  for (const Case& c : cases) {
    CallLog calls;
    const bool huge = c.way == Way::OutOfMemory || c.way == Way::KeyDuringOutOfMemoryMessage;
    OddScreenHost host(huge ? kHugeWidth : 32, huge ? kHugeHeight : 24, calls);
    RecordingSystem sys(calls);
    RecordingMusic music(calls);
    Settings settings;
    settings.SelectionMode = 4;  // no scene: the show waits for input
    settings.BgmKind = 1;
    RenderParams params;
    if (!huge) testing::SetUpParams(params, 32, 24);
    host.failOnce = c.way == Way::Error;
    host.pumpInMessages = c.way == Way::KeyDuringOutOfMemoryMessage;
    if (host.pumpInMessages) host.Script({0, Kind::Key, 32});
    SaverShow show(host, host, sys, settings, params, &music, 'S', -1);
    host.SetEvents(&show);
    const bool ended = EndsProgram([&] {
      show.Run();
      if (c.way == Way::Key) host.Script({host.pumps, Kind::Key, 27});
      if (c.way == Way::Button) host.Script({host.pumps, Kind::Mouse, 2});
      if (c.way == Way::CloseOrSessionEnd) host.Script({host.pumps, Kind::Close, 0});
      host.PumpMessages();
    });
    EXPECT_TRUE(ended) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
    EXPECT_EQ(show.CursorCount(), 0) << c.name;
    EXPECT_FALSE(params.Grid.Allocated()) << c.name;
    if (huge) {
      EXPECT_EQ(host.messages, std::vector<std::string>{DibFailureMessage(kHugeWidth, kHugeHeight)}) << c.name;
    }
  }
}

TEST(ShowEnd, AStopWhileThePasswordCheckIsOpenDoesNothing) {
  // Windows 95/98/Me with /s: a click on another monitor's window while the password dialog is
  // open reaches the show again.
  for (const bool passwordOk : {true, false}) {
    Rig rig('S', /*nt=*/false);
    rig.settings.SelectionMode = 4;
    rig.sys.passwordOk = passwordOk;
    rig.RunUntilEnd();
    rig.calls.clear();
    int clicks = 0;
    rig.sys.duringPasswordCheck = [&] {
      ++clicks;
      rig.show->OnMouseDown(1);
      rig.show->OnKeyDown(13);
    };
    EXPECT_EQ(rig.Click(1), passwordOk);
    EXPECT_EQ(clicks, 1) << "one password dialog";
    const CallLog expected =
        passwordOk ? CallLog{"ShowCursor(show)=0", "VerifyPwd=ok", "SPI(97,0)", "ShowCursor(hide)=-1", "SPI(17,1)",
                             "CancelComputation", "EndProgram"}
                   : CallLog{"ShowCursor(show)=0", "VerifyPwd=refused", "ShowCursor(hide)=-1"};
    EXPECT_EQ(rig.calls, expected) << passwordOk;
    if (passwordOk) continue;
    // Refused: the next stop asks again.
    rig.calls.clear();
    rig.sys.passwordOk = true;
    EXPECT_TRUE(rig.Press(32));
    EXPECT_EQ(clicks, 2);
  }
}

TEST(ShowFaults, SurfacesThatCannotBeMadeAreSaidOnceEachAndTheShowGoesOn) {
  RealSceneRig rig;
  auto& [calls, host, sys, settings, params, random] = rig;
  settings.PresetIndex = 5;
  host.FailSurfaces(true);
  SaverShow show(host, host, sys, settings, params, nullptr, 'S', -1, random);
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

TEST(ShowResize, ANewScreenSizeCutsTheSceneShortAndTheNextOneStartsAtThatSize) {
  struct Case {
    const char* when;
    bool duringApply;
    std::vector<std::string> trace;  // up to the second scene's apply
  };
  const Case cases[] = {
      {"while the picture is drawn", true, {"apply", "apply"}},
      {"while the colours cycle", false, {"apply", "cycle", "apply"}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.settings.SelectionMode = 0;
    int32_t widthAtSecondScene = 0;
    rig.show->onApply = [&] {
      if (rig.show->scenes.size() == 2) {
        widthAtSecondScene = rig.params.ScreenWidth;
        EXPECT_EQ(rig.params.Grid.Width(), 40) << c.when;
        EXPECT_EQ(rig.params.ScreenDib.Height, 30) << c.when;
        throw ProgramEnded{};
      }
      if (c.duringApply) rig.show->OnScreenResized(40, 30);
    };
    rig.show->onCycle = [&] {
      if (!c.duringApply) rig.show->OnScreenResized(40, 30);
    };
    ASSERT_TRUE(rig.RunUntilEnd()) << c.when;
    EXPECT_EQ(rig.show->trace, c.trace) << c.when;
    EXPECT_EQ(widthAtSecondScene, 40) << c.when;
    EXPECT_TRUE(rig.params.StopRequested) << "the running step was told to stop";
  }
}

TEST(AllocateForScreen, ANewSizeMakesNewGridAndImagesAndKeepsEverythingElse) {
  RenderParams p;
  testing::SetUpParams(p, 64, 48, 256, 16);
  p.P1Re = 0.25;
  struct Case {
    int32_t width, height, bandRows;
  };
  for (const Case c : {Case{100, 70, 16}, Case{30, 10, 10}, Case{0, -4, 0}}) {
    AllocateForScreen(p, c.width, c.height);
    const int32_t w = std::max(c.width, 0), h = std::max(c.height, 0);
    EXPECT_EQ(p.ScreenWidth, w);
    EXPECT_EQ(p.ScreenHeight, h);
    EXPECT_EQ(p.Grid.Width(), w);
    EXPECT_EQ(p.Grid.Height(), h);
    EXPECT_EQ(p.Grid.BandRows(), c.bandRows);
    EXPECT_EQ(p.ScreenDib.Width, w);
    EXPECT_EQ(p.ScreenDib.Height, h);
    EXPECT_EQ(p.BandDib.Height, c.bandRows);
    EXPECT_EQ(p.BandDib.Bits.size(), static_cast<size_t>(w) * static_cast<size_t>(c.bandRows) * 4u);
    EXPECT_EQ(p.BandHeight, 16);
    EXPECT_EQ(p.P1Re, 0.25);
    EXPECT_EQ(p.Palette.size(), 256u);
    EXPECT_EQ(p.Palette[77].Blue, 77);
  }
}

}  // namespace
}  // namespace tavrin
