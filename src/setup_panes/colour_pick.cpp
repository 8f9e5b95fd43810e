/*
 * Converts between positions in the picker and colour values through one table that gives each
 * mode its angle, radius and strip coordinate. The wheel is a quarter disc centred on its bottom
 * right pixel, so distances are measured leftwards and upwards from there. The pick functions
 * write the mode's coordinates and then bring the other half of the colour into step. The marker
 * functions run the same mapping backwards, so a change to one direction needs the matching change
 * in the other.
 */
#include "setup_panes/colour_pick.h"

#include <algorithm>
#include <cmath>

#include "setup_panes/colour_wheel_render.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kByteScale = 1.0f / 255.0f;

bool KnownMode(int32_t mode) { return mode >= 0 && mode < kWheelModeCount; }
// Meaningful only after KnownMode, and it relies on the first three rows of kAxes naming HSL
// coordinates.
bool HslMode(int32_t mode) { return mode < 3; }

// The three HSL values, the channel bytes at shifts 16 (red), 8 (green) and 0 (blue).
enum Coordinate : int32_t { kHue, kSaturation, kLightness, kRed, kGreen, kBlue };

// Per mode: the wheel's angle, its radius and the strip's coordinate.
struct ModeAxes {
  Coordinate angle;
  Coordinate radius;
  Coordinate strip;
};
constexpr ModeAxes kAxes[kWheelModeCount] = {
    {kHue, kLightness, kSaturation}, {kHue, kSaturation, kLightness}, {kLightness, kSaturation, kHue},
    {kRed, kGreen, kBlue},           {kRed, kBlue, kGreen},           {kBlue, kGreen, kRed},
};

int32_t ChannelShift(Coordinate c) { return c == kRed ? 16 : c == kGreen ? 8 : 0; }

float* HslValue(CHsl& hsl, Coordinate c) {
  return c == kHue ? &hsl.hue : c == kSaturation ? &hsl.saturation : &hsl.lightness;
}

float HslValueOf(const CHsl& hsl, Coordinate c) {
  return c == kHue ? hsl.hue : c == kSaturation ? hsl.saturation : hsl.lightness;
}

// The value must fit in eight bits: it is not masked, so a larger one would spill into the byte
// above.
void SetByte(uint32_t& word, Coordinate c, uint32_t value) {
  const int32_t shift = ChannelShift(c);
  word = (word & ~(0xFFu << shift)) | (value << shift);
}

// The coordinate's value 0..1.
float ValueOf(const CPickedColour& colour, Coordinate c) {
  if (c < kRed) return HslValueOf(colour.hsl, c);
  return static_cast<float>((colour.word >> ChannelShift(c)) & 0xFF) * kByteScale;
}

// The other side follows the side a drag changed.
void Follow(int32_t mode, CPickedColour* colour) {
  // The half just dragged is not recomputed from the other: bytes are coarser than floats, and a
  // grey word holds no hue to get back.
  if (HslMode(mode)) {
    colour->word = (colour->word & 0xFF000000u) | HslToArgb(colour->hsl.hue, colour->hsl.saturation, colour->hsl.lightness);
  } else {
    colour->hsl = ArgbToHsl(colour->word);
  }
}

int32_t Rounded(float v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

void PickOnWheel(int32_t mode, int32_t width, int32_t height, CPoint point, CPickedColour* colour) {
  if (!KnownMode(mode)) return;
  const float dx = static_cast<float>(width - 1 - point.x);
  const float dy = static_cast<float>(height - 1 - point.y);
  // The quarter turn maps to 0..1: a point level with the centre gives 0, one straight above it 1,
  // and the diagonal 0.5.
  const float a = std::atan2(dy, dx) / kPi * 2.0f;
  // Points inside the inner margin clamp to 0, and those in the corner beyond the outer edge to 1.
  const float t = std::clamp((std::sqrt(dx * dx + dy * dy) - static_cast<float>(kWheelInnerMargin)) /
                                 static_cast<float>(width - kWheelInnerMargin - 1),
                             0.0f, 1.0f);
  const ModeAxes& axes = kAxes[mode];
  if (HslMode(mode)) {
    *HslValue(colour->hsl, axes.angle) = a;
    *HslValue(colour->hsl, axes.radius) = t;
  } else {
    SetByte(colour->word, axes.angle, UnitToByte(a));
    SetByte(colour->word, axes.radius, UnitToByte(t));
  }
  Follow(mode, colour);
}

void PickOnStrip(int32_t mode, int32_t height, int32_t y, CPickedColour* colour) {
  if (!KnownMode(mode)) return;
  const int32_t last = std::max(height - 1, 1);
  const Coordinate strip = kAxes[mode].strip;
  if (HslMode(mode)) {
    *HslValue(colour->hsl, strip) = 1.0f - static_cast<float>(y) / static_cast<float>(last);
  } else {
    // With 101 rows, row 50 gives 255 - 12750 / 100 = 128, as the integer division drops the half.
    SetByte(colour->word, strip, static_cast<uint32_t>(std::clamp(255 - (y * 255) / last, 0, 255)));
  }
  Follow(mode, colour);
}

CPoint WheelMarkerPosition(int32_t mode, const CPickedColour& colour, int32_t wheel_width, CPoint marker_size) {
  if (!KnownMode(mode)) return CPoint(0, 0);
  const float angle = ValueOf(colour, kAxes[mode].angle) * kPi * 0.5f;
  const float edge = static_cast<float>(wheel_width - 1);
  const float r = (edge - static_cast<float>(kWheelInnerMargin)) * ValueOf(colour, kAxes[mode].radius) +
                  static_cast<float>(kWheelInnerMargin);
  return CPoint(Rounded(edge - std::cos(angle) * r - static_cast<float>(marker_size.x) * 0.5f),
                Rounded(edge - std::sin(angle) * r - static_cast<float>(marker_size.y) * 0.5f));
}

int32_t StripMarkerY(int32_t mode, const CPickedColour& colour, int32_t strip_height, int32_t marker_height) {
  if (!KnownMode(mode)) return 0;
  // A strip of 100 rows, value 0.25 and a marker of 10 give 75 - 5 = 70; at value 1 the top is -5,
  // half the marker above the strip.
  return Rounded(static_cast<float>(strip_height) * (1.0f - ValueOf(colour, kAxes[mode].strip)) -
                 static_cast<float>(marker_height) * 0.5f);
}
