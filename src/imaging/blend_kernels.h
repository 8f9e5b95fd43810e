#pragma once
// The widget blend kernels: 28 ways of combining one source ARGB word with one destination word,
// chosen by a blend-mode number. A colour widget fetches its kernel once per fill and calls it for
// every pixel; the output may be the destination pixel itself.

#include "imaging/pixel.h"

using PixelBlendFn = CPixel* (*)(CPixel* out, CPixel src, CPixel dst);

constexpr int32_t kBlendKernelCount = 28;

// The kernel of modes 0..27; null for any other number.
PixelBlendFn GetBlendKernel(int32_t mode);

CPixel* BlendOver(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendBehind(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendOverClipped(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendReplace(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendDissolve(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendMultiply(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendMultiplyDouble(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendScreen(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendScreenDouble(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendLighten(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendDarken(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendColourDodge(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendColourBurn(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendSoftLight(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendHardLightRounded(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendOverlay(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendHardLight(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendRepel(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendAttractDouble(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendOverlayRounded(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendDifference(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendInvDifference(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendNegDifference(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendInvNegDifference(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendRangeSource(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendRangeDest(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendShiftDest(CPixel* out, CPixel src, CPixel dst);
CPixel* BlendShiftSource(CPixel* out, CPixel src, CPixel dst);

// The dissolve kernel's random words persist for the process and are shared by every dissolve;
// tests put them back to the start-up state for a repeatable pattern.
void ResetDissolveState();
