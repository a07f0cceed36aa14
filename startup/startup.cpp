#include "startup/startup.h"

#include "common/errors.h"
#include "common/numeric.h"
#include "startup/cp932.h"

namespace tavrin {

CommandLine ParseCommandLine(std::string_view argumentText) {
  CommandLine cl;
  cl.argumentText = std::string(argumentText);
  const size_t second = Cp932CharOffset(argumentText, 1);
  if (second < argumentText.size()) {
    char c = argumentText[second];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    cl.switchLetter = c;  // a two-byte character keeps its lead byte: never a mode letter
  }
  cl.numericArgument = std::string(argumentText.substr(Cp932CharOffset(argumentText, 3)));
  return cl;
}

int32_t PreviewParentFromArgument(std::string_view numericArgument) {
  int32_t parent = 0;
  SkipOnError([&] { parent = ToInt32(ParseLenient(numericArgument)); });
  return parent;
}

namespace {

// Password change: a handle that is not a whole number in 32 bits skips the dialog.
void ChangePassword(const CommandLine& cl, StartupHost& host) {
  if (host.IsNtPlatform()) return;  // the NT family keeps its own password; nothing to do
  const auto value = ParseStrict(cl.numericArgument);
  if (!value) return;
  int32_t owner = 0;
  if (!SkipOnError([&] { owner = ToInt32(*value); })) return;
  host.PwdChangePassword(owner);
}

}  // namespace

StartupOutcome RunStartup(std::string_view argumentText, StartupHost& host, StartupState& state) {
  // Both searches are always made, and before the command line is looked at: an open show or
  // settings dialog keeps every other start of the program out, the preview included.
  const bool showOpen = host.TopLevelWindowExists(kShowWindowCaption);
  const bool settingsOpen = host.TopLevelWindowExists(kSettingsWindowCaption);
  if (showOpen || settingsOpen) return StartupOutcome::AlreadyRunning;

  state.commandLine = ParseCommandLine(argumentText);
  const CommandLine& cl = state.commandLine;

  if (cl.switchLetter == 'P') {
    // The preview reads the settings itself, once its window exists: a parent that is no window
    // reads nothing.
    return host.StartPreview(PreviewParentFromArgument(cl.numericArgument)) ? StartupOutcome::PreviewRunning
                                                                            : StartupOutcome::PreviewRefused;
  }

  state.settings = host.LoadSettings();

  if (cl.switchLetter == 'A') {
    ChangePassword(cl, host);
    return StartupOutcome::PasswordDone;
  }
  if (cl.switchLetter == 'C') {
    state.isNt = host.IsNtPlatform();
    host.RunSettingsMode(state);
    return StartupOutcome::SettingsClosed;
  }
  if (!cl.argumentText.empty() && cl.switchLetter != 'S') return StartupOutcome::NotAMode;

  // The show. The cursor hides only when Windows started us with /s; started without arguments
  // (from a file manager, say) the cursor stays.
  state.isNt = host.IsNtPlatform();
  if (cl.switchLetter == 'S') state.cursorCount = host.HideCursor();
  host.RunShowMode(state);
  return StartupOutcome::ShowReturned;
}

}  // namespace tavrin
