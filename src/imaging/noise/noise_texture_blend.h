#pragma once
// The blend functions of the noise textures: each lays a 16-bit value v onto a 16-bit
// destination with an amount b in 16.16 (65536 = fully).

#include <cstdint>

using NoiseBlendFunc = void (*)(uint16_t* destination, uint16_t value, int32_t amount);

// Modes 0 .. 9: mix, add, subtract, multiply, difference, inverted difference, average, lighten,
// darken, overlay; 10 and 11 have no function (null); any other mode replaces the destination
// with v whatever the amount.
NoiseBlendFunc GetNoiseBlendFunc(int32_t mode);
