/*
 * Makes and releases the off-screen surface that finished pixels are copied from; a failure is
 * told by a message box and a flag in the parameters, not by an exception.
 */
#include "show/dib_buffer.h"

#include "common/numeric.h"

namespace tavrin {

std::string DibFailureMessage(int32_t width, int32_t height) {
  const std::string lineBreak = "\r\n";
  return "Unable to create DIB.." + lineBreak + lineBreak + "[Requested Size:]" + "W > " + FormatPlain(width) +
         lineBreak + "H > " + FormatPlain(height);
}

DibBuffer CreateDibBuffer(const ShowSeam& seam, const DibImage& image, RenderParams& p) {
  const SurfaceResult made = seam.surface.CreateSurface(image);
  if (made.id == 0 || !made.transferred) {
    seam.loop.ShowMessage(DibFailureMessage(image.Width, image.Height), MessageIcon::Exclamation);
    p.RenderAborted = true;
  }
  return DibBuffer{made.id};
}

void DeleteDibBuffer(ShowSurface& surface, DibBuffer& buffer) {
  if (buffer.Surface != 0) surface.DeleteSurface(buffer.Surface);
  // Zeroed so that a second call, such as the guard's destructor after an explicit Delete, does
  // not release the surface again.
  buffer.Surface = 0;
}

}  // namespace tavrin
