#pragma once
// A short-lived drawing buffer: an off-screen surface of the host, of an image's size, from which
// finished pixels are copied onto the show window. The band renderer makes one per render, colour
// cycling one per cycling run.
#include <cstdint>
#include <string>

#include "image/dib_image.h"
#include "image/render_params.h"
#include "show/show_host.h"

namespace tavrin {

struct DibBuffer {
  SurfaceId Surface = 0;  // 0: no surface (drawing from it draws nothing)
};

// The text of the failure message box for an image of width x height.
std::string DibFailureMessage(int32_t width, int32_t height);

// Makes a surface of the image's size and transfers the image's lines into it. When the surface
// cannot be made or the first transfer moves no line, shows DibFailureMessage with the
// exclamation icon and sets p.RenderAborted. Returns the buffer whenever the surface exists (also
// when only the transfer failed), otherwise a buffer with Surface 0.
DibBuffer CreateDibBuffer(const ShowSeam& seam, const DibImage& image, RenderParams& p);

// Releases the surface; a buffer with Surface 0 is left alone. The buffer is cleared.
void DeleteDibBuffer(ShowSurface& surface, DibBuffer& buffer);

// Owns a buffer: deletes it however the render or the cycling run ends.
class DibBufferGuard {
 public:
  DibBufferGuard(ShowSurface& surface, DibBuffer buffer) : surface_(surface), buffer_(buffer) {}
  ~DibBufferGuard() { Delete(); }
  DibBufferGuard(const DibBufferGuard&) = delete;
  DibBufferGuard& operator=(const DibBufferGuard&) = delete;
  // Deletes it now (a second call does nothing).
  void Delete() { DeleteDibBuffer(surface_, buffer_); }
  SurfaceId Surface() const { return buffer_.Surface; }

 private:
  ShowSurface& surface_;
  DibBuffer buffer_;
};

}  // namespace tavrin
