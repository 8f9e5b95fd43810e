#pragma once
// The 32-bit pixel (one ARGB word, straight alpha, bytes B, G, R, A in memory) and the integer
// arithmetic that the resamplers, samplers, blends and kernels share. Red and blue (or alpha and
// green) travel together in one word under kPixelRB so that one multiply serves two channels.

#include <cstdint>

using CPixel = uint32_t;

constexpr uint32_t kPixelRB = 0x00FF00FF;
constexpr uint32_t kPixelAG = 0xFF00FF00;
constexpr uint32_t kPixelRGB = 0x00FFFFFF;
constexpr uint32_t kPixelAlpha = 0xFF000000;

inline uint32_t PixelAlpha(CPixel p) { return p >> 24; }
inline uint32_t PixelRed(CPixel p) { return (p >> 16) & 0xFF; }
inline uint32_t PixelGreen(CPixel p) { return (p >> 8) & 0xFF; }
inline uint32_t PixelBlue(CPixel p) { return p & 0xFF; }

// 32 to 8 bits: the mean of the colour channels; alpha is ignored.
inline uint8_t GreyOfPixel(CPixel p) {
  return static_cast<uint8_t>((PixelRed(p) + PixelGreen(p) + PixelBlue(p)) / 3);
}
// 8 to 32 bits: an opaque grey.
inline CPixel PixelOfGrey(uint32_t v) { return v * 0x010101u + kPixelAlpha; }

// Each channel, alpha included, becomes x + floor((y - x) * f / 256) for f in 0..255.
inline CPixel LerpPixel(CPixel a, CPixel b, uint32_t f) {
  const uint32_t rb = ((a & kPixelRB) + ((((b & kPixelRB) - (a & kPixelRB)) * f) >> 8)) & kPixelRB;
  const uint32_t ag = ((a & kPixelAG) + ((((b >> 8) & kPixelRB) - ((a & kPixelAG) >> 8)) * f)) & kPixelAG;
  return rb | ag;
}

// p0, p1 on the upper row and q0, q1 on the lower row.
inline CPixel BilerpPixel(CPixel p0, CPixel p1, CPixel q0, CPixel q1, uint32_t fx, uint32_t fy) {
  return LerpPixel(LerpPixel(p0, p1, fx), LerpPixel(q0, q1, fx), fy);
}

// a + floor((b - a) * f / 256): the shift of a negative product rounds toward minus infinity.
inline int32_t LerpByte(int32_t a, int32_t b, int32_t f) { return a + (((b - a) * f) >> 8); }

inline int32_t BilerpByte(int32_t p0, int32_t p1, int32_t q0, int32_t q1, int32_t fx, int32_t fy) {
  const int32_t t = LerpByte(p0, p1, fx);
  return LerpByte(t, LerpByte(q0, q1, fx), fy);
}

// The coverage blend of colour c onto pixel p with weight k (1..254): each colour channel becomes
// p + floor((c - p + 1) * k / 256); p keeps its alpha.
inline CPixel CoverageBlend(CPixel p, CPixel c, uint32_t k) {
  const uint32_t rb = ((p & kPixelRB) + ((((c & kPixelRB) - (p & kPixelRB) + 0x00010001u) * k) >> 8)) & kPixelRB;
  const int32_t gp = static_cast<int32_t>(PixelGreen(p));
  const int32_t gc = static_cast<int32_t>(PixelGreen(c));
  const uint32_t g = static_cast<uint32_t>(((gp << 8) + (gc - gp + 1) * static_cast<int32_t>(k)) >> 8) & 0xFF;
  return (p & kPixelAlpha) | rb | (g << 8);
}

// Straight-alpha "over" of colour s with alpha as onto pixel d, both alphas in 1..254. The
// division by the combined alpha is one reciprocal, 0x01010101 / g, shared by the three channels.
inline CPixel OverComposite(CPixel s, uint32_t as, CPixel d) {
  const uint32_t fs = as * 257;
  const uint32_t fd = PixelAlpha(d) * 257;
  const uint32_t wd = ((0xFFFF - fs) * fd) >> 16;
  const uint32_t g = 0xFFFF - (((0xFFFF - fd) * (0xFFFF - fs)) >> 16);
  const uint32_t h = 0x01010101u / g;
  const uint32_t r = ((PixelRed(s) * fs + PixelRed(d) * wd) * h) >> 24;
  const uint32_t gr = ((PixelGreen(s) * fs + PixelGreen(d) * wd) * h) >> 24;
  const uint32_t b = ((PixelBlue(s) * fs + PixelBlue(d) * wd) * h) >> 24;
  return (((g >> 8) & 0xFF) << 24) | (r << 16) | (gr << 8) | b;
}
