#include "platform/win32/show/dive_logging_show.h"

#include <cstdio>

namespace tavrin::win32 {

void DiveLoggingShow::DiveLog(const char* event, const std::string& figures) {
  char path[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA("TAVRIN_LOG", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  std::FILE* out = std::fopen(path, "a");
  if (out == nullptr) return;
  std::fprintf(out, "dive %s front=%s %s\n", event, who_.c_str(), figures.c_str());
  std::fclose(out);
}

}  // namespace tavrin::win32
