// The MCI helpers under the music operations: what is sent, with which buffer, and what comes back.
#include <gtest/gtest.h>

#include "music/music.h"
#include "tests/music/fake_mci.h"

namespace tavrin {
namespace {

using fake::FakeMci;

// Each test gets a fresh device with a Music built on it, so scripts, disc state and the command
// log never carry over. The device and settings are declared before the Music because members are
// constructed in that order and it takes both.
struct MciRoutines : ::testing::Test {
  FakeMci dev;
  Settings settings;
  Music music{dev, settings};
};

TEST_F(MciRoutines, EmptyCommandIsNotSentAndGivesMinusOne) {
  // The old text shows that the reply is overwritten even though no command goes out.
  std::string reply = "old";
  EXPECT_EQ(music.MciExecute("", reply), -1);
  EXPECT_EQ(reply, "コマンド文字列が指定されていません");
  EXPECT_TRUE(dev.sent.empty());
  EXPECT_TRUE(dev.errorLookups.empty());
}

TEST_F(MciRoutines, SuccessGivesTheReplyFromTheGeneralBuffer) {
  dev.InsertDisc(10);
  // Opening the drive directly keeps the log to the one command under test; with it closed, the
  // fake would answer 263. The track is set after InsertDisc, which resets it to 1.
  dev.cdOpen = true;
  dev.cdTrack = 7;
  std::string reply;
  EXPECT_EQ(music.MciExecute("status cdaudio current track", reply), 0);
  EXPECT_EQ(reply, "7");
  ASSERT_EQ(dev.sent.size(), 1u);
  EXPECT_EQ(dev.sent[0].capacity, 512u);
  EXPECT_TRUE(dev.errorLookups.empty());
}

TEST_F(MciRoutines, FailureGivesTheDevicesErrorText) {
  std::string reply;
  // The drive was never opened, so the fake refuses with 263 and the reply becomes "MCI error
  // 263".
  EXPECT_EQ(music.MciExecute("status cdaudio mode", reply), static_cast<int32_t>(fake::kErrInvalidDeviceName));
  EXPECT_EQ(reply, FakeMci::ErrorText(fake::kErrInvalidDeviceName));
  EXPECT_EQ(dev.errorLookups, std::vector<uint32_t>{fake::kErrInvalidDeviceName});
}

TEST_F(MciRoutines, FailureWithoutAnErrorTextSaysSo) {
  dev.errorTextsAvailable = false;
  std::string reply;
  EXPECT_EQ(music.MciExecute("play nothing", reply), static_cast<int32_t>(fake::kErrUnrecognizedCommand));
  EXPECT_EQ(reply, "Error (文字列が取れません)");
}

TEST_F(MciRoutines, TextsAreCutAtTheFirstNulAndAtTheCapacity) {
  std::string reply;
  dev.Script("status x long", 0, std::string(600, 'a'));
  music.MciExecute("status x long", reply);
  EXPECT_EQ(reply, std::string(511, 'a'));

  // The explicit length 12 keeps the NUL inside the string: 7 letters, the NUL, then 4 more.
  dev.Script("status x nul", 0, std::string("playing\0junk", 12));
  music.MciExecute("status x nul", reply);
  EXPECT_EQ(reply, "playing");

  // The unknown command fails with 261, and 255 remaining characters mean a 256-byte error buffer,
  // smaller than the 512 bytes for replies.
  dev.errorTextOverride = std::string(300, 'e');
  music.MciExecute("bogus", reply);
  EXPECT_EQ(reply, std::string(255, 'e'));
}

TEST_F(MciRoutines, QueryGivesTheReplyOrErrorAndTheCode) {
  dev.Script("status a", 0, "02:00:00:00");
  // The scripted reply never arrives, since the fake fills the buffer only when the result is 0.
  dev.Script("status b", fake::kErrOutOfRange, "ignored");
  EXPECT_EQ(music.MciQuery("status a"), "02:00:00:00");
  EXPECT_EQ(music.MciQuery("status b"), "Error:282");  // the code, not the error text
  EXPECT_EQ(music.MciQuery(""), "Error:-1");
}

TEST_F(MciRoutines, PlayBuildsItsCommandFromTheGivenParts) {
  struct Case {
    const char *device, *from, *to, *command;
  };
  // An empty from or to drops its keyword as well, and an error reply used as a position is passed
  // on unchanged.
  const Case cases[] = {
      {"cdaudio", "", "", "play cdaudio"},
      {"cdaudio", "03:00:00:00", "", "play cdaudio from 03:00:00:00"},
      {"cdaudio", "", "04:00:00:00", "play cdaudio to 04:00:00:00"},
      {"MP3Play", "0", "100", "play MP3Play from 0 to 100"},
      {"cdaudio", "Error:282", "", "play cdaudio from Error:282"},
  };
  // No device is open, so these commands fail; only the text and capacity sent matter.
  for (const Case& c : cases) {
    dev.ClearLog();
    music.MciPlay(c.device, c.from, c.to);
    EXPECT_EQ(dev.Commands(), std::vector<std::string>{c.command}) << c.command;
    EXPECT_EQ(dev.sent.at(0).capacity, 512u);
  }
}

TEST_F(MciRoutines, PlayReturnsTheDevicesResult) {
  dev.InsertDisc(3);
  dev.cdOpen = true;
  EXPECT_EQ(music.MciPlay("cdaudio", "02:00:00:00", ""), 0);
  EXPECT_EQ(dev.cdTrack, 2);
  // The fake reads "Error" before the colon as the track number, finds no digits and answers 270.
  EXPECT_EQ(music.MciPlay("cdaudio", "Error:282", ""), static_cast<int32_t>(fake::kErrBadInteger));
}

TEST(MciErrorReply, ContainsErrInAnyCase) {
  struct Case {
    const char* reply;
    bool error;
  };
  const Case cases[] = {
      {"Error:282", true}, {"error", true}, {"TERRIBLE", true}, {"xErRx", true},
      {"3", false},        {"", false},     {"stopped", false}, {"ER R", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsMciErrorReply(c.reply), c.error) << c.reply;
}

}  // namespace
}  // namespace tavrin
