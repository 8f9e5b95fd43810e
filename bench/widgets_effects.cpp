// Widget effects: rebuilding a shadow and a glow from a 400 x 300 picture at radii 4, 10 and 32
// (anchor: BlurImage16 of the same work image, which dominates a rebuild), and drawing an
// image-mode shadow, a box-mode shadow, a glow and a compressed picture over their whole rectangles (anchor: a colour
// widget laying a translucent colour over the same rectangle through the same blend pointer).
// Drawing figures are per pixel.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/blur.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "widgets/colour_widget.h"
#include "widgets/effects/shadow_kernels.h"
#include "widgets/effects/widget_effect_glow.h"
#include "widgets/effects/widget_effect_shadow.h"
#include "widgets/image_widget.h"
#include "widgets/widget.h"

namespace {

constexpr int32_t kWidth = 400, kHeight = 300;

// An opaque ellipse on a clear ground, with a soft rim.
void PaintShape(CImage& picture) {
  CImNav nav(&picture);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const float dx = (x - kWidth / 2.0f) / (kWidth / 2.0f);
      const float dy = (y - kHeight / 2.0f) / (kHeight / 2.0f);
      const float d = dx * dx + dy * dy;
      const uint32_t alpha = d < 0.9f ? 255u : d < 1.0f ? static_cast<uint32_t>((1.0f - d) * 2550.0f) : 0u;
      nav.Row(y)[x] = (alpha << 24) | 0x808080u;
    }
  }
}

void FillTarget(CImage& target) {
  CImNav nav(&target);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Row(y)[x] = 0xFF000000u | ((x * 7u) << 16) | ((y * 5u) << 8) | 0x40u;
  }
}

template <class Effect>
void Rebuild(benchmark::State& state) {
  CImage picture(kWidth, kHeight);
  PaintShape(picture);
  CWidget owner;
  owner.SetSize(kWidth, kHeight, 0);
  auto* effect = new Effect;
  effect->SetRadius(static_cast<float>(state.range(0)), 0);
  owner.SetBehindEffect(effect, 0, 0);
  for (auto _ : state) benchmark::DoNotOptimize(effect->RenderInto(&picture));
}

void BM_RebuildShadow(benchmark::State& state) { Rebuild<CWidgetEffectShadow>(state); }
void BM_RebuildGlow(benchmark::State& state) { Rebuild<CWidgetEffectGlow>(state); }

// The blur of a rebuild alone, on the work image a rebuild makes.
void BM_AnchorBlurImage16(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  const int32_t f = ShadowMargin(radius);
  CImage work(kWidth + 2 * f, kHeight + 2 * f);
  CImage picture(kWidth, kHeight);
  PaintShape(picture);
  {
    CImNav in(&picture);
    CImNav out(&work);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) out.Row(y + f)[x + f] = (in.Row(y)[x] >> 24) * 257u;
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(BlurImage16(&work, radius, 0));
}

// Draws one effect over its whole rectangle into a target that holds it.
template <class Effect>
void Draw(benchmark::State& state, bool image_mode) {
  CImage picture(kWidth, kHeight);
  PaintShape(picture);
  CWidget owner;
  owner.SetSize(kWidth, kHeight, 0);
  auto* effect = new Effect;
  owner.SetBehindEffect(effect, 0, 0);
  if (image_mode) effect->RenderInto(&picture);
  const CRect rect = effect->GetRect();
  CImage target(rect.Width(), rect.Height());
  FillTarget(target);
  target.SetOrigin(CPoint(-rect.left, -rect.top));
  for (auto _ : state) benchmark::DoNotOptimize(effect->Render(rect, &target, 200));
  state.SetItemsProcessed(state.iterations() * rect.Width() * rect.Height());
}

void BM_DrawImageShadow(benchmark::State& state) { Draw<CWidgetEffectShadow>(state, true); }
void BM_DrawBoxShadow(benchmark::State& state) { Draw<CWidgetEffectShadow>(state, false); }
void BM_DrawGlow(benchmark::State& state) { Draw<CWidgetEffectGlow>(state, true); }

// A translucent colour over the default shadow's rectangle (430 x 330).
void BM_AnchorTranslucentColour(benchmark::State& state) {
  const int32_t w = kWidth + 30, h = kHeight + 30;
  CCoWidget widget;
  widget.SetSize(w, h, 0);
  widget.SetColour(0x80204060u, 0);
  CImage target(w, h);
  FillTarget(target);
  const CRect rect(0, 0, w, h);
  for (auto _ : state) benchmark::DoNotOptimize(widget.Draw(rect, &target, 200));
  state.SetItemsProcessed(state.iterations() * w * h);
}

// An image widget's run-length picture (the default shadow's rectangle, 430 x 330: bands of
// clear, opaque and translucent pixels) drawn through the same blend pointer.
void BM_DrawCompressedPicture(benchmark::State& state) {
  const int32_t w = kWidth + 30, h = kHeight + 30;
  CImWidget widget;
  widget.SetSize(w, h, 0);
  auto* picture = new CImage(w, h);
  {
    CImNav nav(picture);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const int32_t band = (x / 24 + y / 16) % 3;
        nav.Row(y)[x] = band == 0 ? 0u : band == 1 ? 0xFF336699u : 0x80336699u;
      }
    }
  }
  widget.SetImage(picture, 0, 0);
  widget.CompressImage();
  CImage target(w, h);
  FillTarget(target);
  const CRect rect(0, 0, w, h);
  for (auto _ : state) benchmark::DoNotOptimize(widget.Draw(rect, &target, 200));
  state.SetItemsProcessed(state.iterations() * w * h);
  state.counters["compressed"] = widget.IsImageCompressed();
}

BENCHMARK(BM_AnchorBlurImage16)->Arg(4)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildShadow)->Arg(4)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildGlow)->Arg(4)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorTranslucentColour)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawImageShadow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBoxShadow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawGlow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawCompressedPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
