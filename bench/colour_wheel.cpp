// The colour picker's wheel: the drawing with its angle and radius computed once per size, against
// the plain transcription (atan2, square root and conversion per pixel) in the same run, at the
// wheel's size and twice it; and the strip. Mode 2 is the mode whose wheel a colour change redraws.
#include <benchmark/benchmark.h>

#include <cmath>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "setup_panes/colour_pick.h"
#include "setup_panes/colour_wheel_render.h"

namespace {

// The sizes of the shipped wheel and strip.
constexpr int32_t kWheelSize = 168;
constexpr int32_t kStripWidth = 16;
constexpr int32_t kStripHeight = 168;
constexpr float kPi = 3.14159265f;

void PlainWheelMode2(const CHsl& colour, const CImNav& shape, const CImNav& wheel) {
  const int32_t n = wheel.GetWidth();
  const int32_t h = wheel.GetHeight();
  for (int32_t i = 0; i < h; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const int32_t x = n - 1 - j;
      const int32_t y = h - 1 - i;
      const int32_t d2 = x * x + y * y;
      if (d2 > n * n) continue;
      float t = (std::sqrt(static_cast<float>(d2)) - 24.0f) / static_cast<float>(n - 24);
      if (t < 0.0f) t = 0.0f;
      const float a = std::atan2(static_cast<float>(y), static_cast<float>(x)) / kPi * 2.0f;
      wheel.Row(i)[j] = (shape.Row(i)[j] & 0xFF000000u) | HslToArgb(colour.hue, t, a);
    }
  }
}

// Each pass a new hue, as in a drag.
float NextHue(float hue) { return hue >= 0.99f ? 0.0f : hue + 0.01f; }

void BM_RenderWheelMode2(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  CImage shape(size, size);
  CImage wheel(size, size);
  CColourWheelGeometry geometry;
  geometry.SetSize(size, size);
  CHsl colour = ArgbToHsl(0xFF80A0FF);
  for (auto _ : state) {
    colour.hue = NextHue(colour.hue);
    RenderWheelPixels(geometry, 2, colour, CImNav(&shape), CImNav(&wheel));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderWheelMode2)->Arg(kWheelSize)->Arg(2 * kWheelSize)->Unit(benchmark::kMicrosecond);

void BM_PlainWheelMode2(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  CImage shape(size, size);
  CImage wheel(size, size);
  CHsl colour = ArgbToHsl(0xFF80A0FF);
  for (auto _ : state) {
    colour.hue = NextHue(colour.hue);
    PlainWheelMode2(colour, CImNav(&shape), CImNav(&wheel));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainWheelMode2)->Arg(kWheelSize)->Arg(2 * kWheelSize)->Unit(benchmark::kMicrosecond);

void BM_RenderStrip(benchmark::State& state) {
  CImage strip(kStripWidth, kStripHeight);
  CHsl colour = ArgbToHsl(0xFF80A0FF);
  for (auto _ : state) {
    colour.hue = NextHue(colour.hue);
    RenderStripPixels(static_cast<int32_t>(state.range(0)), colour, CImNav(&strip));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderStrip)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// One moved pass of a mode-2 strip drag, the costliest: the pick changes the hue, so the wheel is
// drawn again; then both markers are placed and the swatches take the colour.
void BM_DragPassMode2(benchmark::State& state) {
  CImage shape(kWheelSize, kWheelSize);
  CImage wheel(kWheelSize, kWheelSize);
  CImage strip(kStripWidth, kStripHeight);
  CColourWheelGeometry geometry;
  geometry.SetSize(kWheelSize, kWheelSize);
  CPickedColour colour{0xFF80A0FF, ArgbToHsl(0xFF80A0FF)};
  int32_t y = 0;
  uint32_t swatches[2] = {};
  for (auto _ : state) {
    y = (y + 1) % kStripHeight;
    PickOnStrip(2, kStripHeight, y, &colour);
    RenderWheelPixels(geometry, 2, colour.hsl, CImNav(&shape), CImNav(&wheel));
    const CPoint marker = WheelMarkerPosition(2, colour, kWheelSize, CPoint(16, 16));
    const int32_t strip_marker = StripMarkerY(2, colour, kStripHeight, 8);
    swatches[0] = swatches[1] = colour.word | 0xFF000000u;
    benchmark::DoNotOptimize(marker);
    benchmark::DoNotOptimize(strip_marker);
    benchmark::DoNotOptimize(swatches);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DragPassMode2)->Unit(benchmark::kMicrosecond);

}  // namespace
