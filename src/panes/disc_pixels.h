#pragma once
// The pixel arithmetic the round value widgets (the dial's pie and the selector's wheel) share: a
// disc of radius min(W, H) / 2 - 2 about the image centre with a one-pixel soft rim, the
// clockwise angle fraction from the top, the soft edge width that narrows toward the rim, and the
// integer per-channel blends of their colours.

#include <cstdint>

#include "foundation/result.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"

struct CDiscPixel {
  bool outside = true;   // beyond the rim: fully transparent
  int32_t coverage = 0;  // 255 inside the disc, falling across the rim
  float d = 0.0f;        // distance from the centre
  float r = 0.0f;        // the disc's radius
  float t = 0.0f;        // 0 at the top, 0.25 right, 0.5 bottom, 0.75 left; 1 straight above
  float u = 0.0f;        // half the width of a soft edge
};

// The disc pixel (x, y) of a width x height image.
CDiscPixel DiscPixelAt(int32_t width, int32_t height, int32_t x, int32_t y);
// The clockwise angle fraction of the offset (dx, dy) = (centre - point).
float DiscAngle(float dx, float dy);
// a + ((b - a) * w >> 8) in each of the four channels.
uint32_t BlendArgb(uint32_t a, uint32_t b, int32_t w);
// round(255 * distance / width) within 0..255.
int32_t EdgeWeight(float distance, float width);
// Across a soft edge `distance` into it of `width`: a blended toward b, b itself past the edge.
uint32_t BlendAcross(uint32_t a, uint32_t b, float distance, float width);
// The colour's red, green and blue with its alpha scaled by (coverage + 1) / 256.
uint32_t CoveredPixel(uint32_t colour, int32_t coverage);

// Draws the disc into the whole image: each covered pixel is colour_at(disc, x, y) with the rim's
// coverage, the pixels beyond the rim transparent. kResultOutOfMemory when the image cannot be
// locked.
template <class ColourAt>
gResult RenderDisc(CImage* image, ColourAt colour_at) {
  CImNav nav(image);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  const int32_t width = image->GetWidth();
  const int32_t height = image->GetHeight();
  for (int32_t y = 0; y < height; ++y) {
    CPixel* row = nav.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      const CDiscPixel disc = DiscPixelAt(width, height, x, y);
      row[x] = disc.outside ? 0u : CoveredPixel(colour_at(disc, x, y), disc.coverage);
    }
  }
  return kResultSuccess;
}
