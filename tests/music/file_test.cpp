// MP3 music through the MPEG player (open, watch, close) and WAV music through PlaySound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/music.h"
#include "tests/music/fake_mci.h"

namespace tavrin {
namespace {

using fake::FakeMci;
using Commands = std::vector<std::string>;

// The show's side for an MP3 file: MusicFileOpen, then the MP3 watch timer (every 1000 ms).
struct Mp3Show : ::testing::Test {
  FakeMci dev;
  Settings settings;
  Music music{dev, settings};

  void Start(const std::string& path) {
    settings.BgmKind = 2;
    settings.BgmFile = path;
    music.MusicFileOpen();
  }
  void Tick() {
    dev.Advance(1000);
    music.MusicFileWatch();
  }
};

TEST_F(Mp3Show, OpenPutsThePathInQuotesAndPlays) {
  struct Case {
    const char* path;
    const char* open;
  };
  const Case cases[] = {
      {R"(C:\Music\song.mp3)", R"(open "C:\Music\song.mp3" type MPEGVideo Alias MP3Play)"},
      {R"(C:\My Music\a song.MP3)", R"(open "C:\My Music\a song.MP3" type MPEGVideo Alias MP3Play)"},
      {"C:\\\x89\xb9\x8a\x79\\tune.Mp3", "open \"C:\\\x89\xb9\x8a\x79\\tune.Mp3\" type MPEGVideo Alias MP3Play"},
  };
  for (const Case& c : cases) {
    FakeMci d;
    d.playableFiles[c.path] = 3000;
    Settings s;
    s.BgmFile = c.path;
    Music m(d, s);
    m.MusicFileOpen();
    EXPECT_EQ(d.Commands(), (Commands{c.open, "play MP3Play"})) << c.path;
    for (const fake::SentCommand& sent : d.sent) {
      EXPECT_EQ(sent.capacity, 0u);
      EXPECT_EQ(sent.result, 0u) << sent.command;
    }
    EXPECT_TRUE(d.mp3Playing);
    EXPECT_EQ(d.mp3Path, c.path);
  }
}

TEST_F(Mp3Show, FileThatCannotOpenPlaysNothing) {
  Start(R"(C:\Music\missing.mp3)");
  EXPECT_EQ(dev.Commands(), (Commands{R"(open "C:\Music\missing.mp3" type MPEGVideo Alias MP3Play)"}));
  EXPECT_FALSE(dev.mp3Open);
  // The watch still runs every second; its commands fail quietly.
  dev.ClearLog();
  Tick();
  EXPECT_EQ(dev.Commands(), (Commands{"status MP3Play mode", "stop MP3Play", "play MP3Play from 0"}));
  for (const fake::SentCommand& s : dev.sent) EXPECT_EQ(s.result, fake::kErrInvalidDeviceName);
  EXPECT_FALSE(dev.mp3Playing);
}

// A double quote in the path would close the file name early and turn the rest of the path into
// command words (here: another alias, so the show's "MP3Play" commands would reach nothing, or
// worse). Such a path is not sent at all.
TEST_F(Mp3Show, PathWithADoubleQuoteIsRefused) {
  const std::string paths[] = {
      R"(C:\a.mp3" type MPEGVideo Alias Other x")",
      R"("C:\Music\song.mp3")",
      R"(C:\odd"name.mp3)",
  };
  for (const std::string& path : paths) {
    FakeMci d;
    d.playableFiles[R"(C:\a.mp3)"] = 3000;
    d.playableFiles[path] = 3000;
    Settings s;
    s.BgmFile = path;
    Music m(d, s);
    m.MusicFileOpen();
    EXPECT_TRUE(d.sent.empty()) << path;
    EXPECT_FALSE(d.mp3Open);
    m.MusicFileWatch();
    EXPECT_FALSE(d.mp3Playing);
    EXPECT_TRUE(d.errorLookups.empty());  // nothing is shown or looked up: music just stays off
  }
}

TEST_F(Mp3Show, EndedFileRestartsFromItsBeginningAtTheNextTick) {
  dev.playableFiles[R"(C:\Music\short.mp3)"] = 2500;
  Start(R"(C:\Music\short.mp3)");
  EXPECT_EQ(dev.mp3Starts, 1);

  dev.ClearLog();
  Tick();  // 1000 ms: playing
  Tick();  // 2000 ms: playing
  EXPECT_EQ(dev.Commands(), (Commands{"status MP3Play mode", "status MP3Play mode"}));
  EXPECT_EQ(dev.sent[0].capacity, 30u);  // the MP3 mode buffer

  dev.ClearLog();
  Tick();  // ended at 2500 ms: restarted
  EXPECT_EQ(dev.Commands(), (Commands{"status MP3Play mode", "stop MP3Play", "play MP3Play from 0"}));
  EXPECT_EQ(dev.mp3Starts, 2);
  EXPECT_TRUE(dev.mp3Playing);
  EXPECT_EQ(dev.mp3PosMs, 0);

  // Every 2.5 s of music is followed by a restart within a second: 3 s per round.
  for (int i = 0; i < 9; ++i) Tick();
  EXPECT_EQ(dev.mp3Starts, 5);
}

TEST_F(Mp3Show, RepeatTrackSettingMakesNoDifference) {
  for (int16_t repeat : {0, 3}) {
    FakeMci d;
    d.playableFiles["song.mp3"] = 1500;
    Settings s;
    s.BgmFile = "song.mp3";
    s.BgmRepeat = repeat;
    Music m(d, s);
    m.MusicFileOpen();
    for (int i = 0; i < 6; ++i) {
      d.Advance(1000);
      m.MusicFileWatch();
    }
    EXPECT_EQ(d.mp3Starts, 4) << repeat;
    for (const std::string& c : d.Commands()) EXPECT_EQ(c.find("cdaudio"), std::string::npos);
  }
}

TEST_F(Mp3Show, WatchResumesAPausedFileFromItsBeginning) {
  dev.playableFiles["song.mp3"] = 60000;
  Start("song.mp3");
  Tick();
  Tick();
  dev.Script("status MP3Play mode", 0, "paused");
  dev.mp3Playing = false;
  dev.ClearLog();
  Tick();
  EXPECT_EQ(dev.Commands(), (Commands{"status MP3Play mode", "stop MP3Play", "play MP3Play from 0"}));
  EXPECT_EQ(dev.mp3PosMs, 0);
}

TEST_F(Mp3Show, IsPlayingLooksAtTheFirstSevenCharactersOfTheKeptBuffer) {
  struct Case {
    uint32_t result;
    std::string reply;
    bool playing;
  };
  // Each case follows the one before it: a failure leaves the previous reply.
  const Case cases[] = {
      {0, "playing", true},
      {fake::kErrInvalidDeviceName, "", true},
      {0, "stopped", false},
      {fake::kErrInvalidDeviceName, "", false},
      {0, "playing now", true},
      {0, "Playing", false},
      {0, std::string(40, 'x'), false},
      {0, std::string("playing\0", 8), true},
  };
  for (const Case& c : cases) {
    dev.Script("status MP3Play mode", c.result, c.reply);
    EXPECT_EQ(music.MusicFileIsPlaying(), c.playing) << c.reply;
  }
}

TEST_F(Mp3Show, CloseStopsAndClosesThePlayer) {
  dev.playableFiles["song.mp3"] = 60000;
  Start("song.mp3");
  dev.ClearLog();
  music.MusicFileClose();
  EXPECT_EQ(dev.Commands(), (Commands{"stop MP3Play", "close MP3Play"}));
  EXPECT_FALSE(dev.mp3Open);
  EXPECT_FALSE(dev.mp3Playing);
}

struct WavShow : ::testing::Test {
  FakeMci dev;
  Settings settings;
  Music music{dev, settings};
};

TEST_F(WavShow, StartLoopsTheFileInTheBackground) {
  settings.BgmFile = R"(C:\My Sounds\loop "one".wav)";  // no command string here: passed as it is
  music.MusicWavStart();
  ASSERT_EQ(dev.playSoundCalls.size(), 1u);
  EXPECT_EQ(dev.playSoundCalls[0].name, settings.BgmFile);
  EXPECT_EQ(dev.playSoundCalls[0].flags, 9u);  // SND_ASYNC | SND_LOOP
  EXPECT_TRUE(dev.sent.empty());
}

TEST_F(WavShow, NoWaveOutputDevicePlaysNothing) {
  dev.waveDevices = 0;
  settings.BgmFile = "loop.wav";
  music.MusicWavStart();
  EXPECT_TRUE(dev.playSoundCalls.empty());
}

TEST_F(WavShow, StopPassesNoName) {
  music.MusicWavStop();
  ASSERT_EQ(dev.playSoundCalls.size(), 1u);
  EXPECT_FALSE(dev.playSoundCalls[0].name.has_value());
  EXPECT_EQ(dev.playSoundCalls[0].flags, 0u);
}

}  // namespace
}  // namespace tavrin
