/*
 * Computes the dialog's pictures pixel by pixel, each into a new buffer returned to the caller,
 * with nothing kept between calls. The marks and the title strip come out opaque. The close button
 * has a transparent surround and soft edges, so it relies on BlendOver to be laid onto an opaque
 * picture such as the strip. The hand cursor takes another path: text art is turned into two bit
 * planes instead of coloured pixels.
 */
#include "settings_dialog/dialog_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace tavrin::dialog {

namespace {

// Each channel must already be 0..255: nothing is masked, so a larger or negative value would
// spill into the channels above it.
constexpr uint32_t Argb(int a, int r, int g, int b) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

// Negative sizes become 0, which gives a picture without pixels. The product is taken in size_t so
// that it does not overflow int.
Picture Blank(int width, int height, uint32_t fill) {
  Picture p;
  p.width = std::max(width, 0);
  p.height = std::max(height, 0);
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, fill);
  return p;
}

// Expects t in 0..1 and rounds to the nearest whole number; a may be the larger end, as in Mix(60,
// 20, 0.5) = 40.
int Mix(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }

}  // namespace

Picture MakeMark(int size, bool on, bool greyed) {
  // A greyed mark (one that takes no clicks) keeps its shape, in the greys of a disabled control.
  Picture p = Blank(size, size, greyed ? Argb(255, 214, 214, 214) : Argb(255, 250, 250, 252));
  if (size <= 0) return p;
  // The border grows with the mark, 1 pixel at size 12 and 2 at size 24, and is at least 1 so that
  // small marks keep an outline.
  const int border = std::max(1, size / 12);
  const uint32_t edgeColour = greyed ? Argb(255, 168, 168, 168) : Argb(255, 128, 128, 136);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool edge = x < border || y < border || x >= size - border || y >= size - border;
      if (edge) {
        p.pixels[static_cast<size_t>(y) * size + x] = edgeColour;
      } else if (on) {
        // A gap of one border width, then blue (or grey) that darkens slightly downwards.
        const int gap = 2 * border;
        // At size 12 the border is 1 and the gap 2, so the fill covers rows and columns 2..9, and
        // a ring one pixel wide keeps the background colour.
        if (x >= gap && y >= gap && x < size - gap && y < size - gap) {
          const double t = size > 1 ? static_cast<double>(y) / (size - 1) : 0.0;
          p.pixels[static_cast<size_t>(y) * size + x] =
              greyed ? Argb(255, Mix(160, 136, t), Mix(160, 136, t), Mix(160, 136, t))
                     : Argb(255, Mix(60, 20, t), Mix(90, 40, t), Mix(250, 200, t));
        }
      }
    }
  }
  return p;
}

Picture MakeTitleStrip(int width, int height, double scale) {
  Picture p = Blank(width, height, Argb(255, 36, 28, 92));
  // Scale 1 gives stripes one row high, scale 2 two rows. The minimum of 2 keeps pitch / 2 at 1 or
  // more, as the loop divides by it.
  const int pitch = std::max(2, static_cast<int>(std::lround(2 * scale)));
  for (int y = 0; y < p.height; ++y) {
    // A strip one row high would otherwise divide 0 by 0.
    const double t = p.height > 1 ? static_cast<double>(y) / (p.height - 1) : 0.0;
    int r = Mix(58, 22, t), g = Mix(48, 16, t), b = Mix(130, 66, t);
    if ((y / (pitch / 2)) % 2 == 1) {  // the fine stripes: every other half-pitch a shade darker
      r -= 10, g -= 10, b -= 18;
    }
    if (y == 0) r += 40, g += 40, b += 50;  // a highlight along the top edge
    // The present colours stay in range by themselves (the lowest is green at 16 - 10 = 6); the
    // clamp protects Argb if the shades are changed.
    const uint32_t c = Argb(255, std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
    std::fill_n(p.pixels.begin() + static_cast<std::ptrdiff_t>(y) * p.width, p.width, c);
  }
  return p;
}

Picture MakeCloseButton(int width, int height, bool pressed) {
  Picture p = Blank(width, height, 0);
  if (width <= 0 || height <= 0) return p;
  const double d = std::min(width, height);
  // The disc takes its size from the shorter side and its centre from both, so the 16 x 15 look
  // has the same radius as the 15 x 15 one, 7.25. The quarter pixel taken off keeps the rim just
  // inside the picture.
  const double cx = width / 2.0, cy = height / 2.0, radius = d / 2.0 - 0.25;
  const double cross = d * 0.26;       // half-length of each bar of the X
  const double stroke = d * 0.085;     // half-width of each bar
  constexpr int kSub = 4;              // 4 x 4 samples per pixel for smooth edges
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int inCircle = 0, inCross = 0;
      double shade = 0.0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          // Sample points lie at 0.125, 0.375, 0.625 and 0.875 of the pixel, measured from the
          // disc's centre.
          const double px = x + (sx + 0.5) / kSub - cx, py = y + (sy + 0.5) / kSub - cy;
          if (px * px + py * py > radius * radius) continue;
          ++inCircle;
          shade += (py + radius) / (2 * radius);
          // Distances along and across one diagonal. The other bar of the X is at right angles to
          // it, so bar2 uses the same two numbers with their roles swapped.
          const double along1 = std::fabs(px + py) / std::sqrt(2.0), across1 = std::fabs(px - py) / std::sqrt(2.0);
          const bool bar1 = across1 <= stroke && along1 <= cross;
          const bool bar2 = along1 <= stroke && across1 <= cross;
          if (bar1 || bar2) ++inCross;
        }
      }
      // Leaves the pixel transparent, as Blank filled it, and keeps the divisions by inCircle
      // below from dividing by zero.
      if (inCircle == 0) continue;
      const double t = shade / inCircle;  // 0 top .. 1 bottom of the disc
      int r, g, b;
      if (pressed) {
        r = Mix(150, 40, t), g = Mix(180, 70, t), b = Mix(255, 200, t);
      } else {
        r = Mix(235, 150, t), g = Mix(235, 150, t), b = Mix(245, 170, t);
      }
      // Shares are taken of the samples inside the disc, not of all 16, so rim pixels keep their
      // full colour and the partial cover shows in alpha alone.
      const double crossShare = static_cast<double>(inCross) / inCircle;
      const int xr = pressed ? 255 : 60, xg = pressed ? 255 : 30, xb = pressed ? 255 : 40;
      r = Mix(r, xr, crossShare), g = Mix(g, xg, crossShare), b = Mix(b, xb, crossShare);
      // All 16 samples inside give 255; 8 of them give 127.
      const int alpha = inCircle * 255 / (kSub * kSub);
      p.pixels[static_cast<size_t>(y) * width + x] = Argb(alpha, r, g, b);
    }
  }
  return p;
}

void BlendOver(Picture& dst, const Picture& src, int x0, int y0) {
  for (int y = 0; y < src.height; ++y) {
    const int dy = y0 + y;
    if (dy < 0 || dy >= dst.height) continue;
    for (int x = 0; x < src.width; ++x) {
      const int dx = x0 + x;
      if (dx < 0 || dx >= dst.width) continue;
      const uint32_t s = src.At(x, y);
      const int a = static_cast<int>(s >> 24);
      if (a == 0) continue;
      uint32_t& d = dst.pixels[static_cast<size_t>(dy) * dst.width + dx];
      auto channel = [&](int shift) {
        const int sc = static_cast<int>((s >> shift) & 0xff), dc = static_cast<int>((d >> shift) & 0xff);
        // The weights add up to 255, so the result stays in 0..255, and the 127 rounds to nearest.
        // Source 60 at alpha 127 over 255: (7620 + 32640 + 127) / 255 = 158, where plain
        // truncation would give 157.
        return (sc * a + dc * (255 - a) + 127) / 255;
      };
      // The three channels are read from d before it is overwritten. The old alpha of dst is
      // ignored and the result is opaque, so dst is treated as opaque throughout.
      d = Argb(255, channel(16), channel(8), channel(0));
    }
  }
}

CursorPlanes MakeHandCursor() {
  // B black outline, W white, anything else transparent. The fingertip is the hot spot (12, 1).
  static constexpr std::string_view kArt[] = {
      "................................",
      "...........BB...................",
      "..........BWWB..................",
      "..........BWWB..................",
      "..........BWWB..................",
      "..........BWWB..................",
      "..........BWWBBB................",
      "..........BWWBWWBBB.............",
      "..........BWWBWWBWWBB...........",
      "..........BWWBWWBWWBWB..........",
      "......BB..BWWWWWWWWBWWB.........",
      ".....BWWB.BWWWWWWWWWWWB.........",
      ".....BWWWBBWWWWWWWWWWWB.........",
      "......BWWWBWWWWWWWWWWWB.........",
      "......BWWWWWWWWWWWWWWWB.........",
      ".......BWWWWWWWWWWWWWWB.........",
      ".......BWWWWWWWWWWWWWB..........",
      "........BWWWWWWWWWWWWB..........",
      "........BWWWWWWWWWWWB...........",
      ".........BWWWWWWWWWWB...........",
      ".........BWWWWWWWWWWB...........",
      ".........BBBBBBBBBBBB...........",
  };
  CursorPlanes planes;
  // Starts with every pixel transparent; the art has 22 rows, so the last 10 of the cursor stay
  // that way.
  planes.andPlane.fill(0xff);
  planes.xorPlane.fill(0x00);
  int row = 0;
  for (std::string_view line : kArt) {
    for (int col = 0; col < CursorPlanes::kSize && col < static_cast<int>(line.size()); ++col) {
      // Four bytes a row, leftmost pixel in the top bit: the hot spot (12, 1) is byte 1 * 4 + 1 =
      // 5, bit 0x80 >> 4 = 0x08. The row number is not checked, so the art must not exceed 32
      // rows.
      const size_t byte = static_cast<size_t>(row) * 4 + col / 8;
      const auto bit = static_cast<uint8_t>(0x80 >> (col % 8));
      // Black and white both clear the AND bit; white alone also sets the XOR bit.
      if (line[col] == 'B' || line[col] == 'W') planes.andPlane[byte] &= static_cast<uint8_t>(~bit);
      if (line[col] == 'W') planes.xorPlane[byte] |= bit;
    }
    ++row;
  }
  return planes;
}

}  // namespace tavrin::dialog
