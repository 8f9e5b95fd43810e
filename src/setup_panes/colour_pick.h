#pragma once
// The colour picker's mapping between the pointer and the colour: where a press on the wheel or
// the strip puts the colour, and where the markers show a colour, per wheel mode (0..5, as in
// colour_wheel_render.h). The drags of the picker use the first, its redraws the second.

#include <cstdint>

#include "foundation/geometry.h"
#include "imaging/colour_hsl.h"

// The colour both ways: the word the program paints with and the HSL values the picker keeps.
// A drag in an HSL mode keeps its HSL values (the word follows); an RGB mode the other way round.
struct CPickedColour {
  uint32_t word = 0;
  CHsl hsl;
};

// A point of the wheel (clamped by the caller to its width x height) sets the mode's two
// coordinates; the alpha byte never changes. A mode outside 0..5 changes nothing.
void PickOnWheel(int32_t mode, int32_t width, int32_t height, CPoint point, CPickedColour* colour);

// A row of the strip (clamped to its height) sets the mode's third coordinate: 1 at the top row,
// 0 at the bottom one (a strip one row high gives 1).
void PickOnStrip(int32_t mode, int32_t height, int32_t y, CPickedColour* colour);

// The wheel marker's top-left in the wheel (width `wheel_width`, square) and the strip marker's
// top, for a marker of the size; {0, 0} and 0 for a mode outside 0..5.
CPoint WheelMarkerPosition(int32_t mode, const CPickedColour& colour, int32_t wheel_width, CPoint marker_size);
int32_t StripMarkerY(int32_t mode, const CPickedColour& colour, int32_t strip_height, int32_t marker_height);
