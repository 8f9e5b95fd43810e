/*
 * Turns a wheel mode and a colour into pixels. SetSize has to run first with the picture's size:
 * it fills the tables of row starts, angles and radii that RenderWheelPixels then reads, so a
 * change of colour or mode needs no new geometry. The wheel picks one loop per picture from a
 * table indexed by mode, while the strip needs no geometry and asks a second table for one colour
 * per row. Both tables follow the same mode order, because a mode's strip supplies the coordinate
 * its wheel leaves out.
 */
#include "setup_panes/colour_wheel_render.h"

#include <cmath>

#include "imaging/colour_hsl_inline.h"
#include "imaging/image_nav.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kColourBits = 0x00FFFFFFu;

using hsl_detail::InlineHslToArgb;
using WheelColour = uint32_t (*)(float a, float t, const CHsl& colour);
using StripColour = uint32_t (*)(float v, const CHsl& colour);

uint32_t Byte(float v) { return hsl_detail::RoundedByte(v * 255.0f); }

// Per mode: (angle, radius) on the wheel, then the strip's coordinate.
uint32_t Wheel0(float a, float t, const CHsl&) { return InlineHslToArgb(a, 1.0f, t); }
uint32_t Wheel1(float a, float t, const CHsl&) { return InlineHslToArgb(a, t, 0.5f); }
// The one wheel whose picture depends on the current colour: the hue is fixed, the radius gives
// saturation and the angle lightness.
uint32_t Wheel2(float a, float t, const CHsl& c) { return InlineHslToArgb(c.hue, t, a); }
// Modes 3 to 5 put two channels on the wheel and leave the third to the strip: here red follows
// the angle and green the radius, so a = 1, t = 0 is pure red, and strip 3 ramps blue.
uint32_t Wheel3(float a, float t, const CHsl&) { return (Byte(a) << 16) | (Byte(t) << 8); }
uint32_t Wheel4(float a, float t, const CHsl&) { return (Byte(a) << 16) | Byte(t); }
uint32_t Wheel5(float a, float t, const CHsl&) { return Byte(a) | (Byte(t) << 8); }
const WheelColour kWheelColours[kWheelModeCount] = {Wheel0, Wheel1, Wheel2, Wheel3, Wheel4, Wheel5};

// The disc's rows with the mode's colour inlined into the loop.
template <WheelColour colourOf>
void WheelRows(const CColourWheelGeometry& geometry, const CHsl& colour, const CImNav& shape, const CImNav& wheel) {
  const int32_t width = geometry.GetWidth();
  for (int32_t i = 0; i < geometry.GetHeight(); ++i) {
    const CPixel* from = shape.Row(i);
    CPixel* to = wheel.Row(i);
    // A row outside the disc starts at the width, so the loop does not run for it. The mode colour
    // is ORed in unmasked, so a colour function must leave the top byte zero for the shape's alpha
    // to come through.
    for (int32_t j = geometry.RowStart(i); j < width; ++j)
      to[j] = (from[j] & ~kColourBits) | colourOf(geometry.Angle(i, j), geometry.Radius(i, j), colour);
  }
}
using WheelLoop = void (*)(const CColourWheelGeometry&, const CHsl&, const CImNav&, const CImNav&);
const WheelLoop kWheelLoops[kWheelModeCount] = {WheelRows<Wheel0>, WheelRows<Wheel1>, WheelRows<Wheel2>,
                                                WheelRows<Wheel3>, WheelRows<Wheel4>, WheelRows<Wheel5>};

// Strips 0 and 1 take their other two coordinates from the current colour and change with it; the
// rest depend on the mode alone.
const StripColour kStripColours[kWheelModeCount] = {
    [](float v, const CHsl& c) { return HslToArgb(c.hue, v, c.lightness); },
    [](float v, const CHsl& c) { return HslToArgb(c.hue, c.saturation, v); },
    [](float v, const CHsl&) { return HslToArgb(v, 1.0f, 0.5f); },
    [](float v, const CHsl&) { return Byte(v); },
    [](float v, const CHsl&) { return Byte(v) << 8; },
    [](float v, const CHsl&) { return Byte(v) << 16; },
};

bool KnownMode(int32_t mode) { return mode >= 0 && mode < kWheelModeCount; }

}  // namespace

void CColourWheelGeometry::SetSize(int32_t width, int32_t height) {
  if (width == width_ && height == height_) return;
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  // Every row starts out as empty; the loop below moves the start left for each pixel found
  // inside.
  row_start_.assign(static_cast<size_t>(height_), width_);
  angle_.assign(count, 0.0f);
  radius_.assign(count, 0.0f);
  // The rim test compares squared distances as 64-bit integers, so it is exact and needs no root
  // for pixels outside.
  const int64_t rim = static_cast<int64_t>(width_) * width_;
  const float span = static_cast<float>(width_ - kWheelInnerMargin);
  for (int32_t i = 0; i < height_; ++i) {
    const int64_t y = height_ - 1 - i;
    // Going left from the right edge, the distance only grows, so the first pixel beyond the rim
    // ends the row. At width 100 and y = 60, x = 80 still counts (6400 + 3600 = 10000), which
    // makes the row start 99 - 80 = 19.
    for (int32_t j = width_ - 1; j >= 0; --j) {
      const int64_t x = width_ - 1 - j;
      const int64_t d2 = x * x + y * y;
      if (d2 > rim) break;
      row_start_[static_cast<size_t>(i)] = j;
      // At width 124 the span is 100, so a distance of 74 gives 0.5 and the rim 1. Pixels nearer
      // than the margin come out negative and are held at 0.
      const float t = (std::sqrt(static_cast<float>(d2)) - static_cast<float>(kWheelInnerMargin)) / span;
      radius_[Index(i, j)] = t < 0.0f ? 0.0f : t;
      // x and y are never negative, so atan2 stays within 0 to pi/2 and the result within 0 to 1;
      // the diagonal gives 0.5.
      angle_[Index(i, j)] = std::atan2(static_cast<float>(y), static_cast<float>(x)) / kPi * 2.0f;
    }
  }
}

void RenderWheelPixels(const CColourWheelGeometry& geometry, int32_t mode, const CHsl& colour,
                       const CImNav& shape, const CImNav& wheel) {
  const int32_t width = geometry.GetWidth();
  const int32_t height = geometry.GetHeight();
  if (!shape.IsLocked() || !wheel.IsLocked() || shape.GetWidth() != width || wheel.GetWidth() != width ||
      shape.GetHeight() != height || wheel.GetHeight() != height) {
    return;
  }
  if (KnownMode(mode)) {
    kWheelLoops[mode](geometry, colour, shape, wheel);
    return;
  }
  // An unknown mode keeps the colour bytes and still takes the shape's alpha.
  for (int32_t i = 0; i < height; ++i) {
    const CPixel* from = shape.Row(i);
    CPixel* to = wheel.Row(i);
    for (int32_t j = geometry.RowStart(i); j < width; ++j) to[j] = (from[j] & ~kColourBits) | (to[j] & kColourBits);
  }
}

void RenderStripPixels(int32_t mode, const CHsl& colour, const CImNav& strip) {
  if (!strip.IsLocked() || !KnownMode(mode)) return;
  const int32_t height = strip.GetHeight();
  // The top row gets 1 and the last row 1 / height, not 0: at height 100, row 25 gives 0.75 and
  // row 99 gives 0.01.
  const float step = 1.0f / static_cast<float>(height);
  for (int32_t i = 0; i < height; ++i) {
    CPixel* row = strip.Row(i);
    const uint32_t rgb = kStripColours[mode](1.0f - static_cast<float>(i) * step, colour);
    for (int32_t j = 0; j < strip.GetWidth(); ++j) row[j] = (row[j] & ~kColourBits) | rgb;
  }
}
