#pragma once
// The linear-light tables of painting: gLinear turns an 8-bit channel into a 12-bit linear value,
// gGamma turns it back, and gFalloff is a round dab's weight by squared radius (0..9999, the
// head's edge at 10000). Built once when the program loads; the builders rebuild the same values.

#include <cstdint>

extern uint16_t gLinear[256];
extern uint8_t gGamma[4096];
extern float gFalloff[10000];

// The exponent the tables are built with at load.
constexpr double kLinearLightExponent = 1.7;

// gLinear[i] = round((i / 255)^g x 4095) and gGamma its inverse, rounding halves to even.
void BuildLinearLightTables(double exponent);
// A Gaussian of standard deviation 120 / 3.5 index units, shifted and scaled to run from 1 at the
// centre to 0 at the last index.
void BuildFalloffTable();

// The two gamma tables as the blend functions receive them.
struct CLinearLightTables {
  const uint16_t* linear;
  const uint8_t* gamma;
};
extern const CLinearLightTables gLinearLightTables;

// True while the tables hold the load-time exponent's values and the lanes are active
// (paint/lanes.h): the row kernels then compute the curves in vector lanes instead of reading the
// tables.
bool LinearLightLanesActive();
// The lane computations of gLinear (inputs 0..255) and gGamma (inputs 0..4095) over an array, for
// checking them against the tables; count is a multiple of 8. Only while the lanes are active.
void LinearByLanes(const int32_t* in, int32_t* out, int32_t count);
void GammaByLanes(const int32_t* in, int32_t* out, int32_t count);
