/*
 * Adapts the saver's scene loop to an X host: with pictures held, the cycling step becomes a wait
 * for a new window size and the melt is skipped.
 */
#include "platform/x11/hack_show.h"

#include "show/dive_scene.h"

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
  // Tested before each wait, so a size change already noted is not slept through; returning lets
  // the scene loop go on.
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
  if (!diveLogPath_.empty()) AppendDiveLogLine(diveLogPath_, "hack", event, figures);
}

}  // namespace tavrin::x11
