#include "platform/x11/hack_options.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string_view>

namespace tavrin::x11 {

namespace {

// A whole decimal number, optionally negative, nothing else (no blanks, no fraction).
std::optional<long long> WholeNumber(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) i = 1;
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// A window id as X tools print them: decimal, or hexadecimal with 0x; never 0.
std::optional<unsigned long> WindowIdNumber(const std::string& text) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0' || value == 0) return std::nullopt;
  return value;
}

struct UsageError {
  std::string message;
};

int16_t Ranged(const std::string& option, const std::string& text, long long lo, long long hi) {
  const auto v = WholeNumber(text);
  if (!v || *v < lo || *v > hi) {
    throw UsageError{option + ": expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                     ", got \"" + text + "\""};
  }
  return static_cast<int16_t>(*v);
}

struct OptionRow {
  const char* name;  // without dashes
  bool takesValue;
  std::function<void(HackOptions&, const std::string& option, const std::string& value)> take;
};

const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> rows = {
      {"root", false, [](HackOptions& o, const std::string&, const std::string&) { o.target = Target::Root; }},
      {"window", false, [](HackOptions& o, const std::string&, const std::string&) { o.target = Target::Window; }},
      {"window-id", true,
       [](HackOptions& o, const std::string& n, const std::string& v) {
         const auto id = WindowIdNumber(v);
         if (!id) throw UsageError{n + ": expected a window id (decimal or 0x hexadecimal), got \"" + v + "\""};
         o.target = Target::WindowId;
         o.windowId = *id;
       }},
      {"display", true, [](HackOptions& o, const std::string&, const std::string& v) { o.display = v; }},
      {"scene", true,
       [](HackOptions& o, const std::string& n, const std::string& v) { o.scene = Ranged(n, v, -1, kSceneCount - 1); }},
      {"depth", true,
       [](HackOptions& o, const std::string& n, const std::string& v) {
         o.depth = Ranged(n, v, 1, std::numeric_limits<int16_t>::max());
       }},
      {"random-depth", false, [](HackOptions& o, const std::string&, const std::string&) { o.randomDepth = true; }},
      {"cycle-frames", true,
       [](HackOptions& o, const std::string& n, const std::string& v) {
         o.cycleFrames = Ranged(n, v, 0, std::numeric_limits<int16_t>::max());
       }},
      {"params", true, [](HackOptions& o, const std::string&, const std::string& v) { o.params = v; }},
      {"help", false, [](HackOptions& o, const std::string&, const std::string&) { o.help = true; }},
      {"h", false, [](HackOptions& o, const std::string&, const std::string&) { o.help = true; }},
  };
  return rows;
}

const OptionRow* FindOption(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-') return nullptr;
  std::string_view name = arg.substr(1);
  if (name[0] == '-') name = name.substr(1);  // --root is -root
  for (const OptionRow& row : OptionTable())
    if (name == row.name) return &row;
  return nullptr;
}

}  // namespace

ParsedOptions ParseHackOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  try {
    for (size_t i = 1; i < args.size(); ++i) {
      const std::string& arg = args[i];
      const OptionRow* row = FindOption(arg);
      if (row == nullptr) throw UsageError{"unknown argument \"" + arg + "\""};
      std::string value;
      if (row->takesValue) {
        if (i + 1 >= args.size()) throw UsageError{arg + ": missing value"};
        value = args[++i];
        if (value.empty()) throw UsageError{arg + ": empty value"};
      }
      row->take(parsed.options, arg, value);
    }
  } catch (const UsageError& e) {
    parsed.error = e.message;
  }
  return parsed;
}

std::string HackUsage() {
  return "usage: tavrin [-root | -window | -window-id ID] [-display NAME] [-scene N] [-depth D]\n"
         "              [-random-depth] [-cycle-frames N] [-params FILE.fs1]\n"
         "  -root            draw on the root window, or on $XSCREENSAVER_WINDOW when set\n"
         "  -window          a window of its own, ended by closing it or by q / Esc (the default)\n"
         "  -window-id ID    draw into the window ID that another program made\n"
         "  -scene N         scene 0..13 again and again; -1 all 14 scenes in shuffled order\n"
         "  -depth D         depth (iterations) 1..32767, random depth off\n"
         "  -random-depth    a random depth 1..200 for every scene\n"
         "  -cycle-frames N  colour cycling runs N + 1 frames (0..32767)\n"
         "  -params FILE     the parameter file (default: Tavrin.fs1 beside Tavrin.ini)\n"
         "Options left out come from $XDG_CONFIG_HOME/tavrin/Tavrin.ini (default ~/.config/tavrin/).\n"
         "Every option may be written with two dashes as well.\n";
}

std::string ConfigFolder(const char* xdgConfigHome, const char* home) {
  // A relative XDG_CONFIG_HOME is not valid and is ignored.
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') return std::string(xdgConfigHome) + "/tavrin";
  if (home != nullptr && home[0] != '\0') {
    std::string folder = home;
    if (folder.back() != '/') folder += '/';
    return folder + ".config/tavrin";
  }
  return "";
}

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
  if (options.depth) {
    s.Depth = *options.depth;
    s.DepthRandom = 0;
  }
  if (options.randomDepth) s.DepthRandom = 1;
  if (options.cycleFrames) s.CycleInterval = *options.cycleFrames;
  // Music plays only on Windows: no track keys, no watch timers here.
  s.BgmKind = 0;
  return s;
}

}  // namespace tavrin::x11
