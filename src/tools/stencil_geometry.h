#pragma once
// The stencils' shared arithmetic: turns, the turn of a vector and a ruler's size in view pixels.

#include <algorithm>
#include <cmath>

#include "foundation/geometry.h"

inline constexpr float kStencilTwoPi = 6.28318530717958647692f;

// The fractional part of `turns`, plus 1 when negative: [0, 1).
inline float WrapTurns(float turns) {
  float v = turns - std::trunc(turns);
  if (v < 0.0f) v += 1.0f;
  return v >= 1.0f ? 0.0f : v;
}

// R(a)(x, y) = (x cos a - y sin a, y cos a + x sin a).
inline CPointF Turned(CPointF p, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return CPointF(p.x * c - p.y * s, p.y * c + p.x * s);
}

// A ruler's thickness and length in view pixels at zoom z and scale s.
inline float RulerThicknessPixels(float z, float s) { return std::max(2.0f, 65.0f * z * s); }
inline float RulerLengthPixels(float z, float s, float length) { return std::max(10.0f, z * s * length); }
