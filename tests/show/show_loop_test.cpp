#include "show/show_loop.h"

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>

#include "common/errors.h"
#include "common/numeric.h"
#include "explore/explorer.h"
#include "explore/palette_folder.h"
#include "image/filters.h"
#include "show/band_renderer.h"
#include "show/scene_presets.h"
#include "image/load_param_file.h"
#include "show_test_support.h"

namespace tavrin {
namespace {

using namespace testing;  // show_test_support.h: recorders, the watched show and its rig

// --- Shuffle ---

TEST(Shuffle, SwapsEachPositionWithOneDrawnFromTheWholeRange) {
  // Draws 0.99, 0.0, 0.5 over 0..2 give j = 2, 0, 1:
  // [0 1 2] -> swap 2,0 -> [2 1 0] -> swap 0,1 -> [1 2 0] -> swap 1,2 -> [1 0 2].
  std::vector<double> draws{0.99, 0.0, 0.5};
  size_t k = 0;
  std::array<int32_t, 3> a{9, 9, 9};
  ShuffleWith(a, 2, 0, [&] { return draws[k++]; });
  EXPECT_EQ(a, (std::array<int32_t, 3>{1, 0, 2}));
}

TEST(Shuffle, KeepsTheBiasOfDrawingFromTheWholeRange) {
  // All 27 equally likely draw sequences for three entries: the orders come out 4, 5, 5, 5, 4, 4
  // times, not 27 / 6 each.
  std::map<std::array<int32_t, 3>, int> seen;
  for (int j0 = 0; j0 < 3; ++j0)
    for (int j1 = 0; j1 < 3; ++j1)
      for (int j2 = 0; j2 < 3; ++j2) {
        const std::array<double, 3> draws{(j0 + 0.5) / 3, (j1 + 0.5) / 3, (j2 + 0.5) / 3};
        size_t k = 0;
        std::array<int32_t, 3> a{};
        ShuffleWith(a, 2, 0, [&] { return draws[k++]; });
        ++seen[a];
      }
  const std::map<std::array<int32_t, 3>, int> expected{{{0, 1, 2}, 4}, {{0, 2, 1}, 5}, {{1, 0, 2}, 5},
                                                       {{1, 2, 0}, 5}, {{2, 0, 1}, 4}, {{2, 1, 0}, 4}};
  EXPECT_EQ(seen, expected);
}

TEST(Shuffle, LowBoundLimitsTheDrawnPositions) {
  // With low 3 every j lies in 3..5, so positions 0..2 can only be swapped into 3..5 and back.
  std::vector<double> draws{0.0, 0.0, 0.0, 0.99, 0.99, 0.99};
  size_t k = 0;
  std::array<int32_t, 6> a{};
  ShuffleWith(a, 5, 3, [&] { return draws[k++]; });
  // i=0: swap 3,0 -> [3 1 2 0 4 5]; i=1: swap 3,1 -> [3 0 2 1 4 5]; i=2: swap 3,2 -> [3 0 1 2 4 5];
  // i=3: swap 5,3 -> [3 0 1 5 4 2]; i=4: swap 5,4 -> [3 0 1 5 2 4]; i=5: swap 5,5.
  EXPECT_EQ(a, (std::array<int32_t, 6>{3, 0, 1, 5, 2, 4}));
}

TEST(Shuffle, AnIndexOutsideTheArrayIsASubscriptError) {
  std::array<int32_t, 4> a{};
  try {
    ShuffleWith(a, 4, 0, [] { return 0.0; });
    ADD_FAILURE() << "no error";
  } catch (const TavrinError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Subscript);
  }
}

TEST(Shuffle, GivesEveryScenePerRunAndSeedsFromTheTime) {
  for (float seconds : {0.0f, 1.5f, 43200.25f, 86399.0f}) {
    std::array<int32_t, 14> a{};
    RandomSource random;
    Shuffle(a, 13, 0, random, seconds);
    std::array<int32_t, 14> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
    // The same time of day gives the same order whatever the source held before.
    std::array<int32_t, 14> again{};
    RandomSource other;
    other.Seed(12345);
    Shuffle(again, 13, 0, other, seconds);
    EXPECT_EQ(a, again);
  }
}

// --- the scene loop ---

TEST(SceneLoop, ModeZeroShowsTheChosenSceneAgainAndAgain) {
  Rig rig;
  rig.settings.SelectionMode = 0;
  rig.settings.PresetIndex = 5;
  rig.host.Script({4, Kind::Key, 32});  // during the fifth scene's melt
  ASSERT_TRUE(rig.RunUntilEnd());
  EXPECT_EQ(rig.show->scenes, (std::vector<int16_t>(5, 5)));
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {"apply", "cycle", "melt"});
  EXPECT_EQ(rig.show->trace, expected);
  EXPECT_EQ(rig.calls.front(), "ShowSaverWindow");
}

TEST(SceneLoop, ModeOneDrawsOneSceneFromTheTimeOfDayAndKeepsIt) {
  for (float seconds : {10.0f, 3333.5f, 70000.0f}) {
    Rig rig;
    rig.settings.SelectionMode = 1;
    rig.settings.PresetIndex = 99;
    rig.host.SetSecondsSinceMidnight(seconds);
    rig.random.Seed(777);  // whatever the source held, the mode seeds it first
    rig.host.Script({5, Kind::Key, 32});
    ASSERT_TRUE(rig.RunUntilEnd());
    RandomSource reference;
    reference.SeedFromTimeOfDay(seconds);
    const auto expected = static_cast<int16_t>(Floor(reference.Next() * 14));
    EXPECT_EQ(rig.show->scenes, (std::vector<int16_t>(6, expected))) << seconds;
  }
}

TEST(SceneLoop, ModeTwoShowsEveryScenePerRunAndReshufflesAfterTheFourteenth) {
  Rig rig;
  rig.settings.SelectionMode = 2;
  const float start = 5000.0f;
  rig.host.SetSecondsSinceMidnight(start);
  // The clock moves on by a second per scene, as a real show's does by much more.
  rig.show->onApply = [&] { rig.host.SetSecondsSinceMidnight(rig.host.SecondsSinceMidnight() + 1.0f); };
  rig.host.Script({41, Kind::Key, 32});  // 42 scenes: three runs
  ASSERT_TRUE(rig.RunUntilEnd());
  ASSERT_EQ(rig.show->scenes.size(), 42u);

  std::vector<int16_t> expected;
  std::vector<std::array<int32_t, 14>> orders;
  for (int run = 0; run < 3; ++run) {
    std::array<int32_t, 14> order{};
    RandomSource reference;
    Shuffle(order, 13, 0, reference, start + 14.0f * run);
    orders.push_back(order);
    expected.insert(expected.end(), order.begin(), order.end());
  }
  EXPECT_EQ(rig.show->scenes, expected);
  EXPECT_NE(orders[0], orders[1]);
  EXPECT_NE(orders[1], orders[2]);
  for (int run = 0; run < 3; ++run) {
    std::vector<int16_t> runScenes(rig.show->scenes.begin() + 14 * run, rig.show->scenes.begin() + 14 * (run + 1));
    std::sort(runScenes.begin(), runScenes.end());
    for (int16_t i = 0; i < 14; ++i) EXPECT_EQ(runScenes[static_cast<size_t>(i)], i) << "run " << run;
  }
}

TEST(SceneLoop, AnyOtherModeShowsOnlyTheCapturedScreen) {
  for (int16_t mode : {4, -1, 7, 32767}) {
    Rig rig;
    rig.settings.SelectionMode = mode;
    EXPECT_FALSE(rig.RunUntilEnd()) << mode;
    EXPECT_TRUE(rig.show->trace.empty());
    EXPECT_EQ(rig.host.framesCopied, 0);
    EXPECT_EQ(rig.calls, (CallLog{"ShowSaverWindow"}));
    // Input still ends the show afterwards.
    EXPECT_TRUE(rig.Press(65));
  }
}

TEST(SceneLoop, AnErrorEndsOnlyTheStepItHappensIn) {
  Rig rig;
  rig.settings.SelectionMode = 0;
  int scene = 0;
  rig.show->onApply = [&] {
    if (++scene == 1) Raise(ErrorKind::DivisionByZero, "band height 0");
  };
  rig.show->onCycle = [&] {
    if (scene == 2) throw std::bad_alloc();
  };
  rig.host.Script({2, Kind::Key, 32});
  ASSERT_TRUE(rig.RunUntilEnd());
  EXPECT_EQ(rig.show->trace,
            (std::vector<std::string>{"apply", "cycle", "melt", "apply", "cycle", "melt", "apply", "cycle", "melt"}));
}

// --- music at the start ---

TEST(ShowStart, MusicFollowsBgmKindAndTheFileEnding) {
  struct Case {
    int16_t kind;
    std::string file;
    CallLog calls;
  };
  const Case cases[] = {
      {1, "", {"CdOpen", "CdWatchTimer on", "ShowSaverWindow"}},
      {2, "C:\\music\\song.WaV", {"WavStart", "ShowSaverWindow"}},
      {2, "C:\\music\\tune.mP3", {"FileOpen", "Mp3WatchTimer on", "ShowSaverWindow"}},
      {2, "tune.mid", {"ShowSaverWindow"}},
      {2, "wav", {"WavStart", "ShowSaverWindow"}},
      {2, "v", {"ShowSaverWindow"}},
      {2, "", {"ShowSaverWindow"}},
      {0, "tune.mp3", {"ShowSaverWindow"}},
      {3, "tune.wav", {"ShowSaverWindow"}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.settings.SelectionMode = 4;
    rig.settings.BgmKind = c.kind;
    rig.settings.BgmFile = c.file;
    rig.RunUntilEnd();
    EXPECT_EQ(rig.calls, c.calls) << c.kind << " " << c.file;
  }
}

// --- ending the show ---

TEST(StopShow, CallSequencesByCommandLineAndSystem) {
  struct Case {
    const char* name;
    char letter;
    bool nt;
    bool passwordOk;
    bool ends;
    CallLog calls;
    int32_t cursorAfter;
  };
  const Case cases[] = {
      {"/s on NT", 'S', true, true, true,
       {"SPI(97,0)", "ShowCursor(show)=0", "SPI(17,1)", "CancelComputation", "EndProgram"}, 0},
      {"/s on 9x, password accepted", 'S', false, true, true,
       {"ShowCursor(show)=0", "VerifyPwd=ok", "SPI(97,0)", "ShowCursor(hide)=-1", "SPI(17,1)", "CancelComputation",
        "EndProgram"},
       -1},
      {"/s on 9x, password refused", 'S', false, false, false,
       {"ShowCursor(show)=0", "VerifyPwd=refused", "ShowCursor(hide)=-1"}, -1},
      {"empty command line on 9x", 0, false, false, true, {"SPI(17,1)", "CancelComputation", "EndProgram"}, 0},
      {"empty command line on NT", 0, true, true, true, {"SPI(17,1)", "CancelComputation", "EndProgram"}, 0},
  };
  for (const Case& c : cases) {
    Rig rig(c.letter, c.nt);
    rig.sys.passwordOk = c.passwordOk;
    rig.settings.SelectionMode = 4;
    rig.RunUntilEnd();
    rig.calls.clear();
    EXPECT_EQ(rig.Press(27), c.ends) << c.name;
    EXPECT_EQ(rig.calls, c.calls) << c.name;
    EXPECT_EQ(rig.show->CursorCount(), c.cursorAfter) << c.name;
  }
}

TEST(StopShow, ARefusedPasswordLetsTheShowGoOnWithTheCursorHidden) {
  Rig rig('S', /*nt=*/false);
  rig.settings.SelectionMode = 0;
  rig.sys.passwordOk = false;
  rig.show->onApply = [&] {
    if (rig.show->scenes.size() == 3) rig.sys.passwordOk = true;
  };
  rig.host.Script({0, Kind::Key, 32});  // refused: scenes go on
  rig.host.Script({3, Kind::Key, 32});  // accepted during the fourth scene
  ASSERT_TRUE(rig.RunUntilEnd());
  EXPECT_EQ(rig.show->scenes.size(), 4u);
  EXPECT_EQ(rig.calls, (CallLog{"ShowSaverWindow", "ShowCursor(show)=0", "VerifyPwd=refused", "ShowCursor(hide)=-1",
                                "ShowCursor(show)=0", "VerifyPwd=ok", "SPI(97,0)", "ShowCursor(hide)=-1", "SPI(17,1)",
                                "CancelComputation", "EndProgram"}));
}

TEST(StopShow, ArrowKeysChangeTheTrackOnlyWithCdMusic) {
  struct Case {
    int16_t bgmKind;
    int key;
    CallLog calls;
  };
  const CallLog cdStop{"CdWatchTimer off", "CdClose",   "SPI(97,0)",         "ShowCursor(show)=0",
                       "SPI(17,1)",  "CancelComputation", "EndProgram"};
  const CallLog plainStop{"SPI(97,0)", "ShowCursor(show)=0", "SPI(17,1)", "CancelComputation", "EndProgram"};
  const Case cases[] = {
      {1, 37, {"CdPrevTrack"}}, {1, 39, {"CdNextTrack"}}, {1, 13, cdStop},
      {1, 38, cdStop},          {0, 37, plainStop},       {0, 39, plainStop},
  };
  for (const Case& c : cases) {
    Rig rig('S', /*nt=*/true);
    rig.settings.SelectionMode = 4;
    rig.settings.BgmKind = c.bgmKind;
    rig.RunUntilEnd();
    rig.calls.clear();
    EXPECT_EQ(rig.Press(c.key), c.calls.back() == "EndProgram") << c.bgmKind << "/" << c.key;
    EXPECT_EQ(rig.calls, c.calls) << c.bgmKind << "/" << c.key;
  }
}

TEST(StopShow, AnyMouseButtonEndsTheShow) {
  for (int button : {1, 2, 4}) {
    Rig rig;
    rig.settings.SelectionMode = 4;
    rig.RunUntilEnd();
    EXPECT_TRUE(rig.Click(button)) << button;
  }
}

TEST(StopShow, TheMusicFileIsStoppedByItsKind) {
  struct Case {
    std::string file;
    CallLog calls;
  };
  const Case cases[] = {
      {"a.wav", {"WavStop", "SPI(17,1)", "CancelComputation", "EndProgram"}},
      {"A.MP3", {"FileClose", "SPI(17,1)", "CancelComputation", "EndProgram"}},
      {"a.ogg", {"SPI(17,1)", "CancelComputation", "EndProgram"}},
  };
  for (const Case& c : cases) {
    Rig rig(0);
    rig.settings.SelectionMode = 4;
    rig.settings.BgmKind = 2;
    rig.settings.BgmFile = c.file;
    rig.RunUntilEnd();
    rig.calls.clear();
    ASSERT_TRUE(rig.Press(13));
    EXPECT_EQ(rig.calls, c.calls) << c.file;
  }
}

TEST(StopShow, ACdWatchThatTurnedItselfOffSkipsTheClose) {
  Rig rig(0);
  rig.settings.SelectionMode = 4;
  rig.settings.BgmKind = 1;
  rig.RunUntilEnd();
  rig.music.cdWatchActive = false;  // the device reported an error
  rig.calls.clear();
  rig.host.Script({rig.host.pumps, Kind::Timer, kTimerCdWatch});
  rig.host.PumpMessages();
  EXPECT_EQ(rig.calls, (CallLog{"CdWatch", "CdWatchTimer off"}));
  rig.calls.clear();
  ASSERT_TRUE(rig.Press(13));
  EXPECT_EQ(rig.calls, (CallLog{"SPI(17,1)", "CancelComputation", "EndProgram"}));
}

TEST(ShowTimers, TicksRunTheMusicWatches) {
  Rig rig(0);
  rig.settings.SelectionMode = 4;
  rig.settings.BgmKind = 1;
  rig.RunUntilEnd();
  rig.calls.clear();
  rig.show->OnTimer(kTimerCdWatch);
  rig.show->OnTimer(kTimerMp3Watch);
  EXPECT_EQ(rig.calls, (CallLog{"CdWatch", "CdWatchTimer on", "FileWatch"}));
  EXPECT_TRUE(rig.host.TimerEnabled(kTimerCdWatch));
}

TEST(ShowTimers, WithoutAMusicModuleTheCdWatchSwitchesItselfOff) {
  CallLog calls;
  RecordingHost host(8, 8, calls);
  RecordingSystem sys(calls);
  Settings settings;
  settings.SelectionMode = 4;
  settings.BgmKind = 1;
  RenderParams params;
  SetUpParams(params, 8, 8);
  SaverShow show(host, host, sys, settings, params, nullptr, 0, 0);
  show.Run();
  show.OnTimer(kTimerCdWatch);
  EXPECT_EQ(calls, (CallLog{"CdWatchTimer on", "ShowSaverWindow", "CdWatchTimer off"}));
  show.OnKeyDown(37);  // still the CD's key: no stop
  EXPECT_THROW(show.OnKeyDown(13), ProgramEnded);
}

TEST(ShutdownShow, StopsComputationsBeforeFreeingWhatTheyWrite) {
  Rig rig;
  rig.settings.SelectionMode = 4;
  rig.params.OutsideFilters.resize(3);
  rig.params.InsideFilters.resize(2);
  rig.RunUntilEnd();
  ASSERT_TRUE(rig.Click(1));
  const auto cancel = std::find(rig.calls.begin(), rig.calls.end(), "CancelComputation");
  ASSERT_NE(cancel, rig.calls.end());
  EXPECT_EQ(*(cancel + 1), "EndProgram");
  EXPECT_TRUE(rig.params.StopRequested);
  EXPECT_TRUE(rig.params.RenderAborted);
  EXPECT_FALSE(rig.params.Grid.Allocated());
  EXPECT_TRUE(rig.params.OutsideFilters.empty());
  EXPECT_TRUE(rig.params.InsideFilters.empty());
  EXPECT_TRUE(rig.params.ScreenDib.Bits.empty());
  EXPECT_TRUE(rig.params.BandDib.Bits.empty());
  EXPECT_TRUE(rig.params.ScreenDib.RowOffset.empty());
}

// --- the real scene steps ---

TEST(RealScene, AStopDuringABandLeavesThatBandUndrawn) {
  RealSceneRig rig;
  auto& [calls, host, sys, settings, params, random] = rig;
  constexpr uint32_t kBackdrop = 0xABCDEF;  // no entry of the index palette has this colour
  std::fill(host.window.begin(), host.window.end(), kBackdrop);
  SaverShow show(host, host, sys, settings, params, nullptr, 'S', -1, random);
  host.SetEvents(&show);
  // Two pumps per band: the key arrives at band 2's first one, right after it was computed.
  host.Script({4, Kind::Key, 32});
  EXPECT_THROW(show.Run(), ProgramEnded);
  for (int32_t y = 0; y < 24; ++y) {
    long backdrop = 0;
    for (int32_t x = 0; x < 32; ++x) backdrop += host.Pixel(x, y) == kBackdrop;
    EXPECT_EQ(backdrop, y < 8 ? 0 : 32) << "line " << y;
  }
  EXPECT_EQ(host.blockMoves, 0);
}

// Runs the real steps and notes what each left behind.
class RealStepsShow : public SaverShow {
 public:
  RealStepsShow(HeadlessHost& host, SystemCalls& sys, Settings& s, RenderParams& p, RandomSource& r)
      : SaverShow(host, host, sys, s, p, nullptr, 'S', -1, r), headless_(host) {}
  std::vector<std::string> notes;

 protected:
  void ApplySceneStep() override {
    SaverShow::ApplySceneStep();
    notes.push_back("render: formula " + std::to_string(params_.FormulaId) +
                    " stop " + std::to_string(params_.StopRequested));
  }
  void CycleColoursStep() override {
    const long before = headless_.framesCopied;
    SaverShow::CycleColoursStep();
    notes.push_back("cycle: " + std::to_string(headless_.framesCopied - before) + " frames");
  }
  void MeltTransitionStep() override {
    const long before = headless_.blockMoves;
    SaverShow::MeltTransitionStep();
    notes.push_back("melt: " + std::to_string(headless_.blockMoves - before) + " moves");
  }

 private:
  HeadlessHost& headless_;
};

TEST(RealScene, ModeZeroRendersCyclesAndMeltsEachScene) {
  RealSceneRig rig;
  auto& [calls, host, sys, settings, params, random] = rig;
  settings.PresetIndex = 5;
  RealStepsShow show(host, sys, settings, params, random);
  host.SetEvents(&show);
  // One scene: 14 pumps while rendering 7 bands, none while cycling 4 frames, 37 x 101 in the
  // melt; the key arrives during the second scene's render.
  host.Script({14 + 37 * 101 + 3, Kind::Key, 32});
  EXPECT_THROW(show.Run(), ProgramEnded);
  ASSERT_GE(show.notes.size(), 3u);
  EXPECT_EQ(show.notes[0], "render: formula 12 stop 1");
  EXPECT_EQ(show.notes[1], "cycle: 4 frames");
  EXPECT_EQ(show.notes[2], "melt: 3737 moves");
  EXPECT_EQ(show.notes.size(), 3u) << "the second scene's render never finished";
}

// --- Explore ---

// Keeps every view handed to it.
class RecordingKeeper : public ViewKeeper {
 public:
  void Keep(const ExploreView& view) override { views.push_back(view); }
  std::vector<ExploreView> views;
};

// The real steps of an Explore show, ending the program after `scenes` scenes; notes the window's
// picture after each render and what cycling and the melt did.
class ExploringShow : public SaverShow {
 public:
  ExploringShow(HeadlessHost& host, SystemCalls& sys, Settings& s, RenderParams& p, RandomSource& r, int scenes)
      : SaverShow(host, host, sys, s, p, nullptr, 'S', -1, r), headless_(host), scenes_(scenes) {}
  std::vector<std::vector<uint32_t>> pictures;
  std::vector<std::string> notes;
  std::vector<std::pair<std::string, std::string>> diveLog;  // event, figures

 protected:
  void DiveLog(const char* event, const std::string& figures) override { diveLog.emplace_back(event, figures); }
  void ApplySceneStep() override {
    SaverShow::ApplySceneStep();
    pictures.push_back(headless_.window);
    notes.push_back("render");
  }
  void CycleColoursStep() override {
    const long frames = headless_.framesCopied;
    const size_t boxes = headless_.messages.size();
    SaverShow::CycleColoursStep();
    notes.push_back(headless_.framesCopied > frames || headless_.messages.size() > boxes ? "cycle" : "no cycle");
  }
  void MeltTransitionStep() override {
    const long before = headless_.blockMoves;
    SaverShow::MeltTransitionStep();
    notes.push_back(headless_.blockMoves - before == 37 * 101 ? "melt" : "no melt");
    if (static_cast<int>(pictures.size()) == scenes_) host_.loop.EndProgram();
  }

 private:
  HeadlessHost& headless_;
  int scenes_;
};

// An Explore show of `scenes` scenes on the rig, run until it ends the program; `keeper` keeps its
// views.
std::unique_ptr<ExploringShow> RunExploring(RealSceneRig& rig, RecordingKeeper& keeper, int scenes) {
  rig.settings.SelectionMode = kModeExplore;
  auto show = std::make_unique<ExploringShow>(rig.host, rig.sys, rig.settings, rig.params, rig.random, scenes);
  show->KeepExploredViews(&keeper);
  rig.host.SetEvents(show.get());
  EXPECT_THROW(show->Run(), ProgramEnded);
  return show;
}

// What the show should draw for a view: the view on fresh parameters, through the band renderer.
std::vector<uint32_t> DrawnAlone(const ExploreView& view, const RenderParams& like,
                                 const std::vector<NamedPalette>& imported = {}) {
  RenderParams p;
  testing::SetUpParams(p, 32, 24, 256, 4);
  p.OutsideFilter = like.OutsideFilter;
  p.InsideFilter = like.InsideFilter;
  ApplyView(view, p, ViewPalettes{p.Palette, imported});
  HeadlessHost host(32, 24);
  RenderImage(p, host, ComputeContextFromEnvironment());
  return host.window;
}

// An Explore show of `scenes` scenes on the real scene rig at a time of day, its views kept, its
// palettes from `palettes` (none when empty).
struct ExploreRun {
  RealSceneRig rig;
  RecordingKeeper keeper;
  RenderParams loaded;  // the parameters as the show has them before its first scene
  std::unique_ptr<ExploringShow> show;
  ExploreRun(int scenes, float seconds, const std::filesystem::path& palettes = {}) {
    rig.settings.SelectionMode = kModeExplore;
    rig.host.SetSecondsSinceMidnight(seconds);
    SetUpParams(loaded, 32, 24, 256, 4);
    loaded.OutsideFilter = rig.params.OutsideFilter;
    loaded.InsideFilter = rig.params.InsideFilter;
    show = std::make_unique<ExploringShow>(rig.host, rig.sys, rig.settings, rig.params, rig.random, scenes);
    show->KeepExploredViews(&keeper);
    show->UsePaletteFolder(palettes);
    rig.host.SetEvents(show.get());
  }
};

TEST(Explore, EveryScenesViewIsTheSequencesNextDrawnThroughTheSceneSteps) {
  const float seconds = 4321.5f;
  ExploreRun run(3, seconds);
  ASSERT_THROW(run.show->Run(), ProgramEnded);
  const RecordingKeeper& keeper = run.keeper;
  const ExploringShow& show = *run.show;
  const RenderParams& loaded = run.loaded;

  // Three scenes, each rendered, cycled and melted like a scene of the table.
  ASSERT_EQ(keeper.views.size(), 3u);
  EXPECT_EQ(show.notes, (std::vector<std::string>{"render", "cycle", "melt", "render", "cycle", "melt", "render",
                                                  "cycle", "melt"}));
  // The views follow the sequence seeded from the time of day, as tavrin-render --explore finds
  // them from that seed; each is new and drawn exactly as the view alone draws.
  RandomSource reference;
  reference.SeedFromTimeOfDay(seconds);
  const ExploreSequence sequence(static_cast<uint64_t>(reference.Next() * 9007199254740992.0));
  EXPECT_EQ(keeper.views[0], FindView(loaded, sequence.SeedOf(0), ExploreOptions{32, 24, {}, {}}));
  for (size_t i = 0; i < keeper.views.size(); ++i) {
    EXPECT_EQ(keeper.views[i].Seed, sequence.SeedOf(i)) << i;
    EXPECT_EQ(show.pictures[i], DrawnAlone(keeper.views[i], loaded)) << "scene " << i;
    for (size_t j = 0; j < i; ++j) {
      EXPECT_NE(keeper.views[i], keeper.views[j]) << i << " repeats " << j;
      EXPECT_NE(show.pictures[i], show.pictures[j]) << i << " looks like " << j;
    }
  }
  // Another time of day, another sequence.
  ExploreRun later(1, seconds + 1.0f);
  ASSERT_THROW(later.show->Run(), ProgramEnded);
  ASSERT_EQ(later.keeper.views.size(), 1u);
  EXPECT_NE(later.keeper.views[0].Seed, keeper.views[0].Seed);
}

// With a palettes folder each view takes the palette the seed chooses among the folder's good
// ones, is found as without palettes (the probes keep the file's palette after a scene that took
// another), and the window shows what the view drawn alone with the same palettes shows.
TEST(Explore, ViewsTakeTheFoldersPalettesAndDrawAsTheViewAloneDoes) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("tavrin_show_palettes_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& [name, step] : {std::pair{"dawn.gpl", 3}, std::pair{"dusk.gpl", 11}}) {
    std::ofstream gpl(folder / name);
    gpl << "GIMP Palette\n";
    for (int i = 0; i < 300; ++i) gpl << (i * step) % 256 << " " << 255 - i % 256 << " " << (i * 5) % 256 << "\n";
  }
  std::ofstream(folder / "broken.map") << "not a palette\n";
  const std::vector<std::string> names = {"dawn.gpl", "dusk.gpl"};
  const std::vector<NamedPalette> imported = ReadPaletteFolder(folder).Palettes;
  ASSERT_EQ(PaletteNames(imported), names);

  ExploreRun run(6, 4321.5f, folder);
  ASSERT_THROW(run.show->Run(), ProgramEnded);
  fs::remove_all(folder);
  const RecordingKeeper& keeper = run.keeper;
  const ExploringShow& show = *run.show;
  const RenderParams& loaded = run.loaded;

  ASSERT_EQ(keeper.views.size(), 6u);
  std::set<std::string> taken;
  for (size_t i = 0; i < keeper.views.size(); ++i) {
    const ExploreView& view = keeper.views[i];
    EXPECT_EQ(view, FindView(loaded, view.Seed, ExploreOptions{32, 24, {}, names})) << "scene " << i;
    EXPECT_EQ(show.pictures[i], DrawnAlone(view, loaded, imported)) << "scene " << i;
    if (view.Palette != kFilePalette) {
      EXPECT_NE(show.pictures[i], DrawnAlone(view, loaded)) << "scene " << i;
    }
    taken.insert(view.Palette);
  }
  EXPECT_GE(taken.size(), 2u) << "the six scenes took one palette only: the test shows too little";
  EXPECT_TRUE(taken.count("dawn.gpl") || taken.count("dusk.gpl")) << "no scene took an imported palette";
}

TEST(Explore, WithTheDiveEveryScenesViewIsADiveThenTheMeltWithNoStillCyclingBetween) {
  RealSceneRig rig;
  auto& [calls, host, sys, settings, params, random] = rig;
  LoadParamFile(params, "", MissingParamFile::Leave, 32, 24);
  settings.Dive = 1;
  settings.CycleInterval = 119;  // two seconds of the clock a scene
  RecordingKeeper keeper;
  const auto run = RunExploring(rig, keeper, 2);
  const ExploringShow& show = *run;
  ASSERT_EQ(keeper.views.size(), 2u);
  EXPECT_EQ(show.notes, (std::vector<std::string>{"render", "no cycle", "melt", "render", "no cycle", "melt"}));
  // The last scene's dive filled its time with frames from its first key on.
  EXPECT_NEAR(show.LastDive().Frames, 120, 3);
  EXPECT_FALSE(show.LastDive().KeyFailed);
  // The window shows a picture, not one flat colour.
  EXPECT_GT(std::set<uint32_t>(show.pictures[1].begin(), show.pictures[1].end()).size(), 4u);

  // Each dive is logged: its start with the pace, its depth after the first second (a quarter
  // halving at the default pace, the view's width then), and its end with what it did.
  ASSERT_EQ(show.diveLog.size(), 6u);
  for (size_t scene = 0; scene < 2; ++scene) {
    SCOPED_TRACE(scene);
    const auto& [start, startFigures] = show.diveLog[3 * scene];
    const auto& [depth, depthFigures] = show.diveLog[3 * scene + 1];
    const auto& [end, endFigures] = show.diveLog[3 * scene + 2];
    EXPECT_EQ(start, "start");
    EXPECT_EQ(startFigures, "pace=5 seconds_per_halving=4.000");
    EXPECT_EQ(depth, "depth");
    double halvings = 0, width = 0;
    ASSERT_EQ(std::sscanf(depthFigures.c_str(), "halvings=%lf width=%lf", &halvings, &width), 2) << depthFigures;
    EXPECT_NEAR(halvings, 0.25, 0.01);
    // (The halvings are written to three places: the width agrees to a few parts in ten thousand.)
    EXPECT_NEAR(width, keeper.views[scene].Width * std::exp2(-halvings), keeper.views[scene].Width * 1e-3);
    EXPECT_EQ(end, "end");
    EXPECT_EQ(endFigures.rfind("frames=", 0), 0u) << endFigures;
  }
  char last[120];
  std::snprintf(last, sizeof last, "frames=%ld halvings=%.3f late_keys=%ld", static_cast<long>(show.LastDive().Frames),
                show.LastDive().Depth, static_cast<long>(show.LastDive().LateKeys));
  EXPECT_EQ(show.diveLog[5].second.rfind(last, 0), 0u) << show.diveLog[5].second;
}

TEST(Explore, WithoutAKeeperOrWithOneThatCannotWriteTheShowGoesOn) {
  const auto blocked = std::filesystem::temp_directory_path() / ("tavrin_blocked_" + std::to_string(::getpid()));
  std::ofstream(blocked) << "a file where the folder would go";
  for (bool withKeeper : {false, true}) {
    RealSceneRig rig;
    auto& [calls, host, sys, settings, params, random] = rig;
    settings.SelectionMode = kModeExplore;
    HistoryFolderKeeper keeper(blocked / "views");
    ExploringShow show(host, sys, settings, params, random, 2);
    if (withKeeper) show.KeepExploredViews(&keeper);
    host.SetEvents(&show);
    ASSERT_THROW(show.Run(), ProgramEnded);
    EXPECT_EQ(show.pictures.size(), 2u) << withKeeper;
    EXPECT_NE(show.pictures[0], show.pictures[1]) << withKeeper;
    EXPECT_FALSE(keeper.LastWritten());
  }
  std::filesystem::remove(blocked);
}

}  // namespace
}  // namespace tavrin
