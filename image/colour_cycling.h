#pragma once
// What happens to a finished scene: colour cycling over it, then the melt that hands the screen
// over to the next scene. Both draw only through the ShowHost seam.
//
// Pacing. The counts and orders below are the show's own; only the speed is the machine's
// business. Cycling frames are presented on the display's beat (ShowHost::FrameIntervalMs),
// sleeping in between, and the melt keeps a steady pace of kMeltPassMs per pass, so a 1080-line
// screen melts in about three seconds on any machine.
#include <cstdint>
#include <string>
#include <vector>

#include "common/random.h"
#include "image/render_params.h"
#include "show/show_host.h"
#include "startup/settings.h"

namespace tavrin {

inline constexpr const char* kNoFramesMessage =
    "No frames to draw - too high iterations values. Create a larger palette.";

// Cycling handles pending messages after every this many frames.
inline constexpr int32_t kCycleFramesPerPump = 20;

// The melt: a 1080-line screen runs passes 0..1620, and those should take about 3 s.
inline constexpr double kMeltPassMs = 3000.0 / 1621.0;
inline constexpr int32_t kMeltBlockWidth = 100;
inline constexpr int32_t kMeltMaxBlockHeight = 128;
inline constexpr int32_t kMeltMovesPerPass = 101;

// The per-pixel palette offsets of one cycling run, in the row order of a bottom-up DIB: value
// W * r + x belongs to screen pixel (x, H - 1 - r). Built from the grid's screen-wide Iter values.
struct CycleOffsets {
  std::vector<int32_t> Offsets;
  int32_t MaxOffset = 0;
  int32_t MinOffset = 0;  // below 0 only for values the colouring never leaves (negative Iter)
};
// Rounds half to even; a NaN gives offset 0 and takes no part in the largest/smallest value.
// A finite value whose offset does not fit 32 bits fails with an Overflow error.
CycleOffsets ComputeCycleOffsets(const RenderParams& p);

// ColourTable: one 32-bit pixel per palette entry, blue in the lowest byte, then green, then red.
std::vector<uint32_t> MakeColourTable(const RenderParams& p);

// The shift of every frame of a run: 0, 1, ..., numShifts, numShifts - 1, ..., 1, 0, 1, ...
// One step of that walk (the frame loop's first and last statements).
struct ShiftWalk {
  int32_t NumShifts;
  int32_t Shift = 0;
  int32_t Delta = 1;
  // The shift of the frame about to be drawn.
  int32_t Current() {
    if (Shift >= NumShifts) {
      Shift = NumShifts;
      Delta = -1;
    } else if (Shift < 1) {
      Shift = 0;
      Delta = 1;
    }
    return Shift;
  }
  void Advance() { Shift += Delta; }
};

// One frame: framePixels[i] = table[offsets[i] + shift] for every pixel.
void DrawCycleFrame(const std::vector<int32_t>& offsets, const std::vector<uint32_t>& table, int32_t shift,
                    std::vector<uint32_t>& framePixels);

// Frame k (0 first) of the colour cycling of the picture in `p`, as the show puts it on the window:
// top-down pixels, blue in the lowest byte. False when the palette leaves no room to shift (the
// show then shows kNoFramesMessage and no frame). Errors as CycleColours.
bool CycleFrameTopDown(const RenderParams& p, int32_t k, std::vector<uint32_t>& pixels);

// Colour cycling of the finished picture: CycleInterval + 1 frames (at least one), messages
// handled after every 20th frame (and also as soon as the host reports waiting input), a stop
// ends the run there. When the palette leaves no room to shift, shows kNoFramesMessage and
// returns with StopRequested still false. Errors (an offset that does not fit) end the call.
void CycleColours(RenderParams& p, const Settings& settings, ShowHost& host);

// The transition: seeded from the time of day, passes 0 .. floor(1.5 * ClientHeight) of 101 random
// one-pixel moves of blocks 100 wide and min(pass, 128) high; messages handled after every move.
// The right-most 27 columns of the window are never touched. Errors of single statements are skipped.
void MeltTransition(ShowHost& host, RandomSource& random);

}  // namespace tavrin
