// Audio-CD music: the watch that keeps the disc playing and loops the repeat track, the arrow-key
// track changes, open and close, replayed against a scripted drive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/music.h"
#include "tests/music/fake_mci.h"

namespace tavrin {
namespace {

using fake::FakeMci;
using Commands = std::vector<std::string>;

const Commands kWatchQueries = {"status cdaudio current track", "status cdaudio number of tracks",
                                "status cdaudio mode"};

Commands Concat(Commands a, const Commands& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A tick that finds the disc off the repeated track 3 and starts it again.
const Commands kWatchQueriesThenTrack3 =
    Concat(kWatchQueries, {"status cdaudio position track 3", "play cdaudio from 03:00:00:00"});

// The show's side: MusicCdOpen, then the CD watch timer (every 200 ms) while the watch stays active.
struct CdShow : ::testing::Test {
  FakeMci dev;
  Settings settings;
  Music music{dev, settings};
  bool timer2 = false;

  void Start() {
    settings.BgmKind = 1;
    music.MusicCdOpen();
    timer2 = true;
  }
  // One 200 ms timer period: the disc plays on, then the tick (if the timer is still on).
  void Tick() {
    dev.Advance(200);
    if (timer2) {
      music.MusicCdWatch();
      timer2 = music.CdWatchActive();
    }
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }
  // The show starts, and what its first tick sends.
  Commands FirstTick() {
    Start();
    dev.ClearLog();
    Tick();
    return dev.Commands();
  }
};

TEST_F(CdShow, OpenSetsTheTimeFormatAndPlaysNothing) {
  dev.InsertDisc(10);
  Start();
  EXPECT_EQ(dev.Commands(), (Commands{"open cdaudio", "set cdaudio time format tmsf"}));
  EXPECT_EQ(dev.sent[0].capacity, 0u);
  EXPECT_EQ(dev.sent[1].capacity, 0u);
  EXPECT_TRUE(dev.cdTmsf);
  EXPECT_FALSE(dev.cdPlaying);
  EXPECT_FALSE(music.CdWatchActive());  // nothing has watched yet
}

TEST_F(CdShow, MusicBeginsAtTheFirstTickFromTheCurrentPosition) {
  dev.InsertDisc(10, 1000);
  dev.cdTrack = 2;  // where the disc happens to be
  EXPECT_EQ(FirstTick(), Concat(kWatchQueries, {"play cdaudio"}));
  EXPECT_EQ(dev.sent[2].capacity, 255u);  // the CD mode buffer
  EXPECT_TRUE(dev.cdPlaying);
  EXPECT_EQ(dev.cdTrack, 2);
  EXPECT_TRUE(timer2);

  // While playing only the three queries go out; the disc runs on track after track.
  dev.ClearLog();
  Ticks(10);
  EXPECT_EQ(dev.sent.size(), 30u);
  EXPECT_EQ(dev.cdTrack, 4);
  EXPECT_TRUE(timer2);
}

TEST_F(CdShow, WithoutRepeatAStoppedDiscIsRestartedWherever) {
  dev.InsertDisc(2, 400);
  Start();
  Tick();
  EXPECT_TRUE(dev.cdPlaying);
  dev.Advance(800);  // both tracks to the end: the disc stops
  EXPECT_FALSE(dev.cdPlaying);
  dev.ClearLog();
  Tick();
  EXPECT_EQ(dev.Commands(), Concat(kWatchQueries, {"play cdaudio"}));
}

TEST_F(CdShow, RepeatTrackLoopsWithinOneTick) {
  settings.BgmRepeat = 3;
  dev.InsertDisc(10, 1100);
  EXPECT_EQ(FirstTick(), kWatchQueriesThenTrack3);
  EXPECT_EQ(dev.cdTrack, 3);
  EXPECT_TRUE(dev.cdPlaying);

  // Track 3 lasts 1100 ms: the sixth period after a jump ends 100 ms into track 4, and that
  // tick jumps back. So each pass lets 100 ms of track 4 through, never more than one period.
  dev.ClearLog();
  Ticks(25);
  int jumps = 0;
  for (const std::string& c : dev.Commands()) jumps += c == "play cdaudio from 03:00:00:00";
  EXPECT_EQ(jumps, 4);
  EXPECT_EQ(dev.heardMs[4], 4 * 100);
  EXPECT_EQ(dev.heardMs[3], 4 * 1100 + 200);
  EXPECT_EQ(dev.heardMs.count(5), 0u);
  EXPECT_EQ(dev.cdTrack, 3);
  EXPECT_TRUE(timer2);
}

TEST_F(CdShow, RepeatTrackIsLeftAloneWhilePlaying) {
  settings.BgmRepeat = 3;
  dev.InsertDisc(10);
  dev.PlayingAt(3, 5000);
  EXPECT_EQ(FirstTick(), kWatchQueries);
  EXPECT_EQ(dev.cdPosMs, 5200);
}

TEST_F(CdShow, RepeatTrackIsRestartedWhenTheDiscStoppedOnIt) {
  settings.BgmRepeat = 3;
  dev.InsertDisc(10);
  dev.cdTrack = 3;
  dev.cdPosMs = 7000;
  EXPECT_EQ(FirstTick(), kWatchQueriesThenTrack3);
  EXPECT_EQ(dev.cdPosMs, 0);
  EXPECT_TRUE(dev.cdPlaying);
}

TEST_F(CdShow, FirstTickJumpsToTheRepeatTrackFromAnotherOne) {
  settings.BgmRepeat = 3;
  dev.InsertDisc(10);
  dev.PlayingAt(7, 5000);
  Start();
  Tick();
  EXPECT_EQ(dev.cdTrack, 3);
  EXPECT_EQ(dev.cdPosMs, 0);
}

TEST_F(CdShow, RightArrowMovesOnOnlyUntilTheNextTick) {
  settings.BgmRepeat = 3;
  dev.InsertDisc(10);
  Start();
  Tick();
  dev.ClearLog();
  music.MusicCdNextTrack();
  EXPECT_EQ(dev.Commands(), (Commands{"status cdaudio current track", "status cdaudio position track 4",
                                      "play cdaudio from 04:00:00:00"}));
  EXPECT_EQ(dev.cdTrack, 4);
  Tick();
  EXPECT_EQ(dev.cdTrack, 3);
  EXPECT_EQ(dev.cdPosMs, 0);
}

TEST_F(CdShow, ArrowsChangeTrackWithoutRepeat) {
  dev.InsertDisc(10);
  Start();
  Tick();
  dev.cdTrack = 5;
  music.MusicCdPrevTrack();
  EXPECT_EQ(dev.cdTrack, 4);
  music.MusicCdNextTrack();
  music.MusicCdNextTrack();
  EXPECT_EQ(dev.cdTrack, 6);
  EXPECT_EQ(dev.cdPosMs, 0);
  Tick();
  EXPECT_EQ(dev.cdTrack, 6);  // no repeat: the watch leaves it there
}

// At the ends of the disc the position query fails, the play command built from its "Error:"
// text is rejected, and the music goes on unchanged.
TEST_F(CdShow, ArrowsAtTheEndsOfTheDiscLeaveTheMusicAlone) {
  struct Case {
    int track;
    bool next;
    const char* positionQuery;
  };
  const Case cases[] = {{1, false, "status cdaudio position track 0"}, {10, true, "status cdaudio position track 11"}};
  for (const Case& c : cases) {
    dev.InsertDisc(10);
    dev.cdOpen = true;
    dev.PlayingAt(c.track, 3000);
    dev.ClearLog();
    if (c.next) {
      music.MusicCdNextTrack();
    } else {
      music.MusicCdPrevTrack();
    }
    ASSERT_EQ(dev.sent.size(), 3u) << c.track;
    EXPECT_EQ(dev.sent[1].command, c.positionQuery);
    EXPECT_EQ(dev.sent[1].result, fake::kErrOutOfRange);
    EXPECT_EQ(dev.sent[2].command, "play cdaudio from Error:282");
    EXPECT_NE(dev.sent[2].result, 0u);
    EXPECT_EQ(dev.cdTrack, c.track);
    EXPECT_EQ(dev.cdPosMs, 3000);
    EXPECT_TRUE(dev.cdPlaying);
  }
}

// The current track is read leniently and rounded to 16 bits; the step to the neighbour is
// 16-bit arithmetic too. A statement that fails is skipped and the rest still runs.
TEST_F(CdShow, ArrowReadsTheCurrentTrackLeniently) {
  struct Case {
    const char* current;
    bool next;
    const char* positionQuery;  // nullptr: that statement failed and nothing was asked
    const char* play;
  };
  const Case cases[] = {
      {"4", true, "status cdaudio position track 5", "play cdaudio from 05:00:00:00"},
      {"4", false, "status cdaudio position track 3", "play cdaudio from 03:00:00:00"},
      {" 4 tracks", true, "status cdaudio position track 5", "play cdaudio from 05:00:00:00"},
      {"4.5", true, "status cdaudio position track 5", "play cdaudio from 05:00:00:00"},  // 4.5 -> 4
      {"5.5", false, "status cdaudio position track 5", "play cdaudio from 05:00:00:00"},  // 5.5 -> 6
      {"no number", true, "status cdaudio position track 1", "play cdaudio from 01:00:00:00"},
      {"40000", true, "status cdaudio position track 1", "play cdaudio from 01:00:00:00"},  // overflow: t stays 0
      {"32767", true, nullptr, "play cdaudio"},  // t + 1 overflows: p stays empty
      {"-32768", false, nullptr, "play cdaudio"},
  };
  for (const Case& c : cases) {
    dev.InsertDisc(10);
    dev.cdOpen = true;
    dev.Script("status cdaudio current track", 0, c.current);
    dev.ClearLog();
    if (c.next) {
      music.MusicCdNextTrack();
    } else {
      music.MusicCdPrevTrack();
    }
    Commands expected = {"status cdaudio current track"};
    if (c.positionQuery) expected.push_back(c.positionQuery);
    expected.push_back(c.play);
    EXPECT_EQ(dev.Commands(), expected) << c.current;
  }
}

TEST_F(CdShow, NoDiscStopsTheWatchAtItsFirstTick) {
  Start();  // drive present, no disc
  dev.ClearLog();
  Tick();
  EXPECT_EQ(dev.Commands(), (Commands{"status cdaudio current track"}));
  EXPECT_FALSE(music.CdWatchActive());
  EXPECT_FALSE(timer2);
  dev.ClearLog();
  Ticks(5);
  EXPECT_TRUE(dev.sent.empty());

  // A disc put in later is not played: the watch is over for this show.
  dev.InsertDisc(10);
  Ticks(5);
  EXPECT_FALSE(dev.cdPlaying);
}

TEST_F(CdShow, NoDriveStopsTheWatchAndArrowsStayQuiet) {
  dev.cdDrivePresent = false;
  Start();
  EXPECT_FALSE(dev.cdOpen);
  Tick();
  EXPECT_FALSE(timer2);
  dev.ClearLog();
  EXPECT_NO_THROW(music.MusicCdPrevTrack());
  EXPECT_NO_THROW(music.MusicCdNextTrack());
  // "Error:263" reads as 0, so the arrows ask for tracks -1 and 1 and play from an error text.
  EXPECT_EQ(dev.Commands(),
            (Commands{"status cdaudio current track", "status cdaudio position track -1", "play cdaudio from Error:263",
                      "status cdaudio current track", "status cdaudio position track 1", "play cdaudio from Error:263"}));
  for (const fake::SentCommand& s : dev.sent) EXPECT_NE(s.result, 0u) << s.command;
  EXPECT_FALSE(dev.cdPlaying);
}

TEST_F(CdShow, ErrorInTheTrackCountStopsTheWatchToo) {
  dev.InsertDisc(10);
  Start();
  dev.Script("status cdaudio number of tracks", fake::kErrDeviceNotReady);
  dev.ClearLog();
  Tick();
  EXPECT_EQ(dev.Commands(), (Commands{"status cdaudio current track", "status cdaudio number of tracks"}));
  EXPECT_FALSE(timer2);
  EXPECT_FALSE(dev.cdPlaying);
}

TEST_F(CdShow, ReplyWithErrInItCountsAsAnError) {
  dev.InsertDisc(10);
  Start();
  dev.Script("status cdaudio current track", 0, "terrible");  // success, but the text says ERR
  Tick();
  EXPECT_FALSE(timer2);
}

TEST_F(CdShow, RepeatTrackBeyondTheDiscLetsItPlayOn) {
  settings.BgmRepeat = 12;
  dev.InsertDisc(10, 1000);
  dev.PlayingAt(1);
  EXPECT_EQ(FirstTick(), Concat(kWatchQueries, {"status cdaudio position track 12", "play cdaudio from Error:282"}));
  Ticks(9);
  EXPECT_TRUE(timer2);
  EXPECT_EQ(dev.cdTrack, 3);  // two seconds of a disc of one-second tracks
  EXPECT_TRUE(dev.cdPlaying);
}

// With a repeat track the current track must compare as a number; a reply that is none (and
// that does not say ERR) ends the watch like a device error.
TEST_F(CdShow, CurrentTrackThatIsNoNumberEndsTheRepeatWatch) {
  struct Case {
    int16_t repeat;
    const char* current;
    bool stillActive;
  };
  const Case cases[] = {
      {3, "three", false}, {3, "", false}, {3, "3x", false}, {3, " 3 ", true}, {3, "3.0", true},
      {0, "three", true},  // without a repeat track the number is never read
  };
  for (const Case& c : cases) {
    FakeMci d;
    Settings s;
    s.BgmRepeat = c.repeat;
    Music m(d, s);
    d.InsertDisc(10);
    d.PlayingAt(3);
    m.MusicCdOpen();
    d.Script("status cdaudio current track", 0, c.current);
    m.MusicCdWatch();
    EXPECT_EQ(m.CdWatchActive(), c.stillActive) << c.current;
  }
}

TEST_F(CdShow, RepeatComparesTheNumberNotTheText) {
  settings.BgmRepeat = 3;
  dev.InsertDisc(10);
  dev.PlayingAt(3, 500);
  Start();
  dev.Script("status cdaudio current track", 0, "03");
  dev.ClearLog();
  Tick();
  EXPECT_EQ(dev.Commands(), kWatchQueries);  // "03" is track 3: no jump
}

// The mode buffer is kept: a mode query that fails leaves the last reply in it.
TEST_F(CdShow, FailedModeQueryKeepsThePreviousMode) {
  dev.InsertDisc(10);
  Start();
  dev.Script("status cdaudio mode", 0, "stopped");
  Tick();
  dev.Script("status cdaudio mode", fake::kErrDeviceNotReady);
  dev.ClearLog();
  Tick();
  EXPECT_EQ(dev.Commands(), Concat(kWatchQueries, {"play cdaudio"}));
  EXPECT_TRUE(timer2);  // the mode's result code is not examined

  dev.Script("status cdaudio mode", 0, std::string("playing\0stopped", 15));  // cut at the NUL
  Tick();
  dev.Script("status cdaudio mode", fake::kErrDeviceNotReady);
  dev.ClearLog();
  Tick();
  EXPECT_EQ(dev.Commands(), kWatchQueries);
}

TEST_F(CdShow, OnlyTheFirstSevenCharactersOfTheModeCount) {
  struct Case {
    const char* mode;
    bool plays;
  };
  const Case cases[] = {{"stopped", true}, {"stoppedXYZ", true}, {"Stopped", false}, {"stoppe", false},
                        {"paused", false}, {"playing", false}};
  for (const Case& c : cases) {
    dev.InsertDisc(10);
    dev.cdOpen = true;
    dev.Script("status cdaudio mode", 0, c.mode);
    dev.ClearLog();
    music.MusicCdWatch();
    EXPECT_EQ(dev.Commands().back() == "play cdaudio", c.plays) << c.mode;
  }
}

TEST_F(CdShow, CloseStopsAndClosesTheDrive) {
  dev.InsertDisc(10);
  Start();
  Tick();
  dev.ClearLog();
  music.MusicCdClose();
  EXPECT_EQ(dev.Commands(), (Commands{"stop cdaudio", "close cdaudio"}));
  EXPECT_FALSE(dev.cdPlaying);
  EXPECT_FALSE(dev.cdOpen);
}

}  // namespace
}  // namespace tavrin
