/*
 * Checks the memory layout of a DIB image and the life of the surface made from it.
 * CreateDibBuffer reports failure through a message and RenderAborted, while the returned Surface
 * alone tells whether there is something for DeleteDibBuffer to release. The headless host's log
 * and its count of live surfaces show what was really made and deleted.
 */
#include "show/dib_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image/dib_image.h"
#include "platform/headless/headless_host.h"
#include "tests/image/pipeline_fixture.h"

namespace tavrin {
namespace {

TEST(MakeDibImage, ThreeByTwoOffsets) {
  const DibImage d = MakeDibImage(3, 2, true);
  // 3 pixels of 4 bytes each; rows of 32-bit pixels need no padding.
  EXPECT_EQ(d.Stride, 12);
  EXPECT_EQ(d.ColumnOffset, (std::vector<int32_t>{0, 4, 8}));
  EXPECT_EQ(d.RowOffset, (std::vector<int32_t>{12, 0}));  // image line 0 (the top) starts at byte 12
  ASSERT_EQ(d.Bits.size(), 24u);
  EXPECT_TRUE(std::all_of(d.Bits.begin(), d.Bits.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(d.InfoHeader.biWidth, 3);
  EXPECT_EQ(d.InfoHeader.biHeight, 2);
  EXPECT_EQ(d.InfoHeader.biBitCount, 32);
  EXPECT_EQ(d.InfoHeader.biSizeImage, 24u);
}

TEST(DibFailureMessage, FourLinesWithTheRequestedSize) {
  EXPECT_EQ(DibFailureMessage(800, 600), "Unable to create DIB..\r\n\r\n[Requested Size:]W > 800\r\nH > 600");
}

TEST(CreateDibBuffer, SuccessShowsNothing) {
  HeadlessHost host(4, 4);
  RenderParams p = testing::MakeTestParams(4, 4, 2);
  DibBuffer b = CreateDibBuffer(host, p.BandDib, p);
  EXPECT_NE(b.Surface, 0u);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(p.RenderAborted);
  EXPECT_EQ(host.LiveSurfaces(), 1u);
  DeleteDibBuffer(host, b);
  // Deleting also zeroes the caller's handle, which is what makes the second call below harmless.
  EXPECT_EQ(b.Surface, 0u);
  EXPECT_EQ(host.LiveSurfaces(), 0u);
  DeleteDibBuffer(host, b);  // a cleared buffer is left alone
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "DeleteSurface"), 1);
}

TEST(CreateDibBuffer, NoSurfaceShowsTheMessageAndAborts) {
  HeadlessHost host(800, 600);
  host.FailSurfaces(true);
  RenderParams p;
  const DibImage image = MakeDibImage(800, 600, true);
  DibBuffer b = CreateDibBuffer(host, image, p);
  EXPECT_EQ(b.Surface, 0u);
  EXPECT_TRUE(p.RenderAborted);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], DibFailureMessage(800, 600));
  EXPECT_EQ(host.log.back(), "ShowMessage ! " + DibFailureMessage(800, 600));  // exclamation icon
  // With Surface 0 the delete does not reach the host, so callers can clean up the same way after
  // a failure.
  DeleteDibBuffer(host, b);
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "DeleteSurface"), 0);
}

// Here the surface exists and only the copy into it fails. RenderAborted is set as if nothing had
// been made, yet the caller still owns the surface and must delete it, or it stays live.
TEST(CreateDibBuffer, FailedFirstTransferStillReturnsTheSurface) {
  HeadlessHost host(8, 8);
  RenderParams p;
  const DibImage noBits = MakeDibImage(5, 3, false);  // nothing to transfer
  DibBuffer b = CreateDibBuffer(host, noBits, p);
  EXPECT_NE(b.Surface, 0u);
  EXPECT_TRUE(p.RenderAborted);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], DibFailureMessage(5, 3));
  DeleteDibBuffer(host, b);
  EXPECT_EQ(host.LiveSurfaces(), 0u);
}

}  // namespace
}  // namespace tavrin
