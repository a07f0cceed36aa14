/*
 * Looks up TAVRIN_LOG afresh at each dive event and appends a line there.
 */
#include "platform/win32/show/dive_logging_show.h"

#include "show/dive_scene.h"

namespace tavrin::win32 {

void DiveLoggingShow::DiveLog(const char* event, const std::string& figures) {
  char path[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA("TAVRIN_LOG", path, MAX_PATH);
  // 0 means unset or empty, MAX_PATH or more a path that did not fit.
  if (n == 0 || n >= MAX_PATH) return;
  AppendDiveLogLine(path, who_.c_str(), event, figures);
}

}  // namespace tavrin::win32
