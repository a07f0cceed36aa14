#pragma once
// The X side of the hack's start: error handling for the connection, and the window the show
// draws into (the root window, the screen-saver daemon's window, a window another program made,
// or a window of its own).

#include <cstdint>
#include <string>

#include "platform/x11/hack_options.h"
#include "platform/x11/pixel_layout.h"
#include "platform/x11/xlib.h"

namespace tavrin::x11 {

inline constexpr const char* kProgramName = "tavrin";
inline constexpr const char* kWindowTitle = "Tavrin";
// The size of a window of its own, before any window manager has its say.
inline constexpr int32_t kOwnWindowWidth = 640;
inline constexpr int32_t kOwnWindowHeight = 480;

// Protocol errors (a window destroyed under us, say) are noted, never fatal; a lost connection
// ends the program at once.
void InstallErrorHandlers();

// Notes the protocol errors of the requests made while it lives.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Waits for the server to answer everything sent so far; true when any of it failed.
  bool Failed();

 private:
  Display* display_;
  int savedCount_;
};

struct DrawTarget {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  PixelLayout layout;
  int32_t width = 0;
  int32_t height = 0;
  bool ownWindow = false;  // made here: shown when the show starts, closed by q / Esc or its close box
  Atom deleteWindow = 0;   // WM_DELETE_WINDOW, for the own window
};

// Finds or makes the window for the options' target. On failure returns a target with window 0
// and puts the reason (one line) into `error`. `screenSaverWindow` is $XSCREENSAVER_WINDOW (may be
// null): with -root it names the window to draw on instead of the root window.
DrawTarget OpenDrawTarget(Display* display, const HackOptions& options, const char* screenSaverWindow,
                          std::string& error);

}  // namespace tavrin::x11
