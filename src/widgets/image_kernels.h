#pragma once
// Row kernels of the image widget over plain arrays: laying picture pixels onto a target row at
// an opacity, and the cross-fade of two pictures.

#include <cstdint>

#include "imaging/composite.h"
#include "imaging/pixel.h"

// Each source pixel's alpha becomes (alpha × a) >> 8 (a = opacity + 1): 0 skips the pixel, 255
// copies it, anything else goes through `blend`. With `opaque` every pixel is copied unchanged.
void ImageDrawRow(CPixel* target, const CPixel* source, int32_t count, uint32_t a, bool opaque,
                  BlendPixelAlphaFn blend);
// One pixel of the cross-fade from a to b at level l (0..255); premultiplied where both show.
CPixel BlendImagePixel(CPixel a, CPixel b, int32_t level);
void BlendImagesRow(CPixel* out, const CPixel* a, const CPixel* b, int32_t count, int32_t level);
