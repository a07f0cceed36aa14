#pragma once
// The scene thumbnails on the scene buttons come as BMP files (the build renders them with our own
// engine and puts them among the program's resources). Before the dialog hands one to the system
// to draw, its two headers are checked against the bytes that are really there, so a damaged or
// foreign picture shows the scene's number instead of reading past its end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tavrin::dialog {

inline constexpr size_t kBmpFileHeaderSize = 14;   // "BM", file size, two reserved words, offset of the rows
inline constexpr size_t kBmpInfoHeaderSize = 40;   // the classic info header the system is handed
inline constexpr uint16_t kBmpSignature = 0x4D42;  // "BM", read as a little-endian word
inline constexpr int32_t kMaxThumbnailSide = 4096;

// Where the parts of a checked BMP file lie.
struct BmpLayout {
  size_t infoOffset = 0;  // start of the info header (right after the file header)
  size_t bitsOffset = 0;  // start of the pixel rows
  size_t bitsSize = 0;    // bytes of all rows, each padded to four bytes
  int32_t width = 0;
  int32_t height = 0;     // below 0: rows from the top down
  uint16_t bitCount = 0;  // 24 or 32
};

// The layout of an uncompressed 24- or 32-bit BMP file of at most kMaxThumbnailSide pixels each
// way, whose rows lie wholly inside `file` after both headers; nothing for anything else.
std::optional<BmpLayout> CheckThumbnailBmp(std::span<const uint8_t> file);

}  // namespace tavrin::dialog
