// tavrin: the show as a screen-saver hack for X. See hack_options.h for the command line.
//
// The order is the Windows show mode's: the settings, the filter catalogue, the parameter file for
// a grid and images of the window's size, the window, then the show loop (SaverShow), which never
// returns while it draws scenes. The program ends from inside the loop: SIGTERM or SIGINT, the
// window closed or destroyed, or q / Esc in a window of its own.
//
// Test aid: with TAVRIN_HOLD_PICTURE=1 in the environment every finished picture stays as it is
// (no cycling, no melt) until the window changes size or the program ends, so that a test can
// compare it with the picture tavrin-render makes. With TAVRIN_LOG naming a file, every dive scene
// writes a line there at its start, once a second while it runs (its depth) and at its end.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "explore/view_history.h"
#include "image/filters.h"
#include "image/render_params.h"
#include "platform/x11/hack_options.h"
#include "platform/x11/hack_params.h"
#include "platform/x11/hack_show.h"
#include "platform/x11/stop_signals.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_show_host.h"
#include "platform/x11/xlib.h"
#include "startup/ini_file.h"
#include "startup/settings.h"

namespace tavrin::x11 {
namespace {

constexpr int kExitBadArguments = 2;
constexpr int kExitFailed = 1;

void Say(const std::string& text) { std::fprintf(stderr, "%s: %s\n", kProgramName, text.c_str()); }

bool EnvironmentFlag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// Lives until the process ends: the program ends from inside the show.
struct HackParts {
  Settings settings;
  RenderParams params;
  std::unique_ptr<X11ShowHost> host;
  NoSystemCalls sys;
  std::unique_ptr<HistoryFolderKeeper> views;  // Explore's history, when a folder is known
  std::unique_ptr<HackShow> show;
};

int Main(int argc, char** argv) {
  const ParsedOptions parsed = ParseHackOptions(std::vector<std::string>(argv, argv + argc));
  if (!parsed.error.empty()) {
    Say(parsed.error);
    std::fputs(HackUsage().c_str(), stderr);
    return kExitBadArguments;
  }
  const HackOptions& options = parsed.options;
  if (options.help) {
    std::fputs(HackUsage().c_str(), stdout);
    return 0;
  }
  // From here on SIGTERM and SIGINT are only noted; the show's host ends the program at its next
  // look. A write to a lost connection must not kill us before Xlib can say so.
  if (!InstallStopSignals()) {
    Say("cannot set up the stop signals");
    return kExitFailed;
  }
  std::signal(SIGPIPE, SIG_IGN);

  auto* parts = new HackParts;  // never deleted: see HackParts
  const std::string folder = ConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  NativeIniStore ini;
  parts->settings = HackSettings(options, ini, folder.empty() ? std::string() : folder + "/Tavrin.ini");

  const char* displayName = options.display ? options.display->c_str() : nullptr;
  Display* display = XOpenDisplay(displayName);
  if (display == nullptr) {
    Say(std::string("cannot open display \"") + XDisplayName(displayName) + "\"");
    return kExitFailed;
  }
  InstallErrorHandlers();
  std::string error;
  const DrawTarget target = OpenDrawTarget(display, options, std::getenv("XSCREENSAVER_WINDOW"), error);
  if (target.window == 0) {
    Say(error);
    return kExitFailed;
  }

  try {
    const std::string paramPath = options.params ? *options.params : folder.empty() ? "" : folder + "/Tavrin.fs1";
    const std::string note =
        LoadHackParams(parts->params, paramPath, options.params.has_value(), target.width, target.height);
    if (!note.empty()) Say(note);

    parts->host = std::make_unique<X11ShowHost>(target, /*allowSharedMemory=*/true);
  } catch (const std::bad_alloc&) {
    Say("out of memory for a window of " + std::to_string(target.width) + "x" + std::to_string(target.height));
    return kExitFailed;
  } catch (const TavrinError& e) {
    Say(e.what());
    return kExitFailed;
  }

  X11ShowHost& host = *parts->host;
  parts->show = std::make_unique<HackShow>(host, parts->sys, parts->settings, parts->params,
                                           EnvironmentFlag("TAVRIN_HOLD_PICTURE"));
  HackShow& show = *parts->show;
  const std::string views = ViewHistoryFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (!views.empty()) {
    parts->views = std::make_unique<HistoryFolderKeeper>(views);
    show.KeepExploredViews(parts->views.get());
  }
  show.UsePaletteFolder(PaletteFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
  if (const char* log = std::getenv("TAVRIN_LOG"); log != nullptr && *log != 0) show.LogDivesTo(log);
  host.SetEvents(&show);
  host.SetUnloadHandler([&show] { show.Unload(); });
  host.SetResizeHandler([&show](int32_t width, int32_t height) { show.OnResize(width, height); });
  show.RunForever();
}

}  // namespace
}  // namespace tavrin::x11

int main(int argc, char** argv) { return tavrin::x11::Main(argc, argv); }
