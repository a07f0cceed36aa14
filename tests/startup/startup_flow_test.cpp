/*
 * Drives RunStartup with a fake host and checks the outcome it returns, the host calls it makes
 * and the state it leaves behind. A test sets the fake's fields before the call to choose what
 * start-up will find, then reads the call log and the StartupState afterwards. The log only grows,
 * so each run needs a fresh host and state.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "startup/startup.h"

namespace tavrin {
namespace {

// Records every call start-up makes, in order.
class RecordingHost : public StartupHost {
 public:
  // Empty by default, so both guard searches miss and start-up goes on to the mode.
  std::set<std::string> openCaptions;
  bool nt = true;
  bool parentIsWindow = true;
  std::vector<std::string> calls;

  bool TopLevelWindowExists(const char* caption) override {
    calls.push_back(std::string("find ") + caption);
    return openCaptions.count(caption) > 0;
  }
  bool IsNtPlatform() override {
    calls.push_back("isnt");
    return nt;
  }
  // The -1 comes back in the "show cursor=-1" entry, which shows that the returned count reached
  // the state; a show started without this call logs 0.
  int32_t HideCursor() override {
    calls.push_back("hidecursor");
    return -1;
  }
  void PwdChangePassword(int32_t owner) override { calls.push_back("pwd " + std::to_string(owner)); }
  // The answer ignores the number passed in, so a test decides by parentIsWindow alone whether the
  // preview is accepted.
  bool StartPreview(int32_t parent) override {
    calls.push_back("preview " + std::to_string(parent));
    return parentIsWindow;
  }
  Settings LoadSettings() override {
    calls.push_back("load");
    Settings s;
    // A marker value: "depth=42" in a later entry shows that the mode received the settings loaded
    // here.
    s.Depth = 42;
    return s;
  }
  void RunSettingsMode(StartupState& state) override {
    calls.push_back("settings depth=" + std::to_string(state.settings.Depth));
  }
  void RunShowMode(StartupState& state) override {
    calls.push_back("show cursor=" + std::to_string(state.cursorCount) + " depth=" + std::to_string(state.settings.Depth));
  }
};

using Calls = std::vector<std::string>;
// Written out as literals, so a change to a caption that start-up searches for fails the
// comparisons.
const std::string kFindMain = "find Tavrin_main";
const std::string kFindSetting = "find Tavrin_setting";

TEST(Startup, ModesCallTheHostInOrder) {
  struct Case {
    const char* args;
    bool nt;
    StartupOutcome outcome;
    Calls after;  // calls after the two guard searches
  };
  // The /a rows pin how the owner number is read: "12.5" gives 12, while "abc", "12x" and
  // 9999999999 (above the int32_t maximum of 2147483647) make no pwd call, yet the outcome is
  // still PasswordDone. On NT even a good number makes none. The /p rows expect no load, and a
  // missing number becomes 0.
  const Case cases[] = {
      {"/s", true, StartupOutcome::ShowReturned, {"load", "isnt", "hidecursor", "show cursor=-1 depth=42"}},
      {"-S", true, StartupOutcome::ShowReturned, {"load", "isnt", "hidecursor", "show cursor=-1 depth=42"}},
      {"", true, StartupOutcome::ShowReturned, {"load", "isnt", "show cursor=0 depth=42"}},
      {"s", true, StartupOutcome::NotAMode, {"load"}},
      {"/x", true, StartupOutcome::NotAMode, {"load"}},
      {"/c", true, StartupOutcome::SettingsClosed, {"load", "isnt", "settings depth=42"}},
      {"/c:1234", true, StartupOutcome::SettingsClosed, {"load", "isnt", "settings depth=42"}},
      {"/p 1234", true, StartupOutcome::PreviewRunning, {"preview 1234"}},
      {"/p:1234", true, StartupOutcome::PreviewRunning, {"preview 1234"}},
      {"/p", true, StartupOutcome::PreviewRunning, {"preview 0"}},
      {"/a 1234", true, StartupOutcome::PasswordDone, {"load", "isnt"}},
      {"/a 1234", false, StartupOutcome::PasswordDone, {"load", "isnt", "pwd 1234"}},
      {"/a: 1234 ", false, StartupOutcome::PasswordDone, {"load", "isnt", "pwd 1234"}},
      {"/a 12.5", false, StartupOutcome::PasswordDone, {"load", "isnt", "pwd 12"}},
      {"/a abc", false, StartupOutcome::PasswordDone, {"load", "isnt"}},
      {"/a 12x", false, StartupOutcome::PasswordDone, {"load", "isnt"}},
      {"/a", false, StartupOutcome::PasswordDone, {"load", "isnt"}},
      {"/a 9999999999", false, StartupOutcome::PasswordDone, {"load", "isnt"}},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    host.nt = c.nt;
    StartupState state;
    EXPECT_EQ(RunStartup(c.args, host, state), c.outcome) << c.args;
    Calls expected = {kFindMain, kFindSetting};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    // The quotes keep an empty argument or a trailing space visible in the failure message.
    EXPECT_EQ(host.calls, expected) << '"' << c.args << "\" nt=" << c.nt;
  }
}

// The argument "s" would otherwise end as NotAMode, so AlreadyRunning here shows that the guard
// decides before the mode does.
TEST(Startup, AnOpenShowOrSettingsDialogKeepsEveryModeOut) {
  for (const char* caption : {kShowWindowCaption, kSettingsWindowCaption}) {
    for (const char* args : {"/s", "", "/p 1234", "/c", "/a 1", "s"}) {
      RecordingHost host;
      host.openCaptions = {caption};
      StartupState state;
      EXPECT_EQ(RunStartup(args, host, state), StartupOutcome::AlreadyRunning) << caption << " " << args;
      // Both searches are made even when the first one finds the window; nothing else happens.
      EXPECT_EQ(host.calls, (Calls{kFindMain, kFindSetting})) << caption << " " << args;
    }
  }
}

// The preview's own caption counts as open here, and /p must still start.
TEST(Startup, PreviewWindowsDoNotBlockEachOther) {
  RecordingHost host;
  host.openCaptions = {kPreviewWindowCaption};
  StartupState state;
  EXPECT_EQ(RunStartup("/p 5", host, state), StartupOutcome::PreviewRunning);
}

// "/p 4242" carries a readable number, so its refusal comes from the host's answer and not from
// parsing.
TEST(Startup, PreviewWithoutAWindowToLiveInEnds) {
  for (const char* args : {"/p", "/p abc", "/p 4242"}) {
    RecordingHost host;
    host.parentIsWindow = false;
    StartupState state;
    EXPECT_EQ(RunStartup(args, host, state), StartupOutcome::PreviewRefused) << args;
  }
}

TEST(Startup, ShowKeepsTheCursorCountAndSettings) {
  RecordingHost host;
  host.nt = false;
  StartupState state;
  RunStartup("/s", host, state);
  EXPECT_EQ(state.cursorCount, -1);
  EXPECT_FALSE(state.isNt);
  EXPECT_EQ(state.settings.Depth, 42);
  // The switch was given as a lower-case "s"; the state holds it in upper case.
  EXPECT_EQ(state.commandLine.switchLetter, 'S');
}

}  // namespace
}  // namespace tavrin
