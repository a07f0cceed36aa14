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

// Which fields of a record a computation writes, one bit each in the order of the record's 8-byte
// slots (the AVX-512 kernels store a record with this as the store's mask). What a scene's filters
// and colouring read is known before it renders; the engine writes only that, and leaves the other
// fields of a record as they were.
using RecordFields = uint8_t;
inline constexpr RecordFields kIterField = 1u << 0;
inline constexpr RecordFields kX0Field = 1u << 1;
inline constexpr RecordFields kY0Field = 1u << 2;
inline constexpr RecordFields kX1Field = 1u << 3;
inline constexpr RecordFields kY1Field = 1u << 4;
inline constexpr RecordFields kInsideField = 1u << 5;
inline constexpr RecordFields kXposField = 1u << 6;
inline constexpr RecordFields kYposField = 1u << 7;
inline constexpr RecordFields kAllRecordFields = 0xFF;

// The fields of `fields` from `from` into `to`; the others of `to` stay.
inline void CopyRecordFields(PixelRecord& to, const PixelRecord& from, RecordFields fields) {
  if (fields == kAllRecordFields) {
    to = from;
    return;
  }
  if (fields & kIterField) to.Iter = from.Iter;
  if (fields & kX0Field) to.X0 = from.X0;
  if (fields & kY0Field) to.Y0 = from.Y0;
  if (fields & kX1Field) to.X1 = from.X1;
  if (fields & kY1Field) to.Y1 = from.Y1;
  if (fields & kInsideField) to.Inside = from.Inside;
  if (fields & kXposField) to.Xpos = from.Xpos;
  if (fields & kYposField) to.Ypos = from.Ypos;
}

}  // namespace tavrin
