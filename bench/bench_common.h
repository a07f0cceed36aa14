#pragma once
// What the table-printing benchmarks share: the wall clock, the machine's load average (printed
// beside every figure: a busy machine gives a program a smaller share, not a slower program) and
// the comma-separated lists of their options.
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace tavrin::bench {

inline double WallNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The one-minute load average, 0 where the system does not say.
inline double LoadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

// "a,b,c" into `into` (emptied first); false on anything but whole numbers.
inline bool ParseIntList(const char* text, std::vector<int>& into) {
  into.clear();
  for (const char* p = text; *p != 0;) {
    char* end = nullptr;
    into.push_back(static_cast<int>(std::strtol(p, &end, 10)));
    if (end == p) return false;
    p = *end == ',' ? end + 1 : end;
  }
  return true;
}

// A screen size "WxH" of positive numbers.
inline bool ParseSize(const char* text, int32_t& width, int32_t& height) {
  int w = 0, h = 0;
  if (text == nullptr || std::sscanf(text, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

// Walks the arguments: `take(option, value)` (value: the next argument, null at the end) returns
// how many arguments it used, 1 for a switch and 2 with a value, or 0 for an option it does not
// know or whose value is missing or wrong, which is reported and ends the walk with false.
template <class Take>
bool ParseArguments(const char* program, int argc, char** argv, Take&& take) {
  for (int i = 1; i < argc;) {
    const std::string option = argv[i];
    const int used = take(option, i + 1 < argc ? argv[i + 1] : nullptr);
    if (used == 0) {
      std::fprintf(stderr, "%s: unknown or incomplete option '%s'\n", program, option.c_str());
      return false;
    }
    i += used;
  }
  return true;
}

}  // namespace tavrin::bench
