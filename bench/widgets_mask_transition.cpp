// Mask widget drawing of a 400 x 300 mask, raw and run-length compressed, per pixel (anchor: a
// colour widget laying a translucent colour over the same rectangle through the same blend
// pointer), and one frame of each transition renderer over a 400 x 300 work image, per pixel.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/noise/noise_texture_generators.h"
#include "widgets/colour_widget.h"
#include "widgets/mask_widget.h"
#include "widgets/transition_widget.h"

namespace {

constexpr int32_t kWidth = 400, kHeight = 300;

// An icon-like mask: an opaque ellipse with a soft rim on a clear ground.
CImage8* EllipseMask() {
  auto* mask = new CImage8(kWidth, kHeight);
  CImNav8 nav(mask);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const float dx = (x - kWidth / 2.0f) / (kWidth / 2.0f);
      const float dy = (y - kHeight / 2.0f) / (kHeight / 2.0f);
      const float d = dx * dx + dy * dy;
      nav.Row(y)[x] = static_cast<uint8_t>(d < 0.9f ? 255 : d < 1.0f ? (1.0f - d) * 2550.0f : 0);
    }
  }
  return mask;
}

void FillTarget(CImage& target) {
  CImNav nav(&target);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Row(y)[x] = 0xFF000000u | ((x * 7u) << 16) | ((y * 5u) << 8) | 0x40u;
  }
}

void Pixels(benchmark::State& state) {
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight,
                                                  benchmark::Counter::kIsRate);
}

void BM_MaskDraw(benchmark::State& state) {
  CMaskWidget widget;
  widget.SetSize(kWidth, kHeight, 0);
  widget.SetColour(0xFF3060C0u, 0);
  widget.SetImage(EllipseMask(), 0, 0);
  if (state.range(0)) widget.CompressImage();
  CImage target(kWidth, kHeight);
  FillTarget(target);
  const CRect rect(0, 0, kWidth, kHeight);
  for (auto _ : state) benchmark::DoNotOptimize(widget.Draw(rect, &target, 200));
  Pixels(state);
}
BENCHMARK(BM_MaskDraw)->Arg(0)->Arg(1)->ArgName("compressed");

void BM_ColourDrawAnchor(benchmark::State& state) {
  CCoWidget widget;
  widget.SetSize(kWidth, kHeight, 0);
  widget.SetColour(0xC83060C0u, 0);
  CImage target(kWidth, kHeight);
  FillTarget(target);
  const CRect rect(0, 0, kWidth, kHeight);
  for (auto _ : state) benchmark::DoNotOptimize(widget.Draw(rect, &target, 255));
  Pixels(state);
}
BENCHMARK(BM_ColourDrawAnchor);

// One frame at progress 0.5 with both pictures.
void BM_Transition(benchmark::State& state) {
  CTransitionWidget widget;
  widget.SetSize(kWidth, kHeight, 0);
  CCoWidget from;
  from.SetColour(0xFF2050A0u, 0);
  from.SetSize(kWidth, kHeight, 0);
  CCoWidget to;
  to.SetColour(0xC0E0A020u, 0);
  to.SetSize(kWidth, kHeight, 0);
  widget.CaptureWidget(&from, 0);
  widget.CaptureWidget(&to, 1);
  const CTransitionRenderer renderers[] = {TransitionCrossFade, TransitionScaleSwap, TransitionNoiseWarp};
  widget.renderer = renderers[state.range(0)];
  gNoiseGenerator.Seed(1, 2);
  widget.SetProgress(0.5f, 0);  // the noise field is made here, once
  for (auto _ : state) benchmark::DoNotOptimize(widget.SetProgress(0.5f, 0));
  Pixels(state);
}
BENCHMARK(BM_Transition)->Arg(0)->Arg(1)->Arg(2)->ArgName("crossfade_scaleswap_noisewarp");

}  // namespace
