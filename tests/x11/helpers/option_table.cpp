// x11-option-table: prints the hack's option table, one option a line:
//   <name> <value form, or - for a switch> <low> <high>      (low > high: no range)
// for tests/x11/check_settings_page.py, which holds tavrin.xml against it.
#include <cstdio>

#include "platform/x11/hack_options.h"

int main() {
  for (const tavrin::x11::HackOption& row : tavrin::x11::HackOptionTable()) {
    std::printf("%s %s %lld %lld\n", row.name, row.valueForm != nullptr ? row.valueForm : "-", row.low, row.high);
  }
  return 0;
}
