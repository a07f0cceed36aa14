#pragma once
// The dive show style's scene: key pictures made ahead through the scene pipeline (the same
// engine records, filters and palette as every scene; the deep engine once a double no longer
// tells the pixels apart), and frames from them at the show's cycling rate on its clock, whatever
// the display's refresh (dive/dive_frames.h). Explore runs it in place of a still picture and
// its cycling when the dive is chosen (Settings::Dive); the melt and the next scene follow.
#include <cstdint>
#include <functional>
#include <string>

#include "dive/dive_keys.h"
#include "dive/dive_plan.h"
#include "formula/compute_context.h"
#include "image/render_params.h"
#include "show/show_host.h"

namespace tavrin {

// The size of a dive's keys for a screen: kDiveKeyScale times it either way.
ScreenSize DiveKeySize(int32_t screenWidth, int32_t screenHeight);

// What a key is drawn from: everything of the loaded parameters but the screen-sized arrays.
RenderParams DiveLookOf(const RenderParams& loaded);

// Key `index` of `plan` (index halvings below its start) at `size`, drawn from `look`: the view
// applied as a scene's, the records from the double engine while it tells the pixels apart and
// from the deep engine below that, then the filters and the palette offsets of colour cycling.
DiveKey RenderDiveKey(const DivePlan& plan, const RenderParams& look, int32_t index, ScreenSize size,
                      const ComputeContext& ctx);

struct DiveRunSettings {
  double SecondsPerHalving = 4;
  double Seconds = 16;         // the scene's time on the show's clock, from the first frame
  int32_t KeysAhead = 2;       // keys asked for past the one showing
  ComputeContext Compute;      // how frames are composed (their colour lookups' instruction set)
  // When given: called with the depth (halvings) each time another whole second of the show's
  // clock has gone by since the first frame, for logs that follow a dive as it goes.
  std::function<void(double depth)> EverySecond;
};

struct DiveReport {
  int32_t Frames = 0;
  int32_t LateKeys = 0;       // times the zoom eased off for a late key
  double Depth = 0;           // halvings reached
  double SlowestSpeed = 1;    // the lowest share of the set pace a frame ran at
  bool ReachedFloor = false;  // a formula without a deep form met double's floor
  bool KeyFailed = false;
};

// Runs the dive on the screen of `p` (its ScreenDib gives the frame's surface): waits for the
// first key, then frames until the time is up, `stop` says so (checked with every frame, and
// StopRequested after every pump), the floor is reached or a key fails. The window shows the last
// frame afterwards.
DiveReport RunDive(RenderParams& p, const ShowSeam& host, DiveKeySource& keys, const DivePlan& plan,
                   const DiveRunSettings& settings, const std::function<bool()>& stop);

// Adds the line "dive EVENT front=FRONT FIGURES" to the file at `path` (SaverShow::DiveLog's
// event and figures), the form every front's dive log takes; a file that cannot be opened is
// left out silently.
void AppendDiveLogLine(const std::string& path, const char* front, const char* event, const std::string& figures);

}  // namespace tavrin
