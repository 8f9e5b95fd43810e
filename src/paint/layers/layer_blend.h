#pragma once
// Layer blend modes and relief combiners. A layer's pixel (the upper) is combined with the picture
// below it (the lower) by its blend number; the blends end in one of three base compositors that
// mix in linear light. Paint heights combine by the relief mode. The selectors install the
// functions, per pixel and per row (identical results), in process-wide pointers for the
// compositor and the layer merge (user-interface thread only).

#include <cstdint>

#include "imaging/pixel.h"
#include "paint/compose/linear_light.h"

using CLayerBlendFn = CPixel* (*)(CPixel* result, CPixel lower, CPixel upper, const CLinearLightTables* tables);
// result[i] = blend(lower[i], upper[i]); result may be lower itself.
using CLayerBlendRowFn = void (*)(CPixel* result, const CPixel* lower, const CPixel* upper, int32_t count,
                                  const CLinearLightTables* tables);
using CReliefCombineFn = int32_t (*)(int32_t lower, int32_t upper, int32_t coverage);
using CReliefCombineRowFn = void (*)(int32_t* result, const int32_t* lower, const int32_t* upper,
                                     const uint8_t* coverage, int32_t count);

enum : int32_t {
  eBlendNormal = 0,
  eBlendDarken = 1,
  eBlendLighten = 2,
  eBlendHue = 3,
  eBlendSaturation = 4,
  eBlendColour = 5,
  eBlendLuminosity = 6,
  eBlendMultiply = 7,
  eBlendScreen = 8,
  eBlendDissolve = 9,
  eBlendOverlay = 10,
  eBlendHardLight = 11,
  eBlendSoftLight = 12,
  eBlendDifference = 13,
  eBlendExclusion = 14,
  eBlendDodge = 15,
  eBlendBurn = 16,
  eBlendLinearBurn = 17,
  eBlendAdd = 18,
  eBlendVividLight = 19,
  eBlendLinearLight = 20,
  eBlendPinLight = 21,
  eBlendHardMix = 22,
  eBlendPassThrough = 26,
  kBlendCount = 27,
};

enum : int32_t { eReliefMax = 0, eReliefMix = 1, eReliefAdd = 2, kReliefCount = 3 };

extern thread_local CLayerBlendFn gLayerBaseBlend;
extern thread_local CLayerBlendFn gLayerBlend;
extern thread_local CReliefCombineFn gReliefCombine;
// The dissolve hash input: x + row seed for a pixel; a row form starts at its value for the row's
// first pixel and leaves it one past its last.
extern thread_local int32_t gDissolveCounter;
extern thread_local CLayerBlendRowFn gLayerBaseBlendRow;
extern thread_local CLayerBlendRowFn gLayerBlendRow;
extern thread_local CReliefCombineRowFn gReliefCombineRow;

// Variant 0 makes BlendCopy the base, 1 BlendOverOpaque, 2 BlendOverAlpha (others keep it); then
// the blend of the number (23, 24, 25 alias 8, 17, 7; 0, 26 and numbers outside 1..25 the base).
void SelectLayerBlend(int32_t variant, int32_t blend);
// 1 mix, 2 add, anything else max.
void SelectReliefCombiner(int32_t mode);

// The per-pixel and row functions of a blend number and of a base variant, as the selectors
// install them (null for a base variant outside 0..2).
CLayerBlendFn GetLayerBlendFunction(int32_t blend);
CLayerBlendRowFn GetLayerBlendRowFunction(int32_t blend);
CLayerBlendRowFn GetLayerBaseRowFunction(CLayerBlendFn base);

// Base compositors.
CPixel* BlendCopy(CPixel* result, CPixel lower, CPixel upper, const CLinearLightTables* tables);
CPixel* BlendOverOpaque(CPixel* result, CPixel lower, CPixel upper, const CLinearLightTables* tables);
CPixel* BlendOverAlpha(CPixel* result, CPixel lower, CPixel upper, const CLinearLightTables* tables);

// result[i] = BlendOverAlpha(lower, upper[i]) with the load-time tables; result may be upper.
void BlendOverAlphaOnto(CPixel* result, CPixel lower, const CPixel* upper, int32_t count);

int32_t ReliefMax(int32_t lower, int32_t upper, int32_t coverage);
int32_t ReliefMix(int32_t lower, int32_t upper, int32_t coverage);
int32_t ReliefAdd(int32_t lower, int32_t upper, int32_t coverage);

// The dissolve seed of a row: width x row - stack index x 0x61C88647, wrapping.
int32_t DissolveRowSeed(int32_t width, int32_t row, int32_t stack_index);

// String ids of the display names.
constexpr uint32_t kBlendNameStringBase = 3000000204u;
constexpr uint32_t kPassThroughNameString = 3000000363u;
constexpr uint32_t kReliefNameStringBase = 3000000365u;
inline uint32_t LayerBlendNameId(int32_t blend) {
  return blend == eBlendPassThrough ? kPassThroughNameString : kBlendNameStringBase + static_cast<uint32_t>(blend);
}
inline uint32_t ReliefNameId(int32_t mode) { return kReliefNameStringBase + static_cast<uint32_t>(mode); }
