#include "settings_dialog/thumbnail_bmp.h"

#include <cstdlib>

namespace tavrin::dialog {

namespace {

// Offsets inside the file header and the info header (both little-endian).
constexpr size_t kSignatureAt = 0, kBitsOffsetAt = 10;
constexpr size_t kInfoSizeAt = 0, kWidthAt = 4, kHeightAt = 8, kBitCountAt = 14, kCompressionAt = 16;
constexpr uint32_t kUncompressed = 0;  // BI_RGB
constexpr uint16_t kRgbBits = 24, kRgbaBits = 32;
// Every row is padded to whole 32-bit words.
constexpr size_t kRowWordBits = 32, kRowWordBytes = 4;

uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}
uint16_t ReadU16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

std::optional<BmpLayout> CheckThumbnailBmp(std::span<const uint8_t> file) {
  if (file.size() < kBmpFileHeaderSize + kBmpInfoHeaderSize) return std::nullopt;
  if (ReadU16(file, kSignatureAt) != kBmpSignature) return std::nullopt;
  const std::span<const uint8_t> info = file.subspan(kBmpFileHeaderSize);
  const uint32_t infoSize = ReadU32(info, kInfoSizeAt);
  BmpLayout layout;
  layout.infoOffset = kBmpFileHeaderSize;
  layout.width = static_cast<int32_t>(ReadU32(info, kWidthAt));
  layout.height = static_cast<int32_t>(ReadU32(info, kHeightAt));
  layout.bitCount = ReadU16(info, kBitCountAt);
  if (infoSize < kBmpInfoHeaderSize || ReadU32(info, kCompressionAt) != kUncompressed) return std::nullopt;
  if (layout.bitCount != kRgbBits && layout.bitCount != kRgbaBits) return std::nullopt;
  if (layout.width <= 0 || layout.width > kMaxThumbnailSide) return std::nullopt;
  if (layout.height == 0 || layout.height > kMaxThumbnailSide || layout.height < -kMaxThumbnailSide) return std::nullopt;

  const size_t stride = (static_cast<size_t>(layout.width) * layout.bitCount + kRowWordBits - 1) / kRowWordBits * kRowWordBytes;
  layout.bitsSize = stride * static_cast<size_t>(std::abs(layout.height));
  layout.bitsOffset = ReadU32(file, kBitsOffsetAt);
  // The rows begin after both headers and end inside the file. An info header that claims more
  // than the file holds is none (checked first, so the sum below cannot overflow).
  if (infoSize > file.size() - kBmpFileHeaderSize) return std::nullopt;
  const size_t headersEnd = kBmpFileHeaderSize + infoSize;
  if (layout.bitsOffset < headersEnd || layout.bitsOffset > file.size()) return std::nullopt;
  if (file.size() - layout.bitsOffset < layout.bitsSize) return std::nullopt;
  return layout;
}

}  // namespace tavrin::dialog
