#pragma once
// The dialog's small pictures, drawn by code at the size the screen needs, so they stay sharp at
// any DPI: the on/off marks, the title strip, the close button in its two looks, the hand cursor.
// Sizes at 96 DPI: marks 12 x 12, title strip 500 x 22, close button 15 x 15 (pressed 16 x 15),
// hand cursor 32 x 32 with its hot spot at (12, 1).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrin::dialog {

// The close button's two looks at 96 DPI: 15 x 15, the pressed one a pixel wider.
inline constexpr int kCloseButtonWidth = 15;
inline constexpr int kCloseButtonHeight = 15;
inline constexpr int kPressedCloseButtonWidth = 16;

// Top-down rows of 0xAARRGGBB pixels (alpha 255 = opaque, not premultiplied).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The option mark: off = light square with a grey border, on = blue square inside the border;
// greyed, the same in greys, for a mark that takes no clicks.
Picture MakeMark(int size, bool on, bool greyed = false);

// Dark indigo bar with fine horizontal stripes. `scale` = dpi / 96 sets the stripe pitch.
Picture MakeTitleStrip(int width, int height, double scale);

// Round button with an "X"; the pressed look is tinted blue. Outside the circle is transparent.
Picture MakeCloseButton(int width, int height, bool pressed);

// Source-over blend of src onto dst with src's top-left at (x, y); parts outside dst are dropped.
void BlendOver(Picture& dst, const Picture& src, int x, int y);

// A 32 x 32 monochrome cursor as the two planes Windows wants (rows of 4 bytes, top row first,
// most significant bit leftmost): AND 1 / XOR 0 transparent, AND 0 / XOR 0 black, AND 0 / XOR 1 white.
struct CursorPlanes {
  static constexpr int kSize = 32;
  static constexpr int kHotX = 12;
  static constexpr int kHotY = 1;
  std::array<uint8_t, 128> andPlane{};
  std::array<uint8_t, 128> xorPlane{};
};
CursorPlanes MakeHandCursor();

}  // namespace tavrin::dialog
