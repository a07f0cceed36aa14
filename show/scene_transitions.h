#pragma once
// What happens to a finished scene: colour cycling over it, then the melt that hands the screen
// over to the next scene. Both draw only through the seam (ShowSeam).
//
// Pacing. The counts and orders below are the show's own; only the speed is the machine's
// business. Cycling frames go out at the host's cycling rate on its clock (60 a second, 30 while
// the system saves power, whatever the display's refresh: show/show_rest.h), sleeping in between,
// and the melt keeps a steady pace of kMeltPassMs per pass, so a 1080-line screen melts in about
// three seconds on any machine. A frame or pass that comes late (a stall, a rest) is followed at
// once and the pace goes on from there, never a burst to catch up. While the host rests (nobody
// can see the show) both wait at their next frame or pass and go on from there.
#include <cstdint>
#include <functional>
#include <vector>

#include "common/random.h"
#include "formula/compute_context.h"
#include "image/render_params.h"
#include "show/show_host.h"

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

// Colour cycling of the finished picture: `frameCount` frames (at least one; the show passes its
// cycle interval + 1), messages handled after every 20th frame (and also as soon as the host
// reports waiting input), a stop ends the run there. When the palette leaves no room to shift,
// shows kNoFramesMessage and returns with StopRequested still false. Errors (an offset that does
// not fit) end the call. The frames are drawn with `ctx`'s instruction set, on its threads when
// one thread falls behind.
void CycleColours(RenderParams& p, int32_t frameCount, const ShowSeam& host, const ComputeContext& ctx);

// The description of a frame the screen's size, 32 bits a pixel: the screen image's header, sized
// to the frames cycling and the dive hand over.
BitmapInfoHeader CycleFrameHeader(const RenderParams& p);

// Puts the rows of a bottom-up picture (`width` values each) in top-down order, in place.
void TurnRowsOver(std::vector<int32_t>& values, size_t width);

// The transition: seeded from the time of day, passes 0 .. floor(1.5 * ClientHeight) of 101 random
// one-pixel moves of blocks 100 wide and min(pass, 128) high; messages handled after every move.
// The right-most 27 columns of the window are never touched. Errors of single statements are skipped.
// When `interrupted` is given and says true after a move's messages, the melt ends there.
void MeltTransition(const ShowSeam& host, RandomSource& random, const std::function<bool()>& interrupted = {});

}  // namespace tavrin
