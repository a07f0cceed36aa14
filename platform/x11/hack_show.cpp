#include "platform/x11/hack_show.h"

#include <cstdio>

namespace tavrin::x11 {

HackShow::HackShow(HackHost& host, SystemCalls& sys, Settings& settings, RenderParams& params, bool holdPictures)
    : SaverShow(host, host, sys, settings, params, /*music=*/nullptr, /*switchLetter=*/0, /*cursorCount=*/0),
      hackHost_(host),
      holdPictures_(holdPictures) {}

void HackShow::RunForever() {
  Run();
  for (;;) hackHost_.WaitAndPump();
}

void HackShow::CycleColoursStep() {
  if (holdPictures_) {
    while (!ResizePending()) hackHost_.WaitAndPump();
    return;
  }
  SaverShow::CycleColoursStep();
}

void HackShow::MeltTransitionStep() {
  if (!holdPictures_) SaverShow::MeltTransitionStep();
}

void HackShow::DiveLog(const char* event, const std::string& figures) {
  if (diveLogPath_.empty()) return;
  std::FILE* out = std::fopen(diveLogPath_.c_str(), "a");
  if (out == nullptr) return;
  std::fprintf(out, "dive %s front=hack %s\n", event, figures.c_str());
  std::fclose(out);
}

}  // namespace tavrin::x11
