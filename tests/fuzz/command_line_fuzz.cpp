// Fuzz target: the command line. Any argument text goes through ParseCommandLine, the preview
// parent's number and start-up's mode choice (RunStartup over a host that records what it is
// asked), and the result must be the mode table's: the switch letter is the second character,
// upper-cased; P starts a preview with the parent the text names and reads no settings; an open
// show or settings dialog keeps every mode out; any letter but P, A, C and S (or an empty text)
// starts nothing. The two number parses must agree where the strict one finds a number.
//
// Input: the argument text, followed by the choices (read from the end, see fuzz_input.h).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/numeric.h"
#include "fuzz_input.h"
#include "startup/cp932.h"
#include "startup/startup.h"

namespace {

using namespace tavrin;
using namespace tavrin::fuzz;

class RecordingStartupHost : public StartupHost {
 public:
  bool showOpen = false, settingsOpen = false, nt = true, previewTakes = true;
  int previews = 0, settingsReads = 0, cursorHides = 0, passwordDialogs = 0, settingsModes = 0, showModes = 0;
  int32_t previewParent = 0;

  bool TopLevelWindowExists(const char* caption) override {
    if (std::strcmp(caption, kShowWindowCaption) == 0) return showOpen;
    if (std::strcmp(caption, kSettingsWindowCaption) == 0) return settingsOpen;
    Broken("a search for a caption of no window of ours");
  }
  bool IsNtPlatform() override { return nt; }
  int32_t HideCursor() override { return -(++cursorHides); }
  void PwdChangePassword(int32_t) override { ++passwordDialogs; }
  bool StartPreview(int32_t parent) override {
    ++previews;
    previewParent = parent;
    return previewTakes;
  }
  Settings LoadSettings() override {
    ++settingsReads;
    return Settings{};
  }
  void RunSettingsMode(StartupState&) override { ++settingsModes; }
  void RunShowMode(StartupState&) override { ++showModes; }
};

bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void CheckParses(std::string_view text) {
  const auto strict = ParseStrict(text);
  if (strict && !SameNumber(*strict, ParseLenient(text))) Broken("the strict and the lenient parse disagree");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  RecordingStartupHost host;
  host.showOpen = in.Range(0, 7) == 0;
  host.settingsOpen = in.Range(0, 7) == 0;
  host.nt = in.Flag();
  host.previewTakes = in.Flag();
  const std::string_view text = in.RestText();

  const CommandLine cl = ParseCommandLine(text);
  if (cl.argumentText != text) Broken("the argument text changed");
  if (!text.ends_with(cl.numericArgument)) Broken("the number is not the end of the text");
  if (text.size() >= 2 && !IsCp932LeadByte(static_cast<unsigned char>(text[0]))) {
    char letter = text[1];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (cl.switchLetter != letter) Broken("the switch letter is not the second character");
  }
  if (text.size() < 2 && cl.switchLetter != 0) Broken("a switch letter out of nothing");
  CheckParses(text);
  CheckParses(cl.numericArgument);
  const int32_t parent = PreviewParentFromArgument(cl.numericArgument);

  StartupState state;
  const StartupOutcome outcome = RunStartup(text, host, state);
  const bool guarded = host.showOpen || host.settingsOpen;
  const char letter = cl.switchLetter;
  if (guarded) {
    if (outcome != StartupOutcome::AlreadyRunning || host.previews + host.settingsReads + host.showModes != 0) {
      Broken("a mode started beside an open show or settings dialog");
    }
    return 0;
  }
  if (letter == 'P') {
    if (host.previews != 1 || host.previewParent != parent || host.settingsReads != 0) Broken("the preview");
    const auto expected = host.previewTakes ? StartupOutcome::PreviewRunning : StartupOutcome::PreviewRefused;
    if (outcome != expected) Broken("the preview's outcome");
    return 0;
  }
  if (host.previews != 0 || host.settingsReads != 1) Broken("settings are read once, for every mode but P");
  const bool show = letter == 'S' || text.empty();
  const bool known = show || letter == 'A' || letter == 'C';
  if (!known && outcome != StartupOutcome::NotAMode) Broken("an unknown letter started something");
  if (letter == 'A' && host.nt && host.passwordDialogs != 0) Broken("a password dialog on the NT family");
  if ((letter == 'C') != (host.settingsModes == 1)) Broken("the settings mode");
  if (show != (host.showModes == 1)) Broken("the show mode");
  if (host.cursorHides != (letter == 'S' ? 1 : 0)) Broken("the cursor hides only with /s");
  if (show && state.cursorCount != (letter == 'S' ? -1 : 0)) Broken("the cursor count");
  return 0;
}
