#pragma once
// The command line of the Linux screen-saver hack and where its settings live. No X here: this is
// plain text handling, shared by the program and its unit tests.
//
//   tavrin [-root | -window | -window-id ID] [-display NAME] [-scene N] [-explore | -no-explore]
//          [-depth D] [-random-depth | -no-random-depth] [-cycle-frames N] [-dive] [-dive-pace P]
//          [-params FILE.fs1] [-help]
//
// Every option may also be written with two dashes (--root): the screen-saver daemon starts its
// hacks that way. A value is the next argument. When an option is given more than once, the last
// one counts (the daemon may add its own --root to a command line that already names a target).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "startup/settings.h"

namespace tavrin::x11 {

enum class Target {
  Window,    // a window of its own (the default, as with every hack started by hand)
  Root,      // the root window, or the one $XSCREENSAVER_WINDOW names
  WindowId,  // a window another program made
};

struct HackOptions {
  Target target = Target::Window;
  unsigned long windowId = 0;         // with Target::WindowId
  std::optional<std::string> display;  // -display; otherwise $DISPLAY
  std::optional<int16_t> scene;        // 0..13, or -1 for the shuffled show of all 14
  std::optional<bool> explore;         // Explore on (whatever the scene says) or off
  std::optional<int16_t> depth;        // 1..32767
  std::optional<bool> randomDepth;
  std::optional<int16_t> cycleFrames;  // 0..32767
  std::optional<std::string> params;
  bool dive = false;                   // Explore's scenes dive (Explore on)
  std::optional<int16_t> divePace;     // 1..9
  bool help = false;
};

// One option of the command line, a row of HackOptionTable(): its name, what it takes and its
// help. The usage text and the daemon's settings page (tavrin.xml, checked against this table by a
// test) both follow these rows.
//
// An option left out takes its value from Tavrin.ini. The daemon's settings program leaves out
// every value equal to the page's default, so each number whose page shows it has a value of its
// own that means "as in Tavrin.ini" (`asIni`, inside the range): the page's default, which leaves
// the option out whether written or not. Every other value of the page then reaches the hack.
struct HackOption {
  const char* name;       // without dashes
  const char* valueForm;  // the value's name in the usage text; nullptr: a switch, no value
  // A whole number from low to high (HasRange()), checked before `take` sees it; otherwise the
  // value is text and `take` checks it.
  long long low = 0;
  long long high = -1;
  const char* help = "";
  // Sets the option: `value` is the value's text (empty for a switch), `number` its whole number
  // when the option has a range. Throws OptionError (common/option_value.h) for a bad value.
  void (*take)(HackOptions& options, const std::string& value, long long number) = nullptr;
  // With a range, when there is one: the value that leaves the option as if it were not given.
  std::optional<long long> asIni = std::nullopt;
  bool HasRange() const { return low <= high; }
};

// Every option, in the order the usage text lists them.
const std::vector<HackOption>& HackOptionTable();

struct ParsedOptions {
  HackOptions options;
  std::string error;  // empty when the command line is fine; otherwise one line naming the argument
};

// argv[0] is the program's name and is not looked at.
ParsedOptions ParseHackOptions(const std::vector<std::string>& args);

// The usage text (several lines, ending in a line break): a line for every option of the table.
std::string HackUsage();

// The folder of Tavrin.ini and Tavrin.fs1: $XDG_CONFIG_HOME/tavrin when that is an absolute path,
// else $HOME/.config/tavrin; empty when neither is known (then only the defaults and the built-in
// parameters serve). Either argument may be null (unset).
std::string ConfigFolder(const char* xdgConfigHome, const char* home);

// The history folder of the views Explore draws: $XDG_DATA_HOME/tavrin/views when that is an
// absolute path, else $HOME/.local/share/tavrin/views; empty when neither is known (then no view
// is kept).
std::string ViewHistoryFolder(const char* xdgDataHome, const char* home);

// The palettes Explore may take (explore/palette_folder.h), beside the history by the same rules:
// $XDG_DATA_HOME/tavrin/palettes, else $HOME/.local/share/tavrin/palettes; empty when neither is
// known. tavrin-render reads the same folder by default.
std::string PaletteFolder(const char* xdgDataHome, const char* home);

// The settings the show runs with: the ini file read with the program's own rules, then the
// options on top: -scene N shows scene N again and again (selection mode 0), -scene -1 all 14 in
// shuffled order (mode 2); -explore a new view every scene (Explore, whatever -scene says), and
// -no-explore the scenes instead (all 14 shuffled when Tavrin.ini says Explore and no -scene
// chooses); -depth sets the depth and turns the random depth off; -random-depth
// turns it on and -no-random-depth off (whatever -depth says; the last of the two counts);
// -cycle-frames sets the number of cycling frames. There is
// no music on this platform, so the music kind is always "none".
Settings HackSettings(const HackOptions& options, IniStore& ini, const std::string& iniPath);

}  // namespace tavrin::x11
