// x11-option-table: the hack's option table and parser, for tests/x11/check_settings_page.py,
// which holds tavrin.xml against them.
//   x11-option-table
//       one option a line: <name> <value form, or - for a switch> <low> <high> <as-ini>
//       (low > high: no range; as-ini: the value that stands for the option left out, or -)
//   x11-option-table parse ARGS...
//       what the hack makes of the command line ARGS, one setting a line, "ini" for a setting
//       left to Tavrin.ini: scene=, explore= (on, off), depth=, random-depth= (on, off),
//       cycle-frames=, dive= (on, off), dive-pace=, params=; or
//       "error=<message>" and status 1
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/x11/hack_options.h"

namespace {

template <class T>
std::string Shown(const std::optional<T>& value) {
  if (!value) return "ini";
  if constexpr (std::is_same_v<T, bool>) return *value ? "on" : "off";
  else if constexpr (std::is_same_v<T, std::string>) return *value;
  else return std::to_string(*value);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavrin::x11;
  if (argc >= 2 && std::strcmp(argv[1], "parse") == 0) {
    std::vector<std::string> args = {"tavrin"};
    for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
    const ParsedOptions parsed = ParseHackOptions(args);
    if (!parsed.error.empty()) {
      std::printf("error=%s\n", parsed.error.c_str());
      return 1;
    }
    const HackOptions& o = parsed.options;
    std::printf("scene=%s\nexplore=%s\ndepth=%s\nrandom-depth=%s\ncycle-frames=%s\ndive=%s\ndive-pace=%s\nparams=%s\n",
                Shown(o.scene).c_str(), Shown(o.explore).c_str(), Shown(o.depth).c_str(), Shown(o.randomDepth).c_str(), Shown(o.cycleFrames).c_str(),
                o.dive ? "on" : "off", Shown(o.divePace).c_str(), Shown(o.params).c_str());
    return 0;
  }
  for (const HackOption& row : HackOptionTable()) {
    const std::string asIni = row.asIni ? std::to_string(*row.asIni) : "-";
    std::printf("%s %s %lld %lld %s\n", row.name, row.valueForm != nullptr ? row.valueForm : "-", row.low, row.high,
                asIni.c_str());
  }
  return 0;
}
