#pragma once
// The row kernels of the gradient effect, over plain arrays: the colours of a linear, radial or
// angular ramp along a row, and the seven ways a row of source colours is laid onto the target.

#include <cstdint>

#include "imaging/pixel.h"

// Where a ramp is laid over an effect rectangle of width x height; made once per drawing.
struct CGradientGeometry {
  int32_t type = 0;  // 0 linear, 1 radial, 2 angular, other none
  int32_t width = 0;
  int32_t height = 0;
  // Linear, any angle but 0: 16.16 table positions, start and steps per column and row.
  bool by_row = true;
  int64_t start = 0;
  int64_t step_x = 0;
  int64_t step_y = 0;
  // Radial and angular.
  int32_t cx = 0;
  int32_t cy = 0;
  float scale = 0.0f;
  float phase = 0.0f;
};

// The gradient's placement for the given type, angle (turns) and centre (fractions).
CGradientGeometry MakeGradientGeometry(int32_t type, float angle, float centre_x, float centre_y, int32_t width,
                                       int32_t height);
// The table index of one pixel, always inside 0 .. 4095; -1 for a type that gives no colour.
// A linear ramp at angle 0 is indexed through GetColourAt by the caller.
int32_t GradientIndex(const CGradientGeometry& g, int32_t x, int32_t y);
// Source colours for `count` pixels of row y from column x on; false for a type without colours.
// `row_colour` is the one colour of every pixel of a linear ramp at angle 0.
bool GradientSourceRow(const CGradientGeometry& g, const uint32_t* table, uint32_t row_colour, int32_t x, int32_t y,
                       int32_t count, CPixel* out);

// Lays `count` source colours onto the target by blend mode 0..6 at opacity a (1..256): each
// source alpha becomes ((s >> 8) × a) >> 24; the target keeps its alpha. Other modes do nothing.
void GradientBlendRow(int32_t mode, CPixel* target, const CPixel* source, int32_t count, uint32_t a);
// One channel of one mode: target d, source s, weight t.
int32_t GradientBlendChannel(int32_t mode, int32_t d, int32_t s, int32_t t);
