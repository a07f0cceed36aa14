/*
 * Turns the command line into options and lays them over the saved settings. One table drives both
 * parsing and help: ParseHackOptions finds an argument's row and lets its take function write into
 * HackOptions, and HackUsage prints the same rows. HackSettings then loads the ini and overrides
 * what was given, in a fixed order that settles conflicts between options. The folder functions
 * build paths from the values the caller passes in and touch no files.
 */
#include "platform/x11/hack_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "common/option_value.h"

namespace tavrin::x11 {

namespace {

// A window id as X tools print them: decimal, or hexadecimal with 0x; never 0.
std::optional<unsigned long> WindowIdNumber(const std::string& text) {
  // strtoul would skip a leading space and accept a sign, turning -1 into a huge id, so these are
  // refused first.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return std::nullopt;
  // Cleared because strtoul sets errno on overflow but does not reset it on success.
  errno = 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0' || value == 0) return std::nullopt;
  return value;
}

const HackOption* FindOption(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-') return nullptr;
  std::string_view name = arg.substr(1);
  // Only one more dash is dropped: ---root becomes -root and matches no row, and neither does a
  // bare --, whose name is empty.
  if (name[0] == '-') name = name.substr(1);  // --root is -root
  for (const HackOption& row : HackOptionTable())
    if (name == row.name) return &row;
  return nullptr;
}

// Upper bound for numbers stored as int16_t, so the casts in the rows below lose nothing.
constexpr long long kMax16 = std::numeric_limits<int16_t>::max();

}  // namespace

const std::vector<HackOption>& HackOptionTable() {
  using S = const std::string&;
  // Built once and kept for the whole run, so the row pointers FindOption hands out stay valid.
  static const std::vector<HackOption> rows = {
      {"root", nullptr, 0, -1, "draw on the root window, or on $XSCREENSAVER_WINDOW when set",
       [](HackOptions& o, S, long long) { o.target = Target::Root; }},
      {"window", nullptr, 0, -1, "a window of its own, ended by closing it or by q / Esc (the default)",
       [](HackOptions& o, S, long long) { o.target = Target::Window; }},
      {"window-id", "ID", 0, -1, "draw into the window ID that another program made",
       [](HackOptions& o, S v, long long) {
         const auto id = WindowIdNumber(v);
         if (!id) throw OptionError{"expected a window id (decimal or 0x hexadecimal), got \"" + v + "\""};
         o.target = Target::WindowId;
         o.windowId = *id;
       }},
      {"display", "NAME", 0, -1, "the X display (default: $DISPLAY)", [](HackOptions& o, S v, long long) { o.display = v; }},
      {"scene", "N", -1, kSceneCount - 1, "scene N again and again; -1 all 14 scenes in shuffled order",
       [](HackOptions& o, S, long long n) { o.scene = static_cast<int16_t>(n); }},
      {"explore", nullptr, 0, -1, "a new view every scene, found by exploring (whatever -scene says)",
       [](HackOptions& o, S, long long) { o.explore = true; }},
      {"no-explore", nullptr, 0, -1, "the scenes, not Explore (-scene, or Tavrin.ini's)",
       [](HackOptions& o, S, long long) { o.explore = false; }},
      {"depth", "D", 0, kMax16, "depth (iterations), random depth off; 0: as in Tavrin.ini",
       [](HackOptions& o, S, long long n) {
         o.depth = n == 0 ? std::nullopt : std::optional<int16_t>(static_cast<int16_t>(n));
       },
       0},
      {"random-depth", nullptr, 0, -1, "a random depth 1..200 for every scene",
       [](HackOptions& o, S, long long) { o.randomDepth = true; }},
      {"no-random-depth", nullptr, 0, -1, "the same depth for every scene (-depth, or Tavrin.ini's)",
       [](HackOptions& o, S, long long) { o.randomDepth = false; }},
      {"cycle-frames", "N", -1, kMax16, "colour cycling runs N + 1 frames; -1: as in Tavrin.ini",
       [](HackOptions& o, S, long long n) {
         // Here 0 is a real value, one frame, so the mark for "not given" has to be -1.
         o.cycleFrames = n < 0 ? std::nullopt : std::optional<int16_t>(static_cast<int16_t>(n));
       },
       -1},
      {"dive", nullptr, 0, -1, "every scene of Explore zooms on into its view (turns Explore on)",
       [](HackOptions& o, S, long long) { o.dive = true; }},
      {"dive-pace", "P", 0, 9, "the dive's pace, 1 slow .. 9 fast; 0: 5, twice as deep every 4 s",
       [](HackOptions& o, S, long long n) {
         o.divePace = n == 0 ? std::nullopt : std::optional<int16_t>(static_cast<int16_t>(n));
       },
       0},
      {"params", "FILE", 0, -1, "the parameter file (default: Tavrin.fs1 beside Tavrin.ini)",
       [](HackOptions& o, S v, long long) { o.params = v; }},
      {"help", nullptr, 0, -1, "this text", [](HackOptions& o, S, long long) { o.help = true; }},
      {"h", nullptr, 0, -1, "the same", [](HackOptions& o, S, long long) { o.help = true; }},
  };
  return rows;
}

ParsedOptions ParseHackOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  try {
    // Index 0 is the program's name. Options apply from left to right, so a repeated one
    // overrides: -scene 3 -scene 5 leaves 5. The first error ends the loop, with the earlier
    // options already stored beside the message.
    for (size_t i = 1; i < args.size(); ++i) {
      const std::string& arg = args[i];
      const HackOption* row = FindOption(arg);
      if (row == nullptr) throw OptionError{"unknown argument \"" + arg + "\""};
      std::string value;
      long long number = 0;
      if (row->valueForm != nullptr) {
        if (i + 1 >= args.size()) throw OptionError{arg + ": missing value"};
        // The next argument is taken whatever it looks like, which is what lets -scene -1 work;
        // ++i also keeps it from being read as an option.
        value = args[++i];
        if (value.empty()) throw OptionError{arg + ": empty value"};
        if (row->HasRange()) number = WholeOptionValue(arg, value, row->low, row->high);
      }
      try {
        row->take(parsed.options, value, number);
      } catch (const OptionError& e) {
        // take is not told how the option was typed, so the name goes in front here: -window-id 0
        // reports "-window-id: expected a window id" and so on.
        throw OptionError{arg + ": " + e.message};
      }
    }
  } catch (const OptionError& e) {
    parsed.error = e.message;
  }
  return parsed;
}

std::string HackUsage() {
  std::string usage =
      "usage: tavrin [-root | -window | -window-id ID] [-display NAME] [-scene N] [-explore | -no-explore]\n"
      "              [-depth D] [-random-depth | -no-random-depth] [-cycle-frames N] [-dive] [-dive-pace P]\n"
      "              [-params FILE.fs1]\n";
  for (const HackOption& row : HackOptionTable()) {
    std::string left = std::string("  -") + row.name;
    if (row.valueForm != nullptr) left += std::string(" ") + row.valueForm;
    // The longest left part, that of -no-random-depth, has 18 characters with its indent, so 19
    // lines up the help column; a longer one would still get one space.
    left.resize(std::max<size_t>(left.size() + 1, 19), ' ');
    std::string help = row.help;
    if (row.HasRange()) {
      help = std::string(row.valueForm) + " from " + std::to_string(row.low) + " to " + std::to_string(row.high) +
             ": " + help;
    }
    usage += left + help + "\n";
  }
  return usage +
         "Options left out come from $XDG_CONFIG_HOME/tavrin/Tavrin.ini (default ~/.config/tavrin/).\n"
         "Every option may be written with two dashes as well.\n";
}

namespace {

// An XDG base folder's "tavrin" part: under the variable's folder when it is an absolute path (a
// relative one is not valid and is ignored), else under the home folder's usual place for it.
std::string XdgFolder(const char* xdgHome, const char* home, const char* homeDefault, const char* below) {
  if (xdgHome != nullptr && xdgHome[0] == '/') return std::string(xdgHome) + "/" + below;
  if (home != nullptr && home[0] != '\0') {
    std::string folder = home;
    // Both /home/u and /home/u/ thus give /home/u/.config/tavrin for the settings.
    if (folder.back() != '/') folder += '/';
    return folder + homeDefault + "/" + below;
  }
  return "";
}

}  // namespace

std::string ConfigFolder(const char* xdgConfigHome, const char* home) {
  return XdgFolder(xdgConfigHome, home, ".config", "tavrin");
}

std::string ViewHistoryFolder(const char* xdgDataHome, const char* home) {
  return XdgFolder(xdgDataHome, home, ".local/share", "tavrin/views");
}

std::string PaletteFolder(const char* xdgDataHome, const char* home) {
  return XdgFolder(xdgDataHome, home, ".local/share", "tavrin/palettes");
}

// The order of the steps below decides between different options, not their order on the command
// line: -explore beats -scene, and -dive beats -no-explore as well.
Settings HackSettings(const HackOptions& options, IniStore& ini, const std::string& iniPath) {
  Settings s = LoadSettings(ini, iniPath);
  if (options.scene) {
    if (*options.scene < 0) {
      s.SelectionMode = 2;
    } else {
      s.SelectionMode = 0;
      s.PresetIndex = *options.scene;
    }
  }
  if (options.explore == true) s.SelectionMode = kModeExplore;
  // Changes the mode only where it is still Explore, so a scene chosen above stays: -scene 3
  // -no-explore keeps mode 0 and index 3.
  if (options.explore == false && s.SelectionMode == kModeExplore) s.SelectionMode = kModeShuffled;
  if (options.depth) {
    s.Depth = *options.depth;
    // A given depth switches random depth off, but -random-depth is applied after it, so giving
    // both, in either order, leaves random depth on.
    s.DepthRandom = 0;
  }
  if (options.randomDepth) s.DepthRandom = *options.randomDepth ? 1 : 0;
  if (options.cycleFrames) s.CycleInterval = *options.cycleFrames;
  if (options.dive) {
    s.SelectionMode = kModeExplore;
    s.Dive = 1;
  }
  if (options.divePace) s.DivePace = *options.divePace;
  // Music plays only on Windows: no track keys, no watch timers here.
  s.BgmKind = 0;
  return s;
}

}  // namespace tavrin::x11
