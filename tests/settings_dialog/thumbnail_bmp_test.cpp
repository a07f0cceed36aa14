/*
 * Builds small BMP files in memory and checks which ones CheckThumbnailBmp accepts and what layout
 * it reports. MakeBmp writes a valid file through the two little-endian writers. The first test
 * compares the offsets and sizes read back from such files, and the second damages a valid file in
 * one way per case and expects a refusal.
 */
#include "settings_dialog/thumbnail_bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace tavrin::dialog {
namespace {

// Low byte first, as BMP stores its numbers: 0x4D42 becomes 42 4D, the letters "BM". Neither
// writer checks bounds, so the vector must already reach past the field.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A BMP file as the build writes one: file header, 40-byte info header, then the rows.
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bitCount) {
  // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes.
  const size_t stride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
  const size_t rows = static_cast<size_t>(height < 0 ? -height : height);
  // Header fields not written below, bytes 34 to 53, keep the 0x5a filler. The image size stored
  // there is therefore nonsense, and acceptance has to rest on the size worked out from width,
  // height and bit count.
  std::vector<uint8_t> b(14 + 40 + stride * rows, 0x5a);
  PutU16(b, 0, 0x4D42);
  PutU32(b, 2, static_cast<uint32_t>(b.size()));
  PutU32(b, 6, 0);
  PutU32(b, 10, 54);
  PutU32(b, 14, 40);
  PutU32(b, 18, static_cast<uint32_t>(width));
  PutU32(b, 22, static_cast<uint32_t>(height));
  PutU16(b, 26, 1);
  PutU16(b, 28, bitCount);
  PutU32(b, 30, 0);  // BI_RGB
  return b;
}

TEST(ThumbnailBmp, AcceptsWhatTheBuildWrites) {
  // 80 x 60 at 24 bits: rows of 240 bytes, bottom-up.
  const std::vector<uint8_t> bmp = MakeBmp(80, 60, 24);
  const auto layout = CheckThumbnailBmp(bmp);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->infoOffset, 14u);
  EXPECT_EQ(layout->bitsOffset, 54u);
  EXPECT_EQ(layout->bitsSize, 240u * 60u);
  EXPECT_EQ(layout->width, 80);
  EXPECT_EQ(layout->height, 60);
  EXPECT_EQ(layout->bitCount, 24);

  // A width whose 24-bit rows need padding, top-down rows, and 32 bits.
  const auto padded = CheckThumbnailBmp(MakeBmp(3, -2, 24));
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->bitsSize, 2u * 12u);  // 9 bytes of pixels padded to 12
  EXPECT_EQ(padded->height, -2);
  const auto wide = CheckThumbnailBmp(MakeBmp(5, 4, 32));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->bitsSize, 5u * 4u * 4u);

  // A longer info header (a later version) moves the rows back; the rows are found by the offset.
  std::vector<uint8_t> v5 = MakeBmp(4, 4, 32);
  // 84 more bytes turn the 40-byte info header into one of 124. The file size at byte 2 keeps its
  // old value of 118 although the vector now holds 202 bytes, so this file passes only if that
  // field is not compared.
  v5.insert(v5.begin() + 54, 84, 0);
  PutU32(v5, 14, 124);
  PutU32(v5, 10, 14 + 124);
  const auto later = CheckThumbnailBmp(v5);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->bitsOffset, 138u);
}

TEST(ThumbnailBmp, RefusesWhatItCannotDrawSafely) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // The sizes below refer to the 80 x 60 file: 54 + 14400 = 14454 bytes. Moving the rows to 58
  // makes them end at 14458, 4 bytes too far, while a start at 50 overlaps the headers.
  const Case cases[] = {
      {"not BM", [](auto& b) { b[1] = 'A'; }},
      {"info header too short", [](auto& b) { PutU32(b, 14, 12); }},
      {"info header longer than the file", [](auto& b) { PutU32(b, 14, 0xFFFFFFF0u); }},
      {"compressed", [](auto& b) { PutU32(b, 30, 1); }},
      {"8 bits with a palette", [](auto& b) { PutU16(b, 28, 8); }},
      {"16 bits", [](auto& b) { PutU16(b, 28, 16); }},
      {"width 0", [](auto& b) { PutU32(b, 18, 0); }},
      {"negative width", [](auto& b) { PutU32(b, 18, static_cast<uint32_t>(-80)); }},
      {"width above the limit", [](auto& b) { PutU32(b, 18, 4097); }},
      {"height 0", [](auto& b) { PutU32(b, 22, 0); }},
      {"height above the limit", [](auto& b) { PutU32(b, 22, 4097); }},
      {"top-down height above the limit", [](auto& b) { PutU32(b, 22, static_cast<uint32_t>(-4097)); }},
      {"rows start inside the headers", [](auto& b) { PutU32(b, 10, 50); }},
      {"rows start past the end", [](auto& b) { PutU32(b, 10, static_cast<uint32_t>(b.size() + 1)); }},
      {"last row cut short", [](auto& b) { b.pop_back(); }},
      {"rows moved so the last one runs past the end", [](auto& b) { PutU32(b, 10, 58); }},
      {"only the headers", [](auto& b) { b.resize(54); }},
      {"headers cut short", [](auto& b) { b.resize(53); }},
      {"empty", [](auto& b) { b.clear(); }},
  };
  // The undamaged file has to pass first; otherwise the refusals below could come from something
  // other than the damage.
  ASSERT_TRUE(CheckThumbnailBmp(MakeBmp(80, 60, 24)));
  for (const Case& c : cases) {
    std::vector<uint8_t> bmp = MakeBmp(80, 60, 24);
    c.spoil(bmp);
    EXPECT_FALSE(CheckThumbnailBmp(bmp)) << c.what;
  }
  // The limits themselves are allowed.
  EXPECT_TRUE(CheckThumbnailBmp(MakeBmp(4096, 1, 24)));
  EXPECT_TRUE(CheckThumbnailBmp(MakeBmp(1, -4096, 32)));
}

}  // namespace
}  // namespace tavrin::dialog
