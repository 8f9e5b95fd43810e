#pragma once
// How a picture is laid over a layer when placed: the picture position of the top-left cell and
// the step between cells, both in 16.16 picture pixels.

#include <cstdint>

#include "foundation/geometry.h"

enum : int32_t { kPlaceStretch = 0, kPlaceFit = 1, kPlaceFill = 2, kPlaceScaled = 3, kPlaceTiled = 4 };

// The paint height that placed pictures and imports get.
inline constexpr int32_t kPlacedThickness = 60;

struct CPlacement {
  int64_t step_x = 65536;
  int64_t step_y = 65536;
  int64_t origin_x = 0;
  int64_t origin_y = 0;
  // Tiled: positions wrap around the picture, so every cell is reached.
  bool wrap = false;
};

// 0.5 to 4 times from a control of 0..1 (squared, so the middle of the control is 1).
double PlacementScaleFactor(double control);
// Modes 0 stretch, 1 fit (centred), 2 fill (centred), 3 scaled by the control and shifted by
// `offset` cells, 4 as 3 but tiled; other modes place as 3.
CPlacement ComputePlacement(int32_t mode, int32_t picture_width, int32_t picture_height, int32_t width, int32_t height,
                            float scale_control, CPoint offset);
