#pragma once
// A fast blur with a continuously variable radius over 16-bit values held in the halves of 32-bit
// words (callers spread 8-bit values with value x 257 and take the top byte afterwards), and a
// vertical blur of the colour channels of ARGB pixels. Used on alpha masks for shadows and cutouts
// and on pictures by the panes.
//
// All answer 1 when done (also for an empty area) and 0 when the image, rectangle or navigator is
// not locked, is not of 32-bit words, or working memory cannot be had.

#include <cstdint>

struct CRect;
class CImageBase;
class CImNavBase;

// Rows, then columns, of one half: `half` 0 the low halves, 1 the high halves. Radii below 1e-6
// return 1 at once, before the image or navigator is looked at.
int32_t BlurImage16(CImageBase* image, float radius, int32_t half);
int32_t BlurImNav16(CImNavBase* nav, float radius, int32_t half);

// The red, green and blue channels of ARGB pixels along their columns, of the whole image or of
// `rect` (clipped to it); alpha and everything outside the rectangle stay as they are.
int32_t BlurImageVertical(CImageBase* image, float radius, const CRect* rect);
int32_t BlurImNavVertical(CImNavBase* nav, float radius);

// Columns only, one half (no small-radius shortcut: such radii give the identity anyway).
int32_t BlurImage16Vertical(CImageBase* image, float radius, int32_t half);
int32_t BlurImNav16Vertical(CImNavBase* nav, float radius, int32_t half);
// Columns only, both halves together; radii below 1e-6 return 1 at once.
int32_t BlurImagePairsVertical(CImageBase* image, float radius);
int32_t BlurImNavPairsVertical(CImNavBase* nav, float radius);
