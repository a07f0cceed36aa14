// Fuzz target: ini text through the settings into a scene. The text is the whole Tavrin.ini, read
// the way the profile reader reads it (the native reader, startup/ini_file.h); LoadSettings makes
// the settings of it; the settings dialog saves them back into the text, and what it saved must
// read back; then the real show loop runs those settings on a tiny screen with the built-in
// parameters (their palette cut short) until a key or a button ends it.
//
// Input: the ini text, followed by the choices (read from the end, see fuzz_input.h).
#include <cstdint>
#include <string>

#include "fuzz_show.h"
#include "settings_dialog/dialog_logic.h"
#include "startup/cp932.h"
#include "startup/ini_file.h"

namespace {

using namespace tavrin;
using namespace tavrin::fuzz;

// The ini file in memory. A music file "exists" when its name ends in .MP3 or .WAV, in any case.
class TextIniStore : public IniStore {
 public:
  std::string text;
  std::string ReadIniString(const std::string& section, const std::string& key, const std::string&) override {
    return IniTextRead(text, section, key);
  }
  void WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                      const std::string&) override {
    text = IniTextWrite(text, section, key, value);
  }
  bool FileExists(const std::string& path) override {
    const std::string_view p = Cp932WithoutFinalBackslash(path);
    if (p.size() < 4) return false;
    std::string ending(p.substr(p.size() - 4));
    for (char& c : ending) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return ending == ".MP3" || ending == ".WAV";
  }
  bool MakeFolder(const std::string&) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const auto width = static_cast<int32_t>(in.Range(1, 10));
  const auto height = static_cast<int32_t>(in.Range(1, 8));
  const ShowChoices choices = TakeShowChoices(in);
  TextIniStore ini;
  ini.text = std::string(in.RestText());
  const std::string path = "C:\\Tavrin\\Tavrin.ini";

  Settings settings = LoadSettings(ini, path);
  if (settings.BgmKind == 2 && settings.BgmFile.empty()) Broken("file music without a file");

  // The dialog's OK: its controls start from the settings, then everything is written back.
  Settings saved = settings;
  dialog::DialogValues controls;
  controls.depthSpinner = dialog::MakeDepthSpinner(settings.Depth).value();
  controls.intervalSpinner = dialog::MakeIntervalSpinner(settings.CycleInterval).value();
  controls.repeatText = std::to_string(settings.BgmRepeat);
  if (!dialog::SaveSettings(saved, controls, ini, path).ok()) Broken("a write into memory failed");
  const Settings reread = LoadSettings(ini, path);
  if (reread.PresetIndex != saved.PresetIndex || reread.SelectionMode != saved.SelectionMode ||
      reread.Depth != controls.depthSpinner || reread.DepthRandom != saved.DepthRandom ||
      reread.CycleInterval != controls.intervalSpinner || reread.BgmRepeat != saved.BgmRepeat) {
    Broken("what the dialog saved does not read back");
  }

  // Into a scene, as start-up hands the settings to the show.
  RenderParams params;
  LoadShortBuiltinParams(params, width, height);
  BudgetHost host(width, height);
  RunShow(params, settings, host, choices);
  return 0;
}
