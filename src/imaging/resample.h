#pragma once
// Scaling between images and navigators of 8 and 32 bits per pixel: bilinear interpolation in
// 16.16 fixed point, box averaging for strong reductions (so that every source pixel counts), and
// a variant in which transparent pixels lend no colour. The whole-image and run-length forms read
// images held only as a run-length copy without decompressing them.
//
// All answer kResultSuccess when done or for an empty destination, kResultBadParameter for null arguments,
// unlocked navigators, an empty source or unsuitable sizes, kResultOutOfMemory when a navigator they make
// does not lock, kResultDamaged for a damaged run-length copy.

#include "foundation/result.h"

class CImageBase;
class CImNavBase;

// Bilinear; with `box`, box averaging when both axes shrink by 2 or more. Sources wider or taller
// than 32766 pixels are refused.
gResult ResampleImNav(CImNavBase* dst, CImNavBase* src, int32_t box);
// Each destination pixel is the mean of the source block it covers; pixels whose block is empty
// (an axis that grows) are left as they are.
gResult BoxDownsampleImNav(CImNavBase* dst, CImNavBase* src);
// 32-bit only: transparent pixels take their neighbours' colour before interpolating, and box
// averages weigh colours by alpha, so no hidden colour bleeds into the result.
gResult ResampleImNavAlphaWeighted(CImNavBase* dst, CImNavBase* src);
// The whole source into the whole destination; a compressed destination is compressed again.
gResult ResampleImage(CImageBase* dst, CImageBase* src, int32_t box);
// As ResampleImNav, reading the source's run-length copy through a bilinear sampler.
gResult ResampleFromRLE(CImNavBase* dst, CImageBase* src, int32_t box);
gResult BoxDownsampleFromRLE(CImNavBase* dst, CImageBase* src);
