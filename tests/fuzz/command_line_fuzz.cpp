// Fuzz target: the command line. Any argument text goes through ParseCommandLine, the preview
// parent's number and start-up's mode choice (RunStartup over a host that records what it is
// asked), and the result must be the mode table's: the switch letter is the second character,
// upper-cased; P starts a preview with the parent the text names and reads no settings; an open
// show or settings dialog keeps every mode out; any letter but P, A, C and S (or an empty text)
// starts nothing. The two number parses must agree where the strict one finds a number.
//
// The same text, cut at its NUL bytes into arguments, is also the Linux hack's command line
// (ParseHackOptions): an option's value must be in its range whenever the line is taken, and the
// settings it makes must say what the options say.
//
// Input: the argument text, followed by the choices (read from the end, see fuzz_input.h).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "common/numeric.h"
#include "fuzz_input.h"
#include "platform/x11/hack_options.h"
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

// An ini store with nothing in it: the hack's settings then come from its options alone.
class EmptyIniStore : public IniStore {
 public:
  std::string ReadIniString(const std::string&, const std::string&, const std::string&) override { return {}; }
  void WriteIniString(const std::string&, const std::string&, const std::string&, const std::string&) override {}
  bool FileExists(const std::string&) override { return false; }
  bool MakeFolder(const std::string&) override { return false; }
};

void CheckHackCommandLine(std::string_view text) {
  std::vector<std::string> args{"tavrin"};
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\0', start), text.size());
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  const x11::ParsedOptions parsed = x11::ParseHackOptions(args);
  if (!parsed.error.empty()) return;
  const x11::HackOptions& o = parsed.options;
  if (o.scene && (*o.scene < -1 || *o.scene >= kSceneCount)) Broken("a scene outside -1..13 was taken");
  if (o.depth && *o.depth < 1) Broken("a depth below 1 was taken");
  if (o.cycleFrames && *o.cycleFrames < 0) Broken("cycling frames below 0 were taken");
  if (o.target == x11::Target::WindowId && o.windowId == 0) Broken("window 0 was taken");
  EmptyIniStore ini;
  const Settings s = x11::HackSettings(o, ini, "Tavrin.ini");
  // -explore and -dive choose Explore whatever -scene says.
  const bool exploring = o.explore == true || o.dive;
  if (exploring && s.SelectionMode != kModeExplore) Broken("-explore or -dive did not choose Explore");
  if (!exploring && o.scene && s.SelectionMode != (*o.scene < 0 ? 2 : 0)) Broken("-scene did not choose the selection mode");
  if (o.scene && *o.scene >= 0 && s.PresetIndex != *o.scene) Broken("-scene did not choose the scene");
  if (o.randomDepth && s.DepthRandom != (*o.randomDepth ? 1 : 0)) Broken("-random-depth");
  if (o.depth && (s.Depth != *o.depth || (!o.randomDepth && s.DepthRandom != 0))) Broken("-depth");
  if (o.cycleFrames && s.CycleInterval != *o.cycleFrames) Broken("-cycle-frames");
  if (s.BgmKind != 0) Broken("music on a platform without music");
}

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
  CheckHackCommandLine(text);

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
