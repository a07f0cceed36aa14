/*
 * Checks colour cycling and the melt transition by running them against a headless host and
 * reading back its window, clock, messages and counters. Cycling rounds each grid value to an
 * offset once, then draws frame after frame from palette entry offset + shift, so a frame number
 * alone tells what a pixel must show. Derived hosts record frames or block moves, and a handler
 * object stops a run through the shared render parameters. The last cases compare faster lookups
 * and direct surface drawing with the plain path.
 */
#include "image/colour_cycling.h"
#include "show/scene_transitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "common/errors.h"
#include "tests/show/show_test_support.h"
#include "tests/support/stage_check.h"

namespace tavrin {
namespace {

using testing::SetUpParams;

// Records, at every frame copied onto the window, the clock and the palette entry shown at a few
// watched pixels (the index palette makes colour and entry the same number).
class FrameWatchHost : public HeadlessHost {
 public:
  FrameWatchHost(int32_t w, int32_t h) : HeadlessHost(w, h) {}
  std::vector<std::pair<int32_t, int32_t>> watched;
  // The outer vector follows the order of `watched`, so shown[i][f] is pixel i at frame f.
  std::vector<std::vector<uint32_t>> shown;  // per watched pixel, one entry per frame
  std::vector<double> frameTimes;
  double transferCostMs = 0;  // how long one frame's transfer takes on this "machine"

  int32_t TransferLines(SurfaceId id, const BitmapInfoHeader& header, const void* bits, int32_t lines) override {
    // The cost is added before the copy to the window, so each recorded frame time already
    // contains the transfer of that frame.
    AdvanceClock(transferCostMs);
    return HeadlessHost::TransferLines(id, header, bits, lines);
  }
  void CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) override {
    // The base copy comes first: read any earlier, the pixels would still be those of the previous
    // frame.
    HeadlessHost::CopyToWindow(id, x, y, width, height);
    frameTimes.push_back(NowMs());
    // `watched` is filled after construction, so the per-pixel lists are brought to its size here;
    // after the first frame this changes nothing.
    shown.resize(watched.size());
    for (size_t i = 0; i < watched.size(); ++i) shown[i].push_back(Pixel(watched[i].first, watched[i].second));
  }
};

// A window whose key or timer handler asks the running step to stop.
class StoppingEvents : public ShowEvents {
 public:
  explicit StoppingEvents(RenderParams& p) : p_(p) {}
  void OnKeyDown(int) override { p_.StopRequested = true; }
  void OnMouseDown(int) override { p_.StopRequested = true; }
  void OnTimer(int) override { p_.StopRequested = true; }

 private:
  // The same object the run is given, so a flag set by a handler is seen by the loop itself. The
  // parameters must outlive this handler.
  RenderParams& p_;
};

// The shift the frame loop should show at frame f: 0..n, then back down to 0, and so on.
int32_t ExpectedShift(int32_t f, int32_t n) {
  // One full swing takes 2n frames. With n = 55, frame 56 gives 110 - 56 = 54, frame 110 gives 0
  // and frame 111 gives 1. n must be above zero, or the remainder divides by zero.
  const int32_t t = f % (2 * n);
  return t <= n ? t : 2 * n - t;
}

TEST(CycleOffsets, RoundHalfToEvenInBottomUpRowOrder) {
  RenderParams p;
  SetUpParams(p, 3, 2);
  // Ties tell the rounding rules apart: to even, 0.5, 1.5 and 2.5 become 0, 2 and 2, where
  // rounding halves up would give 1, 2 and 3.
  const double top[] = {0.5, 1.5, 2.5};
  const double bottom[] = {3.5, 4.4, 4.6};
  for (int x = 0; x < 3; ++x) {
    p.Grid.Iter(0, x) = top[x];
    p.Grid.Iter(1, x) = bottom[x];
  }
  const CycleOffsets o = ComputeCycleOffsets(p.Grid, p, p.CycleFromMinimum);
  // Stored row 0 is the bottom screen line.
  EXPECT_EQ(o.Offsets, (std::vector<int32_t>{4, 4, 5, 0, 2, 2}));
  EXPECT_EQ(o.MaxOffset, 5);
  EXPECT_EQ(o.MinOffset, 0);
}

TEST(CycleOffsets, FromMinimumCountsFromTheSmallestValue) {
  RenderParams p;
  SetUpParams(p, 17, 3);
  p.CycleFromMinimum = true;
  // 51 values 100..150 spread over the screen.
  for (int i = 0; i < 51; ++i) p.Grid.Iter(i / 17, i % 17) = 100.0 + i;
  const CycleOffsets o = ComputeCycleOffsets(p.Grid, p, p.CycleFromMinimum);
  // The maximum is taken after the smallest value is subtracted: 150 - 100 = 50. The room left for
  // shifting depends on this number.
  EXPECT_EQ(o.MaxOffset, 50);
  EXPECT_EQ(*std::min_element(o.Offsets.begin(), o.Offsets.end()), 0);
  EXPECT_EQ(*std::max_element(o.Offsets.begin(), o.Offsets.end()), 50);
  // Screen pixel (x, line) sits at stored row H - 1 - line.
  EXPECT_EQ(o.Offsets[static_cast<size_t>(2 * 17 + 5)], 5);    // line 0, column 5: 105
  EXPECT_EQ(o.Offsets[static_cast<size_t>(0 * 17 + 16)], 50);  // line 2, column 16: 150
}

TEST(CycleOffsets, NanGivesOffsetZeroAndTakesNoPartInTheRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Both modes are needed to see that NaN stays out of the minimum. If it counted as 0 there, the
  // second mode would subtract nothing and give 10, 0, 20 again instead of 0, 0, 10.
  for (bool fromMinimum : {false, true}) {
    RenderParams p;
    SetUpParams(p, 3, 1);
    p.CycleFromMinimum = fromMinimum;
    p.Grid.Iter(0, 0) = 10;
    p.Grid.Iter(0, 1) = nan;
    p.Grid.Iter(0, 2) = 20;
    const CycleOffsets o = ComputeCycleOffsets(p.Grid, p, p.CycleFromMinimum);
    if (fromMinimum) {
      EXPECT_EQ(o.Offsets, (std::vector<int32_t>{0, 0, 10}));
      EXPECT_EQ(o.MaxOffset, 10);
    } else {
      EXPECT_EQ(o.Offsets, (std::vector<int32_t>{10, 0, 20}));
      EXPECT_EQ(o.MaxOffset, 20);
    }
  }
}

TEST(CycleOffsets, AValueThatDoesNotFitIsAnOverflow) {
  RenderParams p;
  SetUpParams(p, 2, 1);
  // Offsets are 32-bit signed and end at 2 147 483 647, so 3e9 has no offset and must raise an
  // error rather than wrap.
  p.Grid.Iter(0, 1) = 3e9;
  try {
    ComputeCycleOffsets(p.Grid, p, p.CycleFromMinimum);
    // Reached only when the call returns normally; without it a missing error would let the test
    // pass.
    ADD_FAILURE() << "no error";
  } catch (const TavrinError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Overflow);
  }
}

TEST(CycleColours, FrameZeroShowsEachPixelAtItsOwnOffset) {
  RenderParams p;
  SetUpParams(p, 8, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) p.Grid.Iter(y, x) = y * 8 + x + 0.25;
  Settings s;
  // Interval 0 asks for one frame, which has shift 0. Each of the 48 pixels has its own entry, so
  // a flipped or displaced line cannot go unnoticed.
  s.CycleInterval = 0;
  HeadlessHost host(8, 6);
  CycleColours(p, s.CycleInterval + 1, host, ComputeContext{});
  ASSERT_EQ(host.framesCopied, 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(host.Pixel(x, y), static_cast<uint32_t>(y * 8 + x)) << x << "," << y;
}

TEST(CycleColours, DrawsCycleIntervalPlusOneFramesAndPumpsEveryTwentieth) {
  struct Case {
    int16_t interval;
    long frames;
  };
  // Zero and negative intervals still draw one frame. The values 19, 39 and 40 sit at the edges of
  // the pump count: 20 frames pump once, 40 twice, and the 41st frame adds no pump.
  for (const Case c : {Case{1000, 1001}, {0, 1}, {-1, 1}, {-32768, 1}, {19, 20}, {39, 40}, {40, 41}}) {
    RenderParams p;
    SetUpParams(p, 32, 24);
    Settings s;
    s.CycleInterval = c.interval;
    HeadlessHost host(32, 24);
    // The sum is computed as int, so the 16-bit interval cannot wrap when 1 is added.
    CycleColours(p, s.CycleInterval + 1, host, ComputeContext{});
    EXPECT_EQ(host.framesCopied, c.frames) << c.interval;
    EXPECT_EQ(host.pumps, c.frames / kCycleFramesPerPump) << c.interval;
    // A run that reaches its last frame sets the flag itself; no handler is involved here.
    EXPECT_TRUE(p.StopRequested);
    EXPECT_EQ(host.LiveSurfaces(), 0u);
  }
}

TEST(CycleColours, ShiftWalksUpToNumShiftsAndBack) {
  RenderParams p;
  SetUpParams(p, 32, 24);  // 256 entries
  p.Grid.Iter(3, 7) = 200.4;  // MaxOffset 200, NumShifts 55; every other pixel has offset 0
  Settings s;
  // 231 frames cover two full swings of 110 frames and the start of a third, so both turning
  // points are met more than once.
  s.CycleInterval = 230;
  FrameWatchHost host(32, 24);
  // Watched pixels are (column, line) while the grid takes (line, column): {7, 3} is the value
  // written at Iter(3, 7).
  host.watched = {{0, 0}, {7, 3}};
  CycleColours(p, s.CycleInterval + 1, host, ComputeContext{});
  ASSERT_EQ(host.shown[0].size(), 231u);
  for (int32_t f = 0; f < 231; ++f) {
    EXPECT_EQ(host.shown[0][static_cast<size_t>(f)], static_cast<uint32_t>(ExpectedShift(f, 55))) << f;
    // At the peak this pixel shows 200 + 55 = 255, the last palette entry; one more shift would
    // read past the table.
    EXPECT_EQ(host.shown[1][static_cast<size_t>(f)], static_cast<uint32_t>(200 + ExpectedShift(f, 55))) << f;
  }
  // Each end value is shown for exactly one frame.
  const std::pair<size_t, uint32_t> ends[] = {{54, 54}, {55, 55}, {56, 54}, {109, 1}, {110, 0}, {111, 1}};
  for (const auto& [frame, value] : ends) EXPECT_EQ(host.shown[0][frame], value) << "frame " << frame;
}

TEST(CycleColours, FromMinimumLeavesTwoHundredFiveShifts) {
  RenderParams p;
  SetUpParams(p, 17, 3);
  p.CycleFromMinimum = true;
  for (int i = 0; i < 51; ++i) p.Grid.Iter(i / 17, i % 17) = 100.0 + i;
  Settings s;
  // Offsets end at 50, so 255 - 50 = 205 shifts fit; without the subtraction the maximum of 150
  // would leave 105. Frames 0 to 206 reach the peak and take one step back.
  s.CycleInterval = 206;
  FrameWatchHost host(17, 3);
  host.watched = {{0, 0}, {16, 2}};  // values 100 and 150: offsets 0 and 50
  CycleColours(p, s.CycleInterval + 1, host, ComputeContext{});
  ASSERT_EQ(host.shown[0].size(), 207u);
  EXPECT_EQ(host.shown[0][0], 0u);
  EXPECT_EQ(host.shown[1][0], 50u);
  EXPECT_EQ(host.shown[0][205], 205u);
  EXPECT_EQ(host.shown[1][205], 255u);
  EXPECT_EQ(host.shown[0][206], 204u);
}

TEST(CycleColours, NoRoomToShiftShowsTheMessageAndDrawsNothing) {
  struct Case {
    double top;
    int32_t paletteCount;
    bool message;
  };
  // The shifts available are entries - 1 - largest offset, and at least one is needed. 254.6
  // rounds to 255 and leaves 0, while 254.4 rounds to 254 and leaves 1. With all offsets 0,
  // palettes of 0 and 1 entries are refused and 2 entries are enough.
  for (const Case c : {Case{254.6, 256, true}, {255.0, 256, true}, {254.4, 256, false}, {0.0, 1, true}, {0.0, 0, true},
                       {0.0, 2, false}}) {
    RenderParams p;
    SetUpParams(p, 32, 24, c.paletteCount);
    p.Grid.Iter(10, 10) = c.top;
    Settings s;
    s.CycleInterval = 3;
    HeadlessHost host(32, 24);
    CycleColours(p, s.CycleInterval + 1, host, ComputeContext{});
    if (c.message) {
      ASSERT_EQ(host.messages.size(), 1u) << c.top;
      EXPECT_EQ(host.messages[0], "No frames to draw - too high iterations values. Create a larger palette.");
      EXPECT_NE(std::find(host.log.begin(), host.log.end(), std::string("ShowMessage - ") + kNoFramesMessage),
                host.log.end())
          << "no icon";
      EXPECT_EQ(host.framesCopied, 0);
      // A refused run leaves the flag alone, unlike a run that draws its frames to the end.
      EXPECT_FALSE(p.StopRequested);
    } else {
      EXPECT_TRUE(host.messages.empty()) << c.top;
      EXPECT_EQ(host.framesCopied, 4);
      EXPECT_TRUE(p.StopRequested);
    }
    EXPECT_EQ(host.LiveSurfaces(), 0u);
  }
}

TEST(CycleColours, TiesRoundToEven) {
  struct Case {
    double iter;
    uint32_t entry;
  };
  // A single frame at shift 0 shows the offset itself, so the rounding can be read from the
  // window. 4.9 gives entry 5: cycling rounds to the nearest entry and does not cut the fraction
  // off.
  for (const Case c : {Case{2.5, 2}, {3.5, 4}, {0.5, 0}, {1.5, 2}, {4.9, 5}, {200.4, 200}}) {
    RenderParams p;
    SetUpParams(p, 4, 2);
    p.Grid.Iter(1, 2) = c.iter;
    Settings s;
    s.CycleInterval = 0;
    HeadlessHost host(4, 2);
    CycleColours(p, s.CycleInterval + 1, host, ComputeContext{});
    EXPECT_EQ(host.Pixel(2, 1), c.entry) << c.iter;
  }
}

TEST(CycleColours, ANanPixelCyclesFromEntryZero) {
  RenderParams p;
  SetUpParams(p, 4, 2);
  p.Grid.Iter(0, 1) = std::numeric_limits<double>::quiet_NaN();
  p.Grid.Iter(0, 2) = 9;
  Settings s;
  s.CycleInterval = 2;
  FrameWatchHost host(4, 2);
  host.watched = {{1, 0}, {2, 0}};
  CycleColours(p, s.CycleInterval + 1, host, ComputeContext{});
  // The NaN pixel has offset 0 and still moves with the shift; it is not held at one colour.
  EXPECT_EQ(host.shown[0], (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(host.shown[1], (std::vector<uint32_t>{9, 10, 11}));
}

TEST(CycleColours, StopsAtThePumpWhereAHandlerAsksForIt) {
  // A key is answered right after the frame it arrives in; a timer tick waits for the 20th frame.
  struct Case {
    HeadlessHost::EventKind kind;
    long frames;
  };
  for (const Case c : {Case{HeadlessHost::EventKind::Key, 1}, {HeadlessHost::EventKind::Mouse, 1},
                       {HeadlessHost::EventKind::Timer, 20}}) {
    RenderParams p;
    SetUpParams(p, 32, 24);
    Settings s;
    s.CycleInterval = 1000;
    HeadlessHost host(32, 24);
    StoppingEvents events(p);
    host.SetEvents(&events);
    host.Script({0, c.kind, 1});
    CycleColours(p, s.CycleInterval + 1, host, ComputeContext{});
    // The run was asked for 1001 frames, so only the count proves that the handler ended it. The
    // flag checked next would also be set after a complete run.
    EXPECT_EQ(host.framesCopied, c.frames);
    EXPECT_TRUE(p.StopRequested);
    EXPECT_EQ(host.LiveSurfaces(), 0u);
  }
}

TEST(CycleColours, FramesFollowTheCyclingRate) {
  // Transfer cost 0: frames 1/60 s apart. A machine slower than the display: frames follow one
  // another at once, without bursts to catch up.
  struct Case {
    double transferCost;
    double step;
  };
  // At 40 ms a transfer overruns the 16.7 ms frame period, so the spacing must equal the transfer
  // cost. A loop that tried to catch up would show shorter gaps.
  for (const Case c : {Case{0.0, 1000.0 / 60.0}, {40.0, 40.0}}) {
    RenderParams p;
    SetUpParams(p, 8, 4);
    Settings s;
    s.CycleInterval = 119;
    FrameWatchHost host(8, 4);
    host.transferCostMs = c.transferCost;
    CycleColours(p, s.CycleInterval + 1, host, ComputeContext{});
    ASSERT_EQ(host.frameTimes.size(), 120u);
    for (size_t f = 1; f < host.frameTimes.size(); ++f)
      EXPECT_NEAR(host.frameTimes[f] - host.frameTimes[f - 1], c.step, 1e-6) << f;
  }
}

TEST(CycleColours, WithoutAFrameBufferTheRunStillTakesItsFullLength) {
  RenderParams p;
  SetUpParams(p, 8, 4);
  // A drawn run would leave this pixel at 7 + 30 = 37, so the 0 expected in the window below can
  // only mean that nothing was drawn.
  p.Grid.Iter(0, 0) = 7;
  Settings s;
  s.CycleInterval = 30;
  HeadlessHost host(8, 4);
  host.FailSurfaces(true);
  CycleColours(p, s.CycleInterval + 1, host, ComputeContext{});
  // One message for the whole run, not one per frame.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].rfind("Unable to create DIB..", 0), 0u);
  EXPECT_TRUE(p.RenderAborted);
  // The copy calls go on for all 31 frames although there is no image to copy, which keeps the
  // length of the run unchanged.
  EXPECT_EQ(host.framesCopied, 31);
  EXPECT_EQ(host.Pixel(0, 0), 0u);  // nothing reached the window
  EXPECT_TRUE(p.StopRequested);
}

TEST(CycleColours, AnOffsetBelowTheTableIsAnErrorThatReleasesTheBuffer) {
  RenderParams p;
  SetUpParams(p, 4, 2);
  // At shift 0 this would read entry -3. The error must come before the first copy and still
  // release the surface already created.
  p.Grid.Iter(1, 1) = -3;  // the colouring never leaves this; a hand-made grid can
  Settings s;
  s.CycleInterval = 5;
  HeadlessHost host(4, 2);
  EXPECT_THROW(CycleColours(p, s.CycleInterval + 1, host, ComputeContext{}), TavrinError);
  EXPECT_EQ(host.framesCopied, 0);
  EXPECT_EQ(host.LiveSurfaces(), 0u);
}

TEST(CycleFrameTopDown, IsWhatTheShowDrawsAsThatFrame) {
  for (bool fromMinimum : {false, true}) {
    for (int16_t k : {0, 1, 7, 19, 20, 40, 41, 300}) {
      RenderParams p;
      SetUpParams(p, 9, 5, 64);
      p.CycleFromMinimum = fromMinimum;
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) p.Grid.Iter(y, x) = 3.0 + (x * 7 + y * 3) % 40 + 0.3 * y;
      std::vector<uint32_t> frame;
      ASSERT_TRUE(CycleFrameTopDown(p.Grid, p, p, k, frame));
      Settings s;
      // Interval k draws frames 0 to k, so the window is left holding frame k, the one computed
      // directly above.
      s.CycleInterval = k;
      HeadlessHost host(9, 5);
      CycleColours(p, s.CycleInterval + 1, host, ComputeContext{});
      EXPECT_EQ(frame, host.window) << "frame " << k << (fromMinimum ? " from minimum" : "");
    }
  }
  RenderParams full;
  SetUpParams(full, 4, 2, 256);
  full.Grid.Iter(0, 0) = 254.6;
  std::vector<uint32_t> frame;
  // 254.6 rounds to 255 and leaves no shift. The direct call reports this by returning false,
  // where the show puts up its message.
  EXPECT_FALSE(CycleFrameTopDown(full.Grid, full, full, 0, frame));
}

// --- the melt ---

// Records the block moves without moving pixels, so tall screens stay quick.
class MoveRecorder : public HeadlessHost {
 public:
  MoveRecorder(int32_t w, int32_t h) : HeadlessHost(w, h) {}
  struct Move {
    int32_t x, y, w, h, toX, toY;
    // Pump count at the moment of the move. If move i finds exactly i pumps, moves and pumps
    // strictly alternate.
    long pumpsBefore;
  };
  std::vector<Move> moves;
  void CopyWithinWindow(int32_t x, int32_t y, int32_t w, int32_t h, int32_t toX, int32_t toY) override {
    moves.push_back({x, y, w, h, toX, toY, pumps});
  }
};

TEST(MeltTransition, PassesAndMovesFollowTheHeight) {
  struct Case {
    int32_t height;
    int32_t passes;
  };
  // The passes are height * 3 / 2 + 1 in whole numbers: 768 gives 1152 + 1, height 1 gives 1 + 1,
  // and an empty screen still gets one pass.
  for (const Case c : {Case{768, 1153}, {24, 37}, {1, 2}, {0, 1}, {1080, 1621}}) {
    MoveRecorder host(1024, c.height);
    RandomSource random;
    MeltTransition(host, random);
    // Each pass makes 101 moves.
    ASSERT_EQ(host.moves.size(), static_cast<size_t>(c.passes) * 101) << c.height;
    EXPECT_EQ(host.pumps, static_cast<long>(host.moves.size())) << "one pump after every move";
    // The pace: one pass every kMeltPassMs on the clock.
    EXPECT_NEAR(host.NowMs(), c.passes * kMeltPassMs, 1e-6) << c.height;
  }
}

TEST(MeltTransition, MovesAreOnePixelShiftsOfBlocksGrowingDownwards) {
  MoveRecorder host(1024, 768);
  RandomSource random;
  MeltTransition(host, random);
  ASSERT_EQ(host.moves.size(), 116453u);
  long still = 0;
  for (size_t i = 0; i < host.moves.size(); ++i) {
    const auto& m = host.moves[i];
    // Moves are recorded in order, so dividing by 101 gives the pass: moves 0 to 100 belong to
    // pass 0, whose blocks have height 0.
    const int32_t pass = static_cast<int32_t>(i / 101);
    ASSERT_EQ(m.pumpsBefore, static_cast<long>(i));
    ASSERT_EQ(m.w, 100);
    ASSERT_EQ(m.h, std::min(pass, 128)) << i;
    ASSERT_GE(m.x, 0);
    // The start leaves 128 columns although a block is 100 wide. The rightmost block covers
    // columns 896 to 995, and 996 after a shift, so it stays on the screen.
    ASSERT_LE(m.x, 1024 - 128);
    // Up to pass 128 blocks start at or above the top edge: pass 28 allows -100 to 0. Later the
    // range opens downwards, and pass 768 allows 0 to 640, where a block of 128 lines just reaches
    // the bottom.
    ASSERT_GE(m.y, std::min(0, pass - 128)) << i;
    ASSERT_LE(m.y, std::max(0, pass - 128)) << i;
    ASSERT_LE(std::abs(m.toX - m.x), 1);
    ASSERT_LE(std::abs(m.toY - m.y), 1);
    if (m.toX == m.x) ++still;
  }
  // DX is 0 for about half of the moves.
  EXPECT_NEAR(static_cast<double>(still) / host.moves.size(), 0.5, 0.02);
  // A 1080-line screen melts in about three seconds.
  MoveRecorder tall(64, 1080);
  const double start = tall.NowMs();
  MeltTransition(tall, random);
  // 1080 lines take 1621 passes, so three seconds means about 1.85 ms a pass.
  EXPECT_NEAR(tall.NowMs() - start, 3000.0, 1.0);
}

TEST(MeltTransition, TheRightmostTwentySevenColumnsNeverChange) {
  const int32_t w = 160, h = 30;
  HeadlessHost host(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) host.window[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(y * 1000 + x);
  const std::vector<uint32_t> before = host.window;
  RandomSource random;
  MeltTransition(host, random);
  long changedLeft = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const bool changed = host.Pixel(x, y) != before[static_cast<size_t>(y) * w + x];
      // A block starts at column 160 - 128 = 32 at most, and shifted right by one its 100 columns
      // end at 132. Columns 133 to 159 are never written.
      if (x >= w - 27) {
        EXPECT_FALSE(changed) << x << "," << y;
      } else if (changed) {
        ++changedLeft;
      }
    }
  }
  // Guards against a melt that moves nothing, which would pass the check on the right edge.
  EXPECT_GT(changedLeft, 100);
  EXPECT_EQ(host.blockMoves, 46L * 101);
}

TEST(MeltTransition, SeedsFromTheTimeOfDay) {
  auto movesAt = [](float seconds, uint64_t priorSeed) {
    MoveRecorder host(400, 40);
    host.SetSecondsSinceMidnight(seconds);
    RandomSource random;
    // Gives the source a different state before each melt, so equal moves prove that the melt
    // seeds it anew from the clock time.
    random.Seed(priorSeed);
    MeltTransition(host, random);
    std::vector<int32_t> flat;
    for (const auto& m : host.moves) flat.insert(flat.end(), {m.x, m.y, m.toX, m.toY});
    return flat;
  };
  EXPECT_EQ(movesAt(3600.0f, 1), movesAt(3600.0f, 2)) << "the earlier state of the source does not matter";
  EXPECT_NE(movesAt(3600.0f, 1), movesAt(3601.0f, 1));
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// The frame loop's lookup, on 16-bit and on 32-bit offsets (tables of 65 536 entries and more),
// gives DrawCycleFrame's pixels for any shift and any part of the screen, tails included, with
// the reference entry and the entry of every instruction set this machine runs.
TEST(CycleLookup, SameFramesAsThePlainLookup) {
  for (const size_t tableSize : {size_t{256}, size_t{65536}, size_t{70000}}) {
    CycleOffsets o;
    // The remainder keeps every offset at least 41 below the table size, so all shifts tried below
    // stay inside the table, 17 included.
    for (int i = 0; i < 1237; ++i) o.Offsets.push_back(static_cast<int32_t>((i * 7919u) % (tableSize - 40)));
    o.MaxOffset = *std::max_element(o.Offsets.begin(), o.Offsets.end());
    std::vector<uint32_t> table(tableSize);
    // The odd multiplier keeps the low 24 bits different for every entry of these tables, so a
    // lookup one entry off always gives a wrong colour.
    for (size_t e = 0; e < tableSize; ++e) table[e] = static_cast<uint32_t>(e * 2654435761u) & 0xFFFFFFu;
    const CycleLookup lookup(o, tableSize);
    ASSERT_EQ(lookup.Pixels(), o.Offsets.size());
    // The largest shift that fits: added to MaxOffset it lands exactly on the last entry, which
    // checks the upper end of the table.
    const auto maxShift = static_cast<int32_t>(tableSize) - 1 - o.MaxOffset;
    for (const int32_t shift : {0, 1, 17, maxShift}) {
      std::vector<uint32_t> expected(o.Offsets.size());
      DrawCycleFrame(o.Offsets, table, shift, expected);
      for (const ComputeContext& ctx : test::ContextsToCheck(CycleLookupStage(), 1)) {
        // The filler has bits above the low 24, so no table colour can equal it and an unwritten
        // pixel is always recognised.
        std::vector<uint32_t> got(o.Offsets.size(), 0xDEADBEEFu);
        // The end of a range is exclusive, and the three calls meet without a gap. They start off
        // a round position, include a piece of only 3 pixels and finish at the odd end of the row.
        lookup.Draw(ctx, table.data(), shift, got.data(), 3, 500);
        lookup.Draw(ctx, table.data(), shift, got.data(), 500, 503);
        lookup.Draw(ctx, table.data(), shift, got.data(), 503, got.size());
        // Pixel 0 lies before the first range and must keep the filler.
        EXPECT_EQ(got[0], 0xDEADBEEFu) << IsaName(ctx.Isa);
        EXPECT_TRUE(std::equal(got.begin() + 3, got.end(), expected.begin() + 3))
            << tableSize << " " << shift << " (" << IsaName(ctx.Isa) << ")";
      }
    }
  }
}

// Frames drawn straight into the host's surface (bottom-up as a DIB, or into top-down memory the
// host hands out for a whole frame) reach the window exactly as frames transferred from the
// program's own memory, frame by frame, at the same moments.
TEST(CycleColours, FramesStraightIntoTheSurfaceAreTheTransferredFrames) {
  enum class Way { Transferred, Direct, DirectTopDown };
  const auto run = [](Way way) {
    RenderParams p;
    SetUpParams(p, 23, 7, 300);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 23; ++x) p.Grid.Iter(y, x) = (x * 13 + y * 31) % 200 + 0.5 * (x % 2);
    // Every pixel is watched, so the comparison covers whole frames and not just the last window.
    FrameWatchHost host(23, 7);
    host.SetDirectSurfaces(way != Way::Transferred);
    host.SetTopDownSurfaces(way == Way::DirectTopDown);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 23; ++x) host.watched.emplace_back(x, y);
    // Offsets reach at most 200, as 199.5 rounds to even, which leaves at least 99 shifts of the
    // 300 entries. The 250 frames therefore include falling shifts as well as rising ones.
    CycleColours(p, 250, host, ComputeContext{});
    // The call counters prove that each run took its intended path; without them all three could
    // fall back to transfers and still agree.
    EXPECT_EQ(host.surfacePixelCalls > 0, way == Way::Direct);
    EXPECT_EQ(host.overwriteCalls > 0, way == Way::DirectTopDown);
    return std::pair{host.shown, host.frameTimes};
  };
  const auto transferred = run(Way::Transferred);
  // Checks the reference run for its full size first, as two empty recordings would also compare
  // equal.
  ASSERT_EQ(transferred.first.size(), 23u * 7u);
  ASSERT_EQ(transferred.first[0].size(), 250u);
  for (const Way way : {Way::Direct, Way::DirectTopDown}) {
    const auto direct = run(way);
    EXPECT_EQ(direct.first, transferred.first) << static_cast<int>(way);
    EXPECT_EQ(direct.second, transferred.second) << static_cast<int>(way);
  }
}

}  // namespace
}  // namespace tavrin
