// The show mode: builds what the show needs, makes the saver window over a copy of the screen and
// hands over to the show's loop. In selection modes 0 to 3 this never returns (the process
// ends from inside the loop when input stops the show); in any other mode it returns with the
// window showing the captured screen, and start-up keeps handling its messages.
#include <windows.h>

#include <filesystem>
#include <string>

#include "common/errors.h"
#include "explore/view_history.h"
#include "image/load_param_file.h"
#include "image/render_params.h"
#include "music/music.h"
#include "platform/win32/modes.h"
#include "platform/win32/music/win_mci.h"
#include "platform/win32/show/dive_logging_show.h"
#include "platform/win32/show/mirroring_show_host.h"
#include "platform/win32/show/monitor_mirrors.h"
#include "platform/win32/show/saver_window.h"
#include "platform/win32/show/win_system_calls.h"
#include "platform/win32/user_folders.h"
#include "display/monitor_layout.h"
#include "show/show_loop.h"

namespace tavrin::win32 {

namespace {

// Everything the show uses lives until the process ends: the program ends from inside the show
// (ExitProcess), or, when the loop returns, start-up goes on handling the window's messages.
struct ShowParts {
  RenderParams params;
  SaverWindow window;
  std::unique_ptr<MonitorMirrors> mirrors;
  std::unique_ptr<MirroringShowHost> host;
  std::unique_ptr<WinSystemCalls> sys;
  WinMci mci;
  std::unique_ptr<Music> music;
  std::unique_ptr<HistoryFolderKeeper> views;  // Explore's history, when the user has a folder for it
  std::unique_ptr<SaverShow> show;
};

}  // namespace

void RunShowMode(StartupState& ctx) {
  auto* parts = new ShowParts;  // never deleted: see ShowParts

  // Start-up's part: the parameter file for a grid and images of the screen's size (the built-in
  // parameters when the file cannot serve). A missing file is created empty, as it always was.
  const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const std::string paramPath = ctx.exeFolder + "\\Tavrin.fs1";
  SkipOnError([&] { LoadParamFile(parts->params, paramPath, MissingParamFile::CreateEmpty, screenWidth, screenHeight); });

  // The load handler: the window sized to the screen at (0, 0), the screen captured as its
  // backdrop before it appears.
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!parts->window.Create(instance)) return;
  parts->window.CaptureBackdrop();
  // Every other monitor gets a window of its own showing the same picture, scaled.
  parts->mirrors =
      std::make_unique<MonitorMirrors>(instance, parts->window.hwnd(), parts->window.width(), parts->window.height());
  parts->mirrors->Create();

  parts->host = std::make_unique<MirroringShowHost>(parts->window.hwnd(), *parts->mirrors);
  parts->sys = std::make_unique<WinSystemCalls>(parts->window.hwnd(), ctx.isNt, parts->mirrors.get());
  parts->music = std::make_unique<Music>(parts->mci, ctx.settings);
  parts->show = std::make_unique<DiveLoggingShow>("show", *parts->host, *parts->host, *parts->sys, ctx.settings, parts->params,
                                                  parts->music.get(), ctx.commandLine.switchLetter, ctx.cursorCount);
  SaverShow& show = *parts->show;
  if (const std::filesystem::path views = ViewHistoryFolder(); !views.empty()) {
    parts->views = std::make_unique<HistoryFolderKeeper>(views);
    show.KeepExploredViews(parts->views.get());
  }
  show.UsePaletteFolder(PaletteFolder());
  SaverWindow& window = parts->window;
  MonitorMirrors& mirrors = *parts->mirrors;
  // Keys, buttons and closes on any window of the show (the system closing one, the session
  // ending) reach the show; every end of it puts the system back and ends the program.
  window.SetEvents(&show);
  mirrors.SetEvents(&show);
  // A display change never ends the show: the show window covers the primary at its new size and
  // the next scene is drawn at that size; the other monitors follow the new layout.
  window.SetDisplayChangeHandler([&show, &window, &mirrors] {
    const std::vector<Monitor> monitors = ReadMonitors();
    if (monitors.empty()) return;  // nothing known: keep what there is
    const ShowLayout layout = LayoutShow(monitors, window.width(), window.height());
    if (layout.ShowWidth != window.width() || layout.ShowHeight != window.height()) {
      window.Resize(layout.ShowWidth, layout.ShowHeight);
      show.OnScreenResized(layout.ShowWidth, layout.ShowHeight);
    }
    mirrors.Follow(layout);
  });

  // Music, the window shown, then the scene loop.
  show.Run();
}

}  // namespace tavrin::win32
