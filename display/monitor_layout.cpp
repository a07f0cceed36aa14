/*
 * Works out, by integer arithmetic alone, where a show's picture lands on each monitor. LayoutShow
 * settles the show's size first, then PlaceMirrors skips monitors that size already covers and has
 * FitPicture scale the picture into the rest. AroundPicture later takes one such placement and
 * cuts out the border left around the picture. No state is kept between calls, so a changed set of
 * monitors just needs a new call.
 */
#include "display/monitor_layout.h"

#include <algorithm>

namespace tavrin {

namespace {

// Edges that meet or cross give the all-zero rectangle, which is how Intersect reports no overlap
// and AroundPicture gets its empty strips. Edges are 64-bit because Left + Width can pass the
// 32-bit range.
PixelRect FromEdges(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  if (right <= left || bottom <= top) return {};
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
          static_cast<int32_t>(bottom - top)};
}

bool Contains(const PixelRect& outer, const PixelRect& inner) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right() <= outer.Right() &&
         inner.Bottom() <= outer.Bottom();
}

const Monitor* FindPrimary(const std::vector<Monitor>& monitors) {
  for (const Monitor& m : monitors)
    if (m.Primary) return &m;
  return nullptr;
}

}  // namespace

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  if (a.Empty() || b.Empty()) return {};
  return FromEdges(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right(), b.Right()),
                   std::min(a.Bottom(), b.Bottom()));
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.Empty()) return b.Empty() ? PixelRect{} : b;
  if (b.Empty()) return a;
  return FromEdges(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right(), b.Right()),
                   std::max(a.Bottom(), b.Bottom()));
}

PixelRect FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t areaWidth, int32_t areaHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return {};
  const int64_t pw = pictureWidth, ph = pictureHeight, aw = areaWidth, ah = areaHeight;
  int64_t w = 0, h = 0;
  // Compare the aspects exactly: aw / ah against pw / ph.
  if (aw * ph <= ah * pw) {
    // The width decides; the height follows, rounded to the nearest pixel.
    w = aw;
    // Adding half the divisor before dividing rounds to nearest: 1920x1080 into 1280x1024 gives
    // (2764800 + 1920) / 3840 = 720.
    h = (2 * aw * ph + pw) / (2 * pw);
  } else {
    h = ah;
    w = (2 * ah * pw + ph) / (2 * ph);
  }
  // A very flat or narrow picture can round to 0: 10000x1 into 100x100 gives height 0, raised here
  // to 1 so that it stays visible.
  w = std::clamp<int64_t>(w, 1, aw);
  h = std::clamp<int64_t>(h, 1, ah);
  return {static_cast<int32_t>((aw - w) / 2), static_cast<int32_t>((ah - h) / 2), static_cast<int32_t>(w),
          static_cast<int32_t>(h)};
}

std::vector<MonitorPlacement> PlaceMirrors(const std::vector<Monitor>& monitors, int32_t showWidth,
                                           int32_t showHeight) {
  std::vector<MonitorPlacement> mirrors;
  const PixelRect showArea{0, 0, showWidth, showHeight};
  for (const Monitor& m : monitors) {
    if (m.Area.Empty() || Contains(showArea, m.Area)) continue;
    const PixelRect picture = FitPicture(showWidth, showHeight, m.Area.Width, m.Area.Height);
    if (picture.Empty()) continue;
    mirrors.push_back({m.Area, picture});
  }
  return mirrors;
}

ShowLayout LayoutShow(const std::vector<Monitor>& monitors, int32_t showWidth, int32_t showHeight) {
  ShowLayout layout{showWidth, showHeight, {}};
  if (const Monitor* primary = FindPrimary(monitors); primary != nullptr && !primary->Area.Empty()) {
    layout.ShowWidth = primary->Area.Width;
    layout.ShowHeight = primary->Area.Height;
  }
  // Must follow the size update above: with the old size, the primary could fail the Contains test
  // and get a mirror of itself.
  layout.Mirrors = PlaceMirrors(monitors, layout.ShowWidth, layout.ShowHeight);
  return layout;
}

std::vector<PixelRect> AroundPicture(const MonitorPlacement& place) {
  const PixelRect& a = place.Area;
  const PixelRect& p = place.Picture;
  const int64_t right = p.Right(), bottom = p.Bottom();
  std::vector<PixelRect> parts;
  // The upper and lower strips take the full width, the side strips only the picture's rows, so no
  // pixel is covered twice.
  for (const PixelRect part : {FromEdges(0, 0, a.Width, p.Top), FromEdges(0, bottom, a.Width, a.Height),
                               FromEdges(0, p.Top, p.Left, bottom), FromEdges(right, p.Top, a.Width, bottom)})
    if (!part.Empty()) parts.push_back(part);
  return parts;
}

}  // namespace tavrin
