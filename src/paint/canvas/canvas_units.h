#pragma once
// Canvas size units of the size dialogs, and their conversions at a resolution in pixels per inch.

#include <cstdint>

enum : int32_t { kUnitPixels = 0, kUnitInches = 1, kUnitMillimetres = 2, kUnitCentimetres = 3 };

// The value in pixels, rounded to the nearest (halves to even); 0 for an unknown unit.
int32_t UnitsToPixels(int32_t unit, float value, float resolution);
// Pixels in the unit; 0 for an unknown unit.
float PixelsToUnits(int32_t unit, int32_t pixels, float resolution);
