#pragma once
// The one conversion pair between a colour word and hue, saturation and lightness that every pane
// uses. All steps are single precision, built without fused multiply-add, so that a pane, its
// tests and a stored colour agree to the bit; "rounded" is to nearest with halves to even.

#include <cstdint>

struct CHsl {
  float hue = 0.0f;         // 0..1, 0 red, 1/3 green, 2/3 blue
  float saturation = 0.0f;  // 0..1
  float lightness = 0.0f;   // 0..1
};

// The red, green and blue bytes of `argb`; the alpha byte is ignored.
CHsl ArgbToHsl(uint32_t argb);

// The low 24 bits of the word; the caller keeps its own alpha byte. A grey (saturation 0) is
// lightness x 255 rounded; coloured channels are rounded with an offset of 0.4.
uint32_t HslToArgb(float hue, float saturation, float lightness);

// A 0..1 value as a channel byte: value x 255 rounded, held to 0..255 (not finite counts as 0).
uint32_t UnitToByte(float value);
