/*
 * Turns a picture into a film by multiplying each pixel's darkness by its alpha, giving up when
 * either image cannot be locked.
 */
#include "tools/stencil_film.h"

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/pixel.h"

std::unique_ptr<CImage8> StencilFilmOf(CImage* picture) {
  auto film = std::make_unique<CImage8>(picture->GetWidth(), picture->GetHeight());
  if (!film->HasPixels()) return nullptr;
  CImNav in(picture);
  CImNav8 out(film.get());
  if (!in.IsLocked() || !out.IsLocked()) return nullptr;
  for (int32_t y = 0; y < in.GetHeight(); ++y) {
    const CPixel* src = in.Row(y);
    uint8_t* dst = out.Row(y);
    for (int32_t x = 0; x < in.GetWidth(); ++x) {
      // A grey of 55 at alpha 128 gives 200 * 128 / 255 = 100.
      dst[x] = static_cast<uint8_t>((255u - GreyOfPixel(src[x])) * PixelAlpha(src[x]) / 255u);
    }
  }
  return film;
}
