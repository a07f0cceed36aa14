#pragma once
// The show as the Windows program runs it (the saver and the preview): SaverShow, and with
// TAVRIN_LOG naming a file, a line there at the start of every dive scene, once a second while it
// runs and at its end, so what a dive did under a real window can be read without looking at the
// screen.
#include <windows.h>
// The show's interface has a member of this name (see win_system_calls.h).
#undef SystemParametersInfo

#include <string>
#include <utility>

#include "show/show_loop.h"

namespace tavrin::win32 {

class DiveLoggingShow final : public SaverShow {
 public:
  // `who` names the front end in the log lines ("show", "preview").
  template <typename... Args>
  DiveLoggingShow(const char* who, Args&&... args) : SaverShow(std::forward<Args>(args)...), who_(who) {}

 protected:
  void DiveLog(const char* event, const std::string& figures) override;

 private:
  std::string who_;
};

}  // namespace tavrin::win32
