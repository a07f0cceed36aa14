#include "platform/win32/show/dive_logging_show.h"

#include <cstdio>

#include "dive/dive_frames.h"

namespace tavrin::win32 {

void DiveLoggingShow::ApplySceneStep() {
  const bool dives = DivesNow();
  if (dives) {
    char line[160];
    std::snprintf(line, sizeof line, "dive start front=%s pace=%d seconds_per_halving=%.3f", who_.c_str(),
                  static_cast<int>(settings_.DivePace), DiveSecondsPerHalving(settings_.DivePace));
    Log(line);
  }
  SaverShow::ApplySceneStep();
  if (dives) {
    const DiveReport& r = LastDive();
    char line[200];
    std::snprintf(line, sizeof line, "dive end front=%s frames=%ld halvings=%.3f late_keys=%ld slowest=%.3f key_failed=%d",
                  who_.c_str(), static_cast<long>(r.Frames), r.Depth, static_cast<long>(r.LateKeys), r.SlowestSpeed,
                  r.KeyFailed ? 1 : 0);
    Log(line);
  }
}

void DiveLoggingShow::Log(const std::string& line) const {
  char path[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA("TAVRIN_LOG", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  std::FILE* out = std::fopen(path, "a");
  if (out == nullptr) return;
  std::fprintf(out, "%s\n", line.c_str());
  std::fclose(out);
}

}  // namespace tavrin::win32
