#pragma once
// The colour picker's wheel and strip pictures. The wheel is a quarter disc centred on the image's
// bottom-right pixel: its angle (0 along the bottom edge, 1 along the right edge) and its radius
// (0 at an inner margin, 1 at the rim) pick two of the colour's coordinates, the wheel mode says
// which. The strip is a vertical ramp of the third. Only the colour bytes are drawn: the wheel
// takes its alpha from a template, the strip keeps its own, so their shapes come from resources.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/colour_hsl.h"

class CImNav;

// Wheel modes: three HSL modes, then three RGB modes.
constexpr int32_t kWheelModeCount = 6;
// Distance from the centre, in pixels, where the radius coordinate starts.
constexpr int32_t kWheelInnerMargin = 24;

// Angle and radius of every pixel inside the disc, computed once per size.
class CColourWheelGeometry {
 public:
  // Recomputes only when the size differs from the last one.
  void SetSize(int32_t width, int32_t height);
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  // The first column of row `row` inside the disc (the width when the row has none).
  int32_t RowStart(int32_t row) const { return row_start_[static_cast<size_t>(row)]; }
  float Angle(int32_t row, int32_t column) const { return angle_[Index(row, column)]; }
  float Radius(int32_t row, int32_t column) const { return radius_[Index(row, column)]; }

 private:
  size_t Index(int32_t row, int32_t column) const {
    return static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(column);
  }
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<int32_t> row_start_;
  std::vector<float> angle_;
  std::vector<float> radius_;
};

// Draws the wheel into `wheel`: every pixel inside the disc takes its mode colour and the alpha of
// the same pixel of `shape`; pixels outside are untouched. Both navigators must be locked and of
// the geometry's size, else nothing is drawn.
void RenderWheelPixels(const CColourWheelGeometry& geometry, int32_t mode, const CHsl& colour,
                       const CImNav& shape, const CImNav& wheel);

// Draws every row of `strip` in its row colour, keeping each pixel's alpha; a mode outside 0..5
// leaves it as it is.
void RenderStripPixels(int32_t mode, const CHsl& colour, const CImNav& strip);
