#include "platform/win32/modes.h"
#include "platform/win32/settings_dialog/settings_window.h"

#include "common/errors.h"

namespace tavrin::win32 {

namespace {
// Stands in when start-up has no store to give: every write fails, so OK says so instead of
// pretending to have saved.
class NoIniStore : public IniStore {
 public:
  std::string ReadIniString(const std::string&, const std::string&, const std::string&) override { return {}; }
  void WriteIniString(const std::string&, const std::string&, const std::string&, const std::string&) override {
    Raise(ErrorKind::InvalidCall, "no settings store");
  }
  bool FileExists(const std::string&) override { return false; }
  bool MakeFolder(const std::string&) override { return false; }
};
}  // namespace

void RunSettingsMode(StartupState& ctx) {
  NoIniStore none;
  dialog::RunSettingsDialog(ctx, ctx.ini ? *ctx.ini : none);
}

}  // namespace tavrin::win32
