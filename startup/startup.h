#pragma once
// The program's entry logic: which mode the command line asks for, the single-instance guard and
// the order in which start-up does things. Everything the operating system does for it goes
// through StartupHost, so the order can be checked without a window system; platform/win32
// supplies the real host.
#include <cstdint>
#include <string>
#include <string_view>

#include "startup/settings.h"
#include "startup/settings_location.h"

namespace tavrin {

// The captions of the program's windows, all in one place. The two windows that must be alone:
// the show window and the settings dialog.
inline constexpr char kShowWindowCaption[] = "Tavrin_main";
inline constexpr char kSettingsWindowCaption[] = "Tavrin_setting";
// The preview window; it blocks nothing, so several previews may coexist.
inline constexpr char kPreviewWindowCaption[] = "Preview Window";
// The show's windows on the monitors besides the primary.
inline constexpr char kMirrorWindowCaption[] = "Tavrin_mirror";

struct CommandLine {
  std::string argumentText;     // what follows the program's name (empty when nothing does)
  char switchLetter = 0;        // the second character, upper-cased; 0 when there is none
  std::string numericArgument;  // the text from the fourth character on ("/p 1234", "/p:1234")
};

// The first character is never looked at, so "/s", "-s" and "xs" all ask for the show.
CommandLine ParseCommandLine(std::string_view argumentText);

// Window handles travel on the command line as decimal text.
// Preview: leading number of the text (0 when none), rounded into 32 bits; 0 when it overflows.
int32_t PreviewParentFromArgument(std::string_view numericArgument);

// What start-up found, handed to the mode it runs (the show, the settings dialog, the preview).
struct StartupState {
  CommandLine commandLine;
  bool isNt = true;          // IsNtPlatform(), asked before the show or the settings dialog run
  int32_t cursorCount = 0;   // CursorCount: the display count ShowCursor(false) returned
  Settings settings;         // loaded before either mode runs
  std::string exeFolder;     // folder of the program file, no trailing backslash (UTF-8)
  SettingsLocations settingsFiles;  // Tavrin.ini beside the program and the user's own copy
  std::string iniPath;       // the one of the two the settings were read from
  IniStore* ini = nullptr;   // the private-profile store
};

// Which family of Windows runs the program: start-up and the show both ask.
class PlatformFamily {
 public:
  virtual ~PlatformFamily() = default;
  // GetVersionExA reports the NT family (which keeps the screen-saver password itself).
  virtual bool IsNtPlatform() = 0;
};

class StartupHost : public PlatformFamily {
 public:
  // A top-level window with exactly this caption exists (any class, any process).
  virtual bool TopLevelWindowExists(const char* caption) = 0;
  // Hides the mouse cursor; returns the new display count.
  virtual int32_t HideCursor() = 0;
  // The system's password-change dialog for the screen saver (Windows 95/98/Me).
  virtual void PwdChangePassword(int32_t ownerWindow) = 0;
  // Creates and shows the preview window inside `parentWindow`. False when no preview could be
  // made because the parent is no window: then nothing is left running.
  virtual bool StartPreview(int32_t parentWindow) = 0;
  virtual Settings LoadSettings() = 0;
  virtual void RunSettingsMode(StartupState& state) = 0;
  virtual void RunShowMode(StartupState& state) = 0;
};

enum class StartupOutcome {
  AlreadyRunning,  // a show or a settings dialog is open: end at once
  PreviewRunning,  // the preview window lives: keep handling messages until it is gone
  PreviewRefused,  // the parent given is no window: end at once
  PasswordDone,    // end
  SettingsClosed,  // end
  NotAMode,        // any other switch letter: end at once
  ShowReturned,    // the show window handed control back and may still be open
};

// `Main`: guard, mode, settings, hand-over.
StartupOutcome RunStartup(std::string_view argumentText, StartupHost& host, StartupState& state);

}  // namespace tavrin
