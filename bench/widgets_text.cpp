// Drawing and measuring a 1,000-character paragraph of accented Latin with the embedded
// "Helvetica" of system.vrf, at 12 and 16 px, into an 8-bit mask and a 32-bit image: through the
// face's warm glyph cache, and uncached (every glyph loaded and rendered by FreeType, as for codes
// past the cache). Figures are glyphs per second; the cached path should be at least ten times
// the uncached one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "imaging/image.h"
#include "platform/app_base.h"
#include "widgets/text_renderer.h"

namespace {

std::u16string Paragraph() {
  const std::u16string words[] = {u"Caf\u00e9",     u"na\u00efve", u"\u00e9t\u00e9", u"gar\u00e7on", u"pinceau",
                                  u"aquarelle", u"\u00fcber",    u"M\u00fchle",    u"d\u00e9j\u00e0", u"toile"};
  std::u16string text;
  for (size_t i = 0; text.size() < 1000; ++i) {
    text += words[i % 10];
    text += u' ';
  }
  text.resize(1000);
  return text;
}

struct CTextBench {
  CTextBench() { app.Init(); }
  CAppBase app;
};

CTextBench& Setup() {
  static CTextBench bench;
  return bench;
}

template <class Image>
void RenderParagraph(benchmark::State& state, bool cached) {
  Setup();
  CTextRenderer renderer;
  renderer.pixel_size = static_cast<int32_t>(state.range(0));
  renderer.glyph_cache = cached ? 1 : 0;
  FT_Face face = nullptr;
  if (renderer.ResolveFont(face) != kResultSuccess) {
    state.SkipWithError("no Helvetica in system.vrf");
    return;
  }
  const std::u16string text = Paragraph();
  const auto length = static_cast<int32_t>(text.size());
  Image image(12000, 24);
  renderer.RenderGlyphs(face, text.data(), length, &image, 0, 0, 0, 0, 0);  // warms the cache
  for (auto _ : state) {
    renderer.RenderGlyphs(face, text.data(), length, &image, 0, 0, 0, 0, 0);
    benchmark::ClobberMemory();
  }
  state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(length), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RenderGlyphsCachedMask(benchmark::State& state) { RenderParagraph<CImage8>(state, true); }
void BM_RenderGlyphsUncachedMask(benchmark::State& state) { RenderParagraph<CImage8>(state, false); }
void BM_RenderGlyphsCachedImage(benchmark::State& state) { RenderParagraph<CImage>(state, true); }
void BM_RenderGlyphsUncachedImage(benchmark::State& state) { RenderParagraph<CImage>(state, false); }

void BM_MeasureWidth(benchmark::State& state) {
  Setup();
  CTextRenderer renderer;
  renderer.pixel_size = static_cast<int32_t>(state.range(0));
  FT_Face face = nullptr;
  if (renderer.ResolveFont(face) != kResultSuccess) {
    state.SkipWithError("no Helvetica in system.vrf");
    return;
  }
  const std::u16string text = Paragraph();
  const auto length = static_cast<int32_t>(text.size());
  for (auto _ : state) benchmark::DoNotOptimize(renderer.MeasureWidth(face, text.data(), length, 0));
  state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(length), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_RenderGlyphsCachedMask)->Arg(12)->Arg(16);
BENCHMARK(BM_RenderGlyphsUncachedMask)->Arg(12)->Arg(16);
BENCHMARK(BM_RenderGlyphsCachedImage)->Arg(12)->Arg(16);
BENCHMARK(BM_RenderGlyphsUncachedImage)->Arg(12)->Arg(16);
BENCHMARK(BM_MeasureWidth)->Arg(12)->Arg(16);

}  // namespace
