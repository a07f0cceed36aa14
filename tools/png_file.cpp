/*
 * Turns a packed RGB buffer into a PNG on disk: the outer function owns the row table and file
 * handle, the inner one makes the libpng calls, and failures come back as text.
 */
#include "tools/png_file.h"

#include <png.h>

#include <cstdio>

namespace tavrin {

namespace {

// libpng reports errors by longjmp: this frame holds nothing that needs a destructor.
bool EncodePng(std::FILE* file, png_bytep* rows, png_uint_32 width, png_uint_32 height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in the calls below jumps back here with a nonzero value, so one cleanup serves
  // them all.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width, int32_t height) {
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  // Rows are packed without padding: at width 4, row 2 starts at byte 24.
  for (int32_t y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] = const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * width * 3u]);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "cannot create \"" + path + "\"";
  const bool encoded = EncodePng(file, rows.data(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height));
  // Closing flushes buffered bytes, so a full disk may show only here.
  const bool closed = std::fclose(file) == 0;
  return encoded && closed ? "" : "writing \"" + path + "\" failed";
}

}  // namespace tavrin
