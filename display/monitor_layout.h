#pragma once
// Where the show appears on a desktop of several monitors. The primary monitor runs the show at
// its own size, at (0, 0) of the virtual screen; every other monitor shows the same picture, scaled
// to fit it with the aspect kept, centred, black around.
//
// Everything here is in physical pixels of the virtual screen. The program is per-monitor DPI
// aware, so the rectangles the system reports are physical whatever each monitor's scale, and the
// picture fills each monitor's real pixels.
#include <cstdint>
#include <vector>

namespace tavrin {

// A rectangle of pixels; also what the hosts gather their changed areas in.
struct PixelRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;

  int64_t Right() const { return int64_t{Left} + Width; }    // one past the last column
  int64_t Bottom() const { return int64_t{Top} + Height; }   // one past the last row
  bool Empty() const { return Width <= 0 || Height <= 0; }
  bool operator==(const PixelRect&) const = default;
};

// The part both rectangles share; empty (all zero) when they share nothing.
PixelRect Intersect(const PixelRect& a, const PixelRect& b);
// The smallest rectangle holding both; an empty rectangle adds nothing.
PixelRect Union(const PixelRect& a, const PixelRect& b);

struct Monitor {
  PixelRect Area;  // in the virtual screen
  bool Primary = false;
};

struct MonitorPlacement {
  PixelRect Area;     // the monitor, as the system gives it
  PixelRect Picture;  // where the show's picture goes, relative to the monitor's top-left corner
  bool operator==(const MonitorPlacement&) const = default;
};

// The largest rectangle with the picture's aspect that fits into an area of areaWidth x areaHeight,
// centred (of an odd number of spare pixels the extra one lies right or below). A picture of the
// area's own size fills it exactly. Empty when any size is not positive.
PixelRect FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t areaWidth, int32_t areaHeight);

// The monitors that show a scaled copy of the show's picture, in the order given. The show window
// covers (0, 0, showWidth, showHeight), the primary monitor; every monitor not lying wholly inside
// that area gets a copy (one inside it, the primary itself or a clone of it, is covered already).
// A monitor with no area gets nothing.
std::vector<MonitorPlacement> PlaceMirrors(const std::vector<Monitor>& monitors, int32_t showWidth,
                                           int32_t showHeight);

// Where the show goes on the monitors as they are now: the show window covers the primary monitor
// at (0, 0) of the virtual screen, so its size is the primary's (the size before, `showWidth` x
// `showHeight`, when no monitor is marked primary), and every other monitor gets a copy of the
// picture at that size. After a display change (a new resolution, another primary, monitors that
// came or went) the show follows the new layout: a new size starts the next scene at that size.
struct ShowLayout {
  int32_t ShowWidth = 0;
  int32_t ShowHeight = 0;
  std::vector<MonitorPlacement> Mirrors;
  bool operator==(const ShowLayout&) const = default;
};
ShowLayout LayoutShow(const std::vector<Monitor>& monitors, int32_t showWidth, int32_t showHeight);

// The parts of a monitor around its picture (relative to the monitor's top-left corner): above,
// below, left and right of it, each left out when empty. Black once the show's picture has
// reached the monitor; until then they show the monitor's own part of the captured desktop.
std::vector<PixelRect> AroundPicture(const MonitorPlacement& place);

}  // namespace tavrin
