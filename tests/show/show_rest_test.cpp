// Rest and pace at the seam: what the system says about the display, the session and the power,
// played on the scripted host, and what the show draws (or does not) meanwhile.
#include "show/show_rest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "show/band_renderer.h"
#include "show/scene_transitions.h"
#include "show_test_support.h"
#include "tests/image/pipeline_fixture.h"

namespace tavrin {
namespace {

using testing::SetUpParams;

constexpr PowerEvent Display(uint32_t state) { return {PowerEvent::Kind::DisplayState, state}; }
constexpr PowerEvent Session(uint32_t code) { return {PowerEvent::Kind::SessionChange, code}; }
constexpr PowerEvent Saving(bool on) { return {PowerEvent::Kind::PowerSaving, on ? 1u : 0u}; }

TEST(RestState, FollowsTheDisplayTheSessionAndThePower) {
  struct Step {
    PowerEvent event;
    bool resting;
    bool saving;
  };
  const std::vector<Step> steps = {
      {Display(kDisplayDimmed), false, false},     // dimmed still shows
      {Session(kSessionLock), false, false},       // locked is still seen: the saver is in front
      {Display(kDisplayOff), true, false},
      {Session(kSessionUnlock), true, false},      // an unlock does not turn the display on
      {Display(kDisplayOn), false, false},
      {Session(kSessionLock), false, false},
      {Session(kConsoleDisconnect), true, false},
      {Session(kSessionUnlock), true, false},      // nor connect the session again
      {Session(kRemoteConnect), false, false},     // the session went to a remote screen
      {Session(kRemoteDisconnect), true, false},
      {Session(5), true, false},                   // a logon says nothing about being seen
      {Session(kConsoleConnect), false, false},
      {Saving(true), false, true},
      {Display(kDisplayOff), true, true},
      {Display(7), true, true},                    // an unknown state changes nothing
      {Display(kDisplayOn), false, true},
      {Saving(false), false, false},
  };
  RestState state;
  EXPECT_FALSE(state.Resting());
  EXPECT_FALSE(state.PowerSaving());
  for (size_t i = 0; i < steps.size(); ++i) {
    state.Apply(steps[i].event);
    EXPECT_EQ(state.Resting(), steps[i].resting) << "step " << i;
    EXPECT_EQ(state.PowerSaving(), steps[i].saving) << "step " << i;
  }
}

TEST(CycleFramePacing, IntervalsAndDueMoments) {
  EXPECT_DOUBLE_EQ(CycleFrameIntervalMs(60, false), 1000.0 / 60);
  EXPECT_DOUBLE_EQ(CycleFrameIntervalMs(60, true), 2000.0 / 60);
  EXPECT_DOUBLE_EQ(CycleFrameIntervalMs(12, false), 1000.0 / 12);
  EXPECT_DOUBLE_EQ(CycleFrameIntervalMs(0, false), 1000.0 / 60);  // no usable rate: the show's own
  EXPECT_DOUBLE_EQ(CycleFrameIntervalMs(-5, true), 2000.0 / 60);

  CycleFramePacer pacer(100);
  EXPECT_EQ(pacer.DueMs(), 100);
  pacer.FramePresented(101, 10);  // on time: the next one interval after this one's moment
  EXPECT_EQ(pacer.DueMs(), 110);
  pacer.FramePresented(135, 10);  // late: the next one at once, no burst to catch up
  EXPECT_EQ(pacer.DueMs(), 135);
  pacer.FramePresented(135, 20);
  EXPECT_EQ(pacer.DueMs(), 155);
}

// Records, at every frame on the window, the clock and the palette entry at one pixel whose offset
// is 0, so the entry shown is the frame's shift.
class ShiftWatchHost : public HeadlessHost {
 public:
  ShiftWatchHost() : HeadlessHost(8, 4) {}
  std::vector<double> times;
  std::vector<uint32_t> shifts;
  void CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) override {
    HeadlessHost::CopyToWindow(id, x, y, width, height);
    times.push_back(NowMs());
    shifts.push_back(Pixel(0, 0));
  }
};

// A picture with offsets 0..20 (235 shifts with 256 palette entries); pixel (0, 0) has offset 0.
void SetUpPicture(RenderParams& p) {
  SetUpParams(p, 8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) p.Grid.Iter(y, x) = (x + 8 * y) % 21;
}

// The shift of cycling frame f with n shifts: 0..n and back.
uint32_t ShiftOfFrame(int32_t f, int32_t n) {
  const int32_t t = f % (2 * n);
  return static_cast<uint32_t>(t <= n ? t : 2 * n - t);
}

TEST(CyclingPace, TheDisplaysRefreshDoesNotChangeTheFramesOnTheClock) {
  constexpr int32_t kFrames = 400;
  for (const double hz : {60.0, 144.0, 30.0, 75.0}) {
    RenderParams p;
    SetUpPicture(p);
    ShiftWatchHost host;
    host.SetFrameIntervalMs(1000.0 / hz);
    CycleColours(p, kFrames, host, ComputeContext{});
    ASSERT_EQ(host.shifts.size(), static_cast<size_t>(kFrames)) << hz;
    const int32_t numShifts = 255 - 20;
    for (int32_t f = 0; f < kFrames; ++f) {
      // Frame f at f / 60 s on the show's clock whatever the refresh, each with a shift of its own.
      EXPECT_NEAR(host.times[static_cast<size_t>(f)] - host.times[0], f * 1000.0 / 60.0, 1e-6) << hz << " " << f;
      EXPECT_EQ(host.shifts[static_cast<size_t>(f)], ShiftOfFrame(f, numShifts)) << hz << " " << f;
      if (f > 0) EXPECT_NE(host.shifts[static_cast<size_t>(f)], host.shifts[static_cast<size_t>(f) - 1]) << hz << " " << f;
    }
  }
}

TEST(CyclingPace, BatterySaverHalvesTheRateWhileItLasts) {
  RenderParams p;
  SetUpPicture(p);
  ShiftWatchHost host;
  host.ScriptPower({50, Saving(true)});
  host.ScriptPower({100, Saving(false)});
  CycleColours(p, 150, host, ComputeContext{});
  ASSERT_EQ(host.times.size(), 150u);
  for (size_t f = 1; f < host.times.size(); ++f) {
    // Heard at the 50th copy (frame 49's): the gap after it is the first of the slower ones.
    const double step = (f >= 50 && f < 100) ? 2000.0 / 60 : 1000.0 / 60;
    EXPECT_NEAR(host.times[f] - host.times[f - 1], step, 1e-6) << f;
    EXPECT_EQ(host.shifts[f], ShiftOfFrame(static_cast<int32_t>(f), 235)) << f;
  }
}

std::vector<std::string> CopiesAndRests(const HeadlessHost& host) {
  std::vector<std::string> out;
  for (const auto& line : host.log)
    if (line.rfind("CopyToWindow", 0) == 0 || line.rfind("Rest", 0) == 0 || line == "Resume") out.push_back(line);
  return out;
}

// Every way of going out of sight: nothing is drawn until it ends, then the next frame is the one
// that was next, at once, and the run goes on at its pace.
TEST(CyclingRest, NothingIsDrawnOutOfSightAndTheRunGoesOnWhereItWas) {
  struct Case {
    PowerEvent away, back;
    bool lockedBefore;  // the session locked since frame 20: only the display decides
  };
  const std::vector<Case> cases = {
      {Display(kDisplayOff), Display(kDisplayOn), false},
      {Session(kConsoleDisconnect), Session(kConsoleConnect), false},
      {Session(kRemoteDisconnect), Session(kRemoteConnect), false},
      {Display(kDisplayOff), Display(kDisplayOn), true},  // the display timeout runs on behind a lock
  };
  for (const auto& [away, back, lockedBefore] : cases) {
    RenderParams p;
    SetUpPicture(p);
    ShiftWatchHost host;
    if (lockedBefore) host.ScriptPower({20, Session(kSessionLock)});
    host.ScriptPower({100, away});
    host.ScriptPower({0, back, 5000.0});  // heard after 5 s of rest
    CycleColours(p, 300, host, ComputeContext{});
    const auto what = CopiesAndRests(host);
    ASSERT_EQ(what.size(), 302u);
    EXPECT_EQ(what[100], "Rest");
    EXPECT_EQ(what[101], "Resume");
    EXPECT_EQ(host.rests, 1);
    ASSERT_EQ(host.shifts.size(), 300u);
    for (int32_t f = 0; f < 300; ++f) EXPECT_EQ(host.shifts[static_cast<size_t>(f)], ShiftOfFrame(f, 235)) << f;
    // Frame 100 right after the rest; the frames after it at the show's pace again.
    EXPECT_NEAR(host.times[100] - host.times[99], 5000.0, 1e-6);
    for (size_t f = 101; f < 300; ++f) EXPECT_NEAR(host.times[f] - host.times[f - 1], 1000.0 / 60, 1e-6) << f;
  }
}

// A dimmed display is still seen, and so is a locked session: with a password on the saver the
// system locks the console a few seconds into the show while the show stays on the screen. The
// frames go on at their pace, each with its shift.
TEST(CyclingRest, ADimmedDisplayAndALockedSessionAreStillSeen) {
  for (const PowerEvent seen : {Display(kDisplayDimmed), Session(kSessionLock)}) {
    RenderParams p;
    SetUpPicture(p);
    ShiftWatchHost host;
    host.ScriptPower({10, seen});
    CycleColours(p, 40, host, ComputeContext{});
    EXPECT_EQ(host.rests, 0);
    ASSERT_EQ(host.shifts.size(), 40u);
    for (size_t f = 1; f < host.times.size(); ++f) {
      EXPECT_NEAR(host.times[f] - host.times[f - 1], 1000.0 / 60, 1e-6) << f;
      EXPECT_EQ(host.shifts[f], ShiftOfFrame(static_cast<int32_t>(f), 235)) << f;
    }
  }
}

// Input still reaches the show while it rests; a stop it asks for ends the run with no frame more.
TEST(CyclingRest, AKeyWhileOutOfSightStopsTheRun) {
  RenderParams p;
  SetUpPicture(p);
  ShiftWatchHost host;
  testing::StopOnKey events(p);
  host.SetEvents(&events);
  host.ScriptPower({30, Session(kRemoteDisconnect)});
  host.ScriptPower({0, Display(kDisplayOff), 1000.0});
  host.ScriptPower({0, Display(kDisplayOn), 1000.0});
  host.ScriptPower({0, Session(kRemoteConnect), 1000.0});
  // Frames 0..29 pump once (after frame 19); the rest's pumps are 1, 2 and 3.
  host.Script({2, HeadlessHost::EventKind::Key, 'X'});
  CycleColours(p, 300, host, ComputeContext{});
  EXPECT_EQ(host.shifts.size(), 30u);
  EXPECT_TRUE(p.StopRequested);
}

TEST(BandRest, TheNextBandWaitsWhileOutOfSight) {
  RenderParams p = testing::MakeTestParams(4, 64, 16);
  p.FormulaId = 0;
  p.MaxIter = 2;
  HeadlessHost host(4, 64);
  host.ScriptPower({2, Display(kDisplayOff)});
  host.ScriptPower({0, Display(kDisplayOn), 4000.0});
  RenderImage(p, host, ComputeContext{});
  const auto what = CopiesAndRests(host);
  ASSERT_EQ(what.size(), 6u);
  EXPECT_EQ(what[0], "CopyToWindow 0,0 4x16");
  EXPECT_EQ(what[1], "CopyToWindow 0,16 4x16");
  EXPECT_EQ(what[2], "Rest");
  EXPECT_EQ(what[3], "Resume");
  EXPECT_EQ(what[4], "CopyToWindow 0,32 4x16");
  EXPECT_EQ(what[5], "CopyToWindow 0,48 4x16");
  EXPECT_DOUBLE_EQ(host.NowMs(), 4000.0);
}

// Records the clock at the first move of every melt pass and, once, stalls the clock in the
// middle of a pass (the machine slept without a display-off notice, or the process was held up).
class MeltPassWatchHost : public HeadlessHost {
 public:
  MeltPassWatchHost(int32_t height, long stallAtMove, double stallMs)
      : HeadlessHost(200, height), stallAtMove_(stallAtMove), stallMs_(stallMs) {
    for (size_t i = 0; i < window.size(); ++i) window[i] = static_cast<uint32_t>(i * 2654435761u);
  }
  std::vector<double> passStarts;
  void CopyWithinWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX, int32_t toY) override {
    if (blockMoves % kMeltMovesPerPass == 0) passStarts.push_back(NowMs());
    if (blockMoves == stallAtMove_) AdvanceClock(stallMs_);
    HeadlessHost::CopyWithinWindow(x, y, width, height, toX, toY);
  }

 private:
  long stallAtMove_;
  double stallMs_;
};

// A stall or a rest in the middle of the melt: the same moves, the pass after it at once, and
// every pass after that a pass's time after the one before, as cycling goes on after a late frame
// (no burst of passes to catch up).
TEST(MeltPace, AfterAStallOrARestThePassesKeepTheirPace) {
  constexpr int32_t kHeight = 40;  // passes 0..60
  constexpr int32_t kPasses = 61;
  struct Case {
    const char* what;
    int32_t pass;   // the pass it happens in
    double stallMs;
    double restMs;
  };
  const std::vector<Case> cases = {
      {"stall", 20, 1000.0, 0},
      {"long stall", 3, 60000.0, 0},
      {"rest", 0, 0, 2500.0},
  };
  MeltPassWatchHost plain(kHeight, -1, 0);
  RandomSource plainRandom;
  MeltTransition(plain, plainRandom);
  ASSERT_EQ(plain.passStarts.size(), static_cast<size_t>(kPasses));
  EXPECT_NEAR(plain.NowMs(), kPasses * kMeltPassMs, 1e-6);
  for (size_t k = 1; k < plain.passStarts.size(); ++k)
    EXPECT_NEAR(plain.passStarts[k] - plain.passStarts[k - 1], kMeltPassMs, 1e-6) << k;

  for (const Case& c : cases) {
    const long firstMove = static_cast<long>(c.pass) * kMeltMovesPerPass;
    MeltPassWatchHost host(kHeight, c.stallMs > 0 ? firstMove + 50 : -1, c.stallMs);
    if (c.restMs > 0) {
      // Heard at the pass's moves (the melt copies nothing to the window: every event is due at
      // once), waited out at the pass's end.
      host.ScriptPower({0, Display(kDisplayOff)});
      host.ScriptPower({0, Display(kDisplayOn), c.restMs});
    }
    RandomSource random;
    MeltTransition(host, random);
    EXPECT_EQ(host.window, plain.window) << c.what;  // the same moves
    EXPECT_EQ(host.rests, c.restMs > 0 ? 1 : 0) << c.what;
    ASSERT_EQ(host.passStarts.size(), static_cast<size_t>(kPasses)) << c.what;
    const double late = c.stallMs + c.restMs;
    for (size_t k = 1; k < host.passStarts.size(); ++k) {
      const double gap = host.passStarts[k] - host.passStarts[k - 1];
      EXPECT_NEAR(gap, k == static_cast<size_t>(c.pass) + 1 ? late : kMeltPassMs, 1e-6) << c.what << " pass " << k;
    }
    EXPECT_NEAR(host.NowMs(), plain.NowMs() + late - kMeltPassMs, 1e-6) << c.what;
  }
}

}  // namespace
}  // namespace tavrin
