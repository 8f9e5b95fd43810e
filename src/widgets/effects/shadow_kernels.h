#pragma once
// The row kernels of the shadow and glow effects, over plain arrays: the falloff profile of a
// blurred box, the composite of a blurred mask or of two profiles onto a row of pixels, and the
// additive glow of one pixel.

#include <cstdint>

#include "imaging/composite.h"
#include "imaging/pixel.h"

// The blur margin of a radius: trunc(radius × 2.2) in single precision.
int32_t ShadowMargin(float radius);

// Fills `profile` (length entries, length > 0) with the falloff of a box blurred at `radius`:
// 1.0 inside, exp(-(j s)² / 2) over the last e entries of each end (e = min(ceil(length / 2),
// round(3.5 radius)), s = 3.5 / max(0.5, 3.5 radius)).
void BuildShadowProfile(float radius, float* profile, int32_t length);

// pixels[i] gets `blend` (pixel, (mask[i] × a) >> 8, colour); a = opacity + 1.
void ShadowMaskRow(CPixel* pixels, const uint8_t* mask, int32_t count, uint32_t a, CPixel colour,
                   BlendPixelAlphaFn blend);
// pixels[i] gets `blend` (pixel, colour with alpha min(255, round(xprofile[i] × fy))), where fy
// is a × the row's profile entry in single precision.
void ShadowBoxRow(CPixel* pixels, const float* xprofile, int32_t count, float fy, CPixel colour, BlendPixelFn blend);

// Brightens the pixel towards the colour by colour alpha × strength, spilling what passes 255
// into the other channels; the pixel ends opaque. Strength 0, a colour alpha of 0 or a white
// pixel change nothing.
void GlowPixel(CPixel* pixel, CPixel colour, uint32_t strength);
// GlowPixel with strength (mask[i] × a) >> 8; a = 2 × opacity + 2.
void GlowMaskRow(CPixel* pixels, const uint8_t* mask, int32_t count, uint32_t a, CPixel colour);
// GlowPixel with strength round(xprofile[i] × fy), not limited.
void GlowBoxRow(CPixel* pixels, const float* xprofile, int32_t count, float fy, CPixel colour);
