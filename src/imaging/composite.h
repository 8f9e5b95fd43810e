#pragma once
// Single-pixel colour blends for drawing colours, text and effects into 32-bit images, the two
// process-wide pointers that all such drawing calls them through, and the multiply of two images.

#include "foundation/result.h"
#include "imaging/pixel.h"

class CImageBase;
class CImNavBase;

using BlendPixelFn = void (*)(CPixel* pixel, CPixel colour);
using BlendPixelAlphaFn = void (*)(CPixel* pixel, uint32_t alpha, CPixel colour);

// Blends that keep the pixel's alpha: the colour's alpha (or the given one) is a coverage weight.
void BlendColourOntoPixel(CPixel* pixel, CPixel colour);
void BlendColourOntoPixelAlpha(CPixel* pixel, uint32_t alpha, CPixel colour);
// Straight-alpha "over", for images that must keep their transparency.
void BlendPixelOver(CPixel* pixel, CPixel colour);
void BlendPixelOverAlpha(CPixel* pixel, uint32_t alpha, CPixel colour);

// The widget toolkit swaps in the "over" blends while it renders into an image with transparency.
extern BlendPixelFn gBlendPixel;
extern BlendPixelAlphaFn gBlendPixelAlpha;

// Multiplies the top over the bottom into the output over the smallest common area; the top's
// alpha says how much of the product shows. kResultBadParameter for null, unlocked or non-32-bit navigators.
gResult MultiplyImNav(CImNavBase* output, CImNavBase* top, CImNavBase* bottom);
// The same over whole images: kResultBadParameter for a null or invalid image, kResultOutOfMemory when a
// navigator does not lock.
gResult MultiplyImages(CImageBase* output, CImageBase* top, CImageBase* bottom);
