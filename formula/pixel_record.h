#pragma once
// What the engine writes for one pixel: the escape count, the last two orbit points, whether the
// orbit stayed inside, and the pixel's point in the complex plane. Filters and the colouring read
// these records afterwards.
#include <cstdint>

namespace tavrin {

struct PixelRecord {
  double Iter = 0;
  double X0 = 0, Y0 = 0;  // the value the last step worked on
  double X1 = 0, Y1 = 0;  // its result
  int32_t Inside = 0;
  double Xpos = 0, Ypos = 0;  // the pixel's point
};

}  // namespace tavrin
