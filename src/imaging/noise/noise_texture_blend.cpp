/*
 * Combines a pattern value with a 16-bit destination in place. Most functions work out the
 * full-strength result and let Mix move the destination towards it by b / 65536; average does its
 * own mixing and replace ignores the amount. Callers get them by mode number through
 * GetNoiseBlendFunc.
 */
#include "imaging/noise/noise_texture_blend.h"

#include <algorithm>

namespace {

// ((65536 - b) p + b q) >> 16: the destination moved towards q by the amount.
inline void Mix(uint16_t* p, int64_t q, int32_t b) {
  *p = static_cast<uint16_t>(((65536 - int64_t{b}) * *p + b * q) >> 16);
}

void BlendMix(uint16_t* p, uint16_t v, int32_t b) { Mix(p, v, b); }
void BlendAdd(uint16_t* p, uint16_t v, int32_t b) { Mix(p, std::min<int64_t>(int64_t{*p} + v, 65535), b); }
void BlendSubtract(uint16_t* p, uint16_t v, int32_t b) { Mix(p, v < *p ? *p - v : 0, b); }
// The shift divides by 65536, not 65535, so full times full gives 65534.
void BlendMultiply(uint16_t* p, uint16_t v, int32_t b) { Mix(p, (int64_t{v} * *p) >> 16, b); }
void BlendDifference(uint16_t* p, uint16_t v, int32_t b) { Mix(p, v < *p ? *p - v : v - *p, b); }
void BlendInvertedDifference(uint16_t* p, uint16_t v, int32_t b) {
  Mix(p, 65535 - static_cast<int64_t>(v < *p ? *p - v : v - *p), b);
}
void BlendAverage(uint16_t* p, uint16_t v, int32_t b) {
  // The two products are shifted separately and each rounds down: p = v = 1 with b = 32768 gives
  // 0, where Mix would give 1.
  const int64_t mean = (int64_t{v} + *p) >> 1;
  *p = static_cast<uint16_t>(((b * mean) >> 16) + (((65536 - int64_t{b}) * *p) >> 16));
}
void BlendLighten(uint16_t* p, uint16_t v, int32_t b) { Mix(p, std::max<int64_t>(*p, v), b); }
void BlendDarken(uint16_t* p, uint16_t v, int32_t b) { Mix(p, std::min<int64_t>(*p, v), b); }
// Multiply below the middle, an approximate screen above it.
void BlendOverlay(uint16_t* p, uint16_t v, int32_t b) {
  const uint32_t d = *p;
  const uint32_t w = v;
  // The product stays below 2^31, so the XOR followed by the division yields 65535 - product /
  // 32768. For d = 49152 and w = 32768 that is 65535 - 16382 = 49153.
  const uint32_t product = d >= 32768 ? ((65535 - d) * (65535 - w)) ^ 0x7FFF8000u : w * d;
  Mix(p, product / 32768, b);
}
void BlendReplace(uint16_t* p, uint16_t v, int32_t) { *p = v; }

// Modes 10 and 11 have no function of their own.
constexpr NoiseBlendFunc kBlendFuncs[12] = {
    BlendMix,     BlendAdd,     BlendSubtract, BlendMultiply, BlendDifference, BlendInvertedDifference,
    BlendAverage, BlendLighten, BlendDarken,   BlendOverlay,  nullptr,         nullptr,
};

}  // namespace

// The range test keeps a negative or large mode, as a loaded chunk can hold, from indexing the
// table.
NoiseBlendFunc GetNoiseBlendFunc(int32_t mode) { return mode >= 0 && mode < 12 ? kBlendFuncs[mode] : BlendReplace; }
