#pragma once
// The ruler's face: a tinted, shaded strip with a grey border, a measuring scale along each long
// edge (ticks and numbers), a unit label and a grip at each end. The scale's ticks and labels are
// planned apart from the drawing so they can be checked as lists. The numbers and unit labels come
// from a process-wide cache of glyph images rendered once.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/result.h"

class CImage8;

// Glyphs 0-9 the digits, 10 ".", 11-14 the short names of units 0-3.
inline constexpr int32_t kStencilGlyphCount = 15;
inline constexpr int32_t kStencilUnitGlyph = 11;

struct CRulerTick {
  float along = 0;   // view pixels from the scale's start corner
  float length = 0;  // into the ruler
  int32_t major = 0;
};

struct CRulerLabel {
  float along = 0;
  std::string text;
};

struct CRulerScale {
  float step = 0;  // in the unit
  std::vector<CRulerTick> ticks;
  std::vector<CRulerLabel> labels;
  int32_t unit_label = 0;  // whether the unit's name is shown
};

// The tick step for a wish of `wanted` units: the first of the fixed list at least that (1000 at most).
float RulerTickStep(float wanted);

// One scale of a ruler at zoom `z` and scale `s`, `length` cells long, in unit 0 (pixels), 1
// (inches), 2 (millimetres) or 3 (centimetres) at `resolution` pixels per inch; unit 4 has none.
CRulerScale PlanRulerScale(float z, float s, float length, int32_t unit, float resolution);

// The glyph cache: built on first use; freed by the root backdrop as it goes.
gResult BuildStencilGlyphCache();
void FreeStencilGlyphCache();
int32_t StencilGlyphCount();
CImage8* StencilGlyph(int32_t index);
