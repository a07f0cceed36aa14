/*
 * Checks how the show's 32-bit 0x00RRGGBB values become the bytes of a window's pixels, and how
 * they are read back. Layouts that can be drawn go through the whole path: CheckPixelLayout
 * accepts them, ConvertRow writes a row, and the bytes are compared both directly and through
 * ShowPixelValue. Layouts that cannot be drawn must get a reason from CheckPixelLayout. The tests
 * share no state.
 */
#include "platform/x11/pixel_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/pixel_readback.h"

namespace tavrin::x11 {
namespace {

TEST(PixelLayout, EveryDrawableLayoutStoresTheShowsColours) {
  struct Case {
    const char* name;
    PixelLayout layout;
    std::vector<uint8_t> stored;  // the bytes of 0x00123456 as the window keeps them
  };
  // A layout lists depth, bits per pixel, whether the most significant byte comes first, then the
  // red, green and blue masks. With the channels in the high bytes 0x123456 becomes 0x12345600,
  // stored LSB first as 00 56 34 12. At depth 32 the bits outside the three masks must be set,
  // hence the FF bytes.
  const Case cases[] = {
      {"depth 24, 32 bits, LSB first", {24, 32, false, 0xFF0000, 0xFF00, 0xFF}, {0x56, 0x34, 0x12, 0x00}},
      {"depth 24, 32 bits, MSB first", {24, 32, true, 0xFF0000, 0xFF00, 0xFF}, {0x00, 0x12, 0x34, 0x56}},
      {"depth 24, 24 bits, LSB first", {24, 24, false, 0xFF0000, 0xFF00, 0xFF}, {0x56, 0x34, 0x12}},
      {"depth 24, 24 bits, MSB first", {24, 24, true, 0xFF0000, 0xFF00, 0xFF}, {0x12, 0x34, 0x56}},
      {"depth 24, blue on top", {24, 32, false, 0xFF, 0xFF00, 0xFF0000}, {0x12, 0x34, 0x56, 0x00}},
      {"depth 24, channels in the high bytes", {24, 32, false, 0xFF000000u, 0xFF0000, 0xFF00}, {0x00, 0x56, 0x34, 0x12}},
      {"depth 32, alpha set", {32, 32, false, 0xFF0000, 0xFF00, 0xFF}, {0x56, 0x34, 0x12, 0xFF}},
      {"depth 32, alpha set, MSB first", {32, 32, true, 0xFF0000, 0xFF00, 0xFF}, {0xFF, 0x12, 0x34, 0x56}},
      {"depth 32, alpha in the low byte", {32, 32, false, 0xFF000000u, 0xFF0000, 0xFF00}, {0xFF, 0x56, 0x34, 0x12}},
  };
  for (const Case& c : cases) {
    // An empty string means the layout is accepted. The assertion ends the test otherwise, because
    // the conversions below need an accepted layout.
    ASSERT_EQ(CheckPixelLayout(c.layout), "") << c.name;
    const int bytes = c.layout.BytesPerPixel();
    // The fourth byte of the show's value is never colour: it must not reach the window.
    const std::vector<uint32_t> row = {0x00123456u, 0xAB123456u, 0x00000000u};
    // One byte more than the row needs, filled with 0xEE, shows whether ConvertRow writes too far.
    std::vector<uint8_t> out(row.size() * static_cast<size_t>(bytes) + 1, 0xEE);
    ConvertRow(c.layout, row.data(), out.data(), row.size());
    for (size_t i = 0; i < 2; ++i) {
      const std::vector<uint8_t> got(out.begin() + static_cast<ptrdiff_t>(i) * bytes,
                                     out.begin() + static_cast<ptrdiff_t>(i + 1) * bytes);
      EXPECT_EQ(got, c.stored) << c.name << ", pixel " << i;
      EXPECT_EQ(ShowPixelValue(c.layout, out.data() + i * static_cast<size_t>(bytes)), 0x123456u) << c.name;
    }
    EXPECT_EQ(ShowPixelValue(c.layout, out.data() + 2 * static_cast<size_t>(bytes)), 0u) << c.name << ": black";
    EXPECT_EQ(out.back(), 0xEE) << c.name << ": wrote past the row";
    // Frames go straight into the window's memory exactly when it keeps the show's value as the
    // value lies in memory.
    const uint32_t value = 0x00123456u;
    // Copying the value gives the host's own byte order, so the expectation holds on either kind
    // of host. A three-byte pixel cannot equal these four bytes.
    std::vector<uint8_t> asIs(4);
    std::memcpy(asIs.data(), &value, 4);
    EXPECT_EQ(TakesShowPixels(c.layout), c.stored == asIs) << c.name;
  }
}

// The output starts one byte into the buffer, so the four-byte pixels lie at odd offsets from its
// start; the byte before them must stay 0.
TEST(PixelLayout, RowsNeedNotBeAligned) {
  const PixelLayout common{24, 32, false, 0xFF0000, 0xFF00, 0xFF};
  const std::vector<uint32_t> row = {0x010203u, 0x040506u};
  std::vector<uint8_t> out(9, 0);
  ConvertRow(common, row.data(), out.data() + 1, row.size());
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0x03, 0x02, 0x01, 0, 0x06, 0x05, 0x04, 0}));
}

TEST(PixelLayout, LayoutsTheShowCannotDrawWithAreNamed) {
  struct Case {
    PixelLayout layout;
    const char* reason;
  };
  // The last case has valid 8-bit masks, but red needs bit 31 and a pixel has only 24 bits.
  const Case cases[] = {
      {{16, 16, false, 0xF800, 0x07E0, 0x001F}, "depth of 16"},
      {{8, 8, false, 0, 0, 0}, "depth of 8"},
      {{24, 16, false, 0xFF0000, 0xFF00, 0xFF}, "16 bits per pixel"},
      {{24, 32, false, 0x3FF00000, 0xFFC00, 0x3FF}, "8-bit channels"},  // 10 bits a channel
      {{24, 32, false, 0xFF0000, 0xFF0000, 0xFF}, "8-bit channels"},    // two channels, one place
      {{24, 32, false, 0xFF0000, 0xFF00, 0}, "8-bit channels"},
      {{24, 32, false, 0xF0F000, 0xFF00, 0xFF}, "8-bit channels"},      // not contiguous
      {{24, 24, false, 0xFF000000u, 0xFF0000, 0xFF00}, "beyond 24 bits"},
  };
  for (const Case& c : cases) {
    const std::string why = CheckPixelLayout(c.layout);
    EXPECT_NE(why.find(c.reason), std::string::npos) << "got \"" << why << "\" for " << c.reason;
  }
}

}  // namespace
}  // namespace tavrin::x11
