#include "show/dib_buffer.h"

#include "common/numeric.h"

namespace tavrin {

std::string DibFailureMessage(int32_t width, int32_t height) {
  const std::string lineBreak = "\r\n";
  return "Unable to create DIB.." + lineBreak + lineBreak + "[Requested Size:]" + "W > " + FormatPlain(width) +
         lineBreak + "H > " + FormatPlain(height);
}

DibBuffer CreateDibBuffer(ShowHost& host, const DibImage& image, RenderParams& p) {
  const SurfaceResult made = host.CreateSurface(image);
  if (made.id == 0 || !made.transferred) {
    host.ShowMessage(DibFailureMessage(image.Width, image.Height), MessageIcon::Exclamation);
    p.RenderAborted = true;
  }
  return DibBuffer{made.id};
}

void DeleteDibBuffer(ShowHost& host, DibBuffer& buffer) {
  if (buffer.Surface != 0) host.DeleteSurface(buffer.Surface);
  buffer.Surface = 0;
}

}  // namespace tavrin
